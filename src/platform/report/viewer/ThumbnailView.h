#pragma once

#include <QListView>

namespace report {

class Viewer;
class ThumbnailModel;

// A strip of small page images beside a viewer. Each image is drawn from the
// laid-out page the first time it comes into sight (never by laying out
// again) and kept; the page shown is the one selected, and a click on an
// image shows its page.
class ThumbnailView : public QListView {
    Q_OBJECT
public:
    explicit ThumbnailView(Viewer* viewer, QWidget* parent = nullptr);
    ~ThumbnailView() override;

    // Images drawn so far (they are drawn only when seen).
    int drawnCount() const;

signals:
    // The user chose an image and its page is shown.
    void pageChosen();

private:
    void markCurrentPage();

    Viewer* m_viewer;
    ThumbnailModel* m_model;
};

}  // namespace report
