-- Session routines and the functions that the module's statements call.
-- Package routines follow the naming rule of db/README.md:
--   SCHEMA.PACKAGE.ROUTINE  is  schema.package__routine  (two underscores).
-- Every routine is a function, so that the module can call it with a plain,
-- preparable SELECT.

-- ZANTO.SET_NLS_PARAMETERS: the plant's language settings. Dates written as
-- text in the form dd/mm/yyyy then compare with DATE columns; dates still
-- travel to the client in ISO form.
CREATE FUNCTION zanto.set_nls_parameters() RETURNS VOID
  LANGUAGE sql
AS $$ SELECT set_config('datestyle', 'ISO, DMY', false) $$;

-- ZANTO.PKG_ZANTO.SET_EMPRESA: the company of the database session.
CREATE FUNCTION zanto.pkg_zanto__set_empresa(p_empresa NUMERIC) RETURNS VOID
  LANGUAGE sql
AS $$ SELECT set_config('zanto.empresa', COALESCE(p_empresa::text, ''), false) $$;

-- ZANTO.PKG_ZANTO.GET_EMPRESA: the company set for this session, or NULL.
CREATE FUNCTION zanto.pkg_zanto__get_empresa() RETURNS NUMERIC
  LANGUAGE sql STABLE
AS $$ SELECT NULLIF(current_setting('zanto.empresa', true), '')::numeric $$;

-- ZANTO.PERMISSAO_EMPRESA: 1 when the login of the session may see the company, else 0.
-- The login is session_user: the role enabled at connect does not change it.
CREATE FUNCTION zanto.permissao_empresa(p_codigo_empresa NUMERIC) RETURNS NUMERIC
  LANGUAGE sql STABLE
AS $$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM zanto.usuario_empresa u
                            WHERE u.usuario = session_user
                              AND u.codigo_empresa = p_codigo_empresa)
              THEN 1 ELSE 0 END
$$;

-- ZANTO_PEC.PKG_ORDEM_COMPRA_GADO.TOTAL_ABATIDO_RASTREADO: carcasses of the line
-- slaughtered on the day that carry an identity document (traced animals).
CREATE FUNCTION zanto_pec.pkg_ordem_compra_gado__total_abatido_rastreado(p_id_linha_producao NUMERIC, p_data_abate DATE)
  RETURNS NUMERIC
  LANGUAGE sql STABLE
AS $$
  SELECT count(*)::numeric
    FROM zanto_pec.registro_abate r
    JOIN zanto_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate
    JOIN zanto_pec.ordem_compra_gado o ON o.id_ordem_compra_gado = l.id_ordem_compra_gado
   WHERE o.id_linha_producao = p_id_linha_producao
     AND r.data_abate = p_data_abate
     AND r.id_dia IS NOT NULL
$$;

-- ZANTO_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO_CAMARA: the destination codes
-- that the half (carcass and band) qualifies for, by priority, comma-separated.
-- The routine reads its value from a one-row table function (..._TAB) that a
-- statement listing many halves can join instead: the server then reads the
-- value inline rather than calling the routine once per half.
CREATE FUNCTION zanto_pec.pkg_destino_abate__concatena_destino_camara_tab(p_id_registro_abate NUMERIC, p_banda VARCHAR)
  RETURNS TABLE (destinos VARCHAR)
  LANGUAGE sql STABLE
AS $$
  SELECT string_agg(d.sigla, ',' ORDER BY d.prioridade, d.sigla)::varchar
    FROM zanto_pec.registro_abate_destino rd
    JOIN zanto_pec.destino_abate d ON d.id_destino_abate = rd.id_destino_abate
   WHERE rd.id_registro_abate = p_id_registro_abate
     AND rd.banda = p_banda
$$;

CREATE FUNCTION zanto_pec.pkg_destino_abate__concatena_destino_camara(p_id_registro_abate NUMERIC, p_banda VARCHAR)
  RETURNS VARCHAR
  LANGUAGE sql STABLE
AS $$ SELECT destinos FROM zanto_pec.pkg_destino_abate__concatena_destino_camara_tab(p_id_registro_abate, p_banda) $$;

-- Anomaly codes (MOTIVO_DESCLASSIFICACAO.CODIGO) recorded for a half, distinct,
-- ascending, comma-separated. The control points taken are those whose order
-- lies between ordem_inicial and the order of the named point (posteriores = 0),
-- or beyond the named point (posteriores = 1). A point that the control-point
-- view does not list counts as order 0. A one-row table function, read by the
-- routines below and joinable as CONCATENA_DESTINO_CAMARA_TAB is.
CREATE FUNCTION zanto_pec.anomalias_por_ordem_tab(p_id_registro_abate NUMERIC, p_ponto_controle VARCHAR,
                                                  p_ordem_inicial NUMERIC, p_posteriores NUMERIC, p_banda VARCHAR)
  RETURNS TABLE (anomalias VARCHAR)
  LANGUAGE sql STABLE
AS $$
  SELECT string_agg(codigo::text, ',' ORDER BY codigo)::varchar
    FROM (SELECT DISTINCT h.codigo_motivo AS codigo
            FROM zanto_pec.historico_anomalia h
            LEFT JOIN zanto_pec.v_descricao_ponto_controle vp ON vp.ponto_controle = h.ponto_controle
           CROSS JOIN (SELECT COALESCE((SELECT p.ordem FROM zanto_pec.v_descricao_ponto_controle p
                                         WHERE p.ponto_controle = p_ponto_controle), 0) AS ordem) limite
           WHERE h.id_registro_abate = p_id_registro_abate
             AND h.banda = p_banda
             AND h.codigo_motivo IS NOT NULL
             AND CASE WHEN p_posteriores = 1 THEN COALESCE(vp.ordem, 0) > limite.ordem
                      ELSE COALESCE(vp.ordem, 0) BETWEEN COALESCE(p_ordem_inicial, 0) AND limite.ordem END) codigos
$$;

CREATE FUNCTION zanto_pec.anomalias_por_ordem(p_id_registro_abate NUMERIC, p_ponto_controle VARCHAR,
                                              p_ordem_inicial NUMERIC, p_posteriores NUMERIC, p_banda VARCHAR)
  RETURNS VARCHAR
  LANGUAGE sql STABLE
AS $$
  SELECT anomalias
    FROM zanto_pec.anomalias_por_ordem_tab(p_id_registro_abate, p_ponto_controle, p_ordem_inicial, p_posteriores,
                                           p_banda)
$$;

-- ZANTO_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL: the anomalies
-- of the half up to the named control point ('CAM': up to the chamber); also as
-- a one-row table function (..._TAB).
CREATE FUNCTION zanto_pec.pkg_historico_anomalia__concatena_anomalias_ponto_ctrl_tab(
    p_id_registro_abate NUMERIC, p_ponto_controle VARCHAR, p_ordem_inicial NUMERIC, p_posteriores NUMERIC, p_banda VARCHAR)
  RETURNS TABLE (anomalias VARCHAR)
  LANGUAGE sql STABLE
AS $$
  SELECT anomalias
    FROM zanto_pec.anomalias_por_ordem_tab(p_id_registro_abate, p_ponto_controle, p_ordem_inicial, 0, p_banda)
$$;

CREATE FUNCTION zanto_pec.pkg_historico_anomalia__concatena_anomalias_ponto_ctrl(
    p_id_registro_abate NUMERIC, p_ponto_controle VARCHAR, p_ordem_inicial NUMERIC, p_posteriores NUMERIC, p_banda VARCHAR)
  RETURNS VARCHAR
  LANGUAGE sql STABLE
AS $$
  SELECT anomalias
    FROM zanto_pec.pkg_historico_anomalia__concatena_anomalias_ponto_ctrl_tab(p_id_registro_abate, p_ponto_controle,
                                                                               p_ordem_inicial, p_posteriores, p_banda)
$$;

-- ZANTO_PEC.PKG_HISTORICO_ANOMALIA.CONCAT_ANOMALIAS_MAIOR_Q_PONTO: the anomalies
-- of the half at control points after the named one.
CREATE FUNCTION zanto_pec.pkg_historico_anomalia__concat_anomalias_maior_q_ponto(
    p_id_registro_abate NUMERIC, p_ponto_controle VARCHAR, p_ordem_inicial NUMERIC, p_posteriores NUMERIC, p_banda VARCHAR)
  RETURNS VARCHAR
  LANGUAGE sql STABLE
AS $$ SELECT zanto_pec.anomalias_por_ordem(p_id_registro_abate, p_ponto_controle, p_ordem_inicial, 1, p_banda) $$;

-- ZANTO_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE: the producer's name of the lot.
CREATE FUNCTION zanto_pec.pkg_lote_abate__nome_pecuarista_lote(p_id_lote_abate NUMERIC) RETURNS VARCHAR
  LANGUAGE sql STABLE
AS $$
  SELECT p.nome FROM zanto_pec.lote_abate l
    JOIN zanto_pec.pecuarista p ON p.id_pecuarista = l.id_pecuarista
   WHERE l.id_lote_abate = p_id_lote_abate
$$;

-- ZANTO_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE: the farm's name of the lot.
CREATE FUNCTION zanto_pec.pkg_lote_abate__propriedade_rural_lote(p_id_lote_abate NUMERIC) RETURNS VARCHAR
  LANGUAGE sql STABLE
AS $$
  SELECT pr.nome FROM zanto_pec.lote_abate l
    JOIN zanto_pec.propriedade_rural pr ON pr.id_propriedade_rural = l.id_propriedade_rural
   WHERE l.id_lote_abate = p_id_lote_abate
$$;
