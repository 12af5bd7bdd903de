#include "U_RMapeamentoCamaraResfriamentoV7.h"

#include <algorithm>
#include <optional>
#include <set>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolButton>

#include "C_PesquisaGlobal7Report.h"
#include "Clock.h"
#include "DateEdit.h"
#include "Error.h"
#include "MessageBox.h"
#include "R08Conciliacao.h"
#include "R08Layout.h"
#include "R08Saving.h"
#include "U_Preview7.h"
#include "U_ZANTO7.h"
#include "report/LayoutEngine.h"
#include "report/PrinterOutput.h"

namespace {

constexpr int kChaveCamaras = 1;
constexpr int kChaveDestinos = 3;
constexpr int kChaveLotes = 4;
constexpr int kChaveLegendaDestinos = 5;
constexpr int kChaveLegendaAnomalias = 6;

constexpr int kClientWidth = 508, kClientHeight = 435;

const QString kTodas = QStringLiteral("<Todas>");
const QString kTodos = QStringLiteral("<Todos>");

// Lines of a memo whose trimmed text is not empty, untrimmed.
QStringList linhasPreenchidas(const QPlainTextEdit* memo) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    const QStringList all = memo->toPlainText().split(lineBreak);
    for (const QString& line : all) {
        if (!line.trimmed().isEmpty()) {
            lines.append(line);
        }
    }
    return lines;
}

QString naoInteiro(const QString& text) {
    return QStringLiteral("'%1' não é um valor inteiro válido").arg(text);
}

// A whole number as the user typed it: leading blanks are accepted, trailing
// blanks and other characters are not.
std::optional<qint32> inteiro(const QString& text) {
    static const QRegularExpression wholeNumber(QStringLiteral("^\\s*[+-]?\\d+$"));
    bool ok = wholeNumber.match(text).hasMatch();
    const qint32 value = ok ? text.trimmed().toInt(&ok) : 0;
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

qint32 paraInteiro(const QString& text) {
    const std::optional<qint32> value = inteiro(text);
    if (!value) {
        throw data::Error(naoInteiro(text));
    }
    return *value;
}

// Rewrites a scratch key from a memo's filled lines: whole numbers or texts as
// typed. A line that is no whole number stops it with an error that names the
// field (its caption), and the focus goes back to the memo.
void gravarChave(int chave, QPlainTextEdit* memo, const QLabel* caption, bool numeric) {
    DeleteClausulaIn(chave);
    for (const QString& line : linhasPreenchidas(memo)) {
        if (!numeric) {
            InsertClausulaIn(chave, TaggedValue::text(line));
            continue;
        }
        const std::optional<qint32> value = inteiro(line);
        if (!value) {
            memo->setFocus(Qt::OtherFocusReason);
            throw data::Error(QStringLiteral("%1: %2").arg(caption->text(), naoInteiro(line)));
        }
        InsertClausulaIn(chave, TaggedValue::int32(*value));
    }
}

// Rewrites a filter's scratch key from its memo: the flag is 1 once a value is
// chosen, the list shows the values as typed, joined with ", ", or "<Todas>".
// Returns how many values the list holds.
int montarFiltro(QPlainTextEdit* memo, const QLabel* caption, int chave, bool numeric, qint16& filtrar,
                 QString& lista) {
    gravarChave(chave, memo, caption, numeric);
    const QStringList lines = linhasPreenchidas(memo);
    filtrar = lines.isEmpty() ? 0 : 1;
    lista = lines.isEmpty() ? kTodas : lines.join(QStringLiteral(", "));
    return int(lines.size());
}

// A list too long for the page header ends in an ellipsis and the count of its values.
void contarNoCabecalho(report::Report& ppRel, const QString& label, int itens) {
    ppRel.find<report::Label>(label)->setElision(QStringLiteral("… (%1 itens)").arg(itens));
}

QLabel* newLabel(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

QLabel* statusLabel(QWidget* parent, const char* name, const QRect& geometry) {
    QLabel* l = newLabel(parent, name, kTodas, geometry);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(p);
    return l;
}

QPlainTextEdit* newMemo(QWidget* parent, const char* name, const QRect& geometry) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setGeometry(geometry);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setTabChangesFocus(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

QToolButton* pickerButton(QWidget* parent, const char* name, const QRect& geometry) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(b->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b->setToolTip(QStringLiteral("Pesquisar (F3)"));
    return b;
}

}  // namespace

QStringList TF_RMapeamentoCamaraResfriamentoV7::pedacos(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

TF_RMapeamentoCamaraResfriamentoV7::TF_RMapeamentoCamaraResfriamentoV7(QWidget* parent)
    : TF_RMapeamentoCamaraResfriamentoV7(parent, r08layout::Variant()) {}

TF_RMapeamentoCamaraResfriamentoV7::TF_RMapeamentoCamaraResfriamentoV7(QWidget* parent,
                                                                       const r08layout::Variant& layout)
    : TCF_Print_Form7(parent), R08Datasets(mainConnection()) {
    setObjectName(QStringLiteral("F_RMapeamentoCamaraResfriamentoV7"));
    setWindowTitle(QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"));
    setClientSize(kClientWidth, kClientHeight);
    buildControls();
    EventoVisualizaFilho = [this](QObject* sender) { B_VisualizaClick(sender); };
    EventoImprimeFilho = [this](QObject* sender) { B_VisualizaClick(sender); };

    r08layout::build(ppRel,
                     {&ppBDEPipeline1, &ppBDEPipeline2, &ppBDEPipeline3, &ppBDEPipeline4, &ppBDEPipeline5,
                      &ppBDEPipeline6},
                     layout);
    setAoAbrir([this](const data::Dataset& dataset) { m_registro.heard(dataset); });
    ppRel.setBeforePrint([this] { ppRelBeforePrint(); });
    ppRel.pageHeader().setBeforePrint([this](report::Band& b) { ppHeaderBand2BeforePrint(b); });
    ppRel.groups().front()->header().setBeforePrint(
        [this](report::Band& b) { ppGroupHeaderBand2BeforePrint(b); });
    ppRel.detail().setBeforePrint([this](report::Band& b) { ppDetailBand3BeforePrint(b); });
    ppRel.summary().setBeforePrint([this](report::Band& b) { ppSummaryBand4BeforePrint(b); });
    report::ChildReport& halves = ppRel.find<report::SubReport>(QStringLiteral("ppSubReport4"))->report();
    halves.detail().setBeforePrint([this](report::Band& b) { ppDetailBand6BeforePrint(b); });
    report::ChildReport& summary = ppRel.find<report::SubReport>(QStringLiteral("ppSubReport5"))->report();
    summary.summary().setBeforePrint([this](report::Band& b) { ppSummaryBand5BeforePrint(b); });
    r08layout::addConciliacao(ppRel, &ppConciliacao);
    ppConciliacao.setData(r08layout::kConciliacaoFields, {});
}

TF_RMapeamentoCamaraResfriamentoV7::~TF_RMapeamentoCamaraResfriamentoV7() = default;

void TF_RMapeamentoCamaraResfriamentoV7::buildControls() {
    QWidget* area = clientArea();
    constexpr int left = 16, captionWidth = 120;
    Label1 = newLabel(area, "Label1", QStringLiteral("Linha Produção"), QRect(left, 10, captionWidth, 16));
    DBLookupComboBoxLinha = new QComboBox(area);
    DBLookupComboBoxLinha->setObjectName(QStringLiteral("DBLookupComboBoxLinha"));
    DBLookupComboBoxLinha->setGeometry(left, 28, 470, 22);
    Label2 = newLabel(area, "Label2", QStringLiteral("Data do Abate"), QRect(left, 58, captionWidth, 16));
    cxDateEditDataAbate = new ui::DateEdit(area);
    cxDateEditDataAbate->setObjectName(QStringLiteral("cxDateEditDataAbate"));
    cxDateEditDataAbate->setGeometry(left, 76, 120, 22);

    // Three memos side by side, each with its picker button at its top right and
    // its status label right of the button, as wide as its longest text in its
    // bold font: the columns spread as far as the window allows to make room.
    constexpr int memoTop = 130, memoWidth = 81, memoHeight = 72, buttonSize = 22;
    constexpr int statusLeft = memoWidth + 2 + buttonSize + 2;
    lblDestinos = statusLabel(area, "lblDestinos", QRect());
    txtLote = statusLabel(area, "txtLote", QRect());
    txtCamara = statusLabel(area, "txtCamara", QRect());
    const QFontMetrics status(txtLote->font());
    const int statusWidth = std::max(status.horizontalAdvance(kTodas), status.horizontalAdvance(kTodos)) + 4;
    const int step = std::max(160, statusLeft + statusWidth + 4);
    const int columnsLeft = std::max(4, std::min(left, kClientWidth - 2 * step - statusLeft - statusWidth - 2));
    auto column = [&](int i) { return columnsLeft + i * step; };
    const QRect statusBox(statusLeft, memoTop + 4, statusWidth, 16);
    lblDestino =
        newLabel(area, "lblDestino", QStringLiteral("Habilitação"), QRect(column(0), memoTop - 18, 80, 16));
    edtDestinos = newMemo(area, "edtDestinos", QRect(column(0), memoTop, memoWidth, memoHeight));
    b_pesquisaDestino = pickerButton(area, "b_pesquisaDestino",
                                     QRect(column(0) + memoWidth + 2, memoTop, buttonSize, buttonSize));
    lblDestinos->setGeometry(statusBox.translated(column(0), 0));
    lblLote = newLabel(area, "lblLote", QStringLiteral("Lote"), QRect(column(1), memoTop - 18, 80, 16));
    edtLote = newMemo(area, "edtLote", QRect(column(1), memoTop, memoWidth, memoHeight));
    btnLote =
        pickerButton(area, "btnLote", QRect(column(1) + memoWidth + 2, memoTop, buttonSize, buttonSize));
    txtLote->setGeometry(statusBox.translated(column(1), 0));
    lblCamara = newLabel(area, "lblCamara", QStringLiteral("Câmara"), QRect(column(2), memoTop - 18, 80, 16));
    edtCamara = newMemo(area, "edtCamara", QRect(column(2), memoTop, memoWidth, memoHeight));
    btnCamara =
        pickerButton(area, "btnCamara", QRect(column(2) + memoWidth + 2, memoTop, buttonSize, buttonSize));
    txtCamara->setGeometry(statusBox.translated(column(2), 0));

    chkExibirConformePara = new QCheckBox(QStringLiteral("Exibir Conforme Para"), area);
    chkExibirConformePara->setObjectName(QStringLiteral("chkExibirConformePara"));
    chkExibirConformePara->setGeometry(left, 230, 200, 20);
    chkExibirConformePara->setChecked(true);
    chkExibirAssinatura = new QCheckBox(QStringLiteral("Exibir Assinaturas"), area);
    chkExibirAssinatura->setObjectName(QStringLiteral("chkExibirAssinatura"));
    chkExibirAssinatura->setGeometry(left, 256, 200, 20);
    chkExibirAssinatura->setChecked(false);
    chkExibirConciliacao = new QCheckBox(QStringLiteral("Exibir Conciliação"), area);
    chkExibirConciliacao->setObjectName(QStringLiteral("chkExibirConciliacao"));
    chkExibirConciliacao->setGeometry(left, 282, 200, 20);
    chkExibirConciliacao->setChecked(false);

    QWidget::setTabOrder(DBLookupComboBoxLinha, cxDateEditDataAbate);
    QWidget::setTabOrder(cxDateEditDataAbate, edtDestinos);
    QWidget::setTabOrder(edtDestinos, edtLote);
    QWidget::setTabOrder(edtLote, edtCamara);
    QWidget::setTabOrder(edtCamara, chkExibirConformePara);
    QWidget::setTabOrder(chkExibirConformePara, chkExibirAssinatura);
    QWidget::setTabOrder(chkExibirAssinatura, chkExibirConciliacao);

    connect(DBLookupComboBoxLinha, &QComboBox::activated, this,
            [this] { runHandler([this] { DBLookupComboBoxLinhaCloseUp(); }); });
    connect(cxDateEditDataAbate, &ui::DateEdit::exited, this, [this] { cxDateEditDataAbateExit(); });
    connect(b_pesquisaDestino, &QToolButton::clicked, this,
            [this] { runHandler([this] { b_pesquisaDestinoClick(); }); });
    connect(btnLote, &QToolButton::clicked, this, [this] { runHandler([this] { btnLoteClick(); }); });
    connect(btnCamara, &QToolButton::clicked, this, [this] { runHandler([this] { btnCamaraClick(); }); });
}

QDate TF_RMapeamentoCamaraResfriamentoV7::dataAbate() const {
    return cxDateEditDataAbate->date();
}

void TF_RMapeamentoCamaraResfriamentoV7::setDataAbate(const QDate& date) {
    cxDateEditDataAbate->setDate(date);
}

bool TF_RMapeamentoCamaraResfriamentoV7::conferirDataAbate() {
    if (cxDateEditDataAbate->state() != ui::DateEdit::State::Invalid) {
        return true;
    }
    cxDateEditDataAbate->setFocus(Qt::OtherFocusReason);
    ui::showMessage(ui::MessageKind::Warning,
                    QStringLiteral("%1: '%2' não é uma data válida.")
                        .arg(Label2->text(), cxDateEditDataAbate->typedText()),
                    this);
    return false;
}

void TF_RMapeamentoCamaraResfriamentoV7::cxDateEditDataAbateExit() {
    // Closing the window is no leaving of the field: nothing is done with the date.
    if (isVisible()) {
        conferirDataAbate();
    }
}

QDate TF_RMapeamentoCamaraResfriamentoV7::dataAbateConferida() {
    if (cxDateEditDataAbate->state() == ui::DateEdit::State::Invalid) {
        // Leaving the field for a button has just told the user and put the focus back.
        if (focusWidget() != cxDateEditDataAbate) {
            conferirDataAbate();
        }
        throw EAbort();
    }
    return dataAbate();
}

double TF_RMapeamentoCamaraResfriamentoV7::linhaProducao() const {
    return DBLookupComboBoxLinha->currentData().toDouble();
}

void TF_RMapeamentoCamaraResfriamentoV7::showEvent(QShowEvent* event) {
    TCF_Print_Form7::showEvent(event);
    if (!event->spontaneous()) {
        runHandler([this] { FormShow(); });
    }
}

// The window already sees every event of the application (its key preview), the memos' included.
bool TF_RMapeamentoCamaraResfriamentoV7::eventFilter(QObject* watched, QEvent* event) {
    auto* memo = qobject_cast<QPlainTextEdit*>(watched);
    if (memo && (memo == edtDestinos || memo == edtLote || memo == edtCamara)) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
            // F3 opens the memo's picker whatever modifiers are held; the memo still gets the key.
            runHandler([this, memo] {
                if (memo == edtDestinos) {
                    b_pesquisaDestinoClick();
                } else if (memo == edtLote) {
                    btnLoteClick();
                } else {
                    btnCamaraClick();
                }
            });
        } else if (event->type() == QEvent::FocusOut) {
            if (memo == edtDestinos) {
                edtDestinosExit();
            } else if (memo == edtLote) {
                edtLoteExit();
            } else {
                edtCamaraExit();
            }
        }
    }
    return TCF_Print_Form7::eventFilter(watched, event);
}

QString TF_RMapeamentoCamaraResfriamentoV7::codigoEmpresaTexto() const {
    data::Field* company =
        const_cast<data::Dataset&>(cds_LinhaProducao).findField(QStringLiteral("codigo_empresa"));
    if (!company || cds_LinhaProducao.isEmpty() || company->isNull()) {
        return QStringLiteral("0");
    }
    // A number from the database, written as a bare SQL number.
    return QString::number(company->asFloat(), 'f', 0);
}

void TF_RMapeamentoCamaraResfriamentoV7::lerDataEmissao(const QVariant& codigoEmpresa, bool withBand) {
    data::Query query(mainConnection());
    query.setSql(r08sql::parametrosEmpresa(withBand));
    query.setParam(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa.isNull()
                                                         ? QVariant(QMetaType(QMetaType::Double))
                                                         : QVariant(codigoEmpresa.toDouble()));
    data::Dataset settings;
    query.fetchInto(settings);
    const bool found = !settings.isEmpty();
    ImprimiDataEmissao = found && settings.field(0).asFloat() == 1.0;
    if (withBand) {
        considerar_carcaca_A_AB = found ? settings.field(1).asInteger() : 0;
    }
}

void TF_RMapeamentoCamaraResfriamentoV7::FormShow() {
    setDataAbate(core::Clock::instance().now().date());
    abrirLinhas();
    DBLookupComboBoxLinha->clear();
    const int id = cds_LinhaProducao.fieldCount() > 0
                       ? cds_LinhaProducao.fieldByName(QStringLiteral("id_linha_producao")).index()
                       : -1;
    const int description = cds_LinhaProducao.fieldCount() > 0
                                ? cds_LinhaProducao.fieldByName(QStringLiteral("descricao")).index()
                                : -1;
    for (int row = 0; row < cds_LinhaProducao.recordCount(); ++row) {
        DBLookupComboBoxLinha->addItem(cds_LinhaProducao.value(row, description).toString(),
                                       cds_LinhaProducao.value(row, id).toDouble());
    }
    cds_LinhaProducao.first();
    DBLookupComboBoxLinha->setCurrentIndex(cds_LinhaProducao.isEmpty() ? -1 : 0);
    const QVariant company = cds_LinhaProducao.isEmpty()
                                 ? QVariant()
                                 : cds_LinhaProducao.fieldByName(QStringLiteral("codigo_empresa")).value();
    lerDataEmissao(company, true);
}

void TF_RMapeamentoCamaraResfriamentoV7::DBLookupComboBoxLinhaCloseUp() {
    const int row = DBLookupComboBoxLinha->currentIndex();
    if (row < 0 || row >= cds_LinhaProducao.recordCount()) {
        return;
    }
    cds_LinhaProducao.setRow(row);
    lerDataEmissao(cds_LinhaProducao.fieldByName(QStringLiteral("codigo_empresa")).value(), false);
}

void TF_RMapeamentoCamaraResfriamentoV7::pesquisar(
    QPlainTextEdit* memo, const QString& sql, void (TF_RMapeamentoCamaraResfriamentoV7::*exitHandler)()) {
    F_PesquisaGlobal7Report->parametrosPesquisa.Sql = sql;
    F_PesquisaGlobal7Report->parametrosPesquisa.utilizaMultiplasSelecao = true;
    // Each picker keeps its own search text: a search among destinations says nothing of lots.
    F_PesquisaGlobal7Report->parametrosPesquisa.nomePesquisa = memo->objectName();
    const std::optional<QStringList> chosen = F_PesquisaGlobal7Report->Open();
    if (!chosen) {
        return;
    }
    for (const QString& code : *chosen) {
        memo->appendPlainText(code);
    }
    memo->setFocus();
    (this->*exitHandler)();
}

void TF_RMapeamentoCamaraResfriamentoV7::b_pesquisaDestinoClick() {
    gravarChave(kChaveDestinos, edtDestinos, lblDestino, false);
    pesquisar(edtDestinos, r08sql::pickerDestino(), &TF_RMapeamentoCamaraResfriamentoV7::edtDestinosExit);
}

void TF_RMapeamentoCamaraResfriamentoV7::btnLoteClick() {
    const QDate date = dataAbateConferida();
    if (!date.isValid()) {
        ui::showMessage(ui::MessageKind::Warning,
                        QStringLiteral("Atenção! Informe a Data do Abate antes de informar o Lote. "), this);
        return;
    }
    gravarChave(kChaveLotes, edtLote, lblLote, true);
    pesquisar(edtLote, r08sql::pickerLote(codigoEmpresaTexto(), date.toString(QStringLiteral("dd/MM/yyyy"))),
              &TF_RMapeamentoCamaraResfriamentoV7::edtLoteExit);
}

void TF_RMapeamentoCamaraResfriamentoV7::btnCamaraClick() {
    const QDate date = dataAbateConferida();
    gravarChave(kChaveCamaras, edtCamara, lblCamara, true);
    pesquisar(edtCamara, r08sql::pickerCamara(codigoEmpresaTexto(), date),
              &TF_RMapeamentoCamaraResfriamentoV7::edtCamaraExit);
}

void TF_RMapeamentoCamaraResfriamentoV7::edtDestinosExit() {
    lblDestinos->setText(edtDestinos->toPlainText().trimmed().isEmpty() ? kTodas : QString());
}

void TF_RMapeamentoCamaraResfriamentoV7::edtLoteExit() {
    txtLote->setText(edtLote->toPlainText().trimmed().isEmpty() ? kTodos : QString());
}

void TF_RMapeamentoCamaraResfriamentoV7::edtCamaraExit() {
    txtCamara->setText(edtCamara->toPlainText().trimmed().isEmpty() ? kTodas : QString());
}

void TF_RMapeamentoCamaraResfriamentoV7::montarFiltroProcedencia() {
    contarNoCabecalho(ppRel, QStringLiteral("pplblProcedencia"),
                      montarFiltro(edtDestinos, lblDestino, kChaveDestinos, false, filtrarProcedencia,
                                   listaProcedenciaFiltro));
}

void TF_RMapeamentoCamaraResfriamentoV7::montarFiltroLote() {
    contarNoCabecalho(ppRel, QStringLiteral("pplblLote"),
                      montarFiltro(edtLote, lblLote, kChaveLotes, true, filtrarLote, listaLoteFiltro));
}

void TF_RMapeamentoCamaraResfriamentoV7::exibirConformePara(bool visible) {
    report::ChildReport& halves = ppRel.find<report::SubReport>(QStringLiteral("ppSubReport4"))->report();
    report::ChildReport& summary = ppRel.find<report::SubReport>(QStringLiteral("ppSubReport5"))->report();
    for (const QString& name :
         {QStringLiteral("ppRegionConformePara"), QStringLiteral("ppRegionDadosConformePara"),
          QStringLiteral("ppRegionTotalPorLote")}) {
        halves.findItem(name)->setVisible(visible);
    }
    for (const QString& name :
         {QStringLiteral("ppRegionResumoConformePara"), QStringLiteral("ppRegionResumoDadosConformePara"),
          QStringLiteral("ppRegionResumoTotalConformePara")}) {
        summary.findItem(name)->setVisible(visible);
    }
}

bool TF_RMapeamentoCamaraResfriamentoV7::prepararRelatorio() {
    // A blank date is no date: the statements find nothing for it and the no-data message says so.
    const QDate date = dataAbateConferida();
    montarFiltroProcedencia();
    montarFiltroLote();
    gravarChave(kChaveCamaras, edtCamara, lblCamara, true);
    report::ChildReport& summary = ppRel.find<report::SubReport>(QStringLiteral("ppSubReport5"))->report();
    summary.findItem(QStringLiteral("ppRegionAssinatura"))->setVisible(chkExibirAssinatura->isChecked());
    abrirRelatorio(linhaProducao(), date, filtrarProcedencia, filtrarLote);
    if (cds_Relatorio.isEmpty()) {
        ui::showMessage(ui::MessageKind::Information,
                        QStringLiteral("Nenhum Mapeamento Encontrado Nesta Data! "), this);
        return false;
    }
    exibirConformePara(chkExibirConformePara->isChecked());
    exibirConciliacao(chkExibirConciliacao->isChecked());
    return true;
}

void TF_RMapeamentoCamaraResfriamentoV7::exibirConciliacao(bool visible) {
    using namespace r08conciliacao;
    auto* section = ppRel.find<report::SubReport>(QStringLiteral("ppSubReportConciliacao"));
    section->setVisible(visible);
    if (!visible) {
        ppConciliacao.setData(r08layout::kConciliacaoFields, {});
        return;
    }
    const Conciliacao c = conciliar(mainConnection(), linhaProducao(), dataAbate());
    report::ChildReport& child = section->report();
    child.find<report::Label>(QStringLiteral("ppLabelConciliacaoTotais"))
        ->setCaption(QStringLiteral("Carcaças abatidas: %1    Meias carcaças esperadas: %2    "
                                    "Impressas no mapa: %3    Não impressas: %4")
                         .arg(c.carcacas)
                         .arg(c.esperadas)
                         .arg(c.impressas)
                         .arg(c.naoImpressas.size()));
    child.find<report::Label>(QStringLiteral("ppLabelConciliacaoCompleta"))
        ->setCaption(c.completa() ? QStringLiteral("Todas as meias carcaças do dia estão no mapa.")
                                  : QString());

    std::vector<QList<QVariant>> rows;
    auto contagem = [](const QString& caption, qsizetype n) {
        return QStringLiteral("%1 (%2)").arg(caption).arg(n);
    };
    for (const MetadeNaoImpressa& m : c.naoImpressas) {
        const auto n = std::count_if(c.naoImpressas.begin(), c.naoImpressas.end(),
                                     [&m](const MetadeNaoImpressa& o) { return o.motivo == m.motivo; });
        rows.push_back({contagem(descricao(m.motivo), n), QStringLiteral("Lote"), QStringLiteral("Seq."),
                        QStringLiteral("Banda"), QStringLiteral("SISBOV"), m.lote, m.sequencia, m.banda,
                        m.sisbov, QString()});
    }
    for (const Aviso& a : c.avisos) {
        rows.push_back({contagem(QStringLiteral("Avisos"), c.avisos.size()), QString(), QString(), QString(),
                        QString(), QVariant(), QVariant(), QString(), QString(), descricao(a)});
    }
    ppConciliacao.setData(r08layout::kConciliacaoFields, std::move(rows));
}

void TF_RMapeamentoCamaraResfriamentoV7::B_VisualizaClick(QObject* Sender) {
    TCF_Print_Form7::B_VisualizaClick(Sender);
    // The scratch keys written from the screen are read until the last page: the
    // whole generation runs on one database session, and losing it ends it.
    data::SessionWork geracao(mainConnection());
    if (!prepararRelatorio()) {
        return;
    }
    if (Sender == B_Imprime) {
        imprimir();
        return;
    }
    ppRel.setDeviceType(report::DeviceType::Screen);
    ShowPreview(this, ppRel, salvamento());
}

SaveOffer TF_RMapeamentoCamaraResfriamentoV7::salvamento() {
    SaveOffer offer;
    const std::pair<r08::Format, QString> formats[] = {
        {r08::Format::Pdf, QStringLiteral("Arquivos PDF (*.pdf)")},
        {r08::Format::Workbook, QStringLiteral("Pastas de trabalho do Excel (*.xlsx)")},
        {r08::Format::Csv, QStringLiteral("CSV separado por ponto e vírgula (*.csv)")},
    };
    for (const auto& [format, filter] : formats) {
        offer.formats.append({filter, r08::suffix(format),
                              [this, format](const report::Document& document, QIODevice& out, QString* error) {
                                  return r08::save(format, *this, document, QStringLiteral("R08 (visualização)"),
                                                   out, error);
                              }});
    }
    offer.proposedFile = [this](const QString& suffix) {
        return r08::proposedFilePath(linhaProducao(), dataAbate(), suffix);
    };
    return offer;
}

void TF_RMapeamentoCamaraResfriamentoV7::imprimir() {
    ppRel.setDeviceType(report::DeviceType::Printer);
    data::SessionWork geracao(mainConnection());
    const std::shared_ptr<report::Document> document = report::LayoutEngine::layout(ppRel);
    geracao.check();
    QPrinter& target = printer();
    if (mostrarDialogoImpressao) {
        QPrintDialog* dialog = PrintDialog1();
        dialog->setMinMax(1, document->pageCount());
        if (dialog->exec() != QDialog::Accepted) {
            return;
        }
    }
    if (!report::printDocument(*document, target)) {
        throw data::Error(
            QStringLiteral("Não foi possível imprimir o relatório na impressora \"%1\".")
                .arg(target.printerName().isEmpty() ? target.outputFileName() : target.printerName()));
    }
}

// --- Report handlers ----------------------------------------------------------

void TF_RMapeamentoCamaraResfriamentoV7::ppRelBeforePrint() {
    m_registro.startGeneration(ppRel.now());
    auto* logo = ppRel.find<report::Image>(QStringLiteral("ppImage2"));
    if (logo->isVisible() && !logoCarregado) {
        logoCarregado = true;
        logo->setPicture(GetLogotipoEmpresa());
    }
    ppRel.find<report::Label>(QStringLiteral("pplblProcedencia"))->setCaption(listaProcedenciaFiltro);
    ppRel.find<report::Label>(QStringLiteral("pplblLote"))->setCaption(listaLoteFiltro);
    ppRel.find<report::Label>(QStringLiteral("ppLabel18"))
        ->setCaption(considerar_carcaca_A_AB != 0 ? QStringLiteral("Total de Meias Carcaças na Câmara:")
                                                  : QStringLiteral("Total de Carcaças na Câmara:"));
}

void TF_RMapeamentoCamaraResfriamentoV7::ppHeaderBand2BeforePrint(report::Band&) {
    ppRel.findItem(QStringLiteral("ppLabel40"))->setVisible(ImprimiDataEmissao);
    ppRel.findItem(QStringLiteral("ppSystemVariable2"))->setVisible(ImprimiDataEmissao);
}

void TF_RMapeamentoCamaraResfriamentoV7::ppGroupHeaderBand2BeforePrint(report::Band&) {
    abrirCamara(filtrarProcedencia, filtrarLote);
    m_camaraAberta = cds_Relatorio.fieldByName(QStringLiteral("ID_CAMARA")).value();
    m_camarasImpressas.clear();
}

void TF_RMapeamentoCamaraResfriamentoV7::ppDetailBand3BeforePrint(report::Band& band) {
    const QVariant camara = cds_Relatorio.fieldByName(QStringLiteral("ID_CAMARA")).value();
    const bool impressa = m_camarasImpressas.contains(camara);
    band.findItem(QStringLiteral("ppSubReport4"))->setVisible(!impressa);
    if (impressa) {
        return;
    }
    if (camara != m_camaraAberta) {
        abrirCamara(filtrarProcedencia, filtrarLote);
        m_camaraAberta = camara;
    }
    m_camarasImpressas.append(camara);
}

void TF_RMapeamentoCamaraResfriamentoV7::ppDetailBand6BeforePrint(report::Band& band) {
    const bool graxaria = cds_classificado.fieldByName(QStringLiteral("GRAXARIA")).asFloat() == 1.0;
    auto* shape = dynamic_cast<report::Shape*>(band.findItem(QStringLiteral("ppShape45")));
    auto* text = dynamic_cast<report::TextItem*>(band.findItem(QStringLiteral("ppDBText4")));
    shape->setBrush(graxaria ? QColor(Qt::red) : QColor(Qt::white));
    text->setColor(graxaria ? QColor(Qt::white) : QColor(Qt::black));
}

void TF_RMapeamentoCamaraResfriamentoV7::ppSummaryBand4BeforePrint(report::Band&) {
    abrirResumo(linhaProducao(), dataAbate(), filtrarProcedencia, filtrarLote);
}

void TF_RMapeamentoCamaraResfriamentoV7::ppSummaryBand5BeforePrint(report::Band&) {
    montarLegendas();
    abrirLegendas();
}

void TF_RMapeamentoCamaraResfriamentoV7::montarLegendas() {
    DeleteClausulaIn(kChaveLegendaDestinos);
    DeleteClausulaIn(kChaveLegendaAnomalias);
    // A code listed twice changes nothing in the legends: each distinct value is written once.
    std::set<QString> destinations;
    std::set<qint32> anomalies;
    data::Field& destination = cds_Resumo.fieldByName(QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"));
    data::Field& anomaliesText = cds_Resumo.fieldByName(QStringLiteral("ANOMALIAS"));
    for (cds_Resumo.first(); !cds_Resumo.eof(); cds_Resumo.next()) {
        if (!destination.isNull() && destinations.insert(destination.asString()).second) {
            InsertClausulaIn(kChaveLegendaDestinos, TaggedValue::text(destination.asString()));
        }
        if (anomaliesText.isNull()) {
            continue;
        }
        for (const QString& piece : pedacos(anomaliesText.asString())) {
            try {
                const qint32 code = paraInteiro(piece);
                if (anomalies.insert(code).second) {
                    InsertClausulaIn(kChaveLegendaAnomalias, TaggedValue::int32(code));
                }
            } catch (const data::Error&) {
                // A piece that is no whole number is no anomaly code: left out of the legend.
            }
        }
    }
}
