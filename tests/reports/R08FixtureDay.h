#pragma once

#include <QString>

#include "TestDatabase.h"

// A small slaughter day, 14/12/2026, for the report's pages.
// Company 1 (line 10 "Abate Bovinos") classifies by band and prints the emission date:
// - chamber 2 "Dois" (closed 15/12/2026 06:30, maturation): lot 1 with carcasses 1 to 3
//   and lot 2 with carcass 4, whose B half hangs in chamber 10 for ARAB (a destination
//   of type H); carcass 1's A half qualifies for UE and CHI; carcass 2's A half goes to
//   rendering with a long reason; carcass 3's A half has anomaly 3 at the skinning;
// - chamber 10 "Dez" (open, no maturation): lots 101 to 122, one carcass each.
// Company 2 (line 20) does not classify by band: one carcass in its chamber 1.
namespace r08fixture {

inline void loadDay() {
    testdb::Connection admin;
    testdb::truncatePlant(admin);
    admin.exec(QStringLiteral(R"sql(
INSERT INTO zanto_fis.empresa (codigo_empresa, sif, cidade, uf) VALUES (1, '1234', 'Campo Grande', 'MS'),
  (2, '4321', 'Araguaína', 'TO');
INSERT INTO zanto.usuario_empresa VALUES ('%1', 1), ('%1', 2);
INSERT INTO zanto_pec.parametros VALUES (1, 1, 1), (2, 0, 0);
INSERT INTO zanto_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo, sif,
  local_producao) VALUES (10, 1, 'Abate Bovinos', 1, 'M', '1234', 'Campo Grande - MS'),
  (20, 2, 'Abate Norte', 1, 'M', NULL, NULL);
INSERT INTO zanto_mat.almoxarifado VALUES (1, 1, 'Matriz'), (2, 2, 'Norte');
INSERT INTO zanto_mat.camara VALUES (1, 102, 2, 'Dois', 1, 'C'), (2, 110, 10, 'Dez', 1, 'C'),
  (3, 301, 1, 'Norte', 1, 'C');
INSERT INTO zanto_mat.endereco_almoxarifado VALUES (11, 1, 1, 'e1'), (21, 1, 2, 'e2'), (31, 2, 3, 'e3');
INSERT INTO zanto_pec.historico_abertura_camara VALUES
  (1, 1, DATE '2026-12-14', TIMESTAMP '2026-12-15 06:30:00', 1),
  (2, 2, DATE '2026-12-14', NULL, 0), (3, 3, DATE '2026-12-14', NULL, 0);
INSERT INTO zanto_pec.destino_abate (id_destino_abate, sigla, descricao, tipo_destino, prioridade, limite_ph) VALUES
  (1, 'UE', 'União Europeia', 'P', 1, 5.8), (2, 'CHI', 'China', 'P', 2, 6.0), (3, 'MI', 'Mercado Interno', 'P', 3, NULL),
  (4, 'ARAB', 'Países Árabes', 'H', 4, 6.0);
INSERT INTO zanto_pec.tipificacao_gado VALUES (1, 'N', 'Normal', 0, NULL), (2, 'G', 'Graxaria', 1,
  'CONDENADO GRAX POR CONTAMINACAO EXTENSA DA CARCACA');
INSERT INTO zanto_pec.motivo_desclassificacao VALUES (3, 'HEM', 'Hematoma'), (7, 'CON', 'Contaminação');
INSERT INTO zanto_pec.ponto_controle VALUES ('ESF', 'Esfola', 3, 1), ('CAM', 'Câmara', 7, 1);
INSERT INTO zanto_pec.ordem_compra_gado VALUES (1, 1, 10), (2, 2, 20);
INSERT INTO zanto_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, sequencia, data, id_destino_abate) VALUES
  (1, 1, 1, DATE '2026-12-14', 1), (2, 1, 2, DATE '2026-12-14', 1), (3, 2, 1, DATE '2026-12-14', 3);
INSERT INTO zanto_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, sequencia, data, id_destino_abate)
  SELECT 100 + s, 1, 100 + s, DATE '2026-12-14', 1 FROM generate_series(1, 22) s;
INSERT INTO zanto_pec.dia (id_dia, numero_dia) VALUES (1, '105001000185'), (2, '105001000186');
INSERT INTO zanto_pec.registro_abate (id_registro_abate, id_lote_abate, codigo_empresa, data_abate, sequencia_abate,
  numero_brinco, id_dia, id_tipificacao, id_tipificacao_b, id_endereco_almoxarifado, id_endereco_almoxarifado_b,
  procedencia_camara, procedencia_camara_b, motivo_desclassificacao, resultado_classificacao) VALUES
  (1, 1, 1, DATE '2026-12-14', 1, 'B1', 1, 1, 1, 11, NULL, 1, 2, NULL, 'EX'),
  (2, 1, 1, DATE '2026-12-14', 2, 'B2', 2, 2, 1, 11, NULL, 3, 3, NULL, 'EX'),
  (3, 1, 1, DATE '2026-12-14', 3, 'B3', NULL, 1, 1, 11, NULL, 1, 1, 'HEM', 'NR'),
  (4, 2, 1, DATE '2026-12-14', 4, 'B4', NULL, 1, 1, 11, 21, 1, 4, NULL, 'EX'),
  (201, 3, 2, DATE '2026-12-14', 1, 'N1', NULL, 1, 1, 31, NULL, 3, 3, NULL, 'EX');
INSERT INTO zanto_pec.registro_abate (id_registro_abate, id_lote_abate, codigo_empresa, data_abate, sequencia_abate,
  numero_brinco, id_tipificacao, id_tipificacao_b, id_endereco_almoxarifado, procedencia_camara,
  procedencia_camara_b, resultado_classificacao)
  SELECT 100 + s, 100 + s, 1, DATE '2026-12-14', 10 + s, 'T' || s, 1, 1, 21, 1, 1, 'EX' FROM generate_series(1, 22) s;
INSERT INTO zanto_pec.registro_abate_destino VALUES (1, 'A', 1), (1, 'A', 2), (1, 'B', 2), (2, 'B', 3),
  (3, 'A', 1), (4, 'A', 1), (4, 'B', 4);
INSERT INTO zanto_pec.historico_anomalia VALUES (1, 3, 'A', 'ESF', 3, 'NR');
)sql")
                   .arg(testdb::settings().login));
}

}  // namespace r08fixture
