#pragma once

// The grid of the report screens: a read-only table over a dataset, sorted
// by a click on a column header (a second click reverses the order),
// filtered by a column's values through the funnel that appears on the
// header under the mouse, with a footer row under the columns and pictures
// drawn from their stored bytes.

#include "backoffice/reportcolumns.h"
#include "db/datasetmodel.h"

#include <QCache>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <initializer_list>

class QComboBox;
class QHBoxLayout;
class QTableView;
class QVBoxLayout;
class TMainData;
namespace kzo {
class Session;
class ThemedButton;
namespace db {
class Connection;
class Query;
} // namespace db
} // namespace kzo

namespace reports {

struct MailRoute;
struct RegionItem;
struct ReportRegions;

// Sorting (numbers by value, texts without regard to case) and an equality
// filter per column on the shown text.
class ValueFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Shows only rows whose text in `column` equals `value`; an empty
    // optional removes the column's filter.
    void setColumnFilter(int column, const QString &value);
    void clearColumnFilter(int column);
    void clearColumnFilters();
    bool hasColumnFilter(int column) const { return m_filters.contains(column); }
    QString columnFilter(int column) const { return m_filters.value(column); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QMap<int, QString> m_filters;
};

// A header that shows a grey funnel on the section under the mouse; a click
// on it asks for the section's value filter, a click elsewhere sorts.
class FilterHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit FilterHeader(QWidget *parent = nullptr);
    // The funnel's rect within a section's rect.
    static QRect funnelRect(const QRect &section);

Q_SIGNALS:
    void filterRequested(int section, const QPoint &globalPos);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

public:
    // Sections with an active filter draw their funnel in the header text colour.
    std::function<bool(int section)> isFiltered;

private:
    int m_hover = -1;
};

// Paints the stored picture of a cell (its bytes in Qt::EditRole), scaled
// into the cell in proportion; decoded pictures of the rows on screen are
// kept in a small cache.
class PictureDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void clearCache() { m_cache.clear(); }

private:
    mutable QCache<QString, QImage> m_cache{400};
};

// The pictures of a grid's picture columns, read apart from the grid's
// rows: only those of the rows asked for, in one statement each time, held
// until the rows are read again. A picture column of the source model shows
// the held picture of its row's key (its bytes in Qt::EditRole).
class RowPictures : public QIdentityProxyModel
{
    Q_OBJECT
public:
    // Reads the pictures of the keys in one statement; keys without one are
    // left out. Throws kzo::db::DbError.
    using Reader = std::function<QHash<QString, QByteArray>(const QStringList &keys)>;
    RowPictures(kzo::db::DatasetModel *source, const QString &keyField, Reader reader, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Reads the pictures of the source rows that are not held yet, in one
    // statement (none when all are held); returns the keys read. The
    // picture cells of the rows read tell the views that they changed.
    QStringList read(const QList<int> &sourceRows);
    bool holds(int sourceRow) const { return m_held.contains(keyOf(sourceRow)); }
    QByteArray picture(int sourceRow) const { return m_held.value(keyOf(sourceRow)); }
    // Lets go of the pictures of these keys.
    void forget(const QStringList &keys);
    int heldCount() const { return int(m_held.size()); }

private:
    QString keyOf(int sourceRow) const;

    kzo::db::DatasetModel *m_source;
    QString m_keyField;
    Reader m_reader;
    QHash<QString, QByteArray> m_held; // key -> picture; empty: the key has none
};

// The footer under the grid's columns: one text per column.
class FooterBar : public QWidget
{
    Q_OBJECT
public:
    explicit FooterBar(QHeaderView *header, QWidget *parent = nullptr);
    void setText(int column, const QString &text);
    QString text(int column) const { return m_texts.value(column); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHeaderView *m_header;
    QMap<int, QString> m_texts;
};

// A picture box (no border, picture scaled in proportion) that reports clicks.
class PictureBox : public QLabel
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);
    void setPictureData(const QByteArray &bytes);
    bool hasPicture() const { return !m_image.isNull(); }

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showScaled();
    QImage m_image;
};

// The grid with its model, proxy and footer, its columns as the report
// describes them.
class ReportGrid : public QWidget
{
    Q_OBJECT
public:
    ReportGrid(kzo::db::Dataset *dataset, const ReportColumns &columns, bool footer, QWidget *parent = nullptr);

    const ReportColumns &columns() const { return m_columns; }
    // The number of the column showing `field`; -1 when none does.
    int columnOf(const QString &field) const { return columnOfField(m_columns, field); }
    // The footer's counts and sums over the shown rows (also done whenever they change).
    void updateFooters();

    QTableView *view() const { return m_view; }
    kzo::db::DatasetModel *model() const { return m_model; }
    ValueFilterProxy *proxy() const { return m_proxy; }
    FooterBar *footer() const { return m_footer; }
    // The main window's grid styles `parts` (kzo::GridStylePart) on the rows,
    // the header and the footer.
    void setStyles(int parts);

    // The dataset row of a grid row; -1 when none.
    int datasetRow(int gridRow) const;
    int focusedDatasetRow() const;
    // Focuses the first shown row, if any.
    void focusFirstRow();
    // Reads the queries again (the grid's own among them; see
    // Query::readTogether) and focuses the row that has the focused row's
    // values in `keyFields`, else the first row.
    void readAgain(const QList<kzo::db::Query *> &queries, const QStringList &keyFields);
    // The value list of a column, what its funnel opens: dropped at
    // `globalPos` within the window; a click on a value filters by it.
    void showFilterMenu(int column, const QPoint &globalPos);

    // The picture column's pictures are read apart from the rows (by the
    // field the column names): those of the rows on screen once they are
    // painted without them, each time in one statement for the rows not
    // held yet; the rows show them as they come (picturesRead).
    void readPicturesApart(RowPictures::Reader reader);
    RowPictures *pictures() const { return m_pictures; }
    // The grid rows on screen (first and last, -1 when none).
    QPair<int, int> rowsOnScreen() const;
    // The picture of a dataset row when held; otherwise empty, and asked
    // for with the next read of the pictures on screen (picturesRead).
    QByteArray pictureOfRow(int datasetRow);

    // For the time of a print or an export: the pictures of every shown
    // row, those not held read in one statement; let go of afterwards.
    class PicturesOfShownRows
    {
    public:
        explicit PicturesOfShownRows(ReportGrid &grid);
        ~PicturesOfShownRows();
        PicturesOfShownRows(const PicturesOfShownRows &) = delete;
        PicturesOfShownRows &operator=(const PicturesOfShownRows &) = delete;

    private:
        RowPictures *m_pictures;
        QStringList m_read;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // The shown rows changed (read, sorted or filtered).
    void rowsChanged();
    // The focused row moved (dataset row, -1 when none).
    void focusedRowChanged(int datasetRow);
    // Pictures asked for have been read (pictureOfRow has them now).
    void picturesRead();

private:
    // Reads the pictures of the rows on screen, and of those asked for,
    // that are not held yet.
    void readPicturesOnScreen();
    // Whether a row on screen, or one asked for, has no picture held yet.
    bool picturesMissing() const;

    ReportColumns m_columns;
    kzo::db::DatasetModel *m_model;
    RowPictures *m_pictures = nullptr;
    QTimer *m_pictureRead = nullptr; // the pictures read after the paint that lacked them
    QList<int> m_picturesAskedFor;   // dataset rows whose pictures are read with the next read
    bool m_picturesFailed = false;   // not read again until the rows are
    ValueFilterProxy *m_proxy;
    QTableView *m_view;
    FilterHeader *m_header;
    FooterBar *m_footer = nullptr;
};

// ---- Pieces the report screens share -------------------------------------------

// A read-only query of a screen, with its name and SQL text.
kzo::db::Query *screenQuery(QObject *owner, kzo::db::Connection *conn, const QString &name, const QStringList &sql);
// The screen's title label.
QLabel *titleLabel(const QString &name, const QString &text, QWidget *parent);
// Lays out a screen as the title over the grid, with the `side` column of
// controls on the grid's right (its remaining height left empty).
void layOutGridWithSide(QVBoxLayout *content, QLabel *title, ReportGrid *grid, QVBoxLayout *side);
// Puts the report action buttons (print, save, mail), in order, at the start
// of the screen's bottom row, each at least 120 pixels wide.
void placeActionButtons(QHBoxLayout *row, std::initializer_list<kzo::ThemedButton *> buttons);
// The picture box that opens the product detail.
PictureBox *productPictureBox(int size, QWidget *parent);
// Opens the product detail of the SKU's published product, when it has one
// (its click); a database error is shown.
void showPublishedProduct(QWidget *owner, TMainData &data, kzo::Session &session, const QString &sku);
// Fills the region box with the screen's regions.
void fillRegionBox(QComboBox *box, const ReportRegions &regions);
// Reads the logged-in account's report regions into `regions` and the box,
// and chooses the first one.
void readRegionBox(QComboBox *box, kzo::db::Connection &conn, const kzo::Session &session, ReportRegions &regions,
                   RegionItem &region);
// The region of the box's chosen entry into `region`; false (after the
// message) when the entry is not one of the screen's regions.
bool chosenRegion(QComboBox *box, const ReportRegions &regions, RegionItem &region);
// How a report mail of the logged-in user goes: the sender of the report's
// region (else the selected or home region), the user's own address.
// Throws kzo::db::DbError.
MailRoute mailRoute(TMainData &data, const kzo::Session &session, qint64 reportRegion, bool smtp, int timeoutSeconds);

} // namespace reports
