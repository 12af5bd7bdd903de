-- Indexes for the report's reads on a plant with years of slaughter days.
--
-- The halves of one chamber on one day: the chamber's store addresses lead to
-- the records of that address and day, on side A by the record's own address
-- and on side B by the address its half B hangs in (its own, else side A's).
CREATE INDEX registro_abate_endereco_dia
  ON zanto_pec.registro_abate (id_endereco_almoxarifado, data_abate);
CREATE INDEX registro_abate_endereco_b_dia
  ON zanto_pec.registro_abate ((COALESCE(id_endereco_almoxarifado_b, id_endereco_almoxarifado)), data_abate);
-- The address-and-day index also serves every search by address alone.
DROP INDEX zanto_pec.registro_abate_endereco;

-- The lots of a day (lot picker).
CREATE INDEX lote_abate_data ON zanto_pec.lote_abate (data, id_ordem_compra_gado);
