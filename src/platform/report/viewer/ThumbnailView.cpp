/*
 * Shows a column of page images that grows as the viewer lays pages out. The model adds rows when
 * told of new pages and drops them when the document changes; a view's request for a row's
 * decoration paints that page and keeps the pixmap. A click sends the viewer to a page, and the
 * viewer's page changes move the selection. Rows count from 0, the viewer's page numbers from 1.
 */
#include "ThumbnailView.h"

#include <QAbstractListModel>
#include <QPainter>
#include <QPixmap>

#include "report/PagePainter.h"
#include "report/viewer/Viewer.h"

namespace report {

namespace {
constexpr int kImageWidth = 120;  // pixels
}

// One row per page laid out; a page's image is painted when a view first asks for it.
class ThumbnailModel : public QAbstractListModel {
public:
    explicit ThumbnailModel(Viewer* viewer) : m_viewer(viewer) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_rows) {
            return {};
        }
        switch (role) {
            case Qt::DisplayRole:
                return QString::number(index.row() + 1);
            case Qt::DecorationRole:
                return image(index.row());
            case Qt::ToolTipRole:
                return QStringLiteral("Página %1").arg(index.row() + 1);
            case Qt::TextAlignmentRole:
                return int(Qt::AlignHCenter | Qt::AlignTop);
            default:
                return {};
        }
    }

    QSize imageSize() const {
        const auto document = m_viewer->document();
        const QSizeF mm = document ? document->pageSize() : QSizeF(297, 210);
        const double width = std::max(1.0, mm.width());
        // The width is fixed and the height follows the paper: 297 x 210 mm gives 120 x 84 pixels.
        // The lower bounds keep a page without size from dividing by zero or giving an empty
        // image.
        return QSize(kImageWidth, std::max(1, int(kImageWidth * mm.height() / width)));
    }

    void reset() {
        beginResetModel();
        m_rows = 0;
        m_images.clear();
        endResetModel();
    }

    // Only ever adds rows; reset() is the way back to none. Going from 5 rows to 8 announces rows
    // 5 to 7, as the last row is included.
    void grow() {
        const int ready = m_viewer->pageCount();
        if (ready > m_rows) {
            beginInsertRows({}, m_rows, ready - 1);
            m_rows = ready;
            // Must come before endInsertRows(), after which views may ask for the new rows. The
            // new pixmaps are null, which marks them as not drawn yet.
            m_images.resize(size_t(ready));
            endInsertRows();
        }
    }

    int drawnCount() const {
        return int(
            std::count_if(m_images.begin(), m_images.end(), [](const QPixmap& p) { return !p.isNull(); }));
    }

private:
    // Called from the const data(), hence the mutable m_images. When the page cannot be painted
    // yet the pixmap stays null, so a later request tries again.
    QPixmap image(int page) const {
        QPixmap& cached = m_images[size_t(page)];
        const auto document = m_viewer->document();
        if (cached.isNull() && document && page < document->pageCount()) {
            const QSize size = imageSize();
            cached = QPixmap(size);
            // A new pixmap's content is undefined, so it is filled before the page is painted over
            // it.
            cached.fill(Qt::white);
            QPainter painter(&cached);
            paintPage(*document, page, painter, size.width() / document->pageSize().width());
            painter.setPen(Qt::gray);
            // One pixel less each way, as drawRect() puts the right and bottom edges just past the
            // rectangle's size.
            painter.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
        }
        return cached;
    }

    Viewer* m_viewer;
    int m_rows = 0;
    mutable std::vector<QPixmap> m_images;
};

ThumbnailView::ThumbnailView(Viewer* viewer, QWidget* parent)
    : QListView(parent), m_viewer(viewer), m_model(new ThumbnailModel(viewer)) {
    // Gives the view ownership of the model, which is deleted with it.
    m_model->setParent(this);
    setModel(m_model);
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(m_model->imageSize());
    setSpacing(6);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumWidth(kImageWidth + 40);
    connect(m_viewer, &Viewer::documentChanged, this, [this] {
        m_model->reset();
        setIconSize(m_model->imageSize());
    });
    connect(m_viewer, &Viewer::pagesLaidOut, this, [this] {
        if (m_model->rowCount() == 0) {
            setIconSize(m_model->imageSize());
        }
        // Rows first: markCurrentPage() can only select a page that already has one.
        m_model->grow();
        markCurrentPage();
    });
    connect(m_viewer, &Viewer::pageChanged, this, &ThumbnailView::markCurrentPage);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        m_viewer->gotoPage(index.row() + 1);
        emit pageChosen();
    });
}

ThumbnailView::~ThumbnailView() = default;

int ThumbnailView::drawnCount() const {
    return m_model->drawnCount();
}

void ThumbnailView::markCurrentPage() {
    const int row = m_viewer->absolutePageNo() - 1;
    // The page shown may have no row yet; the next pagesLaidOut tries again.
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    const QModelIndex index = m_model->index(row);
    // Skipping an unchanged index keeps the strip from scrolling back each time more pages arrive.
    // Setting it does not emit clicked, so the viewer is not sent to the page again.
    if (currentIndex() != index) {
        setCurrentIndex(index);
        scrollTo(index);
    }
}

}  // namespace report
