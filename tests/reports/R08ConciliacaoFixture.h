#pragma once

#include "R08FixtureDay.h"

// The fixture day (14/12/2026, every half on the map) and, on line 10 (company 1,
// bands), 16/12/2026: seven carcasses with one half of each reason the map has
// to leave a half out, and one of each warning.
// - carcass 1 (lot 60, dated 15/12): both halves in chamber "Dez", alone there:
//   the lot is dated another day;
// - carcasses 2, 3, 4 (lot 61): half A with no address, with an address in no
//   chamber, in the inactive chamber "Cinco"; their B halves hang in "Dois";
// - carcass 5 (lot 61): half B without typification;
// - carcass 6 (lot 62, which has no destination): half B with no destination of
//   its own either, so no statement of the map finds it;
// - carcass 7 (lot 61): both halves on the map; its SISBOV has 5 digits and it
//   carries anomaly 9, whose description is blank;
// - chamber "Dois" was opened twice that day.
// Seven halves printed (2B, 3B, 4B, 5A, 6A, 7A, 7B), seven not.
namespace r08fixture {

inline void loadConciliacaoDay() {
    loadDay();
    testdb::Connection admin;
    admin.exec(QStringLiteral(R"sql(
INSERT INTO zanto_mat.camara VALUES (4, 105, 5, 'Cinco', 0, 'C');
INSERT INTO zanto_mat.endereco_almoxarifado VALUES (41, 1, 4, 'e4'), (91, 1, NULL, 'sem camara');
INSERT INTO zanto_pec.historico_abertura_camara VALUES
  (10, 1, DATE '2026-12-16', TIMESTAMP '2026-12-16 20:00:00', 0), (11, 1, DATE '2026-12-16', NULL, 1);
INSERT INTO zanto_pec.motivo_desclassificacao VALUES (9, 'SDS', ' ');
INSERT INTO zanto_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, sequencia, data, id_destino_abate) VALUES
  (60, 1, 60, DATE '2026-12-15', 1), (61, 1, 61, DATE '2026-12-16', 1), (62, 1, 62, DATE '2026-12-16', NULL);
INSERT INTO zanto_pec.dia (id_dia, numero_dia) VALUES (601, '12345'), (602, '105001000000602');
INSERT INTO zanto_pec.registro_abate (id_registro_abate, id_lote_abate, codigo_empresa, data_abate, sequencia_abate,
  numero_brinco, id_dia, id_tipificacao, id_tipificacao_b, id_endereco_almoxarifado, id_endereco_almoxarifado_b,
  procedencia_camara, procedencia_camara_b, resultado_classificacao) VALUES
  (601, 60, 1, DATE '2026-12-16', 1, 'C1', 602, 1, 1, 21, NULL, 1, 1, 'EX'),
  (602, 61, 1, DATE '2026-12-16', 2, 'C2', NULL, 1, 1, NULL, 11, 1, 1, 'EX'),
  (603, 61, 1, DATE '2026-12-16', 3, 'C3', NULL, 1, 1, 91, 11, 1, 1, 'EX'),
  (604, 61, 1, DATE '2026-12-16', 4, 'C4', NULL, 1, 1, 41, 11, 1, 1, 'EX'),
  (605, 61, 1, DATE '2026-12-16', 5, 'C5', NULL, 1, NULL, 11, 11, 1, 1, 'EX'),
  (606, 62, 1, DATE '2026-12-16', 6, 'C6', NULL, 1, 1, 11, 11, 1, NULL, 'EX'),
  (607, 61, 1, DATE '2026-12-16', 7, 'C7', 601, 1, 1, 11, 11, 1, 1, 'EX');
INSERT INTO zanto_pec.historico_anomalia VALUES (700, 607, 'A', 'ESF', 9, 'OK');
)sql"));
}

}  // namespace r08fixture
