-- Plant schemas and tables read by the report module.
-- Columns that the module's statements name carry the meaning of the plant's
-- system; every other column is nullable or has a default so that fixtures can
-- insert only what they need.

CREATE SCHEMA zanto;
CREATE SCHEMA zanto_fis;
CREATE SCHEMA zanto_pcp;
CREATE SCHEMA zanto_mat;
CREATE SCHEMA zanto_pec;

-- Companies -------------------------------------------------------------------

CREATE TABLE zanto_fis.empresa (
  codigo_empresa NUMERIC(4) PRIMARY KEY,
  razao_social   VARCHAR(80),
  sif            VARCHAR(10),
  cidade         VARCHAR(60),
  uf             CHAR(2),
  logotipo       BYTEA            -- a Windows bitmap (BMP) or NULL
);

-- Which database logins may see which companies (read by zanto.permissao_empresa).
CREATE TABLE zanto.usuario_empresa (
  usuario        VARCHAR(63) NOT NULL,
  codigo_empresa NUMERIC(4) NOT NULL REFERENCES zanto_fis.empresa,
  PRIMARY KEY (usuario, codigo_empresa)
);

-- Production ------------------------------------------------------------------

CREATE TABLE zanto_pcp.linha_producao (
  id_linha_producao NUMERIC(10) PRIMARY KEY,
  codigo_empresa    NUMERIC(4) NOT NULL REFERENCES zanto_fis.empresa,
  descricao         VARCHAR(60) NOT NULL,
  ativa             NUMERIC(1) NOT NULL DEFAULT 1,
  tipo_processo     CHAR(1) NOT NULL DEFAULT 'M',   -- 'M' = slaughter
  sif               VARCHAR(10),
  local_producao    VARCHAR(60)
);

-- Stores and chambers ---------------------------------------------------------

CREATE TABLE zanto_mat.almoxarifado (
  codigo_almoxarifado NUMERIC(6) PRIMARY KEY,
  codigo_empresa      NUMERIC(4) NOT NULL REFERENCES zanto_fis.empresa,
  descricao           VARCHAR(60)
);

CREATE TABLE zanto_mat.camara (
  id_camara      NUMERIC(10) PRIMARY KEY,
  codigo_camara  NUMERIC(6) NOT NULL UNIQUE,
  numero_camara  NUMERIC(4) NOT NULL,
  descricao      VARCHAR(60) NOT NULL,
  ativo          NUMERIC(1) NOT NULL DEFAULT 1,
  tipo_camara    CHAR(1) NOT NULL DEFAULT 'C'      -- 'C' = cooling chamber
);

CREATE TABLE zanto_mat.endereco_almoxarifado (
  id_endereco_almoxarifado NUMERIC(10) PRIMARY KEY,
  codigo_almoxarifado      NUMERIC(6) NOT NULL REFERENCES zanto_mat.almoxarifado,
  id_camara                NUMERIC(10) REFERENCES zanto_mat.camara,
  descricao                VARCHAR(60)
);
CREATE INDEX endereco_almoxarifado_camara ON zanto_mat.endereco_almoxarifado (id_camara);

-- Cattle and slaughter --------------------------------------------------------

CREATE TABLE zanto_pec.parametros (
  codigo_empresa                 NUMERIC(4) PRIMARY KEY REFERENCES zanto_fis.empresa,
  data_emissao_relatorio         NUMERIC(1) DEFAULT 0,
  utiliza_desclassificacao_banda NUMERIC(1) DEFAULT 0
);

CREATE TABLE zanto_pec.historico_abertura_camara (
  id_historico_abertura_camara NUMERIC(10) PRIMARY KEY,
  id_camara                    NUMERIC(10) NOT NULL REFERENCES zanto_mat.camara,
  data_abate                   DATE NOT NULL,
  data_fechamento_camara       TIMESTAMP(0),
  maturacao                    NUMERIC(1) DEFAULT 0
);
CREATE INDEX historico_abertura_camara_dia ON zanto_pec.historico_abertura_camara (data_abate, id_camara);

-- Market qualifications ("Habilitação"); tipo_destino 'P' are the ones the plant offers.
CREATE TABLE zanto_pec.destino_abate (
  id_destino_abate NUMERIC(10) PRIMARY KEY,
  sigla            VARCHAR(5) NOT NULL UNIQUE,
  descricao        VARCHAR(76) NOT NULL,
  ativo            NUMERIC(1) NOT NULL DEFAULT 1,
  tipo_destino     CHAR(1) NOT NULL DEFAULT 'P',
  prioridade       NUMERIC(4) DEFAULT 0,
  limite_ph        NUMERIC(4, 2)
);

CREATE TABLE zanto_pec.pecuarista (
  id_pecuarista NUMERIC(10) PRIMARY KEY,
  nome          VARCHAR(80) NOT NULL
);

CREATE TABLE zanto_pec.propriedade_rural (
  id_propriedade_rural NUMERIC(10) PRIMARY KEY,
  id_pecuarista        NUMERIC(10) REFERENCES zanto_pec.pecuarista,
  nome                 VARCHAR(80) NOT NULL
);

CREATE TABLE zanto_pec.ordem_compra_gado (
  id_ordem_compra_gado NUMERIC(10) PRIMARY KEY,
  codigo_empresa       NUMERIC(4) NOT NULL REFERENCES zanto_fis.empresa,
  id_linha_producao    NUMERIC(10) REFERENCES zanto_pcp.linha_producao
);

CREATE TABLE zanto_pec.lote_abate (
  id_lote_abate        NUMERIC(10) PRIMARY KEY,
  id_ordem_compra_gado NUMERIC(10) NOT NULL REFERENCES zanto_pec.ordem_compra_gado,
  sequencia            NUMERIC(6) NOT NULL,
  data                 DATE NOT NULL,
  id_destino_abate     NUMERIC(10) REFERENCES zanto_pec.destino_abate,
  id_pecuarista        NUMERIC(10) REFERENCES zanto_pec.pecuarista,
  id_propriedade_rural NUMERIC(10) REFERENCES zanto_pec.propriedade_rural
);
CREATE INDEX lote_abate_ordem ON zanto_pec.lote_abate (id_ordem_compra_gado);

-- Animal identity documents (DIA); a carcass without one falls back to its ear tag.
CREATE TABLE zanto_pec.dia (
  id_dia          NUMERIC(10) PRIMARY KEY,
  numero_dia      VARCHAR(20) NOT NULL,
  desclassificado NUMERIC(1) DEFAULT 0
);

CREATE TABLE zanto_pec.tipificacao_gado (
  id_tipificacao_gado     NUMERIC(10) PRIMARY KEY,
  sigla                   VARCHAR(5),
  descricao               VARCHAR(60),
  graxaria                NUMERIC(1) DEFAULT 0,   -- 1 = sent to rendering
  motivo_desclassificacao VARCHAR(100)
);

CREATE TABLE zanto_pec.motivo_desclassificacao (
  codigo    NUMERIC(6) PRIMARY KEY,
  sigla     VARCHAR(5) UNIQUE,
  descricao VARCHAR(90) NOT NULL
);

-- One row per slaughtered animal; side A uses the plain columns, side B those ending in _B.
CREATE TABLE zanto_pec.registro_abate (
  id_registro_abate          NUMERIC(12) PRIMARY KEY,
  id_lote_abate              NUMERIC(10) NOT NULL REFERENCES zanto_pec.lote_abate,
  codigo_empresa             NUMERIC(4) NOT NULL REFERENCES zanto_fis.empresa,
  data_abate                 DATE NOT NULL,
  sequencia_abate            NUMERIC(6) NOT NULL,
  numero_brinco              VARCHAR(20),
  id_dia                     NUMERIC(10) REFERENCES zanto_pec.dia,
  id_tipificacao             NUMERIC(10) REFERENCES zanto_pec.tipificacao_gado,
  id_tipificacao_b           NUMERIC(10) REFERENCES zanto_pec.tipificacao_gado,
  id_endereco_almoxarifado   NUMERIC(10) REFERENCES zanto_mat.endereco_almoxarifado,
  id_endereco_almoxarifado_b NUMERIC(10) REFERENCES zanto_mat.endereco_almoxarifado,
  procedencia_camara         NUMERIC(10) REFERENCES zanto_pec.destino_abate,
  procedencia_camara_b       NUMERIC(10) REFERENCES zanto_pec.destino_abate,
  procedencia_classfinal     NUMERIC(10) REFERENCES zanto_pec.destino_abate,
  procedencia_classfinal_b   NUMERIC(10) REFERENCES zanto_pec.destino_abate,
  motivo_desclassificacao    VARCHAR(5),            -- sigla of zanto_pec.motivo_desclassificacao
  resultado_classificacao    VARCHAR(2)             -- 'EX' = classified for export
);
CREATE INDEX registro_abate_dia ON zanto_pec.registro_abate (data_abate, id_lote_abate);
CREATE INDEX registro_abate_endereco ON zanto_pec.registro_abate (id_endereco_almoxarifado);
CREATE INDEX registro_abate_endereco_b ON zanto_pec.registro_abate (id_endereco_almoxarifado_b);

-- Markets each half qualifies for ("Conforme Para"); read by the destination concatenation.
CREATE TABLE zanto_pec.registro_abate_destino (
  id_registro_abate NUMERIC(12) NOT NULL REFERENCES zanto_pec.registro_abate,
  banda             VARCHAR(2) NOT NULL,
  id_destino_abate  NUMERIC(10) NOT NULL REFERENCES zanto_pec.destino_abate,
  PRIMARY KEY (id_registro_abate, banda, id_destino_abate)
);

CREATE TABLE zanto_pec.ponto_controle (
  ponto_controle VARCHAR(5) PRIMARY KEY,
  descricao      VARCHAR(60) NOT NULL,
  ordem          NUMERIC(3) NOT NULL,
  ativo          NUMERIC(1) NOT NULL DEFAULT 1
);

-- Anomalies recorded per carcass, band and control point.
CREATE TABLE zanto_pec.historico_anomalia (
  id_historico_anomalia   NUMERIC(12) PRIMARY KEY,
  id_registro_abate       NUMERIC(12) NOT NULL REFERENCES zanto_pec.registro_abate,
  banda                   VARCHAR(2) NOT NULL,    -- 'A', 'B', or 'AB' for a whole carcass
  ponto_controle          VARCHAR(5) NOT NULL,
  codigo_motivo           NUMERIC(6) REFERENCES zanto_pec.motivo_desclassificacao,
  resultado_classificacao VARCHAR(2)              -- 'NR' / 'NE' count against conformity
);
CREATE INDEX historico_anomalia_registro ON zanto_pec.historico_anomalia (id_registro_abate, banda);

-- Only active control points are described; anomalies at other points count as unlisted.
CREATE VIEW zanto_pec.v_descricao_ponto_controle AS
  SELECT ponto_controle, descricao, ordem
    FROM zanto_pec.ponto_controle
   WHERE ativo = 1;
