#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <QDate>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

#include "Error.h"
#include "TaggedValue.h"
#include "R08Conciliacao.h"
#include "R08Datasets.h"
#include "R08Layout.h"
#include "R08Record.h"
#include "R08Screen.h"
#include "report/DatasetPipeline.h"
#include "report/Pipeline.h"
#include "report/Report.h"

namespace report {
class Band;
class Document;
}  // namespace report

namespace r08 {

// The list of the screen a value belongs to.
enum class Lista { Habilitacoes, Lotes, Camaras };

// A value of a list that is not what the list takes ("Lote: 'abc' não é um valor
// inteiro válido"): the window puts the focus back on that list, r08-report
// answers with a usage error.
class ListaError : public data::Error {
public:
    ListaError(Lista lista, const QString& message) : data::Error(message), m_lista(lista) {}
    Lista lista() const { return m_lista; }

private:
    Lista m_lista;
};

// The captions of the three lists, as the screen shows them and messages name them.
QString legenda(Lista lista);

// Report R08, version 7, without a window: its datasets, its printed layout ppRel
// with the handlers that run while it is generated, and the record of what a
// generation read. Every statement runs on its connection. A generation
// (r08::Generation) runs its steps; the windows, r08-report, the archive's
// check and the benchmarks generate through that. Version 6 derives from it and
// states only its differences.
class R08Report {
public:
    explicit R08Report(data::Connection& connection);
    virtual ~R08Report();
    R08Report(const R08Report&) = delete;
    R08Report& operator=(const R08Report&) = delete;

    // The report's version: 7 here, 6 for version 6.
    virtual int versao() const { return 7; }
    data::Connection& connection() const { return m_connection; }

    // The report's datasets, on its connection.
    R08Datasets& dados() { return m_dados; }
    const R08Datasets& dados() const { return m_dados; }

    // The report and its pipelines over the datasets.
    report::Report ppRel;
    report::DatasetPipeline ppBDEPipeline1{m_dados.cds_Relatorio};
    report::DatasetPipeline ppBDEPipeline2{m_dados.cds_classificado};
    report::DatasetPipeline ppBDEPipeline3{m_dados.cds_Legenda};
    report::DatasetPipeline ppBDEPipeline4{m_dados.cds_Resumo};
    report::DatasetPipeline ppBDEPipeline5{m_dados.cds_lotes};
    report::DatasetPipeline ppBDEPipeline6{m_dados.cds_LegendaAnomalias};
    // The "Conciliação" section's rows (R08Layout's kConciliacaoFields).
    report::MemoryPipeline ppConciliacao;

    // The screen of the last preparation; the filter state the handlers read comes from it.
    const Screen& tela() const { return m_tela; }
    // The company settings the screen read: print the emission moment (the chosen
    // line's company), count half carcasses (the first listed line's company).
    bool imprimiDataEmissao() const { return ImprimiDataEmissao; }
    qint32 consideraMeiasCarcacas() const { return considerar_carcaca_A_AB; }
    // The description the line list shows for a line, empty when it has none.
    QString descricaoLinha(double idLinhaProducao) const;
    // The logo as the pages print it (null when they print none).
    QImage logotipoImpresso() const;

    // What the last generation read: the rows that the saved files hold and their evidence.
    std::shared_ptr<const R08Record> registro() const { return m_registro; }

    // The list's lines into its scratch key: whole numbers or texts as typed.
    static void gravarChave(data::Connection& connection, Lista lista, const QString& texto);
    // Several lists so, each value checked before any key is rewritten.
    static void gravarChaves(data::Connection& connection, std::initializer_list<std::pair<Lista, QString>> listas);
    // Scratch keys 5 and 6 from the summary's rows: its destinations and anomaly codes.
    static void gravarLegendas(data::Connection& connection, data::Dataset& resumo);

    // Report handlers.
    void ppRelBeforePrint();
    void ppHeaderBand2BeforePrint(report::Band& band);
    void ppGroupHeaderBand2BeforePrint(report::Band& band);
    // A chamber with several master rows (opened twice, or holding a lot of
    // another date) prints its halves once, under the row of the day asked for.
    void ppDetailBand3BeforePrint(report::Band& band);
    void ppDetailBand6BeforePrint(report::Band& band);
    void ppSummaryBand4BeforePrint(report::Band& band);
    virtual void ppSummaryBand5BeforePrint(report::Band& band);

    // Pieces of a comma-separated list (blanks also separate pieces).
    static QStringList pedacos(const QString& text);

    // The reconciliation of a line and day, whatever a screen's lists: the day's
    // map is read, chamber by chamber as a generation reads it, for what it prints.
    // It writes no scratch key.
    static r08conciliacao::Conciliacao conciliacaoDoDia(data::Connection& connection, double idLinhaProducao,
                                                        const QDate& dataAbate);

protected:
    // A report of another version: its layout variant.
    R08Report(data::Connection& connection, const r08layout::Variant& layout);

    // Fills scratch keys 5 and 6 from the summary's rows (version 6 adds key 7).
    virtual void montarLegendas();
    // The six regions shown with "Exibir Conforme Para" (version 6 adds its legend).
    virtual void exibirConformePara(bool visible);

private:
    friend class Generation;

    // The steps of a generation, in order.
    // The screen opens: its lines, and the settings of the first line's company.
    void abrirTela();
    // A line is chosen (its key): the emission-date setting of its company. False
    // when the line is not among the session's.
    bool escolherLinha(double idLinhaProducao);
    // What View and Print share: the scratch keys from the screen, the master list
    // and the regions' visibility. False when the line, date and filters have no
    // data. A list value that is no whole number raises ListaError.
    bool preparar(const Screen& tela);

    // Hears the datasets as they are read, for the record.
    void ouvir(R08Datasets::Leitura leitura, const data::Dataset& dataset);
    void lerDataEmissao(const QVariant& codigoEmpresa, bool withBand);
    // The page header's count of a filter list's values.
    void contarFiltro(const QString& texto, const QString& rotulo);
    // The keys' values in place of what they held: the keys cleared in one statement, each
    // list written in one.
    static void gravarListas(data::Connection& connection,
                             const std::vector<std::pair<int, QList<TaggedValue>>>& chaves);
    // Opens the lots and halves of the chamber whose halves print under the master row.
    void abrirCamaraDaLinha(int linhaMestre);
    // The "Conciliação" section, filled once the chambers are printed.
    void preencherConciliacao();
    // What the whole day's map prints, read as a generation reads it, without a layout.
    static r08conciliacao::MetadesImpressas metadesDoMapa(data::Connection& connection, double idLinhaProducao,
                                                          const QDate& dataAbate);

    data::Connection& m_connection;
    R08Datasets m_dados;
    Screen m_tela;
    // Company settings read when the screen opens and a line is chosen.
    bool ImprimiDataEmissao = false;
    qint32 considerar_carcaca_A_AB = 0;
    // The logo has been fetched by a generation of this report (even when it failed).
    bool logoCarregado = false;
    // ID_CAMARA (as text) -> the master row its halves print under.
    std::map<QString, int> m_linhaDaCamara;
    // The master row whose chamber's lots and halves are open, -1 for none; the chamber being opened.
    int m_linhaAberta = -1;
    QString m_camaraAbrindo;
    std::shared_ptr<R08Record> m_registro = std::make_shared<R08Record>();
};

// The master row each chamber's halves print under (ID_CAMARA as text -> row): its first
// row of the day asked for, else its first row.
std::map<QString, int> linhasDasCamaras(const data::Dataset& mestre, const QDate& dataAbate);

}  // namespace r08
