#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include "Error.h"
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
// generation read. It takes the screen as a value; the windows show and print
// its document, r08-report, the archive's check and the benchmarks run it alone.
// Version 6 derives from it and states only its differences.
class R08Report : public R08Datasets {
public:
    explicit R08Report(data::Connection& connection);
    ~R08Report() override;

    // The report's version: 7 here, 6 for version 6.
    virtual int versao() const { return 7; }

    // Filter state that the report reads while it is generated.
    bool ImprimiDataEmissao = false;
    qint32 considerar_carcaca_A_AB = 0;
    qint16 filtrarProcedencia = 0;
    qint16 filtrarLote = 0;
    QString listaProcedenciaFiltro;
    QString listaLoteFiltro;

    // The report and its pipelines over the datasets.
    report::Report ppRel;
    report::DatasetPipeline ppBDEPipeline1{cds_Relatorio};
    report::DatasetPipeline ppBDEPipeline2{cds_classificado};
    report::DatasetPipeline ppBDEPipeline3{cds_Legenda};
    report::DatasetPipeline ppBDEPipeline4{cds_Resumo};
    report::DatasetPipeline ppBDEPipeline5{cds_lotes};
    report::DatasetPipeline ppBDEPipeline6{cds_LegendaAnomalias};
    // The "Conciliação" section's rows (R08Layout's kConciliacaoFields).
    report::MemoryPipeline ppConciliacao;

    // The logo has been fetched by a generation of this report (even when it failed).
    bool logoCarregado = false;

    // The screen opens: its lines, and the settings of the first line's company.
    void abrirTela();
    // A line is chosen (its key): the emission-date setting of its company. False
    // when the line is not among the session's.
    bool escolherLinha(double idLinhaProducao);
    // The description the line list shows for a line, empty when it has none.
    QString descricaoLinha(double idLinhaProducao) const;
    // The company of the line list's current line as a bare SQL number ("0" for none).
    QString codigoEmpresaTexto() const;

    // What View and Print share: the scratch keys and filters from the screen, the
    // master list and the regions' visibility. False when the line, date and
    // filters have no data. A list value that is no whole number raises ListaError.
    bool preparar(const Screen& tela);
    // The screen of the last preparation.
    const Screen& tela() const { return m_tela; }
    // Lays the report out as prepared, all pages at once; progress hears of each page finished.
    std::shared_ptr<report::Document> gerar(const std::function<void(int pages)>& progress = {});

    // What the last generation read: the rows that the saved files hold and their evidence.
    const R08Record& registro() const { return m_registro; }

    // The list's lines into its scratch key: whole numbers or texts as typed.
    static void gravarChave(Lista lista, const QString& texto);
    // Scratch keys 5 and 6 from the summary's rows: its destinations and anomaly codes.
    static void gravarLegendas(data::Dataset& resumo);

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
    // It writes the screen's scratch keys (blank).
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
    // A filter list into its scratch key, its flag (1 once a value is given) and
    // the page header's text of it.
    void montarFiltro(Lista lista, const QString& texto, qint16& filtrar, QString& listaFiltro,
                      const QString& rotulo);
    void lerDataEmissao(const QVariant& codigoEmpresa, bool withBand);
    // The master row that prints a chamber's halves: its first row of the day asked
    // for, else its first row.
    void escolherLinhasDasCamaras();
    // Opens the lots and halves of the chamber whose halves print under the master row.
    void abrirCamaraDaLinha(int linhaMestre);
    // The "Conciliação" section, filled once the chambers are printed.
    void preencherConciliacao();
    // What the whole day's map prints, read as a generation reads it, without a layout.
    static r08conciliacao::MetadesImpressas metadesDoMapa(data::Connection& connection, double idLinhaProducao,
                                                          const QDate& dataAbate);

    Screen m_tela;
    // ID_CAMARA (as text) -> the master row its halves print under.
    std::map<QString, int> m_linhaDaCamara;
    // The master row whose chamber's lots and halves are open, -1 for none.
    int m_linhaAberta = -1;
    R08Record m_registro{*this};
};

// The report of a version (7 or 6) on a connection; none for another version.
std::unique_ptr<R08Report> criarRelatorio(int versao, data::Connection& connection);

}  // namespace r08
