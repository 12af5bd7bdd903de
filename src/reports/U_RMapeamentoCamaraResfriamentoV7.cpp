#include "U_RMapeamentoCamaraResfriamentoV7.h"

#include <set>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolButton>

#include "C_PesquisaGlobal7Report.h"
#include "Clock.h"
#include "Error.h"
#include "MessageBox.h"
#include "R08Layout.h"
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

const QString kTodas = QStringLiteral("<Todas>");
const QString kTodos = QStringLiteral("<Todos>");

// The date editor shows its minimum as an empty mask: that is the "no date" value.
const QDate kSemData(1752, 9, 14);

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

// A whole number as the user typed it: leading blanks are accepted, trailing
// blanks and other characters are not.
qint32 paraInteiro(const QString& text) {
    static const QRegularExpression wholeNumber(QStringLiteral("^\\s*[+-]?\\d+$"));
    bool ok = wholeNumber.match(text).hasMatch();
    const qint32 value = ok ? text.trimmed().toInt(&ok) : 0;
    if (!ok) {
        throw data::Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    }
    return value;
}

// Rewrites a scratch key from the lines: whole numbers or texts as typed.
void gravarChave(int chave, const QStringList& lines, bool numeric) {
    DeleteClausulaIn(chave);
    for (const QString& line : lines) {
        InsertClausulaIn(chave, numeric ? TaggedValue::int32(paraInteiro(line)) : TaggedValue::text(line));
    }
}

// Rewrites a filter's scratch key from its memo: the flag is 1 once a value is
// chosen, the list shows the values as typed, joined with ", ", or "<Todas>".
void montarFiltro(const QPlainTextEdit* memo, int chave, bool numeric, qint16& filtrar, QString& lista) {
    const QStringList lines = linhasPreenchidas(memo);
    gravarChave(chave, lines, numeric);
    filtrar = lines.isEmpty() ? 0 : 1;
    lista = lines.isEmpty() ? kTodas : lines.join(QStringLiteral(", "));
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
    setClientSize(508, 435);
    buildControls();
    EventoVisualizaFilho = [this](QObject* sender) { B_VisualizaClick(sender); };
    EventoImprimeFilho = [this](QObject* sender) { B_VisualizaClick(sender); };

    r08layout::build(ppRel,
                     {&ppBDEPipeline1, &ppBDEPipeline2, &ppBDEPipeline3, &ppBDEPipeline4, &ppBDEPipeline5,
                      &ppBDEPipeline6},
                     layout);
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
    cxDateEditDataAbate = new QDateEdit(area);
    cxDateEditDataAbate->setObjectName(QStringLiteral("cxDateEditDataAbate"));
    cxDateEditDataAbate->setGeometry(left, 76, 110, 22);
    cxDateEditDataAbate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cxDateEditDataAbate->setCalendarPopup(true);
    cxDateEditDataAbate->setMinimumDate(kSemData);
    cxDateEditDataAbate->setSpecialValueText(QStringLiteral("  /  /    "));
    cxDateEditDataAbate->setDate(kSemData);

    // Three memos side by side, each with its picker button at its top right and
    // its status label right of the button.
    constexpr int memoTop = 130, memoWidth = 81, memoHeight = 72, step = 160, buttonSize = 22;
    auto column = [&](int i) { return left + i * step; };
    lblDestino =
        newLabel(area, "lblDestino", QStringLiteral("Habilitação"), QRect(column(0), memoTop - 18, 80, 16));
    edtDestinos = newMemo(area, "edtDestinos", QRect(column(0), memoTop, memoWidth, memoHeight));
    b_pesquisaDestino = pickerButton(area, "b_pesquisaDestino",
                                     QRect(column(0) + memoWidth + 2, memoTop, buttonSize, buttonSize));
    lblDestinos = statusLabel(area, "lblDestinos", QRect(column(0) + memoWidth + 26, memoTop + 4, 50, 16));
    lblLote = newLabel(area, "lblLote", QStringLiteral("Lote"), QRect(column(1), memoTop - 18, 80, 16));
    edtLote = newMemo(area, "edtLote", QRect(column(1), memoTop, memoWidth, memoHeight));
    btnLote =
        pickerButton(area, "btnLote", QRect(column(1) + memoWidth + 2, memoTop, buttonSize, buttonSize));
    txtLote = statusLabel(area, "txtLote", QRect(column(1) + memoWidth + 26, memoTop + 4, 50, 16));
    lblCamara = newLabel(area, "lblCamara", QStringLiteral("Câmara"), QRect(column(2), memoTop - 18, 80, 16));
    edtCamara = newMemo(area, "edtCamara", QRect(column(2), memoTop, memoWidth, memoHeight));
    btnCamara =
        pickerButton(area, "btnCamara", QRect(column(2) + memoWidth + 2, memoTop, buttonSize, buttonSize));
    txtCamara = statusLabel(area, "txtCamara", QRect(column(2) + memoWidth + 26, memoTop + 4, 50, 16));

    chkExibirConformePara = new QCheckBox(QStringLiteral("Exibir Conforme Para"), area);
    chkExibirConformePara->setObjectName(QStringLiteral("chkExibirConformePara"));
    chkExibirConformePara->setGeometry(left, 230, 200, 20);
    chkExibirConformePara->setChecked(true);
    chkExibirAssinatura = new QCheckBox(QStringLiteral("Exibir Assinaturas"), area);
    chkExibirAssinatura->setObjectName(QStringLiteral("chkExibirAssinatura"));
    chkExibirAssinatura->setGeometry(left, 256, 200, 20);
    chkExibirAssinatura->setChecked(false);

    QWidget::setTabOrder(DBLookupComboBoxLinha, cxDateEditDataAbate);
    QWidget::setTabOrder(cxDateEditDataAbate, edtDestinos);
    QWidget::setTabOrder(edtDestinos, edtLote);
    QWidget::setTabOrder(edtLote, edtCamara);
    QWidget::setTabOrder(edtCamara, chkExibirConformePara);
    QWidget::setTabOrder(chkExibirConformePara, chkExibirAssinatura);

    connect(DBLookupComboBoxLinha, &QComboBox::activated, this,
            [this] { runHandler([this] { DBLookupComboBoxLinhaCloseUp(); }); });
    connect(b_pesquisaDestino, &QToolButton::clicked, this,
            [this] { runHandler([this] { b_pesquisaDestinoClick(); }); });
    connect(btnLote, &QToolButton::clicked, this, [this] { runHandler([this] { btnLoteClick(); }); });
    connect(btnCamara, &QToolButton::clicked, this, [this] { runHandler([this] { btnCamaraClick(); }); });
}

QDate TF_RMapeamentoCamaraResfriamentoV7::dataAbate() const {
    const QDate date = cxDateEditDataAbate->date();
    return date == kSemData ? QDate() : date;
}

void TF_RMapeamentoCamaraResfriamentoV7::setDataAbate(const QDate& date) {
    cxDateEditDataAbate->setDate(date.isValid() ? date : kSemData);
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
    gravarChave(kChaveDestinos, linhasPreenchidas(edtDestinos), false);
    pesquisar(edtDestinos, r08sql::pickerDestino(), &TF_RMapeamentoCamaraResfriamentoV7::edtDestinosExit);
}

void TF_RMapeamentoCamaraResfriamentoV7::btnLoteClick() {
    const QDate date = dataAbate();
    if (!date.isValid()) {
        ui::showMessage(ui::MessageKind::Warning,
                        QStringLiteral("Atenção! Informe a Data do Abate antes de informar o Lote. "), this);
        return;
    }
    gravarChave(kChaveLotes, linhasPreenchidas(edtLote), true);
    pesquisar(edtLote, r08sql::pickerLote(codigoEmpresaTexto(), date.toString(QStringLiteral("dd/MM/yyyy"))),
              &TF_RMapeamentoCamaraResfriamentoV7::edtLoteExit);
}

void TF_RMapeamentoCamaraResfriamentoV7::btnCamaraClick() {
    gravarChave(kChaveCamaras, linhasPreenchidas(edtCamara), true);
    pesquisar(edtCamara, r08sql::pickerCamara(codigoEmpresaTexto(), dataAbate()),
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
    montarFiltro(edtDestinos, kChaveDestinos, false, filtrarProcedencia, listaProcedenciaFiltro);
}

void TF_RMapeamentoCamaraResfriamentoV7::montarFiltroLote() {
    montarFiltro(edtLote, kChaveLotes, true, filtrarLote, listaLoteFiltro);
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
    montarFiltroProcedencia();
    montarFiltroLote();
    gravarChave(kChaveCamaras, linhasPreenchidas(edtCamara), true);
    report::ChildReport& summary = ppRel.find<report::SubReport>(QStringLiteral("ppSubReport5"))->report();
    summary.findItem(QStringLiteral("ppRegionAssinatura"))->setVisible(chkExibirAssinatura->isChecked());
    abrirRelatorio(linhaProducao(), dataAbate(), filtrarProcedencia, filtrarLote);
    if (cds_Relatorio.isEmpty()) {
        ui::showMessage(ui::MessageKind::Information,
                        QStringLiteral("Nenhum Mapeamento Encontrado Nesta Data! "), this);
        return false;
    }
    exibirConformePara(chkExibirConformePara->isChecked());
    return true;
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
    ShowPreview(this, ppRel);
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
