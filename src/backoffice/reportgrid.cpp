/*
 * Runs the report screens' read-only grid and the helpers that build those screens around it. Rows
 * flow from the dataset through a DatasetModel, optionally through RowPictures (which supplies
 * picture bytes read separately), into a ValueFilterProxy that sorts and filters, and on to a
 * QTableView with a FilterHeader, a PictureDelegate per picture column and an optional FooterBar
 * that follows the header's sections. A press on a header funnel opens showFilterMenu, which sets
 * or clears a proxy filter. Every reset, layout change, insert or remove on the proxy clears the
 * picture caches, recomputes the footers and emits rowsChanged. With pictures read separately, a
 * viewport paint that finds missing pictures starts a zero-interval timer, and
 * readPicturesOnScreen then fetches them in one reader call.
 */
#include "backoffice/reportgrid.h"

#include "backoffice/reportactions.h"
#include "backoffice/reportlogic.h"
#include "db/dberror.h"
#include "db/query.h"
#include "platform/gridstyles.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/productdetail.h"
#include "shell/session.h"

#include <QBuffer>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using kzo::db::Dataset;

namespace reports {

// ---- Proxy -------------------------------------------------------------------

void ValueFilterProxy::setColumnFilter(int column, const QString &value)
{
    // insert replaces any earlier value for the column, so each column has at most one filter;
    // invalidateFilter runs filterAcceptsRow again over every source row.
    m_filters.insert(column, value);
    invalidateFilter();
}

void ValueFilterProxy::clearColumnFilter(int column)
{
    // remove returns how many entries went, so the filter is only invalidated (and rowsChanged
    // only fires) when the column really had a filter.
    if (m_filters.remove(column))
        invalidateFilter();
}

void ValueFilterProxy::clearColumnFilters()
{
    // Nothing to clear: returning here avoids a needless refilter.
    if (m_filters.isEmpty())
        return;
    m_filters.clear();
    invalidateFilter();
}

bool ValueFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Filters combine with AND: a row stays only if every filtered column's display text equals
    // its value exactly, case included. Example: filters {2:"Red", 4:""} keep rows with "Red" in
    // column 2 and empty text in column 4; with no filters every row passes.
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const QModelIndex idx = sourceModel()->index(sourceRow, it.key(), sourceParent);
        // DisplayRole is the same text showFilterMenu lists, so a chosen value matches the rows it
        // was taken from.
        if (sourceModel()->data(idx, Qt::DisplayRole).toString() != it.value())
            return false;
    }
    return true;
}

bool ValueFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Sorting compares the raw EditRole values, not the shown text.
    const QVariant l = sourceModel()->data(left, Qt::EditRole);
    const QVariant r = sourceModel()->data(right, Qt::EditRole);
    // Null sorts before any non-null, and two nulls count as equal. Example: l null, r 5 gives
    // true; l 5, r null gives false.
    if (l.isNull() || r.isNull())
        return l.isNull() && !r.isNull();
    bool lok = false, rok = false;
    // Both sides are tried as numbers through their text, so "10" sorts after "9"; a left value
    // holding bytes (a picture) is kept out of numeric order.
    const double ld = l.toString().toDouble(&lok);
    const double rd = r.toString().toDouble(&rok);
    if (lok && rok && l.typeId() != QMetaType::QByteArray)
        return ld < rd;
    // Dates are only compared as dates when their text did not parse as a number.
    if (l.typeId() == QMetaType::QDateTime || l.typeId() == QMetaType::QDate)
        return l.toDateTime() < r.toDateTime();
    // Everything else is compared lower-cased and locale-aware, so "apple" and "Apple" tie and "b"
    // sorts after "A".
    return QString::localeAwareCompare(l.toString().toLower(), r.toString().toLower()) < 0;
}

// ---- Header ------------------------------------------------------------------

FilterHeader::FilterHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // The moves of a mouse without a button pressed reach the sections.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Clickable sections are what let a click sort; without highlighting, the current column's
    // header is not drawn as selected.
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setHighlightSections(false);
}

QRect FilterHeader::funnelRect(const QRect &section)
{
    // A square up to 14 pixels, shrunk to 4 less than the section height, 3 pixels in from the
    // right edge and centred vertically. Example: section x 100..199, height 24 gives size 14,
    // left 182.
    const int size = qMin(14, section.height() - 4);
    return QRect(section.right() - size - 3, section.center().y() - size / 2, size, size);
}

void FilterHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The style leaves the painter clipped to nothing after a section.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // isFiltered may be unset, in which case no section counts as filtered.
    const bool filtered = isFiltered && isFiltered(logicalIndex);
    // Only the hovered section and filtered sections get a funnel; all others keep the plain base
    // painting.
    if (logicalIndex != m_hover && !filtered)
        return;
    const QRect f = funnelRect(rect);
    // Traces a wide top edge narrowing into a 4-pixel stem around the centre, then closes back to
    // the top-left corner.
    QPainterPath funnel;
    funnel.moveTo(f.left(), f.top() + 2);
    funnel.lineTo(f.right(), f.top() + 2);
    funnel.lineTo(f.center().x() + 2, f.center().y() + 1);
    funnel.lineTo(f.center().x() + 2, f.bottom() - 1);
    funnel.lineTo(f.center().x() - 2, f.bottom() + 1);
    funnel.lineTo(f.center().x() - 2, f.center().y() + 1);
    funnel.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // Filtered: in the header's text colour, which reads on its background
    // (dark on a light header); under the mouse: grey.
    painter->setBrush(filtered ? palette().color(QPalette::ButtonText) : QColor(150, 150, 150));
    painter->drawPath(funnel);
    painter->restore();
}

void FilterHeader::mousePressEvent(QMouseEvent *event)
{
    const int section = logicalIndexAt(event->position().toPoint());
    if (section >= 0 && event->button() == Qt::LeftButton) {
        // Rebuilds the same section rect that paintSection receives, so the press area matches the
        // drawn funnel.
        const QRect rect(sectionViewportPosition(section), 0, sectionSize(section), height());
        if (funnelRect(rect).contains(event->position().toPoint())) {
            // A funnel press is consumed here: the base never sees it, so it neither sorts nor
            // starts a resize.
            Q_EMIT filterRequested(section, event->globalPosition().toPoint());
            return;
        }
    }
    // Any other press goes to the base class, which sorts on the click.
    QHeaderView::mousePressEvent(event);
}

void FilterHeader::mouseMoveEvent(QMouseEvent *event)
{
    const int section = logicalIndexAt(event->position().toPoint());
    // Repaint only when the hovered section changes, not on every move.
    if (section != m_hover) {
        m_hover = section;
        // The whole viewport repaints, so the old section loses its funnel and the new one gains
        // it.
        viewport()->update();
    }
    QHeaderView::mouseMoveEvent(event);
}

bool FilterHeader::viewportEvent(QEvent *event)
{
    // On leaving, the hover is cleared so the last section's funnel disappears; the check skips a
    // repaint when nothing was hovered.
    if (event->type() == QEvent::Leave && m_hover >= 0) {
        m_hover = -1;
        viewport()->update();
    }
    return QHeaderView::viewportEvent(event);
}

// ---- Pictures ----------------------------------------------------------------

namespace {

QImage decodePicture(const QByteArray &bytes, const QSize &box)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The size is taken from the image header before decoding.
    const QSize full = reader.size();
    if (full.isValid() && box.isValid())
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
    // A failed read yields a null image.
    return reader.read();
}

} // namespace

void PictureDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // With the text cleared, the base paints background, selection and focus but never the bytes
    // as text.
    opt.text.clear();
    QStyledItemDelegate::paint(painter, opt, index);
    // When pictures are read separately, these bytes come from RowPictures through the proxy.
    const QByteArray bytes = index.data(Qt::EditRole).toByteArray();
    if (bytes.isEmpty())
        return;
    // Leaves a 1-pixel margin on each side of the cell.
    const QSize box = option.rect.size() - QSize(2, 2);
    if (box.isEmpty())
        return;
    // The key combines the bytes' address, their length and the box size, so a resized column
    // decodes again at the new size; the grid clears this cache whenever its rows change.
    const QString key = QString::number(quintptr(bytes.constData())) + QLatin1Char('/') + QString::number(bytes.size())
        + QLatin1Char('/') + QString::number(box.width()) + QLatin1Char('x') + QString::number(box.height());
    // The cache holds up to 400 images at the default cost of 1 each; insert takes ownership and
    // may evict older entries.
    QImage *img = m_cache.object(key);
    if (!img) {
        // A failed decode is cached too (as a null image), so it is not retried on every paint.
        img = new QImage(decodePicture(bytes, box));
        m_cache.insert(key, img);
    }
    if (img->isNull())
        return;
    // Scaling again covers images decoded at full size; the result is centred in the cell.
    QRect target(QPoint(0, 0), img->size().scaled(box, Qt::KeepAspectRatio));
    target.moveCenter(option.rect.center());
    painter->drawImage(target, *img);
}

PictureBox::PictureBox(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(60, 60);
    setCursor(Qt::PointingHandCursor);
}

void PictureBox::setPictureData(const QByteArray &bytes)
{
    // Empty or undecodable bytes leave a null image, which clears the label.
    m_image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    showScaled();
}

void PictureBox::showScaled()
{
    if (m_image.isNull()) {
        clear();
        return;
    }
    // Each rescale starts from the kept original, so repeated resizes do not lose quality.
    setPixmap(QPixmap::fromImage(m_image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    // clicked fires on a left press; the base still gets the event.
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
    QLabel::mousePressEvent(event);
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Rescaled after every resize, so the picture follows the box's size.
    showScaled();
}

// ---- Pictures read apart -------------------------------------------------------

RowPictures::RowPictures(kzo::db::DatasetModel *source, const QString &keyField, Reader reader, QObject *parent)
    : QIdentityProxyModel(parent), m_source(source), m_keyField(keyField), m_reader(std::move(reader))
{
    // After this, RowPictures sits between the dataset model and whatever view or proxy uses it;
    // the reset hook below drops all held pictures.
    setSourceModel(source);
    // Rows read again may have other pictures.
    connect(source, &QAbstractItemModel::modelReset, this, [this] { m_held.clear(); });
}

QString RowPictures::keyOf(int sourceRow) const
{
    const Dataset *ds = m_source->dataset();
    // An empty key is returned for a missing dataset, an out-of-range row or a missing key field;
    // read never asks for an empty key.
    if (!ds || sourceRow < 0 || sourceRow >= ds->recordCount())
        return QString();
    const int col = ds->fieldIndex(m_keyField);
    return col >= 0 ? Dataset::toText(ds->valueAt(sourceRow, col)) : QString();
}

QVariant RowPictures::data(const QModelIndex &index, int role) const
{
    // Only the EditRole of picture columns is replaced; every other role and column passes through
    // unchanged.
    if (index.isValid() && role == Qt::EditRole && index.column() < m_source->columns().size()
        && m_source->columns().at(index.column()).kind == kzo::db::Column::Picture) {
        const QByteArray bytes = m_held.value(keyOf(index.row()));
        // A row that is not held, or whose key has no picture, gives a null variant, so the
        // delegate paints nothing.
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }
    return QIdentityProxyModel::data(index, role);
}

QStringList RowPictures::read(const QList<int> &sourceRows)
{
    // Collects each key once, skipping empty and held keys. Example: rows with keys A, A, B where
    // A is held gives [B].
    QStringList keys;
    QSet<QString> seen;
    for (int row : sourceRows) {
        const QString key = keyOf(row);
        if (!key.isEmpty() && !m_held.contains(key) && !seen.contains(key)) {
            seen.insert(key);
            keys << key;
        }
    }
    // Nothing new to read: no statement is run.
    if (keys.isEmpty())
        return keys;
    // One reader call for all new keys; if it throws DbError, m_held is left as it was.
    const QHash<QString, QByteArray> found = m_reader(keys);
    // Every asked key is stored, with empty bytes when the reader returned none, so rows without a
    // picture count as held and are not asked for again.
    for (const QString &key : keys)
        m_held.insert(key, found.value(key));
    // The picture cells of the rows read paint again (only the picture's
    // role: the rows' order and filter stay).
    QList<int> pictureColumns;
    for (int col = 0; col < m_source->columns().size(); ++col)
        if (m_source->columns().at(col).kind == kzo::db::Column::Picture)
            pictureColumns << col;
    for (int row : sourceRows)
        for (int col : std::as_const(pictureColumns))
            if (seen.contains(keyOf(row)))
                Q_EMIT dataChanged(index(row, col), index(row, col), {Qt::EditRole});
    return keys;
}

void RowPictures::forget(const QStringList &keys)
{
    // Forgotten keys are read again the next time their rows are asked for.
    for (const QString &key : keys)
        m_held.remove(key);
}

// ---- Footer ------------------------------------------------------------------

FooterBar::FooterBar(QHeaderView *header, QWidget *parent) : QWidget(parent), m_header(header)
{
    setObjectName(QStringLiteral("Footer"));
    setAutoFillBackground(true);
    // Section resizes, moves and geometry changes repaint the footer, keeping its texts under
    // their columns.
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
}

void FooterBar::setText(int column, const QString &text)
{
    // Keyed by column number; setting a column again replaces its text.
    m_texts.insert(column, text);
    // Assistive tools get every footer text, joined in column order.
    setAccessibleDescription(QStringList(m_texts.values()).join(QStringLiteral("; ")));
    update();
}

QSize FooterBar::sizeHint() const
{
    // One text line plus 8 pixels; the width is nominal since the layout stretches the bar.
    return QSize(100, fontMetrics().height() + 8);
}

void FooterBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::ButtonText));
    // The header's x inside the view is added, so footer texts line up with the sections even with
    // a frame around the view.
    const int offset = m_header->parentWidget() ? m_header->geometry().left() : 0;
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        if (m_header->isSectionHidden(it.key()))
            continue;
        // sectionViewportPosition already includes horizontal scrolling; the grid repaints the
        // footer when the scroll bar moves.
        const int x = offset + m_header->sectionViewportPosition(it.key());
        const int w = m_header->sectionSize(it.key());
        const QString text = it.value();
        // A text wider than its column runs on to the right.
        const int needed = fontMetrics().horizontalAdvance(text) + 8;
        // The rect widens to fit the text and is inset 2 pixels each side. Example: a 60-pixel
        // column with a text needing 90 gets a rect 86 wide.
        const QRect r(x + 2, 0, qMax(w, needed) - 4, height());
        const bool number = m_header->model()
            && (m_header->model()->headerData(it.key(), Qt::Horizontal, Qt::TextAlignmentRole).toInt()
                & Qt::AlignRight);
        // A column whose header alignment includes AlignRight puts its text on the right, unless
        // the text overflows, in which case it starts at the column's left.
        p.drawText(r, Qt::AlignVCenter | (needed > w || !number ? Qt::AlignLeft : Qt::AlignRight), text);
    }
}

// ---- Grid --------------------------------------------------------------------

void ReportGrid::setStyles(int parts)
{
    kzo::applyGridStyles(m_view, parts);
    // The footer takes the header style only when the header part is asked for.
    if (m_footer && (parts & kzo::StyleHeader))
        kzo::applyHeaderStyle(m_footer);
}

ReportGrid::ReportGrid(Dataset *dataset, const ReportColumns &columns, bool footer, QWidget *parent)
    : QWidget(parent), m_columns(columns)
{
    setObjectName(QStringLiteral("ReportGrid"));
    m_model = new kzo::db::DatasetModel(dataset, gridColumns(columns), this);
    m_proxy = new ValueFilterProxy(this);
    m_proxy->setSourceModel(m_model);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("cxGrid1"));
    // The header is installed before the model is set, and isFiltered reads the proxy's filters at
    // each paint.
    m_header = new FilterHeader(m_view);
    m_header->isFiltered = [this](int section) { return m_proxy->hasColumnFilter(section); };
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_proxy);
    m_view->setSortingEnabled(true);
    // No column is sorted at first, so rows keep the query's order until a header is clicked.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->verticalHeader()->hide();
    // Grid column c is taken as the c-th report column for its width and delegate.
    for (int c = 0; c < columns.size(); ++c) {
        m_view->setColumnWidth(c, columns[c].gridWidth);
        if (columns[c].isPicture())
            m_view->setItemDelegateForColumn(c, new PictureDelegate(m_view));
    }
    // No stretching, so each column keeps the width its report column gives.
    m_header->setStretchLastSection(false);
    connect(m_header, &FilterHeader::filterRequested, this, &ReportGrid::showFilterMenu);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_view, 1);
    if (footer) {
        // The footer shares the view's header, so it follows its sections.
        m_footer = new FooterBar(m_header, this);
        lay->addWidget(m_footer);
        connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    }

    // Any change in the shown rows drops decoded pictures (rows may have moved or been read
    // again), recomputes the footers and emits rowsChanged.
    const auto changed = [this] {
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (auto *d = qobject_cast<PictureDelegate *>(m_view->itemDelegateForColumn(c)))
                d->clearCache();
        updateFooters();
        Q_EMIT rowsChanged();
    };
    connect(m_proxy, &QAbstractItemModel::modelReset, this, changed);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, changed);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, changed);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // The proxy row is mapped back to its dataset row before being reported.
                Q_EMIT focusedRowChanged(current.isValid() ? datasetRow(current.row()) : -1);
            });
}

void ReportGrid::updateFooters()
{
    if (!m_footer)
        return;
    const Dataset *ds = m_model->dataset();
    // The shown rows' dataset rows, found once for every column's sum.
    QList<int> rows;
    // Dataset rows of the shown rows are gathered once, and only when some column sums; the loop
    // ends as soon as rows were gathered.
    for (int c = 0; c < m_columns.size() && rows.isEmpty(); ++c) {
        if (m_columns[c].footer.kind != ReportFooter::Sum)
            continue;
        rows.reserve(m_proxy->rowCount());
        for (int r = 0; r < m_proxy->rowCount(); ++r)
            rows << datasetRow(r);
    }
    for (int c = 0; c < m_columns.size(); ++c) {
        const ReportFooter &footer = m_columns[c].footer;
        if (footer.kind == ReportFooter::None)
            continue;
        // A Count footer counts the shown rows, after filtering.
        double value = m_proxy->rowCount();
        if (footer.kind == ReportFooter::Sum) {
            value = 0;
            // Sums the column's field over the shown rows; a missing field gives 0. Example: shown
            // values 2, 5.5 and 1 give 8.5 for footerText.
            const int field = ds ? ds->fieldIndex(m_columns[c].field) : -1;
            for (int r = 0; field >= 0 && r < rows.size(); ++r)
                value += Dataset::toFloat(ds->valueAt(rows.at(r), field));
        }
        m_footer->setText(c, footerText(footer, value));
    }
}

int ReportGrid::datasetRow(int gridRow) const
{
    if (gridRow < 0 || gridRow >= m_proxy->rowCount())
        return -1;
    // Even with RowPictures in between, that proxy keeps row numbers, so this is the dataset row.
    return m_proxy->mapToSource(m_proxy->index(gridRow, 0)).row();
}

int ReportGrid::focusedDatasetRow() const
{
    const QModelIndex cur = m_view->currentIndex();
    return cur.isValid() ? datasetRow(cur.row()) : -1;
}

void ReportGrid::focusFirstRow()
{
    if (m_proxy->rowCount() > 0)
        m_view->setCurrentIndex(m_proxy->index(0, 0));
}

void ReportGrid::readAgain(const QList<kzo::db::Query *> &queries, const QStringList &keyFields)
{
    const Dataset &ds = *m_model->dataset();
    // A row's key is the text of each key field; a missing field contributes an empty string.
    const auto keyOf = [&](int row) {
        QStringList key;
        for (const QString &f : keyFields)
            key << (ds.hasField(f) ? Dataset::toText(ds.valueAt(row, ds.fieldIndex(f))) : QString());
        return key;
    };
    // The focused row's key is taken before reading, because reading replaces the rows.
    const int focused = focusedDatasetRow();
    const QStringList key = focused >= 0 ? keyOf(focused) : QStringList();
    kzo::db::Query::readTogether(queries);
    // The first shown row with the same key gets the focus; with no key or no match the first row
    // does.
    for (int r = 0; !key.isEmpty() && r < m_proxy->rowCount(); ++r) {
        if (keyOf(datasetRow(r)) == key) {
            m_view->setCurrentIndex(m_proxy->index(r, 0));
            return;
        }
    }
    focusFirstRow();
}

void ReportGrid::readPicturesApart(RowPictures::Reader reader)
{
    QString keyField;
    // If several columns are pictures, the last one's pictureOf names the key field.
    for (const ReportColumn &c : m_columns)
        if (c.isPicture())
            keyField = c.pictureOf;
    m_pictures = new RowPictures(m_model, keyField, std::move(reader), this);
    // A new read of the rows clears a failed state and pending requests, so the new rows are tried
    // again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_picturesFailed = false;
        m_picturesAskedFor.clear();
    });
    // The proxy now reads through RowPictures, so the delegate's EditRole gets the pictures read
    // separately.
    m_proxy->setSourceModel(m_pictures);
    // The rows are painted first; the pictures they lack are read once the
    // paint is over, and painted as they come.
    m_pictureRead = new QTimer(this);
    // A zero-interval single shot runs after the current paint is handled; further starts before
    // it fires still give one read.
    m_pictureRead->setSingleShot(true);
    m_pictureRead->setInterval(0);
    connect(m_pictureRead, &QTimer::timeout, this, &ReportGrid::readPicturesOnScreen);
    // Viewport paints are watched in eventFilter to notice missing pictures.
    m_view->viewport()->installEventFilter(this);
}

QPair<int, int> ReportGrid::rowsOnScreen() const
{
    const int first = m_view->rowAt(0);
    if (first < 0)
        return {-1, -1};
    const int last = m_view->rowAt(m_view->viewport()->height() - 1);
    // When the viewport reaches past the last row, the last shown row is used. Example: 3 rows in
    // a tall view give {0, 2}.
    return {first, last < 0 ? m_proxy->rowCount() - 1 : last};
}

namespace {

QList<int> datasetRows(const ReportGrid &grid, int first, int last)
{
    QList<int> rows;
    // A first of -1 gives an empty list.
    for (int r = first; r >= 0 && r <= last; ++r)
        rows << grid.datasetRow(r);
    return rows;
}

} // namespace

void ReportGrid::readPicturesOnScreen()
{
    if (!m_pictures || m_picturesFailed)
        return;
    const auto [first, last] = rowsOnScreen();
    // Requests are taken before reading, so any made during the read wait for the next one; if the
    // read fails, they are dropped.
    const QList<int> asked = std::exchange(m_picturesAskedFor, {});
    try {
        // Rows on screen plus rows asked for; read skips held keys and duplicates, and
        // picturesRead fires only when something was read.
        if (!m_pictures->read(datasetRows(*this, first, last) + asked).isEmpty())
            Q_EMIT picturesRead();
    } catch (const kzo::db::DbError &e) {
        // Tried again when the rows are read again.
        m_picturesFailed = true;
        if (Dataset *ds = m_model->dataset())
            ds->reportError(e.message());
    }
}

bool ReportGrid::picturesMissing() const
{
    if (!m_pictures || m_picturesFailed)
        return false;
    const auto [first, last] = rowsOnScreen();
    const QList<int> rows = datasetRows(*this, first, last) + m_picturesAskedFor;
    // Rows of -1 are ignored.
    return std::any_of(rows.cbegin(), rows.cend(), [this](int row) { return row >= 0 && !m_pictures->holds(row); });
}

QByteArray ReportGrid::pictureOfRow(int datasetRow)
{
    if (!m_pictures || datasetRow < 0)
        return QByteArray();
    // A picture not yet held is queued and returned empty for now; picturesRead tells when it
    // arrives.
    if (!m_pictures->holds(datasetRow)) {
        m_picturesAskedFor << datasetRow;
        m_pictureRead->start();
    }
    return m_pictures->picture(datasetRow);
}

bool ReportGrid::eventFilter(QObject *watched, QEvent *event)
{
    // A viewport paint starts a read only when none is pending and something is missing; the event
    // still passes on.
    if (event->type() == QEvent::Paint && m_pictureRead && watched == m_view->viewport() && !m_pictureRead->isActive()
        && picturesMissing())
        m_pictureRead->start();
    return QWidget::eventFilter(watched, event);
}

ReportGrid::PicturesOfShownRows::PicturesOfShownRows(ReportGrid &grid) : m_pictures(grid.pictures())
{
    // Reads every shown row's missing pictures in one statement and remembers just those keys; a
    // throw here skips the destructor.
    if (m_pictures)
        m_read = m_pictures->read(datasetRows(grid, 0, grid.proxy()->rowCount() - 1));
}

ReportGrid::PicturesOfShownRows::~PicturesOfShownRows()
{
    // Only the keys read by this object are forgotten, so pictures held before it stay.
    if (m_pictures)
        m_pictures->forget(m_read);
}

void ReportGrid::showFilterMenu(int column, const QPoint &globalPos)
{
    // The column's distinct shown texts over every row read.
    QStringList values;
    QSet<QString> seen;
    // Covers every model row, filtered or not, keeping at most 1000 distinct texts in row order
    // before sorting them case-insensitively.
    for (int r = 0; r < m_model->rowCount() && values.size() < 1000; ++r) {
        const QString text = m_model->data(m_model->index(r, column), Qt::DisplayRole).toString();
        if (!seen.contains(text)) {
            seen.insert(text);
            values << text;
        }
    }
    values.sort(Qt::CaseInsensitive);

    // The list drops from where it was asked for and stays inside the window.
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setObjectName(QStringLiteral("FilterMenu"));
    // The popup deletes itself when closed.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::Box);
    auto *list = new QListWidget(popup);
    list->setObjectName(QStringLiteral("FilterValues"));
    list->setFrameShape(QFrame::NoFrame);
    auto *lay = new QVBoxLayout(popup);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->addWidget(list);
    // Row 0 is "(All)"; an empty text shows as "(Blanks)" while its real value, "", is kept in
    // UserRole.
    list->addItem(tr("(All)"));
    for (const QString &v : std::as_const(values)) {
        auto *item = new QListWidgetItem(v.isEmpty() ? tr("(Blanks)") : v, list);
        item->setData(Qt::UserRole, v);
        // The current filter's value is preselected, otherwise "(All)".
        if (m_proxy->hasColumnFilter(column) && m_proxy->columnFilter(column) == v)
            list->setCurrentItem(item);
    }
    if (!list->currentItem())
        list->setCurrentRow(0);
    const auto choose = [this, popup, column](QListWidgetItem *item) {
        // Click and activation can both fire for one item; after the first closes the popup, the
        // second is ignored.
        if (!popup->isVisible())
            return;
        if (item->listWidget()->row(item) == 0)
            m_proxy->clearColumnFilter(column);
        else
            m_proxy->setColumnFilter(column, item->data(Qt::UserRole).toString());
        // Repaints the header so the funnel's colour shows the new filter state.
        m_header->viewport()->update();
        popup->close();
    };
    connect(list, &QListWidget::itemClicked, popup, choose);
    connect(list, &QListWidget::itemActivated, popup, choose);

    // The window's area in global coordinates bounds the popup.
    const QRect area(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    // At least 160 pixels wide, wider when the values need it, but never wider than the window.
    const int width = qMin(area.width(), qMax(160, list->sizeHintForColumn(0) + 2 * list->frameWidth() + 24));
    const int wanted = list->sizeHintForRow(0) * list->count() + 6;
    // Limited to the space below the point, but allowed at least half the window height. Example:
    // window 0..799, click at y 700: height min(wanted, 400); y becomes 401, moving the list up.
    const int height = qMin(wanted, qMax(area.bottom() - globalPos.y(), area.height() / 2));
    // The popup is shifted left as needed to keep its right edge inside the window.
    const int x = qBound(area.left(), globalPos.x(), area.right() + 1 - width);
    const int y = qBound(area.top(), globalPos.y(), area.bottom() + 1 - height);
    popup->setGeometry(x, y, width, height);
    popup->show();
    list->setFocus(Qt::PopupFocusReason);
    list->scrollToItem(list->currentItem());
}

// ---- Pieces the report screens share -------------------------------------------

kzo::db::Query *screenQuery(QObject *owner, kzo::db::Connection *conn, const QString &name, const QStringList &sql)
{
    // The query is owned by `owner` and deleted with it.
    auto *q = new kzo::db::Query(conn, owner);
    q->setObjectName(name);
    q->setSQL(sql);
    return q;
}

QLabel *titleLabel(const QString &name, const QString &text, QWidget *parent)
{
    QLabel *title = kzo::namedLabel(name, text, parent);
    title->setFont(kzo::pixelFont(title->font(), 20, true));
    return title;
}

void layOutGridWithSide(QVBoxLayout *content, QLabel *title, ReportGrid *grid, QVBoxLayout *side)
{
    // A stretch at the bottom keeps the side controls at the top.
    side->addStretch(1);
    content->setContentsMargins(8, 8, 0, 4); // the side column keeps its own right margin
    auto *body = new QHBoxLayout;
    body->addWidget(grid, 1);
    body->addLayout(side);
    content->addWidget(title);
    content->addLayout(body, 1);
}

void placeActionButtons(QHBoxLayout *row, std::initializer_list<kzo::ThemedButton *> buttons)
{
    // Inserted at positions 0, 1, 2…, so the buttons keep their given order ahead of widgets
    // already in the row.
    int at = 0;
    for (kzo::ThemedButton *b : buttons) {
        b->setMinimumWidth(120);
        row->insertWidget(at++, b);
    }
}

PictureBox *productPictureBox(int size, QWidget *parent)
{
    auto *box = new PictureBox(parent);
    box->setObjectName(QStringLiteral("cxDBImage1"));
    box->setFixedSize(size, size);
    box->setToolTip(QStringLiteral("Product details"));
    box->setAccessibleName(QStringLiteral("Product picture: product details"));
    return box;
}

void showPublishedProduct(QWidget *owner, TMainData &data, kzo::Session &session, const QString &sku)
{
    guardDb(owner, [&] {
        const auto id = publishedProductId(*data.MyConnection, sku);
        // With no published product for the SKU, nothing opens.
        if (id)
            kzo::showProductDetail(owner, data, session, QString::number(*id));
    });
}

void fillRegionBox(QComboBox *box, const ReportRegions &regions)
{
    box->clear();
    for (const RegionItem &item : regions.items)
        box->addItem(item.name);
    // The first region is chosen when there is any.
    if (box->count() > 0)
        box->setCurrentIndex(0);
}

void readRegionBox(QComboBox *box, kzo::db::Connection &conn, const kzo::Session &session, ReportRegions &regions,
                   RegionItem &region)
{
    regions = reportRegions(conn, session);
    fillRegionBox(box, regions);
    // With no regions, `region` keeps its earlier value.
    if (!regions.items.isEmpty())
        region = regions.items.first();
}

bool chosenRegion(QComboBox *box, const ReportRegions &regions, RegionItem &region)
{
    const int i = box->currentIndex();
    // An empty box (index -1) or an entry beyond the list shows the message and leaves `region`
    // unchanged.
    if (i < 0 || i >= regions.items.size()) {
        ShowMessageDialog(box, QStringLiteral("Selected Country not found, please contact support"));
        return false;
    }
    region = regions.items.at(i);
    return true;
}

MailRoute mailRoute(TMainData &data, const kzo::Session &session, qint64 reportRegion, bool smtp, int timeoutSeconds)
{
    MailRoute route;
    route.smtp = smtp;
    route.timeoutSeconds = timeoutSeconds;
    route.senderAddress =
        reportSenderAddress(*data.MyConnection, {reportRegion, qint64(session.region()), qint64(session.homeRegion())});
    // The mail goes to the logged-in user's own address.
    route.recipient = session.userEmail();
    return route;
}

} // namespace reports
