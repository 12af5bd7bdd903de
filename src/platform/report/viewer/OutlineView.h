#pragma once

#include <QTreeWidget>

namespace report {

class Viewer;

// The outline of the report shown in a viewer: one node per entry the report
// named (a chamber, the summary), each with a node per page it covers. It fills
// in while pages are laid out; a click on a node shows its page, and the node
// of the page shown is marked as the pages are turned.
class OutlineView : public QTreeWidget {
    Q_OBJECT
public:
    explicit OutlineView(Viewer* viewer, QWidget* parent = nullptr);

    // The page (from 1) a node leads to.
    static int pageOf(const QTreeWidgetItem* item);
    // The width that shows every entry's caption whole, its scroll bar and frame included.
    int wholeCaptionsWidth() const;

signals:
    // The user chose a node and its page is shown.
    void pageChosen();

private:
    void rebuild();
    void update();
    void addPages(QTreeWidgetItem* node, int from, int to);
    // Marks the node of the page shown: its page under an open entry, else the entry.
    void followPage();

    Viewer* m_viewer;
    int m_entries = 0;  // entries shown so far
};

}  // namespace report
