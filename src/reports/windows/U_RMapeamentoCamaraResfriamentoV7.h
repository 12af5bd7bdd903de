#pragma once

#include <functional>
#include <memory>

#include <QDate>
#include <QString>

#include <QHash>

#include "C_Print_Form7.h"
#include "R08Generation.h"
#include "R08Report.h"
#include "R08Screen.h"
#include "U_Preview7.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace ui {
class DateEdit;
}

// The parameter window of report "R08 - Mapeamento de Câmaras de Resfriamento",
// version 7: a production line and a slaughter date, optional lists of
// destinations, lots and chambers, check boxes, and the View/Print action. It
// owns a generation of the report (r08::Generation, the model without widgets)
// on the connection it is given, gives it the screen as a value and shows or
// prints its document. Version 6 derives from it with version 6's report.
class TF_RMapeamentoCamaraResfriamentoV7 : public TCF_Print_Form7 {
    Q_OBJECT
    // First of the members: ppRel is the generation's layout.
    data::Connection& m_connection;
    std::unique_ptr<r08::Generation> m_geracao;

public:
    explicit TF_RMapeamentoCamaraResfriamentoV7(data::Connection& connection, QWidget* parent = nullptr);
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
    // "Um valor por linha …" under the three lists.
    QLabel* lblUmValorPorLinha;
    QCheckBox* chkExibirConformePara;
    QCheckBox* chkExibirAssinatura;
    // Adds the day's reconciliation after the legends (unticked by default).
    QCheckBox* chkExibirConciliacao;

    // The generation this window runs, its report and that report's layout.
    r08::Generation& geracao() { return *m_geracao; }
    r08::R08Report& modelo() { return m_geracao->report(); }
    report::Report& ppRel;

    // Print shows the printer dialog first; a program that prints without a user turns it off.
    bool mostrarDialogoImpressao = true;

    // What the screen says, and the screen set to a value (the line chosen as
    // the user chooses it, each list left as the user leaves it).
    r08::Screen tela() const;
    void setTela(const r08::Screen& tela);

    // The slaughter date, invalid when the editor is blank or holds no real date.
    QDate dataAbate() const;
    void setDataAbate(const QDate& date);
    // The key of the chosen line (ID_LINHA_PRODUCAO), 0 when none.
    double linhaProducao() const;
    // The report's version: 7 here, 6 for version 6's window.
    int versao() const { return m_geracao->versao(); }
    // What the last generation read: the rows that the saved files hold and their evidence.
    std::shared_ptr<const r08::R08Record> registro() const { return m_geracao->report().registro(); }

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
    void B_VisualizaClick(QObject* Sender);
    // What View and Print share: the report prepared from the screen; false (after
    // the message) when the line, date and filters have no data.
    bool prepararRelatorio();
    // Print after prepararRelatorio: lays the report out and prints it on the shared
    // printer (through its dialog unless mostrarDialogoImpressao is off).
    void imprimir();

protected:
    // A window of another version of the report.
    TF_RMapeamentoCamaraResfriamentoV7(data::Connection& connection, int versao, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QPlainTextEdit* memo(r08::Lista lista) const;
    // Runs an action on the lists; a value a list does not take puts the focus back
    // on that list and stops the action with the error.
    void comFocoNaLista(const std::function<void()>& acao);
    // A list's lines into its scratch key.
    void gravarLista(r08::Lista lista);
    // What the preview's save offers: PDF, workbook or CSV, with the evidence of this generation.
    SaveOffer salvamento();
    // Opens the multi-selection dialog on a picker's statement and appends the
    // chosen codes to the memo.
    void pesquisar(QPlainTextEdit* memo, const QString& sql,
                   void (TF_RMapeamentoCamaraResfriamentoV7::*exitHandler)());
    // The date for an action: blank gives an invalid date; a date the editor
    // refuses stops the action (EAbort) after telling the user once.
    QDate dataAbateConferida();
    // Refuses the date typed when it is no real date: false after the message,
    // with the focus back in the field.
    bool conferirDataAbate();

    // The company of the chosen line, as a bare SQL number ("0" for none): the pickers list its rows.
    QString codigoEmpresaTexto() const;

    // The company code of each listed line, by its key.
    QHash<double, QString> m_empresaDaLinha;
    // The date's refusal was just shown, in the event that is still running.
    bool m_dataRecusadaAgora = false;
};
