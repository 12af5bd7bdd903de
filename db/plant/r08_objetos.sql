-- What report R08 needs in a plant database beyond the plant's contract: run it
-- once (as the owner of the plant's schemas) on an existing database; running it
-- again changes nothing.
--
--   psql -v ON_ERROR_STOP=1 -d PLANT_DATABASE -f /usr/share/r08/r08_objetos.sql
--
-- (the package r08-report installs it there; in the source tree it is db/plant/r08_objetos.sql).
--
-- 1. Two one-row table functions that the report's statements join for each half
--    they list. A database that lacks one gets it as a wrapper of the contract's
--    own routine (same result); one that has it keeps its own.
-- 2. The indexes of db/schema/05_indexes.sql, which the report's reads of one
--    chamber's halves and the lot picker rely on for their speed.

DO $$
BEGIN
  IF to_regprocedure('zanto_pec.pkg_destino_abate__concatena_destino_camara_tab(numeric,varchar)') IS NULL THEN
    CREATE FUNCTION zanto_pec.pkg_destino_abate__concatena_destino_camara_tab(p_id_registro_abate NUMERIC,
                                                                             p_banda VARCHAR)
      RETURNS TABLE (destinos VARCHAR)
      LANGUAGE sql STABLE
    AS $f$ SELECT zanto_pec.pkg_destino_abate__concatena_destino_camara(p_id_registro_abate, p_banda) $f$;
  END IF;
  IF to_regprocedure('zanto_pec.pkg_historico_anomalia__concatena_anomalias_ponto_ctrl_tab('
                     'numeric,varchar,numeric,numeric,varchar)') IS NULL THEN
    CREATE FUNCTION zanto_pec.pkg_historico_anomalia__concatena_anomalias_ponto_ctrl_tab(
        p_id_registro_abate NUMERIC, p_ponto_controle VARCHAR, p_ordem_inicial NUMERIC, p_posteriores NUMERIC,
        p_banda VARCHAR)
      RETURNS TABLE (anomalias VARCHAR)
      LANGUAGE sql STABLE
    AS $f$
      SELECT zanto_pec.pkg_historico_anomalia__concatena_anomalias_ponto_ctrl(p_id_registro_abate, p_ponto_controle,
                                                                              p_ordem_inicial, p_posteriores, p_banda)
    $f$;
  END IF;
END $$;

REVOKE EXECUTE ON FUNCTION zanto_pec.pkg_destino_abate__concatena_destino_camara_tab(NUMERIC, VARCHAR) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION zanto_pec.pkg_destino_abate__concatena_destino_camara_tab(NUMERIC, VARCHAR) TO zanto_user;
REVOKE EXECUTE ON FUNCTION zanto_pec.pkg_historico_anomalia__concatena_anomalias_ponto_ctrl_tab(
  NUMERIC, VARCHAR, NUMERIC, NUMERIC, VARCHAR) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION zanto_pec.pkg_historico_anomalia__concatena_anomalias_ponto_ctrl_tab(
  NUMERIC, VARCHAR, NUMERIC, NUMERIC, VARCHAR) TO zanto_user;

CREATE INDEX IF NOT EXISTS registro_abate_endereco_dia
  ON zanto_pec.registro_abate (id_endereco_almoxarifado, data_abate);
CREATE INDEX IF NOT EXISTS registro_abate_endereco_b_dia
  ON zanto_pec.registro_abate ((COALESCE(id_endereco_almoxarifado_b, id_endereco_almoxarifado)), data_abate);
CREATE INDEX IF NOT EXISTS lote_abate_data ON zanto_pec.lote_abate (data, id_ordem_compra_gado);
