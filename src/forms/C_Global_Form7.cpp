#include "C_Global_Form7.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QFrame* whitePanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::NoFrame);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::white);
    panel->setPalette(p);
    return panel;
}

bool isEnterKey(const QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        return false;
    }
    // Ctrl+Enter and Alt+Enter are not the Enter character.
    return (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

// Moves the grid's current column as the Enter rule says, over the shown columns in screen order.
void moveGridColumn(QAbstractItemView* grid) {
    QAbstractItemModel* model = grid->model();
    if (!model || model->columnCount() == 0) {
        return;
    }
    QList<int> shown;
    auto* table = qobject_cast<QTableView*>(grid);
    for (int visual = 0; visual < model->columnCount(); ++visual) {
        const int logical = table ? table->horizontalHeader()->logicalIndex(visual) : visual;
        if (!table || !table->isColumnHidden(logical)) {
            shown.append(logical);
        }
    }
    if (shown.isEmpty()) {
        return;
    }
    const QModelIndex current = grid->currentIndex();
    const int selected = current.isValid() ? int(shown.indexOf(current.column())) : 0;
    const int next = TCF_Global_Form7::nextGridColumn(qMax(selected, 0), int(shown.size()));
    const int row = current.isValid() ? current.row() : 0;
    if (row < model->rowCount()) {
        grid->setCurrentIndex(model->index(row, shown.at(next)));
    }
}

}  // namespace

TCF_Global_Form7::TCF_Global_Form7(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);

    Panel_ToolBar = whitePanel(this, "Panel_ToolBar");
    Panel_ToolBar->setFixedHeight(37);
    Panel_TopToolBar = whitePanel(Panel_ToolBar, "Panel_TopToolBar");
    ToolBar1 = new QToolBar(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setAutoFillBackground(true);
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar { background: white; border: none; spacing: 0px; }"));
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    auto* separator1 = new QWidget(ToolBar1);
    separator1->setObjectName(QStringLiteral("Template_Separator1"));
    separator1->setFixedSize(4, 26);
    Template_Separator1 = separator1;
    ToolBar1->addWidget(separator1);
    Panel_Separator_1 = whitePanel(ToolBar1, "Panel_Separator_1");
    Panel_Separator_1->setGeometry(0, 4, 1, 26);
    Panel_Separator_1->lower();
    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Panel_ToolBar->installEventFilter(this);

    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(m_clientArea, 1);

    // Key preview: the window sees every key typed into any of its controls first.
    qApp->installEventFilter(this);
}

TCF_Global_Form7::~TCF_Global_Form7() {
    qApp->removeEventFilter(this);
}

void TCF_Global_Form7::setClientSize(int width, int height) {
    setFixedSize(width, height);
}

void TCF_Global_Form7::layoutToolStrip() {
    const int w = Panel_ToolBar->width();
    // Spacer on top, tool bar below it, the bevel line drawn over the strip's bottom edge.
    Panel_TopToolBar->setGeometry(0, 0, w, 5);
    ToolBar1->setGeometry(0, 5, w, 30);
    Bevel_Panel->setGeometry(0, Panel_ToolBar->height() - 3, w, 3);
    Bevel_Panel->raise();
}

void TCF_Global_Form7::showEvent(QShowEvent* event) {
    if (!m_centred) {
        m_centred = true;
        if (QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::showEvent(event);
}

bool TCF_Global_Form7::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel_ToolBar && event->type() == QEvent::Resize) {
        layoutToolStrip();
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    auto* target = static_cast<QWidget*>(watched);
    // Only the first delivery, to the control with the focus: a key the control
    // ignores travels on to its parents and must not be handled twice.
    if (target->window() != this || target != QApplication::focusWidget()) {
        return false;
    }
    return FormKeyPress(target, static_cast<QKeyEvent*>(event));
}

bool TCF_Global_Form7::FormKeyPress(QWidget* target, QKeyEvent* event) {
    if (!isEnterKey(event)) {
        return false;
    }
    if (auto* grid = qobject_cast<QAbstractItemView*>(target)) {
        moveGridColumn(grid);
        return false;  // the grid still handles the Enter as it normally would
    }
    focusNextChild();
    return true;
}

void TCF_Global_Form7::keyPressEvent(QKeyEvent* event) {
    // The window has no default or cancel button: Enter and Esc that reach the
    // window itself (ignored by a control) do not close it.
    if (isEnterKey(event) || event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCF_Global_Form7::SetFlagKey(data::Dataset& DataSet, const QStringList& Keys) {
    if (Keys.isEmpty()) {
        return;
    }
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        data::Field& field = DataSet.field(i);
        // Every named field identifies the record, so every one of them stays in
        // the WHERE clause of generated updates: a compound key must match whole.
        if (Keys.contains(field.name(), Qt::CaseSensitive)) {
            field.setProviderFlags(data::ProviderFlag::InUpdate | data::ProviderFlag::InWhere |
                                   data::ProviderFlag::InKey);
        } else {
            field.setProviderFlags(field.providerFlags() & ~data::ProviderFlags(data::ProviderFlag::InWhere));
        }
    }
}

void TCF_Global_Form7::SetFlagField(data::Dataset& DataSet, const QStringList& Field,
                                    data::ProviderFlags Flags) {
    for (const QString& name : Field) {
        data::Field& field = DataSet.fieldByName(name);
        field.setProviderFlags(Flags);
        field.setRequired(false);
    }
}

int TCF_Global_Form7::nextGridColumn(int selected, int shownCount) {
    return selected >= shownCount - 1 ? 0 : selected + 1;
}
