#pragma once

#include <optional>

#include <QHash>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "LookupDialog.h"

class QCheckBox;

// The search parameters of a lookup call; the dialog resets them after every call.
struct TParametrosPesquisa {
    QString Sql;                   // the caller's SELECT; it becomes the inline view
    QVariant ResultField = 1;      // not read by the multi-selection dialog
    QVariant DefaultField = 2;     // 1-based, among the searchable fields
    QVariant DefaultOperator = 3;  // 1-based, 3 = "Contendo"
    QString nomeCampoAtivo;        // active-flag field; empty: "ATIVO" when the statement mentions it
    pgStyle Style = pgWordSearch;  // not read by the multi-selection dialog
    bool utilizaMultiplasSelecao = false;
    // The caller's name for this search (a picker's): each name keeps its own
    // search text and letter case from one call to the next. Empty: the text
    // left by the last search.
    QString nomePesquisa;
};

// The module's modal dialog for picking one or several rows of any list a caller
// describes by a statement: the constant column SEL first, the key next, the
// descriptive fields, and an optional active flag (1 / 0) last. The user narrows
// the list by a search on any column and by the active/inactive filter, ticks
// rows, and the keys of the ticked rows come back as texts.
class TF_PesquisaGlobal7Report : public LookupDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7Report(QWidget* parent = nullptr);

    // Grid columns: the tick column, nine data columns, the hidden active flag.
    static constexpr int grdColunSelecionado = 0;
    static constexpr int grdAtivo = 10;
    static constexpr int kColumnCount = 11;

    QTableView* cxGrid1;
    QFrame* pnlAtivo;
    QCheckBox* chkAtivos;
    QCheckBox* chkInativos;
    QFrame* pnlMultiplasSelecao;
    QToolButton* b_SelecionarTodos;
    QToolButton* b_DesmarcarTodos;
    QToolButton* b_InverterSelecao;

    TParametrosPesquisa parametrosPesquisa;
    // 0-based position of the key among the result's fields (SEL not counted in
    // multiple-selection mode); set by callers, never reset by the dialog.
    int ResultField = 0;

    // Shows the dialog for parametrosPesquisa. Nothing when the user cancelled;
    // otherwise the chosen keys as texts (the lone row of a one-row result, or every
    // ticked row in multiple-selection mode, possibly none; the current row's key
    // otherwise). The parameters are reset after every call, whatever its end.
    std::optional<QStringList> Open();
    void LimparParametros();

    void B_LocalizaClick() override;
    void chkAtivosClick();
    void chkInativosClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void cxGrid1DBTableView1DblClick();

    // Colours of a drawn cell: the selected row white on RGB (10, 36, 106);
    // otherwise black, or red for an inactive row while the active filter is shown.
    struct CellColors {
        QColor font;
        QColor background;  // invalid: the grid's own background
    };
    static CellColors cellColors(bool selectedRow, bool activeFilterShown, const QString& activeText);
    // Colours of a cell of the grid as it is now.
    CellColors cxGrid1DBTableView1CustomDrawCell(int row) const;

    // Columns share the grid's width (true) or are sized to their contents.
    bool columnsStretched() const { return m_stretched; }

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    void gridDoubleClick() override;
    bool handleKey(QWidget* target, QKeyEvent* event) override;

private:
    void FormShow();
    void AbrirConsultaBase();
    // Lists the rows that a WHERE line finds (and the active filter lets
    // through); a lone row found is taken at once when `aceitaLinhaUnica`.
    void listar(const QString& where, bool aceitaLinhaUnica);
    void setTicks(int mode);
    void toggleCurrentTick();
    int selField() const;
    QString activeFieldName() const;
    QString keyText(int row, int field) const;

    // What a named search left in the search controls.
    struct EstadoPesquisa {
        QString texto;
        lookup::LetterCase letras = lookup::LetterCase::Upper;
    };
    QHash<QString, EstadoPesquisa> m_estados;

    bool vAtualizandoCheck = false;
    bool m_multi = false;
    bool m_stretched = true;
};

// The module-wide multi-selection dialog (created at start-up, freed by LibExit).
extern TF_PesquisaGlobal7Report* F_PesquisaGlobal7Report;
