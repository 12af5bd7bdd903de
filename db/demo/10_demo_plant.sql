-- Demo plant data, generated deterministically (no random numbers).
-- psql variables: login (the demo login that may see companies 1 and 2),
--                 carcacas (carcasses of the large day; two halves each).
--
-- Demo day 14/12/2026 shows every case of the report on a few pages:
--   company 1 classifies by band (halves A and B), has a logo and prints the emission date;
--   company 2 does not classify by band (whole carcasses "AB"), has no logo;
--   company 3 is not visible to the demo login.
-- Large day 15/12/2026: line 1 with 42 chambers and :carcacas carcasses.

\set ON_ERROR_STOP 1

-- A 24-bit Windows bitmap, w x h pixels, with a border and diagonal stripes.
CREATE FUNCTION pg_temp.le(v BIGINT, n INT) RETURNS BYTEA LANGUAGE sql IMMUTABLE AS $$
  SELECT decode(string_agg(lpad(to_hex((v >> (8 * k)) & 255), 2, '0'), '' ORDER BY k), 'hex')
    FROM generate_series(0, n - 1) k
$$;

CREATE FUNCTION pg_temp.bitmap(w INT, h INT) RETURNS BYTEA LANGUAGE sql IMMUTABLE AS $$
  WITH geometry AS (SELECT ((w * 3 + 3) / 4) * 4 AS stride),
  pixels AS (
    SELECT string_agg(line, '' ORDER BY y) AS hex
      FROM (SELECT y,
                   string_agg(CASE WHEN x = 0 OR y = 0 OR x = w - 1 OR y = h - 1 THEN '1e3c78'
                                   WHEN (x + y) % 12 < 6 THEN '2e8b57'
                                   ELSE 'f0f0f0' END, '' ORDER BY x)
                   || repeat('00', (SELECT stride FROM geometry) - w * 3) AS line
              FROM generate_series(0, h - 1) y, generate_series(0, w - 1) x
             GROUP BY y) rows_
  )
  SELECT 'BM'::bytea
         || pg_temp.le(54 + (SELECT stride FROM geometry) * h, 4) || pg_temp.le(0, 4) || pg_temp.le(54, 4)
         || pg_temp.le(40, 4) || pg_temp.le(w, 4) || pg_temp.le(h, 4) || pg_temp.le(1, 2) || pg_temp.le(24, 2)
         || pg_temp.le(0, 4) || pg_temp.le((SELECT stride FROM geometry) * h, 4)
         || pg_temp.le(2835, 4) || pg_temp.le(2835, 4) || pg_temp.le(0, 4) || pg_temp.le(0, 4)
         || decode((SELECT hex FROM pixels), 'hex')
$$;

-- Companies, logins, settings -------------------------------------------------

INSERT INTO zanto_fis.empresa (codigo_empresa, razao_social, sif, cidade, uf, logotipo) VALUES
  (1, 'Frigorífico Zanto Matriz', '1234', 'Campo Grande', 'MS', pg_temp.bitmap(160, 60)),
  (2, 'Frigorífico Zanto Filial Norte', '4321', 'Araguaína', 'TO', NULL),
  (3, 'Abatedouro Terceiro', '9999', 'Goiânia', 'GO', NULL);

INSERT INTO zanto.usuario_empresa (usuario, codigo_empresa) VALUES (:'login', 1), (:'login', 2);

INSERT INTO zanto_pec.parametros (codigo_empresa, data_emissao_relatorio, utiliza_desclassificacao_banda) VALUES
  (1, 1, 1),
  (2, 0, 0);

INSERT INTO zanto_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo, sif, local_producao) VALUES
  (1, 1, 'Abate Bovinos', 1, 'M', '1234', 'Campo Grande - MS'),
  (2, 1, 'Desossa', 1, 'D', '1234', 'Campo Grande - MS'),
  (3, 1, 'Abate Bovinos (desativada)', 0, 'M', NULL, NULL),
  (4, 2, 'Abate Bovinos Norte', 1, 'M', NULL, NULL),
  (5, 3, 'Abate Terceiros', 1, 'M', NULL, NULL);

-- Stores and chambers ---------------------------------------------------------

INSERT INTO zanto_mat.almoxarifado (codigo_almoxarifado, codigo_empresa, descricao) VALUES
  (10, 1, 'Câmaras Matriz'), (20, 2, 'Câmaras Filial'), (30, 3, 'Câmaras Terceiro');

-- Company 1: chambers 1 to 4 for the demo day (number 10 sorts before 2 as text),
-- an inactive chamber, a freezing tunnel, and chambers 11 to 52 for the large day.
INSERT INTO zanto_mat.camara (id_camara, codigo_camara, numero_camara, descricao, ativo, tipo_camara) VALUES
  (1, 101, 1, 'Resfriamento 1', 1, 'C'),
  (2, 102, 2, 'Resfriamento 2', 1, 'C'),
  (3, 103, 3, 'Resfriamento 3 - Maturação', 1, 'C'),
  (4, 110, 10, 'Resfriamento 10', 1, 'C'),
  (5, 105, 5, 'Resfriamento 5 (desativada)', 0, 'C'),
  (6, 106, 6, 'Túnel de Congelamento', 1, 'T'),
  (60, 301, 1, 'Câmara Norte 1', 1, 'C'),
  (61, 302, 2, 'Câmara Norte 2', 1, 'C'),
  (70, 401, 1, 'Câmara Terceiro', 1, 'C');
INSERT INTO zanto_mat.camara (id_camara, codigo_camara, numero_camara, descricao, ativo, tipo_camara)
  SELECT c, 190 + c, c, 'Resfriamento ' || c, 1, 'C' FROM generate_series(11, 52) c;

INSERT INTO zanto_mat.endereco_almoxarifado (id_endereco_almoxarifado, codigo_almoxarifado, id_camara, descricao)
  SELECT c.id_camara * 10 + k,
         CASE WHEN c.id_camara >= 70 THEN 30 WHEN c.id_camara >= 60 THEN 20 ELSE 10 END,
         c.id_camara, 'Trilho ' || k
    FROM zanto_mat.camara c, generate_series(1, 3) k;

-- Openings of the demo day: closed with maturation; open; two openings of one
-- chamber (differing in closing date and maturation); chamber 10 has none.
INSERT INTO zanto_pec.historico_abertura_camara
  (id_historico_abertura_camara, id_camara, data_abate, data_fechamento_camara, maturacao) VALUES
  (1, 1, DATE '2026-12-14', TIMESTAMP '2026-12-15 06:30:00', 1),
  (2, 2, DATE '2026-12-14', NULL, 0),
  (3, 3, DATE '2026-12-14', TIMESTAMP '2026-12-15 05:10:00', 1),
  (4, 3, DATE '2026-12-14', NULL, 0),
  (5, 5, DATE '2026-12-14', NULL, 0),
  (6, 60, DATE '2026-12-14', TIMESTAMP '2026-12-15 07:00:00', 0),
  (7, 61, DATE '2026-12-14', NULL, 1),
  (8, 70, DATE '2026-12-14', NULL, 0);
INSERT INTO zanto_pec.historico_abertura_camara
  (id_historico_abertura_camara, id_camara, data_abate, data_fechamento_camara, maturacao)
  SELECT 100 + c, c, DATE '2026-12-15',
         CASE WHEN c % 3 = 0 THEN NULL ELSE TIMESTAMP '2026-12-16 06:00:00' + c * INTERVAL '5 minutes' END,
         c % 2
    FROM generate_series(11, 52) c;

-- Reference data --------------------------------------------------------------

INSERT INTO zanto_pec.destino_abate (id_destino_abate, sigla, descricao, ativo, tipo_destino, prioridade, limite_ph) VALUES
  (1, 'UE', 'União Europeia', 1, 'P', 1, 5.80),
  (2, 'CHI', 'China', 1, 'P', 2, 6.00),
  (3, 'EUA', 'Estados Unidos', 1, 'P', 3, 6.20),
  (4, 'HIL', 'Cota Hilton', 1, 'P', 4, 5.80),
  (5, 'MI', 'Mercado Interno', 1, 'P', 5, NULL),
  (6, 'RUS', 'Rússia', 0, 'P', 6, 6.20),
  (7, 'ARAB', 'Países Árabes (Halal)', 1, 'H', 7, 6.00);

INSERT INTO zanto_pec.pecuarista (id_pecuarista, nome) VALUES
  (1, 'João da Silva'), (2, 'Maria Conceição Araújo'), (3, 'Agropecuária Três Irmãos Ltda'),
  (4, 'José Antônio Pereira'), (5, 'Fazendas Reunidas São Bento'), (6, 'Luíza Câmara Guimarães');
INSERT INTO zanto_pec.propriedade_rural (id_propriedade_rural, id_pecuarista, nome) VALUES
  (1, 1, 'Fazenda Boa Esperança'), (2, 2, 'Sítio Água Limpa'), (3, 3, 'Fazenda Três Irmãos'),
  (4, 4, 'Estância Santa Fé'), (5, 5, 'Fazenda São Bento'), (6, 6, 'Fazenda Ribeirão Preto');

INSERT INTO zanto_pec.tipificacao_gado (id_tipificacao_gado, sigla, descricao, graxaria, motivo_desclassificacao) VALUES
  (1, 'M', 'Macho inteiro', 0, NULL),
  (2, 'F', 'Fêmea', 0, NULL),
  (3, 'C', 'Macho castrado', 0, NULL),
  (4, 'GX', 'Graxaria', 1, 'GRAX'),
  (5, 'CT', 'Condenação total', 1, 'CONDENACAO TOTAL UE');

INSERT INTO zanto_pec.motivo_desclassificacao (codigo, sigla, descricao) VALUES
  (1, 'HEM', 'Hematoma'), (2, 'CON', 'Contusão'), (3, 'ABC', 'Abscesso'), (4, 'CIS', 'Cisticercose'),
  (5, 'FRA', 'Fratura'), (6, 'CTM', 'Contaminação gastrointestinal'), (7, 'PH', 'pH acima do limite'),
  (8, 'TEM', 'Temperatura de câmara');

INSERT INTO zanto_pec.ponto_controle (ponto_controle, descricao, ordem, ativo) VALUES
  ('REC', 'Recepção', 1, 1), ('ANT', 'Inspeção ante mortem', 2, 1), ('ESF', 'Esfola', 3, 1),
  ('EVI', 'Evisceração', 4, 1), ('TOA', 'Toalete', 5, 1), ('DIF', 'Inspeção final (DIF)', 6, 1),
  ('CAM', 'Câmara fria', 7, 1), ('EXP', 'Expedição', 8, 1), ('OLD', 'Ponto desativado', 3, 0);

-- Slaughter: orders, lots, carcasses --------------------------------------------

-- One day of one line: lots of lot_size carcasses, carcass i hanging in the
-- chambers of camaras by a fixed pattern that covers every case the report shows.
CREATE FUNCTION pg_temp.abate(dia DATE, linha INT, empresa INT, n INT, id_base BIGINT, camaras INT[],
                              lote_base INT, lote_tamanho INT, bandas BOOLEAN) RETURNS VOID
LANGUAGE plpgsql AS $$
DECLARE
  lotes INT := (n + lote_tamanho - 1) / lote_tamanho;
  nc INT := array_length(camaras, 1);
BEGIN
  INSERT INTO zanto_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao)
    SELECT lote_base + k, empresa, linha FROM generate_series(1, lotes) k;
  INSERT INTO zanto_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, sequencia, data,
                                    id_destino_abate, id_pecuarista, id_propriedade_rural)
    SELECT lote_base + k, lote_base + k, k, dia, 1 + k % 5, 1 + k % 6, 1 + k % 6
      FROM generate_series(1, lotes) k;
  INSERT INTO zanto_pec.dia (id_dia, numero_dia, desclassificado)
    SELECT id_base + i, lpad((105000000 + id_base + i)::text, 15, '0'), CASE WHEN i % 11 = 0 THEN 1 ELSE 0 END
      FROM generate_series(1, n) i WHERE i % 7 <> 0;

  INSERT INTO zanto_pec.registro_abate (
      id_registro_abate, id_lote_abate, codigo_empresa, data_abate, sequencia_abate, numero_brinco, id_dia,
      id_tipificacao, id_tipificacao_b, id_endereco_almoxarifado, id_endereco_almoxarifado_b,
      procedencia_camara, procedencia_camara_b, procedencia_classfinal, procedencia_classfinal_b,
      motivo_desclassificacao, resultado_classificacao)
  SELECT id_base + i, lote_base + 1 + (i - 1) / lote_tamanho, empresa, dia, i,
         'BR' || lpad((id_base + i)::text, 10, '0'),
         CASE WHEN i % 7 <> 0 THEN id_base + i END,
         CASE WHEN i % 13 = 0 THEN 4 WHEN i % 17 = 0 THEN 5 ELSE 1 + i % 3 END,
         CASE WHEN i % 19 = 0 THEN 4 ELSE 1 + i % 3 END,
         camara_a * 10 + 1 + i % 3,
         CASE WHEN camara_b <> camara_a THEN camara_b * 10 + 1 WHEN i % 2 = 0 THEN NULL ELSE camara_a * 10 + 2 END,
         CASE WHEN i % 4 = 0 THEN NULL WHEN i % 10 = 3 THEN 7 ELSE 1 + i % 5 END,
         CASE WHEN i % 3 = 0 THEN 1 + (i + 2) % 5 ELSE NULL END,
         CASE WHEN i % 6 = 0 THEN NULL ELSE 1 + (i + 1) % 5 END,
         CASE WHEN i % 5 = 0 THEN 2 ELSE NULL END,
         CASE WHEN i % 9 = 0 THEN NULL WHEN i % 6 = 5 THEN 'HEM' WHEN i % 4 = 1 THEN 'CON' END,
         CASE WHEN i % 9 = 0 THEN NULL WHEN i % 4 = 1 THEN 'NR' WHEN i % 6 = 5 THEN 'DS' ELSE 'EX' END
    FROM (SELECT i,
                 camaras[1 + (i / 3) % nc] AS camara_a,
                 CASE WHEN i % 5 = 0 THEN camaras[1 + (i / 3 + 1) % nc] ELSE camaras[1 + (i / 3) % nc] END AS camara_b
            FROM generate_series(1, n) i) g;

  -- Markets each half qualifies for.
  INSERT INTO zanto_pec.registro_abate_destino (id_registro_abate, banda, id_destino_abate)
    SELECT id_base + i, b.banda, d
      FROM generate_series(1, n) i,
           (SELECT unnest(CASE WHEN bandas THEN ARRAY['A', 'B'] ELSE ARRAY['AB'] END) AS banda) b,
           generate_series(1, 7) d
     WHERE (d <= 5 AND (i + d + length(b.banda)) % 3 <> 0) OR (d = 7 AND i % 10 = 0);

  -- Anomalies: before the chamber (order < 7, makes the half non-conforming when NR/NE),
  -- at the chamber (order 7), after it (order 8), at an unlisted point, and a harmless result.
  INSERT INTO zanto_pec.historico_anomalia (id_historico_anomalia, id_registro_abate, banda, ponto_controle,
                                            codigo_motivo, resultado_classificacao)
    SELECT (id_base + i) * 10 + a.k, id_base + i,
           CASE WHEN NOT bandas THEN 'AB' WHEN a.lado = 'B' THEN 'B' ELSE 'A' END,
           a.ponto, a.motivo, a.resultado
      FROM generate_series(1, n) i
      JOIN (VALUES (1, 8, 0, 'ESF', 1, 'NR', 'A'),
                   (2, 12, 0, 'CAM', 7, 'NE', 'B'),
                   (3, 14, 0, 'OLD', 3, 'NR', 'A'),
                   (4, 15, 0, 'EXP', 8, 'NE', 'A'),
                   (5, 9, 0, 'DIF', 2, 'OK', 'A'),
                   (6, 16, 0, 'EVI', 6, 'NE', 'B'),
                   (7, 21, 0, 'TOA', 5, 'NR', 'A'))
             AS a(k, modulo, resto, ponto, motivo, resultado, lado)
        ON i % a.modulo = a.resto;
END $$;

-- Demo day: company 1 (bands) on line 1, halves across chambers 1, 2, 3, 10, the
-- inactive chamber 5 and the tunnel; company 2 (whole carcasses) on line 4;
-- company 3 on line 5.
SELECT pg_temp.abate(DATE '2026-12-14', 1, 1, 72, 1000, ARRAY[1, 2, 3, 4, 1, 2, 3, 5, 6, 4], 0, 12, true);
SELECT pg_temp.abate(DATE '2026-12-14', 4, 2, 24, 2000, ARRAY[60, 61], 100, 8, false);
SELECT pg_temp.abate(DATE '2026-12-14', 5, 3, 6, 3000, ARRAY[70], 200, 6, false);

-- Demo day, line 1: halves the chamber map cannot print, and what it prints without a
-- word, for the day's reconciliation ("Exibir Conciliação"). Carcasses 1101 and 1102
-- come from a lot dated the day before (they hang in the tunnel, so the map's pages
-- stay as they were); 1103 has no address for half A, 1104 an address in no chamber,
-- 1105 half A in the inactive chamber; 1106 has no typification for half B; lot 92
-- has no destination and neither has half B of 1107; 1108's SISBOV has 8 digits
-- and it carries anomaly 9, whose description is blank.
INSERT INTO zanto_mat.endereco_almoxarifado (id_endereco_almoxarifado, codigo_almoxarifado, id_camara, descricao)
  VALUES (9001, 10, NULL, 'Trilho de espera');
INSERT INTO zanto_pec.motivo_desclassificacao (codigo, sigla, descricao) VALUES (9, 'SD', ' ');
INSERT INTO zanto_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao) VALUES (90, 1, 1);
INSERT INTO zanto_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, sequencia, data, id_destino_abate,
                                  id_pecuarista, id_propriedade_rural) VALUES
  (90, 90, 90, DATE '2026-12-13', 1, 1, 1), (91, 90, 91, DATE '2026-12-14', 2, 2, 2),
  (92, 90, 92, DATE '2026-12-14', NULL, 3, 3);
INSERT INTO zanto_pec.dia (id_dia, numero_dia, desclassificado) VALUES (1108, '10500110', 0);
INSERT INTO zanto_pec.registro_abate (
    id_registro_abate, id_lote_abate, codigo_empresa, data_abate, sequencia_abate, numero_brinco, id_dia,
    id_tipificacao, id_tipificacao_b, id_endereco_almoxarifado, id_endereco_almoxarifado_b,
    procedencia_camara, procedencia_camara_b, resultado_classificacao) VALUES
  (1101, 90, 1, DATE '2026-12-14', 101, 'BR0000001101', NULL, 1, 1, 61, 62, 1, 1, 'EX'),
  (1102, 90, 1, DATE '2026-12-14', 102, 'BR0000001102', NULL, 2, 2, 61, 62, 2, 2, 'EX'),
  (1103, 91, 1, DATE '2026-12-14', 103, 'BR0000001103', NULL, 1, 1, NULL, 12, 1, 1, 'EX'),
  (1104, 91, 1, DATE '2026-12-14', 104, 'BR0000001104', NULL, 1, 1, 9001, 12, 1, 1, 'EX'),
  (1105, 91, 1, DATE '2026-12-14', 105, 'BR0000001105', NULL, 3, 3, 51, 12, 2, 2, 'EX'),
  (1106, 91, 1, DATE '2026-12-14', 106, 'BR0000001106', NULL, 1, NULL, 12, 13, 1, 1, 'EX'),
  (1107, 92, 1, DATE '2026-12-14', 107, 'BR0000001107', NULL, 1, 1, 13, 13, 1, NULL, 'EX'),
  (1108, 91, 1, DATE '2026-12-14', 108, 'BR0000001108', 1108, 1, 1, 13, 13, 1, 1, 'EX');
INSERT INTO zanto_pec.registro_abate_destino (id_registro_abate, banda, id_destino_abate)
  SELECT r, b, 1 FROM generate_series(1101, 1108) r, (VALUES ('A'), ('B')) v(b);
INSERT INTO zanto_pec.historico_anomalia (id_historico_anomalia, id_registro_abate, banda, ponto_controle,
                                          codigo_motivo, resultado_classificacao)
  VALUES (99001, 1108, 'A', 'ESF', 9, 'OK');

-- Large day: line 1 of company 1, 42 chambers, 50 carcasses per lot.
SELECT pg_temp.abate(DATE '2026-12-15', 1, 1, :carcacas, 100000, ARRAY(SELECT generate_series(11, 52)),
                     1000, 50, true);

ANALYZE;
