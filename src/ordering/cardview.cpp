/*
 * Shows the card query as a single column of product cards: TCardModel maps the dataset's named
 * columns to roles, TCardDelegate paints each card and lays out its parts, and TCardView opens a
 * TCardQuantityEditor over the current card alone. Dataset signals are passed on as model
 * begin/end notifications, and each reset re-reads the column indexes and drops typed quantities
 * and picture bookkeeping. Pictures come either from bytes in the row, decoded on first paint, or
 * from a fetcher that gets the pending SKUs in one batch once the paint pass returns to the event
 * loop; both fill one cache keyed by SKU and size. Typed text is reported through the view's
 * quantityLeft signal when the field loses focus or its card stops being current.
 */
#include "ordering/cardview.h"

#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "platform/theme.h"
#include "platform/themedwidgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QToolButton>

using kzo::db::Dataset;

namespace cards {

QString moneyText(const QVariant &amount)
{
    return kzo::db::moneyText(amount);
}

QIcon cartIcon()
{
    // Built once on the first call by the immediately invoked lambda; later calls return the same
    // icon. The 32x32 pixmap holds a basket outline and two filled wheels, which QIcon scales down
    // for the 16x16 buttons.
    static const QIcon icon = [] {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(0x20, 0x20, 0x20), 2.5);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        QPainterPath basket;
        basket.moveTo(3, 6);
        basket.lineTo(8, 6);
        basket.lineTo(11, 21);
        basket.lineTo(26, 21);
        basket.lineTo(29, 10);
        basket.lineTo(9, 10);
        p.drawPath(basket);
        // The brush is set only now, so the basket path stays unfilled and only the wheels are
        // solid.
        p.setBrush(QColor(0x20, 0x20, 0x20));
        p.drawEllipse(QPointF(13, 26), 2.2, 2.2);
        p.drawEllipse(QPointF(24, 26), 2.2, 2.2);
        return QIcon(pm);
    }();
    return icon;
}

} // namespace cards

// ---------------------------------------------------------------------------
// Model

TCardModel::TCardModel(Dataset *cards, QObject *parent) : QAbstractListModel(parent), m_ds(cards)
{
    // Cost is counted in KB by decode(): one 90x93 picture costs 90*93*4/1024 = 32, so 24576 KB
    // holds about 768 pictures of that size.
    m_pictures.setMaxCost(24 * 1024); // KB: some 700 card pictures
    // A zero-interval single-shot timer gathers every picture() request of one paint pass into one
    // fetch, run once control returns to the event loop.
    m_fetchTimer.setSingleShot(true);
    m_fetchTimer.setInterval(0);
    connect(&m_fetchTimer, &QTimer::timeout, this, &TCardModel::fetchPendingPictures);
    // Column indexes are read before any view can call rowCount() or data().
    resetFromDataset();
    connect(m_ds, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
    // The columns are looked up again between begin and end, so views that re-read rows after
    // endResetModel see the new layout.
    connect(m_ds, &Dataset::reset, this, [this] {
        resetFromDataset();
        endResetModel();
    });
    connect(m_ds, &Dataset::aboutToInsertRow, this, [this](int r) { beginInsertRows({}, r, r); });
    connect(m_ds, &Dataset::rowInserted, this, [this](int) {
        // Row numbers shift on insertion, so the SKU-to-rows map is dropped and rebuilt lazily by
        // rowsOfSku().
        m_rowsOfSku.clear();
        endInsertRows();
    });
    connect(m_ds, &Dataset::aboutToRemoveRow, this, [this](int r) { beginRemoveRows({}, r, r); });
    connect(m_ds, &Dataset::rowRemoved, this, [this](int) {
        m_rowsOfSku.clear();
        endRemoveRows();
    });
    connect(m_ds, &Dataset::aboutToAppendRows, this, [this](int f, int l) { beginInsertRows({}, f, l); });
    connect(m_ds, &Dataset::rowsAppended, this, [this](int, int) {
        m_rowsOfSku.clear();
        endInsertRows();
    });
    connect(m_ds, &Dataset::rowChanged, this, [this](int r) {
        // Rows outside the current count are ignored, so no invalid index is reported.
        if (r >= 0 && r < rowCount())
            Q_EMIT dataChanged(index(r), index(r));
    });
}

void TCardModel::resetFromDataset()
{
    // Gives -1 for a column the query lacks or when there is no dataset; field() then yields a
    // null value, and the accessors return the conversions of null.
    auto col = [this](const char *name) { return m_ds ? m_ds->fieldIndex(QString::fromLatin1(name)) : -1; };
    m_cId = col("product_id");
    m_cSku = col("product_sku");
    m_cName = col("product_name");
    m_cStock = col("product_in_stock");
    m_cQty = col("quantity");
    m_cPrice = col("product_price");
    m_cPicture = col("picture");
    m_cHasPicture = col("has_picture");
    // Typed quantities, pending fetches, known-missing pictures and the failure flag all last only
    // until the query is read again, so a failed fetch is reported once per reset.
    m_typed.clear();
    m_rowsOfSku.clear();
    m_pending.clear();
    m_noPicture.clear();
    m_fetchFailed = false;
}

int TCardModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children, and a dataset that was deleted turns the
    // QPointer null and gives zero rows.
    return parent.isValid() || !m_ds ? 0 : m_ds->recordCount();
}

QVariant TCardModel::field(int row, int column) const
{
    // Bad rows and the -1 of a missing column both give a null QVariant instead of reaching the
    // dataset.
    if (!m_ds || column < 0 || row < 0 || row >= m_ds->recordCount())
        return QVariant();
    return m_ds->valueAt(row, column);
}

qint64 TCardModel::productId(int row) const
{
    return Dataset::toInt(field(row, m_cId));
}

QString TCardModel::sku(int row) const
{
    return Dataset::toText(field(row, m_cSku));
}

QString TCardModel::name(int row) const
{
    return Dataset::toText(field(row, m_cName));
}

qint64 TCardModel::stock(int row) const
{
    return Dataset::toInt(field(row, m_cStock));
}

qint64 TCardModel::quantity(int row) const
{
    // A quantity typed for the SKU wins over the query's value, on every row with that SKU.
    const auto it = m_typed.constFind(sku(row));
    if (it != m_typed.constEnd())
        return *it;
    return Dataset::toInt(field(row, m_cQty));
}

QVariant TCardModel::price(int row) const
{
    return field(row, m_cPrice);
}

QString TCardModel::cardText(int row) const
{
    QStringList parts{QStringLiteral("SKU ") + sku(row), name(row),
                      QStringLiteral("Stock ") + kzo::db::wholeNumberText(stock(row))};
    // The price part is left out when prices are hidden or the row has none, so the text then has
    // four parts.
    if (m_prices && !price(row).isNull())
        parts << QStringLiteral("Price ") + cards::moneyText(price(row));
    parts << QStringLiteral("Quantity ") + kzo::db::wholeNumberText(quantity(row));
    return parts.join(QStringLiteral(", "));
}

QVariant TCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    // Display, accessibility and tooltip all share the one summary text.
    case Qt::ToolTipRole: return cardText(row);
    case cards::ProductIdRole: return productId(row);
    case cards::SkuRole: return sku(row);
    case cards::NameRole: return name(row);
    case cards::StockRole: return stock(row);
    case cards::QuantityRole: return quantity(row);
    case cards::PriceRole: return price(row);
    case cards::PriceTextRole: return m_prices ? cards::moneyText(price(row)) : QString();
    case cards::HasPictureRole:
        // Prefers the has_picture flag; without it a non-null picture column counts, and with
        // neither column the answer is false.
        if (m_cHasPicture >= 0)
            return Dataset::toBool(field(row, m_cHasPicture));
        return m_cPicture >= 0 && !field(row, m_cPicture).isNull();
    default: return QVariant();
    }
}

Qt::ItemFlags TCardModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QList<int> TCardModel::rowsOfSku(const QString &sku) const
{
    // Built lazily after each clear, since an empty map with rows means rebuild. A SKU on several
    // rows lists each row in order; an unknown SKU gives an empty list.
    if (m_rowsOfSku.isEmpty() && rowCount() > 0) {
        for (int r = 0; r < rowCount(); ++r)
            m_rowsOfSku[this->sku(r)].append(r);
    }
    return m_rowsOfSku.value(sku);
}

void TCardModel::setQuantity(const QString &sku, qint64 quantity)
{
    // Stored by SKU, not row, so every row sharing the SKU shows it; the dataChanged lets the view
    // refresh an open editor that is not being typed in.
    m_typed.insert(sku, quantity);
    for (int r : rowsOfSku(sku))
        Q_EMIT dataChanged(index(r), index(r));
}

void TCardModel::setPricesShown(bool shown)
{
    // No signal when unchanged; otherwise one range covering all rows repaints the price text.
    if (m_prices == shown)
        return;
    m_prices = shown;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

QPixmap TCardModel::decode(const QString &sku, const QByteArray &bytes, const QSize &size) const
{
    // Unreadable bytes give a null pixmap and nothing is cached; callers then record the SKU as
    // having no picture.
    QImage img = QImage::fromData(bytes);
    if (img.isNull())
        return QPixmap();
    // Counts only successful decodes.
    ++m_decoded;
    QPixmap pm = QPixmap::fromImage(img.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Cost in KB at four bytes per pixel, at least 1: a 90x60 result costs 90*60*4/1024 = 21.
    const int cost = std::max<qint64>(1, qint64(pm.width()) * pm.height() * 4 / 1024);
    // The key must be built exactly as picture() builds it, or cached pictures are never found.
    // The cache owns the new pixmap and may evict others to fit its cost.
    m_pictures.insert(sku + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x')
                          + QString::number(size.height()),
                      new QPixmap(pm), int(cost));
    return pm;
}

QPixmap TCardModel::picture(int row, const QSize &size) const
{
    const QString s = sku(row);
    const QString key =
        s + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
    // Lookup order: cache, then SKUs known to lack a picture, then bytes in the row, then the
    // has_picture flag, and only then a fetch request.
    if (const QPixmap *cached = m_pictures.object(key))
        return *cached;
    if (m_noPicture.contains(s))
        return QPixmap();
    if (m_cPicture >= 0) {
        // The card query carries the bytes: decode this card only.
        const QVariant v = field(row, m_cPicture);
        const QPixmap pm = v.isNull() ? QPixmap() : decode(s, v.toByteArray(), size);
        // Remembering the failure stops a null or broken picture from being decoded again on every
        // repaint.
        if (pm.isNull())
            m_noPicture.insert(s);
        return pm;
    }
    // A false flag means nothing to fetch; the card simply shows no picture.
    if (m_cHasPicture >= 0 && !Dataset::toBool(field(row, m_cHasPicture)))
        return QPixmap();
    // After a failed batch no more SKUs are queued until the next reset. The set keeps one entry
    // per SKU even when several rows ask for it.
    if (m_fetcher && !m_fetchFailed) {
        m_pending.insert(s);
        if (!m_fetchTimer.isActive())
            m_fetchTimer.start();
    }
    // Null for now; the fetch's dataChanged repaints the card, which then finds the picture in the
    // cache.
    return QPixmap();
}

void TCardModel::fetchPendingPictures()
{
    // Stopped first so that a direct call leaves no timer behind to start an empty second batch.
    m_fetchTimer.stop();
    if (!m_fetcher || m_pending.isEmpty() || m_fetchFailed)
        return;
    // The batch is taken as one snapshot and the pending set starts empty again, even if the fetch
    // throws.
    const QStringList skus(m_pending.cbegin(), m_pending.cend());
    m_pending.clear();
    QHash<QString, QByteArray> bytes;
    try {
        ++m_batches;
        bytes = m_fetcher(skus);
    } catch (const kzo::db::DbError &e) {
        // The flag stops further requests and this signal is the only report until
        // resetFromDataset clears it; the SKUs of the failed batch are not queued again.
        m_fetchFailed = true;
        Q_EMIT pictureFetchFailed(e.message());
        return;
    }
    // Decoded at the delegate's picture box size, so the cache key matches what paint() asks for
    // later.
    const QSize size(TCardDelegate::PictureWidth, TCardDelegate::PictureHeight);
    for (const QString &s : skus) {
        const auto it = bytes.constFind(s);
        // A SKU missing from the result or with undecodable bytes is marked, so it is not
        // requested again before a reset.
        if (it == bytes.constEnd() || decode(s, *it, size).isNull())
            m_noPicture.insert(s);
        // Only HasPictureRole is named, but the delegate repaints the whole card and so calls
        // picture() again.
        for (int r : rowsOfSku(s))
            Q_EMIT dataChanged(index(r), index(r), {cards::HasPictureRole});
    }
}

// ---------------------------------------------------------------------------
// Editor

TCardQuantityEditor::TCardQuantityEditor(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SelectionViewQuantityEditor"));
    setAutoFillBackground(true);
    SelectionViewQuantity = new QLineEdit(this);
    SelectionViewQuantity->setObjectName(QStringLiteral("SelectionViewQuantity"));
    SelectionViewQuantity->setAlignment(Qt::AlignCenter);
    SelectionViewQuantity->setAccessibleName(QStringLiteral("Quantity"));
    // Whole numbers only; a minus sign may be typed and is refused on validation.
    SelectionViewQuantity->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,9}")), SelectionViewQuantity));
    // textEdited fires only for user edits, not for setText(), so m_modified means typed by hand.
    connect(SelectionViewQuantity, &QLineEdit::textEdited, this, [this] { m_modified = true; });
    // The filter reports left-button presses in the field without consuming them.
    SelectionViewQuantity->installEventFilter(this);

    auto makeButton = [this](const char *name, const QString &text, const QString &tip, int index) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setFocusPolicy(Qt::TabFocus); // a click keeps the focus in the field
        b->setAutoRaise(false);
        connect(b, &QToolButton::clicked, this, [this, index] { Q_EMIT buttonClicked(index); });
        return b;
    };
    btnPlus = makeButton("btnPlus", QStringLiteral("+"), QStringLiteral("Increase Quantity"), 0);
    btnMinus = makeButton("btnMinus", QStringLiteral("-"), QStringLiteral("Decrease Quantity"), 1);
    btnCart = makeButton("btnCart", QString(), QStringLiteral("Put this quantity in the shopping cart"), 2);
    btnCart->setIcon(cards::cartIcon());

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // The field takes all spare width; the buttons keep their natural size.
    layout->addWidget(SelectionViewQuantity, 1);
    layout->addWidget(btnPlus);
    layout->addWidget(btnMinus);
    layout->addWidget(btnCart);
    // Focus given to the editor widget passes on to the field.
    setFocusProxy(SelectionViewQuantity);

    // "+" is the default button: Enter in the field does not press it, nor
    // validate: the value is validated when the field is left, also by Tab
    // to the card's own buttons.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *) {
        // Only a hand-typed change counts; leaving an untouched field emits nothing. The app-wide
        // connection ends when the editor, its context object, is destroyed.
        if (old == SelectionViewQuantity && m_modified)
            Q_EMIT left();
    });
}

bool TCardQuantityEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SelectionViewQuantity && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        Q_EMIT fieldClicked();
    // Returning the base result lets the press still reach the field, so the caret moves as usual.
    return QWidget::eventFilter(watched, event);
}

QString TCardQuantityEditor::text() const
{
    return SelectionViewQuantity->text();
}

void TCardQuantityEditor::startTyping()
{
    // Only an exact 0, after trimming, is cleared; any other value stays, so typing adds to it.
    if (text().trimmed() == QLatin1String("0"))
        SelectionViewQuantity->clear();
    // MouseFocusReason focuses without selecting all the text, as a click would.
    SelectionViewQuantity->setFocus(Qt::MouseFocusReason);
}

void TCardQuantityEditor::setText(const QString &text)
{
    SelectionViewQuantity->setText(text);
    // Resets any earlier typing, so the next focus loss reports nothing unless the user types
    // again.
    m_modified = false;
}

// ---------------------------------------------------------------------------
// Delegate

namespace {

QColor styleColor(const kzo::GridStyle &s, const QColor &fallback)
{
    // A theme entry without a colour keeps the palette's colour.
    return s.hasColor ? kzo::toQColor(s.color, fallback) : fallback;
}

QColor styleTextColor(const kzo::GridStyle &s, const QColor &fallback)
{
    return s.hasTextColor ? kzo::toQColor(s.textColor, fallback) : fallback;
}

// Layout constants in pixels, shared by sizeHint, partRect and paint.
constexpr int Margin = 4;
constexpr int Gap = 6;
constexpr int LineHeight = 17;

} // namespace

TCardDelegate::TCardDelegate(QObject *parent) : QStyledItemDelegate(parent) { }

QSize TCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The same for every card: with the default text width 230 it is 4+90+6+230+6+158+4 = 498 by
    // 101, which lets the view use uniform item sizes.
    return QSize(Margin + PictureWidth + Gap + m_textWidth + Gap + RightGroupWidth + Margin, CardHeight);
}

QRect TCardDelegate::partRect(const QRect &card, cards::Part part) const
{
    // For a card at (0,0) with text width 230: textX is 100 and rightX is 336.
    const int x0 = card.left() + Margin;
    const int y0 = card.top() + Margin;
    const int textX = x0 + PictureWidth + Gap;
    const int rightX = textX + m_textWidth + Gap;
    // Caption column width; paint draws the Stock and Price captions in the same 52 pixels.
    const int captionW = 52;
    switch (part) {
    case cards::Picture: return QRect(x0, y0, PictureWidth, PictureHeight);
    case cards::Sku: return QRect(textX, y0, m_textWidth, LineHeight);
    case cards::Name: return QRect(textX, y0 + LineHeight + 2, m_textWidth, 71);
    case cards::Stock: return QRect(rightX + captionW, y0, RightGroupWidth - captionW, 18);
    case cards::Price: return QRect(rightX + captionW, y0 + 22, RightGroupWidth - captionW, 18);
    case cards::Quantity: // the whole editor: field and its three buttons
        // Below the Stock and Price rows and the Quantity caption: at y 65 for a card at the top.
        return QRect(rightX, y0 + 44 + LineHeight, RightGroupWidth, 24);
    case cards::Plus:
    case cards::Minus:
    case cards::Cart: {
        const QRect q = partRect(card, cards::Quantity);
        const int i = part - cards::Plus; // 0, 1, 2 from the left of the three buttons
        // Three 24-pixel buttons on a 25-pixel pitch, flush with the right edge: with the editor
        // spanning 336 to 493, Plus starts at 420, Minus at 445 and Cart at 470.
        return QRect(q.right() - 3 * 25 + 1 + i * 25 + 1, q.top(), 24, q.height());
    }
    case cards::NoPart: break;
    }
    return QRect();
}

cards::Part TCardDelegate::partAt(const QRect &card, const QPoint &pos) const
{
    // Buttons are tested before Quantity because they lie inside its rectangle; a point in none of
    // the parts gives NoPart.
    for (cards::Part p : {cards::Plus, cards::Minus, cards::Cart, cards::Quantity, cards::Picture, cards::Sku,
                          cards::Name, cards::Stock, cards::Price}) {
        if (partRect(card, p).contains(pos))
            return p;
    }
    return cards::NoPart;
}

namespace {

// A card's row caption in the shop's caption style: its colour behind the
// text where the theme gives one, the text readable on whatever lies under it.
void drawCaption(QPainter *painter, const QRect &box, const QString &text, const QColor &rowText)
{
    // A theme without a caption colour has the text drawn straight on the card in the row's text
    // colour.
    const kzo::GridStyle &style = kzo::theme().ShopCaption;
    QColor pen = rowText;
    if (style.hasColor) {
        const QColor back = kzo::toQColor(style.color);
        painter->fillRect(box, back);
        pen = kzo::readableOn(styleTextColor(style, rowText), back);
    }
    painter->save();
    painter->setPen(pen);
    painter->drawText(box.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

} // namespace

void TCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const TCardModel *>(index.model());
    if (!model)
        return;
    const int row = index.row();
    const QRect card = option.rect;
    const kzo::TTheme &t = kzo::theme();
    // Odd and even rows take different theme styles and palette roles, which gives alternate
    // shading.
    const kzo::GridStyle &style = (row % 2) ? t.Odd : t.Even;

    painter->save();
    const QColor base = option.palette.color((row % 2) ? QPalette::AlternateBase : QPalette::Base);
    const QColor back = styleColor(style, base);
    painter->fillRect(card, back);
    // Selection is shown as a 2-pixel highlight border inset by one pixel.
    if (option.state & QStyle::State_Selected) {
        QPen pen(option.palette.color(QPalette::Highlight), 2);
        painter->setPen(pen);
        painter->drawRect(card.adjusted(1, 1, -1, -1));
    }
    // The text colour is checked against the actual background, themed or palette.
    const QColor textColor = kzo::readableOn(styleTextColor(style, option.palette.color(QPalette::Text)), back);
    painter->setPen(textColor);

    // Picture, fitted and centred in its box.
    const QRect picBox = partRect(card, cards::Picture);
    // May queue a fetch and return null; the card is repainted when the batch arrives.
    const QPixmap pm = model->picture(row, picBox.size());
    if (!pm.isNull()) {
        // A 90x60 pixmap in the 90x93 box is drawn 16 pixels down, (93-60)/2.
        const QPoint at(picBox.left() + (picBox.width() - pm.width()) / 2,
                        picBox.top() + (picBox.height() - pm.height()) / 2);
        painter->drawPixmap(at, pm);
    }

    QFont font = option.font;
    QFont bold = font;
    bold.setBold(true);

    painter->setFont(bold);
    // The SKU is one bold line, elided at the text width; the name wraps inside its 71-pixel box.
    painter->drawText(partRect(card, cards::Sku), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(model->sku(row), Qt::ElideRight, m_textWidth));
    painter->setFont(font);
    painter->drawText(partRect(card, cards::Name), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, model->name(row));

    // The same value partRect computes as rightX; captions sit in the column left of their values.
    const int rightX = card.left() + Margin + PictureWidth + Gap + m_textWidth + Gap;
    const QRect stockValue = partRect(card, cards::Stock);
    drawCaption(painter, QRect(rightX, stockValue.top(), 52, stockValue.height()), QStringLiteral("Stock"), textColor);
    painter->drawText(stockValue, Qt::AlignCenter, kzo::db::wholeNumberText(model->stock(row)));
    // With prices hidden the price row stays blank.
    if (model->pricesShown()) {
        const QRect priceValue = partRect(card, cards::Price);
        drawCaption(painter, QRect(rightX, priceValue.top(), 52, priceValue.height()), QStringLiteral("Price"),
                    textColor);
        painter->drawText(priceValue, Qt::AlignRight | Qt::AlignVCenter, cards::moneyText(model->price(row)));
    }

    // The quantity editor as painted on cards that are not current.
    const QRect q = partRect(card, cards::Quantity);
    drawCaption(painter, QRect(rightX, q.top() - LineHeight, 64, LineHeight - 2), QStringLiteral("Quantity"),
                textColor);
    // The field leaves out the three 25-pixel button slots, keeping 83 pixels of a 158-wide
    // editor.
    const QRect field(q.left(), q.top(), q.width() - 3 * 25, q.height());
    painter->fillRect(field, option.palette.color(QPalette::Base));
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawRect(field.adjusted(0, 0, -1, -1));
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(field, Qt::AlignCenter, kzo::db::wholeNumberText(model->quantity(row)));
    // The parent is the view when TCardView creates the delegate; otherwise the application style
    // draws the buttons.
    QWidget *w = qobject_cast<QWidget *>(parent());
    QStyle *st = w ? w->style() : QApplication::style();
    for (cards::Part p : {cards::Plus, cards::Minus, cards::Cart}) {
        QStyleOptionButton b;
        b.rect = partRect(card, p);
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        b.palette = option.palette;
        if (p == cards::Cart) {
            b.icon = cards::cartIcon();
            b.iconSize = QSize(16, 16);
        } else {
            b.text = p == cards::Plus ? QStringLiteral("+") : QStringLiteral("-");
        }
        st->drawControl(QStyle::CE_PushButton, &b, painter, w);
    }
    painter->restore();
}

QWidget *TCardDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Always the composite field-and-buttons editor; updateEditorGeometry then lays it over the
    // painted one.
    return new TCardQuantityEditor(parent);
}

void TCardDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *e = qobject_cast<TCardQuantityEditor *>(editor);
    if (!e || e->isModified())
        return; // never overwrite what is being typed
    // QuantityRole already includes a typed quantity, so the field shows what setQuantity stored.
    e->setText(QString::number(index.data(cards::QuantityRole).toLongLong()));
}

void TCardDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Covers exactly the painted field and buttons, so the current card's real editor hides its
    // painted likeness.
    editor->setGeometry(partRect(option.rect, cards::Quantity));
}

// ---------------------------------------------------------------------------
// View

TCardView::TCardView(QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("SelectionView"));
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    // sizeHint is the same for every row, so uniform sizes spare per-row size queries.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // No edit triggers: the one editor is the persistent one opened from currentChanged.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSpacing(0);
    m_delegate = new TCardDelegate(this);
    setItemDelegate(m_delegate);
    setAccessibleName(QStringLiteral("Products"));
}

void TCardView::setCardModel(TCardModel *model)
{
    m_model = model;
    setModel(model);
    // Editors go with a reset; the editor comes back on the current card.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (m_editorIndex.isValid())
            closePersistentEditor(m_editorIndex);
        m_editorIndex = QPersistentModelIndex();
    });
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &tl, const QModelIndex &br) {
        // Only a change covering the editor's row refreshes it, and setEditorData leaves a field
        // being typed in alone.
        if (m_editorIndex.isValid() && m_editorIndex.row() >= tl.row() && m_editorIndex.row() <= br.row()) {
            if (auto *e = currentEditor())
                m_delegate->setEditorData(e, m_editorIndex);
        }
    });
}

TCardQuantityEditor *TCardView::currentEditor() const
{
    if (!m_editorIndex.isValid())
        return nullptr;
    // The persistent editor is found as the index widget of its row.
    return qobject_cast<TCardQuantityEditor *>(indexWidget(m_editorIndex));
}

void TCardView::setCurrentRow(int row)
{
    // Out-of-range rows and a missing model are ignored, leaving the current card as it is.
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    setCurrentIndex(m_model->index(row));
}

int TCardView::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void TCardView::openEditorAt(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The row is captured when the editor opens; these connections end with the editor, since it
    // is their sender.
    openPersistentEditor(index);
    m_editorIndex = index;
    if (auto *e = currentEditor()) {
        const int row = index.row();
        connect(e, &TCardQuantityEditor::buttonClicked, this,
                [this, row](int b) { Q_EMIT quantityButtonClicked(row, b); });
        // A click into the current card's field is a click on its quantity.
        connect(e, &TCardQuantityEditor::fieldClicked, this, [this, row] { Q_EMIT cardClicked(row, cards::Quantity); });
        connect(e, &TCardQuantityEditor::left, this, [this, e, row] {
            // Cleared before emitting, so closeEditorAt does not report the same text a second
            // time.
            e->setModified(false);
            Q_EMIT quantityLeft(row, e->text());
        });
    }
}

void TCardView::closeEditorAt(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (auto *e = currentEditor()) {
        // Only typed text is flushed; the handler runs before the editor is closed and may change
        // the model.
        if (e->isModified()) {
            e->setModified(false);
            const QString text = e->text();
            Q_EMIT quantityLeft(index.row(), text);
        }
    }
    // The handler may have reset the model meanwhile.
    if (m_editorIndex.isValid())
        closePersistentEditor(m_editorIndex);
    m_editorIndex = QPersistentModelIndex();
}

void TCardView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // The old editor is closed first, flushing its typed text for its own row before the new
    // card's editor opens.
    if (m_editorIndex.isValid() && m_editorIndex != current)
        closeEditorAt(m_editorIndex);
    // The model check keeps an editor from opening on an index of another model.
    if (current.isValid() && m_editorIndex != current && current.model() == m_model)
        openEditorAt(current);
}

void TCardView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base runs first, so a click that changes the current card has already moved the editor
    // before cardClicked is sent.
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    // The part is found inside this card's visual rect, so clicks map correctly at any scroll
    // position.
    const cards::Part part = m_delegate->partAt(visualRect(index), event->position().toPoint());
    Q_EMIT cardClicked(index.row(), part);
}
