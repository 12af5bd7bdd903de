#include "R08Sql.h"

#include <QRegularExpression>
#include <QStringList>

#include "Dialect.h"
#include "Error.h"

namespace r08sql {

namespace {

const QString kComentario = QStringLiteral("/*PRG# 8425*/");

// Parameters with the type they are bound as; a name used several times is one value.
QString parametro(const QString& name, const QString& type) {
    return QStringLiteral("CAST(:%1 AS %2)").arg(name, type);
}
const QString pIdLinhaProducao = parametro(kIdLinhaProducao, QStringLiteral("NUMERIC"));
const QString pDataAbate = parametro(kDataAbate, QStringLiteral("DATE"));
const QString pIdCamara = parametro(kIdCamara, QStringLiteral("NUMERIC"));
const QString pFiltrarProcedencia = parametro(kFiltrarProcedencia, QStringLiteral("NUMERIC"));
const QString pFiltrarLote = parametro(kFiltrarLote, QStringLiteral("NUMERIC"));
const QString pFiltrarCamara = parametro(kFiltrarCamara, QStringLiteral("NUMERIC"));

QString chaveClausulaIn(const QString& coluna, int chave) {
    return QStringLiteral("SELECT %1 FROM ZANTO.CLAUSULA_IN WHERE CHAVE = %2").arg(coluna).arg(chave);
}

QString rotina(const data::Dialect& d, const char* schema, const char* package, const char* routine) {
    return d.packageRoutine(QLatin1String(schema), QLatin1String(package), QLatin1String(routine));
}

// One select: columns, the FROM list with its joins, and conditions joined by AND.
struct Select {
    QStringList colunas;
    QStringList tabelas;
    QStringList condicoes;

    QString texto(const QString& recuo = QString()) const {
        QStringList lines;
        lines << recuo + QStringLiteral("SELECT ") +
                     colunas.join(QStringLiteral(",\n") + recuo + QStringLiteral("       "));
        lines << recuo + QStringLiteral("  FROM ") + tabelas.join(u'\n' + recuo + QStringLiteral("  "));
        if (!condicoes.isEmpty()) {
            lines << recuo + QStringLiteral(" WHERE ") +
                         condicoes.join(u'\n' + recuo + QStringLiteral("   AND "));
        }
        return lines.join(u'\n');
    }
};

// The two sides of a carcass.
struct Lado {
    QString banda;         // "A" for a company that classifies by band, else "AB"; or "B"
    QString tipificacao;   // typification of the half
    QString endereco;      // store address the half hangs in
    QString destino;       // destination by which it is stored: the chamber's, else the final one
    QString destinoFinal;  // destination of the final classification, else the lot's
    QString condicao;      // when the side exists at all
};

const QString kClassificaPorBanda = QStringLiteral("COALESCE(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1");

Lado ladoA() {
    return {QStringLiteral("CASE WHEN %1 THEN 'A' ELSE 'AB' END").arg(kClassificaPorBanda),
            QStringLiteral("R.ID_TIPIFICACAO"),
            QStringLiteral("R.ID_ENDERECO_ALMOXARIFADO"),
            QStringLiteral("COALESCE(R.PROCEDENCIA_CAMARA, R.PROCEDENCIA_CLASSFINAL, L.ID_DESTINO_ABATE)"),
            QStringLiteral("COALESCE(R.PROCEDENCIA_CLASSFINAL, L.ID_DESTINO_ABATE)"),
            QString()};
}

// A half B without an address of its own hangs where half A hangs.
Lado ladoB() {
    return {
        QStringLiteral("'B'"),
        QStringLiteral("R.ID_TIPIFICACAO_B"),
        QStringLiteral("COALESCE(R.ID_ENDERECO_ALMOXARIFADO_B, R.ID_ENDERECO_ALMOXARIFADO)"),
        QStringLiteral("COALESCE(R.PROCEDENCIA_CAMARA_B, R.PROCEDENCIA_CLASSFINAL_B, L.ID_DESTINO_ABATE)"),
        QStringLiteral("COALESCE(R.PROCEDENCIA_CLASSFINAL_B, L.ID_DESTINO_ABATE)"),
        kClassificaPorBanda};
}

// Filters of the parameter screen.
QString filtroProcedencia() {
    return QStringLiteral("((%1 = 1 AND DA.SIGLA IN (%2)) OR %1 = 0)")
        .arg(pFiltrarProcedencia, chaveClausulaIn(QStringLiteral("CARACTER"), chave::kDestinos));
}
QString filtroLote() {
    return QStringLiteral("((%1 = 1 AND L.SEQUENCIA IN (%2)) OR %1 = 0)")
        .arg(pFiltrarLote, chaveClausulaIn(QStringLiteral("NUMERO"), chave::kLotes));
}
// The chambers a map lists: active cooling chambers.
QStringList camaraDeResfriamento() {
    return {QStringLiteral("C.ATIVO = 1"), QStringLiteral("C.TIPO_CAMARA = 'C'")};
}
// Active cooling chambers; while the chamber filter is on, only the chosen ones when key 1 lists any.
QStringList filtroCamara() {
    const QString escolhidas = chaveClausulaIn(QStringLiteral("NUMERO"), chave::kCamaras);
    return camaraDeResfriamento() << QStringLiteral("(%1 = 0 OR C.CODIGO_CAMARA IN (%2) OR NOT EXISTS (%2))")
                                         .arg(pFiltrarCamara, escolhidas);
}

// The carcasses of the line slaughtered on the day: the record, its lot,
// purchase order and line.
Select carcacasDoDia() {
    Select s;
    s.tabelas = {
        QStringLiteral("ZANTO_PEC.REGISTRO_ABATE R"),
        QStringLiteral("JOIN ZANTO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE"),
        QStringLiteral(
            "JOIN ZANTO_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO"),
        QStringLiteral("JOIN ZANTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = OC.ID_LINHA_PRODUCAO"),
    };
    s.condicoes = {
        QStringLiteral("LP.ID_LINHA_PRODUCAO = ") + pIdLinhaProducao,
        QStringLiteral("R.DATA_ABATE = ") + pDataAbate,
    };
    return s;
}

// The halves of the line and day on one side, stored for `destino`: the carcass,
// the side's store address and the destination.
Select metadesDoDia(const Lado& lado, const QString& destino) {
    Select s = carcacasDoDia();
    s.tabelas << QStringLiteral("JOIN ZANTO_MAT.ENDERECO_ALMOXARIFADO E ON E.ID_ENDERECO_ALMOXARIFADO = ") +
                     lado.endereco
              << QStringLiteral("JOIN ZANTO_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = ") + destino;
    s.condicoes << filtroProcedencia() << filtroLote();
    return s;
}

// The company's settings (band) and the animal's identity document, both optional.
const QString kParametrosDaEmpresa =
    QStringLiteral("LEFT JOIN ZANTO_PEC.PARAMETROS PR ON PR.CODIGO_EMPRESA = OC.CODIGO_EMPRESA");
const QString kDocumentoDoAnimal = QStringLiteral("LEFT JOIN ZANTO_PEC.DIA D ON D.ID_DIA = R.ID_DIA");
// The number printed under "SISBOV": the identity document's, else the ear tag's.
const QString kSisbov = QStringLiteral("COALESCE(D.NUMERO_DIA, R.NUMERO_BRINCO)");

// The halves as the report lists them: the company's band setting, the half's
// typification, identity document and disqualification reason.
Select metadesClassificadas(const Lado& lado, const QString& destino) {
    Select s = metadesDoDia(lado, destino);
    s.tabelas << kParametrosDaEmpresa
              << QStringLiteral("JOIN ZANTO_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = ") +
                     lado.tipificacao
              << kDocumentoDoAnimal
              << QStringLiteral(
                     "LEFT JOIN ZANTO_PEC.MOTIVO_DESCLASSIFICACAO M ON M.SIGLA = R.MOTIVO_DESCLASSIFICACAO");
    s.condicoes << QStringLiteral("R.CODIGO_EMPRESA = LP.CODIGO_EMPRESA");
    if (!lado.condicao.isEmpty()) {
        s.condicoes << lado.condicao;
    }
    return s;
}

// True when an anomaly that counts against conformity ("NR" or "NE", at a control
// point before the chamber or at one the control-point view does not list) was
// recorded for the half.
QString naoConforme(const QString& banda) {
    return QStringLiteral(
               "EXISTS (SELECT 1 FROM ZANTO_PEC.HISTORICO_ANOMALIA HH"
               " LEFT JOIN ZANTO_PEC.V_DESCRICAO_PONTO_CONTROLE VP ON VP.PONTO_CONTROLE = HH.PONTO_CONTROLE"
               " WHERE HH.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND HH.BANDA = %1"
               " AND HH.RESULTADO_CLASSIFICACAO IN ('NR', 'NE') AND COALESCE(VP.ORDEM, 0) < 7)")
        .arg(banda);
}

// The status ("Conforme Para") and anomaly texts of a half: the rendering reason
// of the typification, else the destinations the half qualifies for; the anomaly
// codes up to the chamber's control point. The plant's routines give both; their
// one-row table forms are joined so that the server reads them inline.
struct Textos {
    QStringList juncoes;
    QString status;
    QString anomalias;
};
Textos textosDaMetade(const data::Dialect& d, const QString& banda) {
    const QString destinos = rotina(d, "ZANTO_PEC", "PKG_DESTINO_ABATE", "CONCATENA_DESTINO_CAMARA_TAB") +
                             QStringLiteral("(R.ID_REGISTRO_ABATE, %1)").arg(banda);
    const QString anomalias =
        rotina(d, "ZANTO_PEC", "PKG_HISTORICO_ANOMALIA", "CONCATENA_ANOMALIAS_PONTO_CTRL_TAB") +
        QStringLiteral("(R.ID_REGISTRO_ABATE, 'CAM', 0, 0, %1)").arg(banda);
    return {{d.joinRowFunction(destinos, QStringLiteral("DC")),
             d.joinRowFunction(anomalias, QStringLiteral("AC"))},
            d.substring(QStringLiteral(
                            "CASE WHEN T.GRAXARIA = 1 THEN T.MOTIVO_DESCLASSIFICACAO ELSE DC.DESTINOS END"),
                        1, 100),
            d.substring(QStringLiteral("AC.ANOMALIAS"), 0, 40)};
}

// Side A and side B of a select, one after the other.
template <typename Membro>
QString ambosOsLados(Membro membro) {
    return membro(ladoA()).texto(QStringLiteral("        ")) + QStringLiteral("\n        UNION ALL\n") +
           membro(ladoB()).texto(QStringLiteral("        "));
}

QString usuario(const data::Dialect& d) {
    return QStringLiteral("TRIM(CAST(%1 AS VARCHAR))").arg(d.sessionUser);
}

QString descricaoCamara(const data::Dialect& d) {
    return d.concat(
        {QStringLiteral("C.NUMERO_CAMARA"), QStringLiteral("' - '"), QStringLiteral("C.DESCRICAO")});
}

}  // namespace

QString linhaProducao(const data::Dialect& d) {
    return QStringLiteral(
               "/*PRG#8425*/\n"
               "SELECT T.ID_LINHA_PRODUCAO AS \"ID_LINHA_PRODUCAO\", T.CODIGO_EMPRESA AS "
               "\"CODIGO_EMPRESA\",\n"
               "       T.DESCRICAO AS \"DESCRICAO\", T.CAMPO_ORDEM AS \"CAMPO_ORDEM\"\n"
               "  FROM (SELECT L.ID_LINHA_PRODUCAO, L.CODIGO_EMPRESA, L.DESCRICAO AS DESCRICAO,\n"
               "               CASE L.CODIGO_EMPRESA WHEN %1() THEN 1 ELSE 2 END AS CAMPO_ORDEM\n"
               "          FROM ZANTO_PCP.LINHA_PRODUCAO L\n"
               "          JOIN ZANTO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = L.CODIGO_EMPRESA\n"
               "         WHERE L.ATIVA = 1\n"
               "           AND ZANTO.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1\n"
               "           AND L.TIPO_PROCESSO = 'M') T\n"
               " ORDER BY T.CAMPO_ORDEM, T.DESCRICAO")
        .arg(rotina(d, "ZANTO", "PKG_ZANTO", "GET_EMPRESA"));
}

QString relatorio(const data::Dialect& d) {
    // A chamber opened twice on one day is still one chamber of the report, with
    // the opening that sorts first by DATA (its closing, or the server's clock
    // while open), the earlier one on a tie: the header of the chamber's group.
    const QString fechamento = QStringLiteral("COALESCE(%1.DATA_FECHAMENTO_CAMARA, %2)");
    const QString abertura =
        QStringLiteral(
            "LEFT JOIN ZANTO_PEC.HISTORICO_ABERTURA_CAMARA H\n"
            "         ON H.ID_CAMARA = C.ID_CAMARA AND H.DATA_ABATE = %1\n"
            "        AND NOT EXISTS (SELECT 1 FROM ZANTO_PEC.HISTORICO_ABERTURA_CAMARA HL\n"
            "                         WHERE HL.ID_CAMARA = H.ID_CAMARA AND HL.DATA_ABATE = H.DATA_ABATE\n"
            "                           AND (%2 < %3 OR (%2 = %3 AND HL.ID_HISTORICO_ABERTURA_CAMARA < "
            "H.ID_HISTORICO_ABERTURA_CAMARA)))")
            .arg(pDataAbate, fechamento.arg(QStringLiteral("HL"), d.serverClock),
                 fechamento.arg(QStringLiteral("H"), d.serverClock));
    const QString sif = d.concat(
        {QStringLiteral("'Serviço de Inspeção Federal - '"),
         QStringLiteral("CASE WHEN LP.SIF IS NOT NULL AND LP.LOCAL_PRODUCAO IS NOT NULL THEN %1 ELSE %2 END")
             .arg(d.concat({QStringLiteral("LP.SIF"), QStringLiteral("' - '"),
                            QStringLiteral("LP.LOCAL_PRODUCAO")}),
                  d.concat({QStringLiteral("EMP.SIF"), QStringLiteral("' - '"),
                            QStringLiteral("COALESCE(LP.LOCAL_PRODUCAO, %1)")
                                .arg(d.concat({QStringLiteral("EMP.CIDADE"), QStringLiteral("'-'"),
                                               QStringLiteral("EMP.UF")}))}))});
    // Values of the whole statement, computed once rather than per half.
    const QString totalAbatido =
        QStringLiteral("(SELECT %1(%2, %3))")
            .arg(rotina(d, "ZANTO_PEC", "PKG_ORDEM_COMPRA_GADO", "TOTAL_ABATIDO_RASTREADO"), pIdLinhaProducao,
                 pDataAbate);
    const QString filtroCamaraTexto =
        QStringLiteral("(SELECT COALESCE(%1, '<Todas>') FROM ZANTO.CLAUSULA_IN WHERE CHAVE = %2)")
            .arg(d.substring(d.stringAgg(d.numberToText(QStringLiteral("NUMERO"))), 1, 160))
            .arg(chave::kCamaras);

    // The halves are counted by chamber, lot date and opening first; the texts
    // of each of those few groups are made once, from its chamber, opening,
    // line and company. Grouping by those keys is grouping by the texts made
    // from them: a chamber has one opening, and a line one company.
    auto membro = [&](const Lado& lado) {
        Select s = metadesDoDia(lado, lado.destino);
        s.tabelas << QStringLiteral("JOIN ZANTO_MAT.CAMARA C ON C.ID_CAMARA = E.ID_CAMARA") << abertura;
        s.condicoes << QStringLiteral("OC.CODIGO_EMPRESA = LP.CODIGO_EMPRESA") << filtroCamara();
        s.colunas = {QStringLiteral("C.ID_CAMARA"), QStringLiteral("L.DATA AS DATA_ABATE"),
                     QStringLiteral("H.ID_HISTORICO_ABERTURA_CAMARA")};
        return s;
    };
    const QString data = QStringLiteral("COALESCE(H.DATA_FECHAMENTO_CAMARA, %1)").arg(d.serverClock);
    const QStringList colunas = {
        sif + QStringLiteral(" AS \"SIF\""),
        d.concat({d.numberToText(QStringLiteral("LP.ID_LINHA_PRODUCAO")), QStringLiteral("' - '"),
                  QStringLiteral("LP.DESCRICAO")}) +
            QStringLiteral(" AS \"DESCRICAO_LINHA\""),
        totalAbatido + QStringLiteral(" AS \"TOTAL_ABATIDO\""),
        QStringLiteral("G.DATA_ABATE AS \"DATA_ABATE\""),
        QStringLiteral("LP.ID_LINHA_PRODUCAO AS \"ID_LINHA_PRODUCAO\""),
        QStringLiteral("H.DATA_FECHAMENTO_CAMARA AS \"DATA_FECHAMENTO_CAMARA\""),
        data + QStringLiteral(" AS \"DATA\""),
        QStringLiteral("C.ID_CAMARA AS \"ID_CAMARA\""),
        QStringLiteral("C.NUMERO_CAMARA AS \"NUMERO_CAMARA\""),
        descricaoCamara(d) + QStringLiteral(" AS \"CAMARA\""),
        QStringLiteral(
            "CASE WHEN H.MATURACAO = 1 THEN 'MATURAÇÃO' ELSE 'SEM MATURAÇÃO' END AS \"DESC_MATURACAO\""),
        usuario(d) + QStringLiteral(" AS \"USUARIO\""),
        filtroCamaraTexto + QStringLiteral(" AS \"DESCRICAOFILTROCAMARA\""),
        QStringLiteral("G.TOTAL_CAMARA AS \"TOTAL_CAMARA\""),
    };
    return kComentario + QStringLiteral("\nSELECT ") + colunas.join(QStringLiteral(",\n       ")) +
           QStringLiteral(
               "\n  FROM (SELECT T.ID_CAMARA, T.DATA_ABATE, T.ID_HISTORICO_ABERTURA_CAMARA, COUNT(*) AS "
               "TOTAL_CAMARA\n          FROM (\n") +
           ambosOsLados(membro) +
           QStringLiteral(
               ") T\n         GROUP BY T.ID_CAMARA, T.DATA_ABATE, T.ID_HISTORICO_ABERTURA_CAMARA) G\n"
               "  JOIN ZANTO_MAT.CAMARA C ON C.ID_CAMARA = G.ID_CAMARA\n"
               "  LEFT JOIN ZANTO_PEC.HISTORICO_ABERTURA_CAMARA H\n"
               "    ON H.ID_HISTORICO_ABERTURA_CAMARA = G.ID_HISTORICO_ABERTURA_CAMARA\n"
               "  JOIN ZANTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = ") +
           pIdLinhaProducao +
           QStringLiteral(
               "\n  JOIN ZANTO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA\n"
               " ORDER BY C.NUMERO_CAMARA, ") +
           data + QStringLiteral(", G.DATA_ABATE, C.ID_CAMARA");
}

namespace {

// Q_Classificado and Q_Lotes read one chamber (:ID_CAMARA) or, for the whole day at
// once, every chamber: then ID_CAMARA comes first, rows come by chamber and each
// chamber's rows in the order the one-chamber statement gives them.
//
// The whole day's halves also carry what the summary (Q_Resumo) counts, so that
// each half's destination and anomaly routines run once for both: the summary's
// chamber text (null for a half of a chamber the summary leaves out), whether the
// half is not conforming, and the rank of its summary group in the summary's order.
QString lerClassificado(const data::Dialect& d, bool porCamara) {
    auto membro = [&](const Lado& lado) {
        Select s = metadesClassificadas(lado, lado.destino);
        const Textos textos = textosDaMetade(d, lado.banda);
        s.tabelas << textos.juncoes;
        if (porCamara) {
            s.condicoes << QStringLiteral("E.ID_CAMARA = ") + pIdCamara;
        } else {
            s.tabelas << QStringLiteral("LEFT JOIN ZANTO_MAT.CAMARA C ON C.ID_CAMARA = E.ID_CAMARA");
            s.colunas << QStringLiteral("E.ID_CAMARA")
                      << QStringLiteral("CASE WHEN %1 THEN %2 END AS CAMARA_RESUMO")
                             .arg(filtroCamara().join(QStringLiteral(" AND ")), descricaoCamara(d));
        }
        s.colunas << QStringList{
            lado.banda + QStringLiteral(" AS BANDA"),
            naoConforme(lado.banda) + QStringLiteral(" AS NAO_CONFORME"),
            QStringLiteral("R.SEQUENCIA_ABATE"),
            QStringLiteral("L.SEQUENCIA AS SEQ_LOTE"),
            kSisbov + QStringLiteral(" AS NUMERO_DIA"),
            QStringLiteral("D.DESCLASSIFICADO"),
            QStringLiteral("DA.SIGLA AS CLASSIFICACAO"),
            textos.status + QStringLiteral(" AS STATUS"),
            textos.anomalias + QStringLiteral(" AS ANOMALIAS"),
            QStringLiteral(
                "CASE WHEN R.RESULTADO_CLASSIFICACAO = 'NR' THEN 'NR' ELSE M.DESCRICAO END AS MOTIVO"),
            usuario(d) + QStringLiteral(" AS USUARIO"),
            QStringLiteral("DA.ID_DESTINO_ABATE"),
            QStringLiteral("T.GRAXARIA"),
        };
        return s;
    };
    const QString tipo = QStringLiteral(
        "CASE WHEN T.NAO_CONFORME THEN 'Carcaças não Conforme' ELSE 'Carcaças Conforme' END AS \"TIPO\"");
    QStringList selecionadas;
    auto coluna = [&](const QString& c) { selecionadas << QStringLiteral("T.%1 AS \"%1\"").arg(c); };
    if (!porCamara) {
        coluna(kIdCamara);
    }
    coluna(QStringLiteral("BANDA"));
    selecionadas << tipo;
    for (const char* c : {"SEQUENCIA_ABATE", "SEQ_LOTE", "NUMERO_DIA", "DESCLASSIFICADO", "CLASSIFICACAO",
                          "STATUS", "ANOMALIAS", "MOTIVO", "USUARIO", "ID_DESTINO_ABATE", "GRAXARIA"}) {
        coluna(QLatin1String(c));
    }
    const QString porDia = porCamara ? QString() : QStringLiteral("T.ID_CAMARA");
    selecionadas << QStringLiteral("COUNT(1) OVER (%1) AS \"TOTAL_CAMARA\"")
                        .arg(porCamara ? QString() : QStringLiteral("PARTITION BY ") + porDia);
    if (!porCamara) {
        coluna(kCamaraResumo);
        coluna(kNaoConforme);
        // Peers of this order are the summary's groups (GROUP BY and ORDER BY agree on equal texts).
        selecionadas << QStringLiteral(
                            "CASE WHEN T.CAMARA_RESUMO IS NOT NULL THEN DENSE_RANK() OVER ("
                            "PARTITION BY T.CAMARA_RESUMO IS NULL"
                            " ORDER BY T.CAMARA_RESUMO, T.CLASSIFICACAO, T.STATUS, T.ANOMALIAS) END AS \"%1\"")
                            .arg(kGrupoResumo);
    }
    return kComentario + QStringLiteral("\nSELECT ") + selecionadas.join(QStringLiteral(",\n       ")) +
           QStringLiteral("\n  FROM (\n") + ambosOsLados(membro) +
           QStringLiteral(") T\n ORDER BY %1T.SEQ_LOTE, T.SEQUENCIA_ABATE, T.BANDA")
               .arg(porCamara ? QString() : porDia + QStringLiteral(", "));
}

QString lerLotes(bool porCamara) {
    // Conforming halves are those classified "EX" and the others those with any
    // other result: a half without a result is in neither.
    auto membro = [&](const Lado& lado) {
        Select s = metadesClassificadas(lado, lado.destinoFinal);
        if (porCamara) {
            s.condicoes << QStringLiteral("E.ID_CAMARA = ") + pIdCamara;
        } else {
            s.colunas << QStringLiteral("E.ID_CAMARA");
        }
        s.condicoes << QStringLiteral("R.RESULTADO_CLASSIFICACAO IS NOT NULL");
        s.colunas << QStringLiteral("L.SEQUENCIA AS SEQ_LOTE");
        return s;
    };
    const QString camara = porCamara ? QString() : QStringLiteral("T.ID_CAMARA");
    return QStringLiteral("SELECT DISTINCT %1T.SEQ_LOTE AS \"LOTE\"\n  FROM (\n")
               .arg(porCamara ? QString() : camara + QStringLiteral(" AS \"ID_CAMARA\", ")) +
           ambosOsLados(membro) +
           QStringLiteral(") T\n ORDER BY %1T.SEQ_LOTE")
               .arg(porCamara ? QString() : camara + QStringLiteral(", "));
}

}  // namespace

QString classificado(const data::Dialect& d) {
    return lerClassificado(d, true);
}

QString classificadoDoDia(const data::Dialect& d) {
    return lerClassificado(d, false);
}

QString lotes(const data::Dialect&) {
    return lerLotes(true);
}

QString lotesDoDia(const data::Dialect&) {
    return lerLotes(false);
}

QString resumo(const data::Dialect& d) {
    auto membro = [&](const Lado& lado) {
        Select s = metadesClassificadas(lado, lado.destino);
        const Textos textos = textosDaMetade(d, lado.banda);
        s.tabelas << QStringLiteral("JOIN ZANTO_MAT.CAMARA C ON C.ID_CAMARA = E.ID_CAMARA") << textos.juncoes;
        s.condicoes << filtroCamara();
        s.colunas = {
            descricaoCamara(d) + QStringLiteral(" AS CAMARA"),
            QStringLiteral("DA.SIGLA AS CLASSIFICACAO_RASTREABILIDADE"),
            naoConforme(lado.banda) + QStringLiteral(" AS NAO_CONFORME"),
            textos.status + QStringLiteral(" AS STATUS"),
            textos.anomalias + QStringLiteral(" AS ANOMALIAS"),
        };
        return s;
    };
    return kComentario +
           QStringLiteral(
               "\nSELECT T.CAMARA AS \"CAMARA\",\n"
               "       T.CLASSIFICACAO_RASTREABILIDADE AS \"CLASSIFICACAO_RASTREABILIDADE\",\n"
               "       T.STATUS AS \"STATUS\",\n"
               "       T.ANOMALIAS AS \"ANOMALIAS\",\n"
               "       SUM(CASE WHEN T.NAO_CONFORME THEN 0 ELSE 1 END) AS \"CLASSIFICADOS\",\n"
               "       SUM(CASE WHEN T.NAO_CONFORME THEN 1 ELSE 0 END) AS \"DESCLASSIFICADOS\",\n"
               "       COUNT(*) AS \"TOTAL_CAMARA\"\n"
               "  FROM (\n") +
           ambosOsLados(membro) +
           QStringLiteral(
               ") T\n"
               " GROUP BY T.CAMARA, T.CLASSIFICACAO_RASTREABILIDADE, T.STATUS, T.ANOMALIAS\n"
               " ORDER BY T.CAMARA, T.CLASSIFICACAO_RASTREABILIDADE, T.STATUS, T.ANOMALIAS");
}

QString legenda(const data::Dialect& d, bool somenteTipoP) {
    // SIGLA is unique, so the rows are distinct; they come by priority.
    return QStringLiteral(
               "SELECT A.SIGLA AS \"CLASSIFICACAO_RASTREABILIDADE\",\n"
               "       %1 AS \"DESCRICAO\",\n"
               "       %2 AS \"PH\",\n"
               "       A.LIMITE_PH AS \"LIMITE_PH\"\n"
               "  FROM ZANTO_PEC.DESTINO_ABATE A\n"
               " WHERE A.SIGLA IN (%3)%4\n"
               " ORDER BY A.PRIORIDADE, A.SIGLA")
        .arg(d.concat({QStringLiteral("A.SIGLA"), QStringLiteral("' - '"), QStringLiteral("A.DESCRICAO")}),
             d.concat({QStringLiteral("'<= '"), d.numberToText(QStringLiteral("A.LIMITE_PH"))}),
             chaveClausulaIn(QStringLiteral("CARACTER"), chave::kLegendaDestinos),
             somenteTipoP ? QStringLiteral("\n   AND A.TIPO_DESTINO = 'P'") : QString());
}

QString legendaAnomalias(const data::Dialect& d) {
    return QStringLiteral(
               "SELECT M.CODIGO AS \"CODIGO\", %1 AS \"DESCRICAO\"\n"
               "  FROM ZANTO_PEC.MOTIVO_DESCLASSIFICACAO M\n"
               " WHERE M.CODIGO IN (%2)\n"
               " ORDER BY M.CODIGO")
        .arg(d.concat({d.numberToText(QStringLiteral("M.CODIGO")), QStringLiteral("' - '"),
                       QStringLiteral("M.DESCRICAO")}),
             chaveClausulaIn(QStringLiteral("NUMERO"), chave::kLegendaAnomalias));
}

QString conciliacaoMetades(const data::Dialect& d) {
    // Every half the day owes, with the first reason the map has to leave it out.
    auto esperada = [](const Lado& lado) {
        Select s = carcacasDoDia();
        s.tabelas << kParametrosDaEmpresa << kDocumentoDoAnimal
                  << QStringLiteral(
                         "LEFT JOIN ZANTO_MAT.ENDERECO_ALMOXARIFADO E ON E.ID_ENDERECO_ALMOXARIFADO = ") +
                         lado.endereco
                  << QStringLiteral("LEFT JOIN ZANTO_MAT.CAMARA C ON C.ID_CAMARA = E.ID_CAMARA")
                  << QStringLiteral("LEFT JOIN ZANTO_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = ") +
                         lado.tipificacao;
        if (!lado.condicao.isEmpty()) {
            s.condicoes << lado.condicao;
        }
        const QString listada = QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END")
                                    .arg(camaraDeResfriamento().join(QStringLiteral(" AND ")));
        s.colunas = {
            QStringLiteral("R.ID_REGISTRO_ABATE"),
            lado.banda + QStringLiteral(" AS BANDA"),
            QStringLiteral("L.SEQUENCIA AS LOTE"),
            QStringLiteral("R.SEQUENCIA_ABATE AS SEQUENCIA"),
            kSisbov + QStringLiteral(" AS SISBOV"),
            QStringLiteral("CASE WHEN L.DATA <> R.DATA_ABATE THEN 1"
                           " WHEN %1 IS NULL THEN 2"
                           " WHEN E.ID_CAMARA IS NULL THEN 3"
                           " WHEN %2 = 0 THEN 4"
                           " WHEN T.ID_TIPIFICACAO_GADO IS NULL THEN 5 END AS MOTIVO")
                .arg(lado.endereco, listada),
        };
        return s;
    };
    return QStringLiteral("WITH ESPERADAS AS (\n") + ambosOsLados(esperada) +
           QStringLiteral(
               ")\n"
               "SELECT 0 AS \"ORDEM\", NULL AS \"MOTIVO\", NULL AS \"LOTE\", NULL AS \"SEQUENCIA\",\n"
               "       NULL AS \"BANDA\", NULL AS \"SISBOV\",\n"
               "       (SELECT COUNT(DISTINCT ID_REGISTRO_ABATE) FROM ESPERADAS) AS \"CARCACAS\",\n"
               "       (SELECT COUNT(*) FROM ESPERADAS) AS \"ESPERADAS\"%1\n"
               "UNION ALL\n"
               "SELECT 1, X.MOTIVO, X.LOTE, X.SEQUENCIA, X.BANDA, X.SISBOV, NULL, NULL\n"
               "  FROM ESPERADAS X\n"
               " ORDER BY 1, 2, 3, 4, 5")
               .arg(d.fromNoTable.isEmpty() ? QString() : u' ' + d.fromNoTable);
}

QString conciliacaoAvisos(const data::Dialect& d) {
    Select enderecos = carcacasDoDia();
    enderecos.tabelas << QStringLiteral(
        "JOIN ZANTO_MAT.ENDERECO_ALMOXARIFADO E\n"
        "            ON E.ID_ENDERECO_ALMOXARIFADO IN (R.ID_ENDERECO_ALMOXARIFADO, "
        "R.ID_ENDERECO_ALMOXARIFADO_B)");
    enderecos.colunas = {QStringLiteral("E.ID_CAMARA")};

    Select sisbov = carcacasDoDia();
    sisbov.tabelas << QStringLiteral("JOIN ZANTO_PEC.DIA D ON D.ID_DIA = R.ID_DIA");
    // Anything but digits is what is left once the leading digits are trimmed.
    sisbov.condicoes << QStringLiteral(
        "(LENGTH(D.NUMERO_DIA) <> 15 OR LENGTH(LTRIM(D.NUMERO_DIA, '0123456789')) > 0)");
    sisbov.colunas = {QStringLiteral("2"), QStringLiteral("L.SEQUENCIA"), QStringLiteral("R.SEQUENCIA_ABATE"),
                      QStringLiteral("D.NUMERO_DIA"), QStringLiteral("NULL")};

    Select anomalias = carcacasDoDia();
    anomalias.tabelas
        << QStringLiteral(
               "JOIN ZANTO_PEC.HISTORICO_ANOMALIA HH ON HH.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE")
        << QStringLiteral("LEFT JOIN ZANTO_PEC.MOTIVO_DESCLASSIFICACAO M ON M.CODIGO = HH.CODIGO_MOTIVO");
    anomalias.condicoes << QStringLiteral("HH.CODIGO_MOTIVO IS NOT NULL")
                        << QStringLiteral("COALESCE(LENGTH(TRIM(M.DESCRICAO)), 0) = 0");
    // DISTINCT types its columns itself: a bare NULL would be text.
    const QString semNumero = QStringLiteral("CAST(NULL AS NUMERIC)");
    anomalias.colunas = {QStringLiteral("DISTINCT 3"), semNumero, semNumero,
                         d.numberToText(QStringLiteral("HH.CODIGO_MOTIVO")), semNumero};

    return QStringLiteral(
               "SELECT 1 AS \"AVISO\", NULL AS \"LOTE\", NULL AS \"SEQUENCIA\", %1 AS \"TEXTO\",\n"
               "       COUNT(*) AS \"VEZES\"\n"
               "  FROM ZANTO_PEC.HISTORICO_ABERTURA_CAMARA H\n"
               "  JOIN ZANTO_MAT.CAMARA C ON C.ID_CAMARA = H.ID_CAMARA\n"
               " WHERE H.DATA_ABATE = %2\n"
               "   AND H.ID_CAMARA IN (\n%3)\n"
               " GROUP BY C.NUMERO_CAMARA, C.DESCRICAO\n"
               "HAVING COUNT(*) > 1\n"
               "UNION ALL\n%4\n"
               "UNION ALL\n%5\n"
               " ORDER BY 1, 2, 3, 4")
        .arg(descricaoCamara(d), pDataAbate, enderecos.texto(QStringLiteral("        ")), sisbov.texto(),
             anomalias.texto());
}

QString parametrosEmpresa(bool withBand) {
    return withBand ? QStringLiteral(
                          "select data_emissao_relatorio, utiliza_desclassificacao_banda\n"
                          "  from zanto_pec.parametros\n"
                          "  where codigo_empresa = :codigo_empresa")
                    : QStringLiteral(
                          "select data_emissao_relatorio\n"
                          "  from zanto_pec.parametros\n"
                          "  where codigo_empresa = :codigo_empresa");
}

namespace {

// The company code as a bare number: only digits ever reach the statement.
QString empresaLiteral(const QString& codigoEmpresa) {
    bool ok = false;
    const qlonglong codigo = codigoEmpresa.trimmed().toLongLong(&ok);
    if (!ok) {
        throw data::Error(QStringLiteral("Código de empresa inválido: '%1'").arg(codigoEmpresa));
    }
    return QString::number(codigo);
}

// A date as the quoted text dd/mm/yyyy (read by the session's date settings).
QString dataLiteral(const QDate& dia) {
    if (!dia.isValid()) {
        throw data::Error(QStringLiteral("Data inválida"));
    }
    return QStringLiteral("'%1'").arg(dia.toString(QStringLiteral("dd/MM/yyyy")));
}

}  // namespace

QString pickerDestino() {
    return QStringLiteral(
        "select 0 SEL, d.sigla \"Destino\", d.descricao \"Descrição\", d.ativo\n"
        "  from zanto_pec.destino_abate d\n"
        " where d.tipo_destino = 'P'\n"
        "   and not exists (select 1 from zanto.clausula_in c where c.chave = %1 and c.caracter = d.sigla)\n"
        " order by prioridade").arg(chave::kDestinos);
}

QString pickerCamara(const QString& codigoEmpresa, const QDate& dataAbate) {
    return QStringLiteral(
               "SELECT 0 SEL, C.CODIGO_CAMARA \"Código\", C.DESCRICAO \"Descrição\", C.ATIVO\n"
               "  FROM ZANTO_MAT.CAMARA C\n"
               " WHERE C.TIPO_CAMARA = 'C'\n"
               "   AND C.CODIGO_CAMARA NOT IN (SELECT NUMERO FROM ZANTO.CLAUSULA_IN WHERE CHAVE = %3)\n"
               "   AND EXISTS (SELECT 1 FROM ZANTO_MAT.ENDERECO_ALMOXARIFADO E, ZANTO_MAT.ALMOXARIFADO A\n"
               "                WHERE E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO\n"
               "                  AND A.CODIGO_EMPRESA = %1\n"
               "                  AND E.ID_CAMARA = C.ID_CAMARA)\n"
               "   AND EXISTS (SELECT 1 FROM ZANTO_PEC.HISTORICO_ABERTURA_CAMARA H\n"
               "                WHERE H.ID_CAMARA = C.ID_CAMARA\n"
               "                  AND H.DATA_ABATE = %2)\n"
               " ORDER BY C.CODIGO_CAMARA")
        .arg(empresaLiteral(codigoEmpresa), dataLiteral(dataAbate))
        .arg(chave::kCamaras);
}

QString pickerLote(const QString& codigoEmpresa, const QString& dataAbateTexto) {
    // The editor's text is spliced only when it is a well-formed date.
    static const QRegularExpression forma(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
    const QDate dia = QDate::fromString(dataAbateTexto, QStringLiteral("dd/MM/yyyy"));
    if (!forma.match(dataAbateTexto).hasMatch() || !dia.isValid()) {
        throw data::Error(QStringLiteral("Data inválida: '%1'").arg(dataAbateTexto));
    }
    const data::Dialect& d = data::moduleDialect();
    const QString propriedade =
        d.concat({QStringLiteral("'( '"), QStringLiteral("l.sequencia"), QStringLiteral("' )'"),
                  rotina(d, "zanto_pec", "pkg_lote_abate", "nome_pecuarista_lote") +
                      QStringLiteral("(l.id_lote_abate)"),
                  QStringLiteral("' - '"),
                  rotina(d, "zanto_pec", "pkg_lote_abate", "propriedade_rural_lote") +
                      QStringLiteral("(l.id_lote_abate)")});
    return QStringLiteral(
               "select 0 SEL, l.sequencia \"Sequência\",\n"
               "       %1 \"Propriedade Rural\"\n"
               "  from zanto_pec.lote_abate l, zanto_pec.ordem_compra_gado o\n"
               " where l.id_ordem_compra_gado = o.id_ordem_compra_gado\n"
               "   and o.codigo_empresa = %2\n"
               "   and l.data = %3\n"
               "   and not exists (select 1 from zanto.clausula_in c where c.chave = %4 and c.numero = "
               "l.sequencia)\n"
               " order by l.sequencia")
        .arg(propriedade, empresaLiteral(codigoEmpresa), dataLiteral(dia))
        .arg(chave::kLotes);
}

}  // namespace r08sql
