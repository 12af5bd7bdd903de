#pragma once

#include <memory>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "C_Print_Form7.h"
#include "R08Datasets.h"
#include "R08Layout.h"
#include "R08Record.h"
#include "U_Preview7.h"
#include "report/DatasetPipeline.h"
#include "report/Pipeline.h"
#include "report/Report.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace report {
class Band;
class Image;
}  // namespace report

namespace ui {
class DateEdit;
}

// The parameter window of report "R08 - Mapeamento de Câmaras de Resfriamento",
// version 7: a production line and a slaughter date, optional lists of
// destinations, lots and chambers, two check boxes, and the View/Print action
// that runs the report ppRel (its layout: R08Layout). Version 6 derives from it
// and states only its differences.
class TF_RMapeamentoCamaraResfriamentoV7 : public TCF_Print_Form7, public R08Datasets {
    Q_OBJECT
public:
    explicit TF_RMapeamentoCamaraResfriamentoV7(QWidget* parent = nullptr);
    ~TF_RMapeamentoCamaraResfriamentoV7() override;

    // Controls, top to bottom. The memos are null until the constructor makes them: the
    // window's event filter sees events of the whole application meanwhile.
    QLabel* Label1;
    QComboBox* DBLookupComboBoxLinha;
    QLabel* Label2;
    ui::DateEdit* cxDateEditDataAbate;
    QLabel* lblDestino;
    QPlainTextEdit* edtDestinos = nullptr;
    QToolButton* b_pesquisaDestino;
    QLabel* lblDestinos;
    QLabel* lblLote;
    QPlainTextEdit* edtLote = nullptr;
    QToolButton* btnLote;
    QLabel* txtLote;
    QLabel* lblCamara;
    QPlainTextEdit* edtCamara = nullptr;
    QToolButton* btnCamara;
    QLabel* txtCamara;
    QCheckBox* chkExibirConformePara;
    QCheckBox* chkExibirAssinatura;
    // Adds the day's reconciliation after the legends (unticked by default).
    QCheckBox* chkExibirConciliacao;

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

    // The logo has been fetched by a generation of this window (even when it failed).
    bool logoCarregado = false;
    // Print shows the printer dialog first; a program that prints without a user turns it off.
    bool mostrarDialogoImpressao = true;

    // The slaughter date, invalid when the editor is blank or holds no real date.
    QDate dataAbate() const;
    void setDataAbate(const QDate& date);
    // The key of the chosen line (ID_LINHA_PRODUCAO), 0 when none.
    double linhaProducao() const;
    // The report's version: 7 here, 6 for version 6's window.
    virtual int versao() const { return 7; }
    // What the last generation read: the rows that the saved files hold and their evidence.
    const r08::R08Record& registro() const { return m_registro; }

    // Window handlers.
    void FormShow();
    void DBLookupComboBoxLinhaCloseUp();
    // Leaving the date: an impossible or unfinished date is refused with a
    // message naming the field, and the focus goes back to it.
    void cxDateEditDataAbateExit();
    void b_pesquisaDestinoClick();
    void btnLoteClick();
    void btnCamaraClick();
    void edtDestinosExit();
    void edtLoteExit();
    void edtCamaraExit();
    void montarFiltroProcedencia();
    void montarFiltroLote();
    void B_VisualizaClick(QObject* Sender);
    // What View and Print share: the scratch keys and filters from the screen, the
    // master list and the regions' visibility; false (after the message) when the
    // line, date and filters have no data.
    bool prepararRelatorio();
    // Print after prepararRelatorio: lays the report out and prints it on the shared
    // printer (through its dialog unless mostrarDialogoImpressao is off).
    void imprimir();

    // Report handlers.
    void ppRelBeforePrint();
    void ppHeaderBand2BeforePrint(report::Band& band);
    void ppGroupHeaderBand2BeforePrint(report::Band& band);
    // A chamber opened twice on the day has two master rows in its group: its
    // halves print once, under the one header.
    void ppDetailBand3BeforePrint(report::Band& band);
    void ppDetailBand6BeforePrint(report::Band& band);
    void ppSummaryBand4BeforePrint(report::Band& band);
    virtual void ppSummaryBand5BeforePrint(report::Band& band);

protected:
    // A window of another version: its layout variant.
    TF_RMapeamentoCamaraResfriamentoV7(QWidget* parent, const r08layout::Variant& layout);

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Fills scratch keys 5 and 6 from the summary's rows (version 6 adds key 7).
    virtual void montarLegendas();
    // Pieces of a comma-separated list (blanks also separate pieces).
    static QStringList pedacos(const QString& text);
    // The six regions shown with "Exibir Conforme Para" (version 6 adds its legend).
    virtual void exibirConformePara(bool visible);

private:
    void buildControls();
    // What the preview's save offers: PDF, workbook or CSV, with the evidence of this generation.
    SaveOffer salvamento();
    // Reads the reconciliation of the line and day into the "Conciliação" section
    // and shows it, or hides the section.
    void exibirConciliacao(bool visible);
    // Opens the multi-selection dialog on a picker's statement and appends the
    // chosen codes to the memo.
    void pesquisar(QPlainTextEdit* memo, const QString& sql,
                   void (TF_RMapeamentoCamaraResfriamentoV7::*exitHandler)());
    void lerDataEmissao(const QVariant& codigoEmpresa, bool withBand);
    // The date for an action: blank gives an invalid date; a date the editor
    // refuses stops the action (EAbort) after telling the user once.
    QDate dataAbateConferida();
    // Refuses the date typed when it is no real date: false after the message,
    // with the focus back in the field.
    bool conferirDataAbate();
    QString codigoEmpresaTexto() const;

    // Chambers (ID_CAMARA) whose halves the current group has printed, and the
    // chamber whose lots and halves are open.
    QList<QVariant> m_camarasImpressas;
    QVariant m_camaraAberta;
    r08::R08Record m_registro{*this};
};
