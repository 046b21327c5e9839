#include "ordering/shoppingcart.h"

#include "db/command.h"
#include "db/connection.h"
#include "db/datasetmodel.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "ordering/cardview.h"
#include "ordering/productdialogs.h"
#include "ordering/quicklists.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/dialogs.h"
#include "shell/mainform.h"
#include "shell/maindata.h"
#include "shell/options.h"

#include <QAction>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using kzo::ThemedButton;
using kzo::db::Column;
using kzo::db::Connection;
using kzo::db::Dataset;
using kzo::db::DbError;
using kzo::db::fmtExp;
using kzo::db::fmtInt;
using kzo::db::Query;

namespace shop {

QString deleteLineQuestion(const QString &sku)
{
    return QStringLiteral("Are you sure you want to delete ") + sku + QStringLiteral(" from your Shoppingcart ?");
}

// ---- Card query

namespace {

// The price of a product row: its first price row.
const QString kPriceColumn = QStringLiteral(
    " (select pp.product_price from jos_vm_product_price pp where pp.product_id = jos_vm_product.product_id"
    " order by pp.product_price_id limit 1) as product_price");

// A decimal as an SQL number: the price as read (text at full precision) when
// it is one, 0 otherwise.
QString decimalLiteral(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QStringLiteral("0");
    static const QRegularExpression number(QStringLiteral("^-?\\d{1,20}(\\.\\d{1,20})?$"));
    const QString text = v.toString().trimmed();
    if (number.match(text).hasMatch())
        return text;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? QString::number(d, 'f', 5) : QStringLiteral("0");
}

} // namespace

QStringList regionCardSql()
{
    return {
        QStringLiteral("SELECT jos_vm_product.product_id, product_sku, product_name, product_in_stock, "
                       "userselection.quantity, (jos_kzo_pictures.sku is not null) as has_picture,")
            + kPriceColumn,
        QStringLiteral("from jos_vm_product"),
        QStringLiteral("join userselection on(jos_vm_product.product_sku=userselection.sku) "),
        QStringLiteral("left join jos_kzo_pictures on (jos_vm_product.product_sku=jos_kzo_pictures.sku)"),
        QStringLiteral("where product_publish = 'Y' and country_id = :region"),
        QStringLiteral(" and exists (select 1 from jos_vm_product_category_xref x "
                       "where x.product_id = jos_vm_product.product_id)"),
        QStringLiteral("order by product_sku"),
    };
}

QStringList cardsAfterQuickListSql(int region)
{
    return {
        QStringLiteral("SELECT jos_vm_product.product_id, product_sku, product_name, product_in_stock, "
                       "userselection.quantity, 1 as has_picture,")
            + kPriceColumn,
        QStringLiteral("from jos_vm_product"),
        QStringLiteral("join jos_kzo_pictures on (jos_vm_product.product_sku=jos_kzo_pictures.sku)"),
        QStringLiteral("join userselection on(jos_vm_product.product_sku=userselection.sku)"),
        QStringLiteral("where product_publish = 'Y' and country_id = ") + fmtExp(region),
    };
}

void installRegionCards(TMainData &data, int region)
{
    Query &cards = *data.dbCartSelection;
    cards.close();
    cards.setFilterSQL(QString());
    cards.setSQL(regionCardSql());
    cards.setParam(QStringLiteral("region"), region);
}

void installCardsAfterQuickList(TMainData &data, int region)
{
    Query &cards = *data.dbCartSelection;
    cards.close();
    cards.setFilterSQL(QString());
    cards.setSQL(cardsAfterQuickListSql(region));
}

QHash<QString, QByteArray> readPictures(Connection &conn, const QStringList &skus)
{
    QHash<QString, QByteArray> pictures;
    if (skus.isEmpty())
        return pictures;
    QStringList quoted;
    QHash<QString, QString> asked; // lower-case -> as the card spells it
    for (const QString &s : skus) {
        quoted << conn.quote(s);
        asked.insert(s.toLower(), s);
    }
    QSqlQuery q = conn.exec(QStringLiteral("SELECT sku, picture FROM jos_kzo_pictures WHERE sku IN (")
                            + quoted.join(QLatin1Char(',')) + QLatin1Char(')'));
    while (q.next()) {
        if (q.value(1).isNull())
            continue;
        const QString sku = asked.value(q.value(0).toString().toLower(), q.value(0).toString());
        pictures.insert(sku, q.value(1).toByteArray());
    }
    return pictures;
}

// ---- Filter

QString cardFilter(const Connection &conn, const QString &search, int categoryId, bool inStockOnly)
{
    QStringList parts;
    if (!search.isEmpty()) {
        const QString pattern = conn.quoteLike(search);
        parts << QStringLiteral("(product_sku like ") + pattern + QStringLiteral(" or product_name like ") + pattern
                + QLatin1Char(')');
    }
    if (categoryId > 0) {
        parts << QStringLiteral("(jos_vm_product.product_id in (select product_id from jos_vm_product_category_xref "
                                "where category_id = ")
                + fmtInt(categoryId, 4) + QStringLiteral("))");
    }
    if (inStockOnly)
        parts << QLatin1Char('(') + InStockCondition + QLatin1Char(')');
    return parts.join(QStringLiteral(" and "));
}

// ---- Category tree

QList<CategoryNode> categoryNodes(TMainData &data, bool inStockOnly)
{
    QList<CategoryNode> nodes{CategoryNode{AllProducts, 0, 0}};
    Query &cats = *data.dbCategories;
    Query &q = *data.dbQuery;
    if (!cats.isOpen())
        return nodes;
    const int idCol = cats.fieldIndex(QStringLiteral("category_id"));
    const int nameCol = cats.fieldIndex(QStringLiteral("category_name"));
    qint64 sum = 0;
    for (int r = 0; r < cats.recordCount(); ++r) {
        const int id = int(Dataset::toInt(cats.valueAt(r, idCol)));
        q.close();
        q.setFilterSQL(QString());
        q.setSQL(QStringLiteral("SELECT COUNT(category_id) as resultaat from jos_vm_product_category_xref join "
                                "jos_vm_product on (jos_vm_product_category_xref.product_id=jos_vm_product.product_id) "
                                "where ")
                 + (inStockOnly ? QStringLiteral("product_in_stock > 0 and ") : QString())
                 + QStringLiteral("product_publish='Y' and category_id = ") + fmtInt(id, 4));
        q.open();
        const qint64 count = q.asInt(QStringLiteral("resultaat"));
        if (count > 0) {
            nodes.append(CategoryNode{Dataset::toText(cats.valueAt(r, nameCol)), count, id});
            sum += count;
        }
    }
    nodes[0].count = sum;
    return nodes;
}

// ---- Typed quantities

Clamped clampTypedQuantity(const QString &typed, qint64 stock)
{
    Clamped c;
    bool ok = false;
    const qint64 q = typed.trimmed().isEmpty() ? 0 : typed.trimmed().toLongLong(&ok);
    if (!ok)
        return c; // empty, or no whole number: 0
    c.value = q;
    if (q < 0) {
        c.value = 0;
        c.messages << QuantityNegative;
    }
    if (stock < q) {
        c.value = stock;
        c.messages << QuantityOverStock;
    }
    // Our rule: a negative stock gives 0, not a negative typed quantity.
    c.value = std::max<qint64>(0, c.value);
    return c;
}

void storeTypedQuantity(TMainData &data, const QString &sku, qint64 quantity)
{
    Query &sel = *data.dbUserSelection;
    if (!sel.isOpen())
        sel.open();
    if (!sel.locate(QStringLiteral("sku"), sku))
        return;
    sel.edit();
    sel.setValue(QStringLiteral("quantity"), quantity);
    try {
        sel.post();
    } catch (const DbError &) {
        sel.cancel();
        throw;
    }
}

qint64 selectionTotal(TMainData &data)
{
    Query &t = *data.qryTotalQuantityUSerSelection;
    if (t.isOpen())
        t.refresh();
    else
        t.open();
    return t.isEmpty() ? 0 : t.asInt(QStringLiteral("Total"));
}

// ---- Cart

void addToCart(Connection &conn, int userId, const QString &sku, const QString &description, qint64 quantity,
               const QVariant &price)
{
    const QString n = QString::number(quantity);
    const QString p = decimalLiteral(price);
    // line_price first: it reads the stored quantity whichever way the server
    // orders the assignments.
    conn.execute(QStringLiteral("INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, item_price, "
                                "line_price) VALUES (%1, %2, %3, %4, %5, %4 * %5) ON DUPLICATE KEY UPDATE "
                                "line_price = (quantity + %4) * item_price, quantity = quantity + %4")
                     .arg(QString::number(userId), conn.quote(sku), conn.quote(description.left(64)), n, p));
}

QList<SelectionLine> typedSelection(TMainData &data)
{
    static const QString condition = QStringLiteral("userselection.quantity <> 0");
    Query &cards = *data.dbCartSelection;
    if (cards.isOpen() && cards.filterSQL().trimmed() == condition)
        cards.refresh();
    else
        cards.setFilterSQL(condition);
    if (!cards.isOpen())
        cards.open();

    const int cSku = cards.fieldIndex(QStringLiteral("product_sku"));
    const int cName = cards.fieldIndex(QStringLiteral("product_name"));
    const int cQty = cards.fieldIndex(QStringLiteral("quantity"));
    const int cStock = cards.fieldIndex(QStringLiteral("product_in_stock"));
    const int cPrice = cards.fieldIndex(QStringLiteral("product_price"));
    QList<SelectionLine> lines;
    QSet<QString> seen;
    for (int r = 0; r < cards.recordCount(); ++r) {
        SelectionLine l;
        l.sku = Dataset::toText(cards.valueAt(r, cSku));
        if (seen.contains(l.sku))
            continue;
        seen.insert(l.sku);
        l.quantity = Dataset::toInt(cards.valueAt(r, cQty));
        if (l.quantity <= 0)
            continue;
        l.name = Dataset::toText(cards.valueAt(r, cName));
        l.stock = Dataset::toInt(cards.valueAt(r, cStock));
        l.price = cPrice >= 0 ? cards.valueAt(r, cPrice) : QVariant();
        lines.append(l);
    }
    return lines;
}

QList<stockcheck::Request> requestsOf(const QList<SelectionLine> &lines)
{
    QList<stockcheck::Request> requests;
    for (const SelectionLine &l : lines)
        requests.append(stockcheck::Request{l.sku, l.quantity, l.stock, l.name});
    return requests;
}

int mergeSelection(TMainData &data, int userId, const QList<SelectionLine> &lines,
                   const QList<stockcheck::Shortage> &shortages, int answer, int listId)
{
    Connection &conn = *data.MyConnection;
    Connection::Transaction tx(conn);
    int carted = 0;
    for (const SelectionLine &l : lines) {
        const qint64 q = stockcheck::quantityAfterAnswer(l.sku, l.quantity, shortages, answer);
        if (q <= 0)
            continue;
        addToCart(conn, userId, l.sku, l.name, q, l.price);
        ++carted;
    }
    if (listId > 0)
        deleteOneTimeQuickList(data, listId);
    data.MySQLZeroSelection->execute();
    tx.commit();
    return carted;
}

Clamped clampCartQuantity(qint64 wanted)
{
    Clamped c;
    c.value = wanted;
    if (wanted < 1) {
        c.value = 1;
        c.messages << CartQuantityBelowOne;
    }
    return c;
}

void setCartQuantity(Connection &conn, int userId, const QString &sku, qint64 quantity)
{
    conn.execute(QStringLiteral("UPDATE jos_kzo_shoppingcart SET quantity = %1, line_price = %1 * item_price "
                                "WHERE user_id = %2 AND sku = ")
                     .arg(quantity)
                     .arg(userId)
                 + conn.quote(sku));
}

QString emptyCartStatement(int userId)
{
    return QStringLiteral("DELETE FROM jos_kzo_shoppingcart where user_id = ") + fmtInt(userId, 6);
}

// Puts one card's quantity into the cart and zeroes its typed quantity, in
// one transaction.
static void cartOneCard(TMainData &data, int userId, const QString &sku, const QString &name, qint64 quantity,
                        const QVariant &price)
{
    Connection &conn = *data.MyConnection;
    Connection::Transaction tx(conn);
    addToCart(conn, userId, sku, name, quantity, price);
    conn.execute(QStringLiteral("UPDATE userselection SET quantity = 0 WHERE sku = ") + conn.quote(sku));
    tx.commit();
}

} // namespace shop

// ===========================================================================
// Cart grid

TCartQuantityEditor::TCartQuantityEditor(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CartViewquantityEditor"));
    setAutoFillBackground(true);
    field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("CartViewquantity"));
    field->setAccessibleName(QStringLiteral("Quantity"));
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,9}")), field));
    auto makeButton = [this](const char *name, const QString &text, const QString &hint, int index) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setFocusPolicy(Qt::TabFocus);
        b->setFixedWidth(20);
        connect(b, &QToolButton::clicked, this, [this, index] { Q_EMIT buttonClicked(index); });
        return b;
    };
    btnPlus = makeButton("btnPlus", QStringLiteral("+"), QStringLiteral("Increase Quantity"), 0);
    btnMinus = makeButton("btnMinus", QStringLiteral("-"), QStringLiteral("Decrease Quantity"), 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    field->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 8);
    field->setTextMargins(0, 0, 0, 0);
    layout->addWidget(field, 1);
    layout->addWidget(btnPlus);
    layout->addWidget(btnMinus);
    setFocusProxy(field);
    connect(field, &QLineEdit::editingFinished, this, [this] {
        if (field->isModified()) {
            field->setModified(false);
            Q_EMIT committed(field->text());
        }
    });
}

namespace {

class CartDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        opt.rect.setHeight(TCartView::CellHeight);
        QStyledItemDelegate::paint(painter, opt, index);
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        if (index.column() != 0)
            return nullptr;
        return new TCartQuantityEditor(parent);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *e = qobject_cast<TCartQuantityEditor *>(editor)) {
            if (!e->field->isModified())
                e->field->setText(QString::number(Dataset::toInt(index.data(Qt::EditRole))));
        }
    }
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        QRect r = option.rect;
        r.setHeight(TCartView::CellHeight);
        editor->setGeometry(r);
    }
};

} // namespace

TCartView::TCartView(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("CartView"));
    setItemDelegate(new CartDelegate(this));
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(CellHeight + PreviewHeight);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setMinimumSectionSize(30);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(QStringLiteral("Shopping cart"));
}

void TCartView::setCartModel(kzo::db::DatasetModel *model)
{
    m_model = model;
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, &TCartView::openEditors);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TCartView::openEditors);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TCartView::openEditors);
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &tl, const QModelIndex &br) {
        for (int r = tl.row(); r <= br.row(); ++r) {
            if (QWidget *e = indexWidget(m_model->index(r, 0)))
                itemDelegate()->setEditorData(e, m_model->index(r, 0));
        }
    });
    openEditors();
}

TCartQuantityEditor *TCartView::editorAt(int row) const
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return nullptr;
    return qobject_cast<TCartQuantityEditor *>(indexWidget(m_model->index(row, 0)));
}

void TCartView::openEditors()
{
    if (!m_model)
        return;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QModelIndex index = m_model->index(r, 0);
        if (isPersistentEditorOpen(index))
            continue;
        openPersistentEditor(index);
        auto *e = qobject_cast<TCartQuantityEditor *>(indexWidget(index));
        if (!e)
            continue;
        const QPersistentModelIndex at(index);
        connect(e, &TCartQuantityEditor::buttonClicked, this, [this, at](int b) {
            if (at.isValid())
                Q_EMIT quantityButtonClicked(at.row(), b);
        });
        connect(e, &TCartQuantityEditor::committed, this, [this, at](const QString &text) {
            if (at.isValid())
                Q_EMIT quantityTyped(at.row(), text);
        });
    }
}

void TCartView::fitLastColumn()
{
    if (!m_model || m_model->columnCount() == 0)
        return;
    int last = m_model->columnCount() - 1;
    while (last > 0 && isColumnHidden(last))
        --last;
    int used = 0;
    for (int c = 0; c < last; ++c)
        used += isColumnHidden(c) ? 0 : columnWidth(c);
    setColumnWidth(last, std::max(30, viewport()->width() - used));
}

void TCartView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitLastColumn();
}

void TCartView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    QPainter p(viewport());
    if (!m_model || m_model->rowCount() == 0) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, shop::EmptyCartText);
        return;
    }
    // The description as the preview line under each row, Odd/Even styled.
    Dataset *ds = m_model->dataset();
    const int descCol = ds ? ds->fieldIndex(QStringLiteral("description")) : -1;
    const kzo::TTheme &t = kzo::theme();
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = m_model->rowCount() - 1;
    for (int r = first; r <= last; ++r) {
        const QRect line(0, rowViewportPosition(r) + CellHeight, viewport()->width(), PreviewHeight);
        const kzo::GridStyle &s = (r % 2) ? t.Odd : t.Even;
        const QColor base = palette().color((r % 2) ? QPalette::AlternateBase : QPalette::Base);
        p.fillRect(line, s.hasColor ? kzo::toQColor(s.color, base) : base);
        p.setPen(s.hasTextColor ? kzo::toQColor(s.textColor, palette().color(QPalette::Text))
                                : palette().color(QPalette::Text));
        const QString text = descCol >= 0 ? Dataset::toText(ds->valueAt(r, descCol)) : QString();
        p.drawText(line.adjusted(6, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text, Qt::ElideRight, line.width() - 10));
    }
}

// ===========================================================================
// The frame

namespace {

kzo::ThemedButton *button(QWidget *parent, const char *name, const QString &caption, int width = 0, int height = 25)
{
    ThemedButton *b = kzo::namedButton(QString::fromLatin1(name), caption, parent);
    if (width > 0)
        b->setFixedWidth(width);
    b->setFixedHeight(height);
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QString &caption)
{
    return kzo::namedLabel(QString::fromLatin1(name), caption, parent);
}

// Sets the card query's condition and reads the cards once.
void setCardCondition(Query &cards, const QString &condition)
{
    if (cards.isOpen() && cards.filterSQL().trimmed() == condition.trimmed())
        cards.refresh();
    else
        cards.setFilterSQL(condition);
    if (!cards.isOpen())
        cards.open();
}

} // namespace

TfrmShoppingCart::TfrmShoppingCart(TMainData &data, QWidget *parent) : TfrmKZOFrame(parent), m_data(data)
{
    setObjectName(QStringLiteral("ShoppingCart"));
    resize(1280, 764);

    // ---- Left column: stock switch and categories
    btnSwitchOutOfStockView = button(Panel, "btnSwitchOutOfStockView", shop::HideEmptyCaption, 158);
    CategoryList = new QTreeWidget(Panel);
    CategoryList->setObjectName(QStringLiteral("CategoryList"));
    CategoryList->setColumnCount(3);
    CategoryList->setHeaderLabels({QStringLiteral("Category"), QStringLiteral("Items"), QString()});
    CategoryList->setColumnHidden(2, true);
    CategoryList->setRootIsDecorated(false);
    CategoryList->setSortingEnabled(false);
    CategoryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CategoryList->setAccessibleName(QStringLiteral("Categories"));
    CategoryList->setColumnWidth(0, 203);
    CategoryList->setColumnWidth(1, 56);

    auto *left = new QVBoxLayout;
    left->addWidget(btnSwitchOutOfStockView);
    left->addSpacing(44);
    left->addWidget(CategoryList, 1);

    // ---- Middle column: search, cards, selection total
    RzLabel1 = label(Panel, "RzLabel1", QStringLiteral("Search Products :"));
    SearchEdit = new QLineEdit(Panel);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setMaxLength(64);
    RzLabel1->setBuddy(SearchEdit);
    SearchClear = SearchEdit->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                                        QLineEdit::TrailingPosition);
    SearchClear->setObjectName(QStringLiteral("SearchClear"));
    SearchClear->setToolTip(QStringLiteral("Empty the search field"));
    SearchClear->setVisible(false);
    SearchEdit->installEventFilter(this);

    SelectionGrid = new QFrame(Panel);
    SelectionGrid->setObjectName(QStringLiteral("SelectionGrid"));
    SelectionView = new TCardView(SelectionGrid);
    m_cards = new TCardModel(m_data.dbCartSelection, this);
    m_cards->setPictureFetcher(
        [this](const QStringList &skus) { return shop::readPictures(*m_data.MyConnection, skus); });
    SelectionView->setCardModel(m_cards);
    auto *gridLayout = new QVBoxLayout(SelectionGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(SelectionView);
    SelectionGrid->setMinimumWidth(522);

    RzLabel3 = label(Panel, "RzLabel3", QStringLiteral("Selected Quantity not in shopping cart : "));
    lblSelectedQuantity = label(Panel, "lblSelectedQuantity", QStringLiteral("0"));
    lblSelectedQuantity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblSelectedQuantity->setMinimumWidth(67);
    RzLabel3->setBuddy(lblSelectedQuantity);
    btnAddtoCart = button(Panel, "btnAddtoCart", QStringLiteral("Add to Cart"), 110);
    btnAddtoCart->setIcon(cards::cartIcon());
    btnAddtoCart->setToolTip(QStringLiteral("Put all selected quantities in the shopping cart"));
    btnAddtoCart->setAccessibleName(QStringLiteral("Add to Cart"));
    btnClearQuantity = button(Panel, "btnClearQuantity", QStringLiteral("Clear Quantity's"), 115);

    TimerSlowSearch = new QTimer(this);
    TimerSlowSearch->setObjectName(QStringLiteral("TimerSlowSearch"));
    TimerSlowSearch->setSingleShot(true);
    TimerSlowSearch->setInterval(500);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(RzLabel1);
    searchRow->addWidget(SearchEdit);
    searchRow->addStretch(1);
    auto *totalRow = new QHBoxLayout;
    totalRow->addStretch(1);
    totalRow->addWidget(RzLabel3);
    totalRow->addWidget(lblSelectedQuantity);
    totalRow->addSpacing(30);
    totalRow->addWidget(btnAddtoCart);
    auto *clearRow = new QHBoxLayout;
    clearRow->addWidget(btnClearQuantity);
    clearRow->addStretch(1);
    auto *middle = new QVBoxLayout;
    middle->addLayout(searchRow);
    middle->addWidget(SelectionGrid, 1);
    middle->addLayout(totalRow);
    middle->addLayout(clearRow);

    // ---- Right column: quick lists and the cart
    cxLabel1 = label(Panel, "cxLabel1", QStringLiteral("Select Quicklist :"));
    QuickListSelect = new QComboBox(Panel);
    QuickListSelect->setObjectName(QStringLiteral("QuickListSelect"));
    QuickListSelect->setFixedWidth(189);
    QuickListSelect->setToolTip(QStringLiteral("Quicklist:"));
    cxLabel1->setBuddy(QuickListSelect);
    QuickListSelect->installEventFilter(this);
    btnQuickListClear = button(Panel, "btnQuickListClear", QStringLiteral("Clear selection"), 130);
    btnQuickListClear->hide();
    btnMovetoQuicklist = button(Panel, "btnMovetoQuicklist", QStringLiteral("Save to Quicklist"), 131);
    btnQuickLists = button(Panel, "btnQuickLists", QStringLiteral("View Quicklists"), 129);

    cxGrid2 = new QFrame(Panel);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    CartView = new TCartView(cxGrid2);
    m_cart = new kzo::db::DatasetModel(m_data.dbShoppingCart,
                                       {Column{QStringLiteral("Quantity"), QStringLiteral("quantity"), 85, false,
                                               Column::Integer},
                                        Column{QStringLiteral("SKU"), QStringLiteral("sku"), 165},
                                        Column{QStringLiteral("Line Value"), QStringLiteral("line_price"), 60, false,
                                               Column::Money}},
                                       this);
    CartView->setCartModel(m_cart);
    CartView->setColumnWidth(0, 95);
    CartView->setColumnWidth(1, 165);
    auto *cartLayout = new QVBoxLayout(cxGrid2);
    cartLayout->setContentsMargins(0, 0, 0, 0);
    cartLayout->addWidget(CartView);
    cxGrid2->setFixedWidth(316);

    lblTotal = label(Panel, "lblTotal", QStringLiteral("Total value :"));
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btnClearCart = button(Panel, "btnClearCart", QStringLiteral("Clear Cart"), 75);
    btnDeleteItem = button(Panel, "btnDeleteItem", QStringLiteral("Clear Item"), 75);
    btnCheckOut = button(Panel, "btnCheckOut", QStringLiteral("Next"), 90, 42);
    QFont big = btnCheckOut->font();
    big.setPixelSize(16);
    big.setBold(true);
    btnCheckOut->setFont(big);

    auto *qlRow = new QHBoxLayout;
    qlRow->addWidget(cxLabel1);
    qlRow->addStretch(1);
    qlRow->addWidget(QuickListSelect);
    auto *qlButtons = new QHBoxLayout;
    qlButtons->addWidget(btnQuickListClear);
    qlButtons->addWidget(btnMovetoQuicklist);
    qlButtons->addStretch(1);
    qlButtons->addWidget(btnQuickLists);
    auto *cartButtons = new QGridLayout;
    cartButtons->addWidget(btnClearCart, 0, 0);
    cartButtons->addWidget(lblTotal, 0, 2);
    cartButtons->addWidget(btnDeleteItem, 1, 0);
    cartButtons->addWidget(btnCheckOut, 1, 2, 2, 1, Qt::AlignRight);
    cartButtons->setColumnStretch(1, 1);
    auto *right = new QVBoxLayout;
    right->addLayout(qlRow);
    right->addSpacing(12);
    right->addLayout(qlButtons);
    right->addWidget(cxGrid2, 1);
    right->addLayout(cartButtons);

    auto *columns = new QHBoxLayout;
    columns->setContentsMargins(11, 12, 11, 0);
    columns->setSpacing(20);
    columns->addLayout(left);
    columns->addLayout(middle, 1);
    columns->addLayout(right);
    contentLayout()->addLayout(columns, 1);

    // ---- Wiring
    connect(btnSwitchOutOfStockView, &QPushButton::clicked, this, &TfrmShoppingCart::btnSwitchOutOfStockViewClick);
    connect(CategoryList, &QTreeWidget::currentItemChanged, this, &TfrmShoppingCart::CategoryListFocusedNodeChanged);
    connect(SearchEdit, &QLineEdit::textChanged, this, &TfrmShoppingCart::SearchEditChange);
    connect(SearchClear, &QAction::triggered, this, &TfrmShoppingCart::SearchEditPropertiesButtonClick);
    connect(TimerSlowSearch, &QTimer::timeout, this, &TfrmShoppingCart::TimerSlowSearchTimer);
    connect(btnClearQuantity, &QPushButton::clicked, this, &TfrmShoppingCart::btnClearQuantityClick);
    connect(btnAddtoCart, &QPushButton::clicked, this, &TfrmShoppingCart::btnAddtoCartClick);
    connect(SelectionView, &TCardView::cardClicked, this, &TfrmShoppingCart::SelectionViewCellClick);
    connect(SelectionView, &TCardView::quantityButtonClicked, this,
            &TfrmShoppingCart::SelectionViewQuantityPropertiesButtonClick);
    connect(SelectionView, &TCardView::quantityLeft, this,
            [this](int row, const QString &text) { SelectionViewQuantityPropertiesValidate(row, text); });
    connect(m_cards, &TCardModel::pictureFetchFailed, this, &TfrmShoppingCart::showError);

    connect(CartView, &TCartView::quantityButtonClicked, this, &TfrmShoppingCart::CartViewquantityPropertiesButtonClick);
    connect(CartView, &TCartView::quantityTyped, this, &TfrmShoppingCart::CartViewquantityPropertiesValidate);
    connect(btnDeleteItem, &QPushButton::clicked, this, &TfrmShoppingCart::btnDeleteItemClick);
    connect(btnClearCart, &QPushButton::clicked, this, &TfrmShoppingCart::btnClearCartClick);
    connect(btnCheckOut, &QPushButton::clicked, this, &TfrmShoppingCart::btnCheckOutClick);
    for (auto signal : {&Dataset::reset, &Dataset::closed})
        connect(m_data.dbShoppingCart, signal, this, &TfrmShoppingCart::CartViewDataControllerDataChanged);
    connect(m_data.dbShoppingCart, &Dataset::rowChanged, this, &TfrmShoppingCart::CartViewDataControllerDataChanged);
    connect(m_data.dbShoppingCart, &Dataset::rowRemoved, this, &TfrmShoppingCart::CartViewDataControllerDataChanged);
    connect(m_data.dbShoppingCart, &Dataset::rowInserted, this, &TfrmShoppingCart::CartViewDataControllerDataChanged);

    connect(QuickListSelect, &QComboBox::currentIndexChanged, this, &TfrmShoppingCart::QuickListSelectPropertiesChange);
    connect(btnQuickListClear, &QPushButton::clicked, this, &TfrmShoppingCart::btnQuickListClearClick);
    connect(btnMovetoQuicklist, &QPushButton::clicked, this, &TfrmShoppingCart::btnMovetoQuicklistClick);
    connect(btnQuickLists, &QPushButton::clicked, this, &TfrmShoppingCart::btnQuickListsClick);
    connect(m_data.dbQuickLists, &Dataset::reset, this, &TfrmShoppingCart::fillQuickListSelect);
    connect(m_data.dbQuickLists, &Dataset::rowChanged, this, &TfrmShoppingCart::fillQuickListSelect);
    connect(m_data.dbQuickLists, &Dataset::rowRemoved, this, &TfrmShoppingCart::fillQuickListSelect);
    connect(m_data.dbQuickLists, &Dataset::rowInserted, this, &TfrmShoppingCart::fillQuickListSelect);
}

TfrmShoppingCart::~TfrmShoppingCart()
{
    // The views go before the models' datasets stop telling them anything.
    disconnect(m_data.dbShoppingCart, nullptr, this, nullptr);
    disconnect(m_data.dbQuickLists, nullptr, this, nullptr);
}

int TfrmShoppingCart::region() const
{
    return MainForm() ? MainForm()->Region() : 0;
}

int TfrmShoppingCart::userId() const
{
    const Query &u = *m_data.qryUsers;
    return u.isOpen() && u.recordCount() > 0 ? int(u.asInt(QStringLiteral("id"))) : 0;
}

QString TfrmShoppingCart::opties() const
{
    const Query &u = *m_data.qryUsers;
    if (!u.isOpen() || u.recordCount() == 0 || !u.hasField(QStringLiteral("opties")))
        return normalizedOptions(QVariant());
    return normalizedOptions(u.value(QStringLiteral("opties")));
}

bool TfrmShoppingCart::hidesEmptyStock() const
{
    return btnSwitchOutOfStockView->text() == shop::ShowEmptyCaption;
}

void TfrmShoppingCart::showError(const QString &message)
{
    ShowMessageDialog(this, message);
}

void TfrmShoppingCart::applyScreenWidth(int screenWidth)
{
    m_compact = screenWidth < 1200;
    CategoryList->setFixedWidth(m_compact ? 200 : 262);
    CategoryList->setColumnWidth(0, m_compact ? 130 : 203);
    SearchEdit->setFixedWidth(m_compact ? 310 : 410);
    SelectionGrid->setMinimumWidth(m_compact ? 450 : 522);
    cxGrid2->setFixedWidth(m_compact ? 300 : 316);
    QuickListSelect->setFixedWidth(m_compact ? 179 : 189);
    CartView->setColumnWidth(1, m_compact ? 145 : 165);
    CartView->fitLastColumn();
    SelectionView->cardDelegate()->setTextGroupWidth(m_compact ? 164 : 230);
    SelectionView->doItemsLayout();
}

void TfrmShoppingCart::Initialize()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    applyScreenWidth(screen ? screen->geometry().width() : 1280);

    const kzo::TTheme &t = kzo::theme();
    for (ThemedButton *b : findChildren<ThemedButton *>())
        kzo::themeButton(b, t);
    kzo::themeFonts(this, t);
    if (!t.ShopFont.isEmpty()) {
        for (QWidget *w : std::initializer_list<QWidget *>{SelectionView, CartView, CategoryList, QuickListSelect}) {
            QFont f = w->font();
            f.setFamily(t.ShopFont);
            w->setFont(f);
        }
    }

    const QString o = opties();
    const bool hidePrices = optionChecked(o, options::HidePrice);
    lblTotal->setVisible(!hidePrices);
    CartView->setColumnHidden(2, hidePrices);
    CartView->fitLastColumn();
    m_cards->setPricesShown(!hidePrices);
    const bool emptyStockHidden = optionChecked(o, options::HideEmptyStock);

    try {
        TMainData &d = m_data;
        const int user = userId();
        d.dbShoppingCart->setParam(QStringLiteral("user"), user);
        d.qryCartValue->setParam(QStringLiteral("user"), user);
        if (d.qryCartValue->isOpen())
            d.qryCartValue->refresh();
        else
            d.qryCartValue->open();

        const int reg = region();
        shop::installRegionCards(d, reg);
        if (d.dbShoppingCart->isOpen())
            d.dbShoppingCart->refresh();
        else
            d.dbShoppingCart->open();

        if (emptyStockHidden) {
            btnSwitchOutOfStockView->setText(shop::ShowEmptyCaption);
            d.dbCartSelection->setFilterSQL(shop::InStockCondition);
        }
        d.dbCartSelection->open();

        d.dbCategories->setParam(QStringLiteral("region"), reg);
        if (d.dbCategories->isOpen())
            d.dbCategories->refresh();
        else
            d.dbCategories->open();
        buildCategoryTree(emptyStockHidden);

        openQuickLists(d);
        fillQuickListSelect();
        CartViewDataControllerDataChanged();
    } catch (const DbError &e) {
        showError(e.message());
    }
}

void TfrmShoppingCart::buildCategoryTree(bool inStockOnly)
{
    const QList<shop::CategoryNode> nodes = shop::categoryNodes(m_data, inStockOnly);
    const QSignalBlocker block(CategoryList);
    CategoryList->clear();
    for (const shop::CategoryNode &n : nodes) {
        auto *item = new QTreeWidgetItem(CategoryList);
        item->setText(0, n.name);
        item->setData(1, Qt::DisplayRole, n.count);
        item->setData(2, Qt::DisplayRole, n.id);
    }
    CategoryList->setCurrentItem(nullptr);
    m_lastNode = nullptr;
}

void TfrmShoppingCart::showTotalOfSelection()
{
    lblSelectedQuantity->setText(QString::number(shop::selectionTotal(m_data)));
}

void TfrmShoppingCart::CalculateQuantities(bool bZero)
{
    if (bZero)
        m_data.MySQLZeroSelection->execute();
    if (m_data.dbCartSelection->isOpen())
        m_data.dbCartSelection->refresh();
    else
        m_data.dbCartSelection->open();
    showTotalOfSelection();
}

void TfrmShoppingCart::TimerSlowSearchTimer()
{
    TimerSlowSearch->stop();
    int category = 0;
    if (QTreeWidgetItem *node = CategoryList->currentItem()) {
        if (CategoryList->indexOfTopLevelItem(node) > 0)
            category = node->data(2, Qt::DisplayRole).toInt();
    }
    const QString condition =
        shop::cardFilter(*m_data.MyConnection, SearchEdit->text(), category, hidesEmptyStock());
    try {
        m_data.dbCartSelection->setFilterSQL(condition);
        if (!m_data.dbCartSelection->isOpen())
            m_data.dbCartSelection->open();
    } catch (const DbError &e) {
        showError(e.message());
    }
}

bool TfrmShoppingCart::askQuantitiesLost()
{
    return AskYesNo(this, shop::QuantitiesLost, false);
}

void TfrmShoppingCart::CategoryListFocusedNodeChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    try {
        if (lblSelectedQuantity->text().trimmed() != QLatin1String("0")) {
            if (!askQuantitiesLost()) {
                const QSignalBlocker block(CategoryList);
                CategoryList->setCurrentItem(previous);
                return;
            }
            CalculateQuantities(true);
        }
        m_lastNode = current;
        TimerSlowSearchTimer();
    } catch (const DbError &e) {
        showError(e.message());
    }
}

void TfrmShoppingCart::SearchEditEnter()
{
    if (lblSelectedQuantity->text().trimmed() == QLatin1String("0"))
        return;
    if (askQuantitiesLost()) {
        try {
            CalculateQuantities(true);
        } catch (const DbError &e) {
            showError(e.message());
        }
    } else {
        SelectionView->setFocus();
    }
}

void TfrmShoppingCart::SearchEditChange(const QString &text)
{
    SearchClear->setVisible(!text.isEmpty());
    if (lblSelectedQuantity->text().trimmed() == QLatin1String("0")) {
        TimerSlowSearch->stop();
        TimerSlowSearch->start();
    }
}

void TfrmShoppingCart::SearchEditPropertiesButtonClick()
{
    SearchEdit->clear();
    SearchClear->setVisible(false);
    TimerSlowSearch->start();
}

bool TfrmShoppingCart::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == SearchEdit || watched == QuickListSelect)) {
        // Entering the field by the user, not the window getting the focus back.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // The question's own window moves the focus too: ask once.
            static bool asking = false;
            if (!asking) {
                asking = true;
                if (watched == SearchEdit)
                    SearchEditEnter();
                else
                    QuickListSelectEnter();
                asking = false;
            }
        }
    } else if (watched == SearchEdit && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete
               && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        SearchEditPropertiesButtonClick();
        return true;
    }
    return TfrmKZOFrame::eventFilter(watched, event);
}

void TfrmShoppingCart::btnSwitchOutOfStockViewClick()
{
    btnSwitchOutOfStockView->setText(hidesEmptyStock() ? shop::HideEmptyCaption : shop::ShowEmptyCaption);
    try {
        buildCategoryTree(hidesEmptyStock());
    } catch (const DbError &e) {
        showError(e.message());
    }
    TimerSlowSearchTimer();
}

void TfrmShoppingCart::btnClearQuantityClick()
{
    try {
        CalculateQuantities(true);
    } catch (const DbError &e) {
        showError(e.message());
    }
}

void TfrmShoppingCart::SelectionViewCellClick(int row, int part)
{
    if (row < 0 || row >= m_cards->rowCount())
        return;
    switch (part) {
    case cards::Picture:
    case cards::Name:
        ShowProductDetail(this, m_data, QString::number(m_cards->productId(row)));
        break;
    case cards::Quantity:
        if (TCardQuantityEditor *e = SelectionView->currentEditor()) {
            if (SelectionView->currentRow() == row && e->text().trimmed() == QLatin1String("0")) {
                e->SelectionViewQuantity->clear();
                e->SelectionViewQuantity->setFocus();
            }
        }
        break;
    case cards::Plus:
    case cards::Minus:
    case cards::Cart:
        // The painted buttons of a card that was not current yet.
        SelectionViewQuantityPropertiesButtonClick(row, part - cards::Plus);
        break;
    default:
        break;
    }
}

qint64 TfrmShoppingCart::SelectionViewQuantityPropertiesValidate(int row, const QString &text)
{
    if (row < 0 || row >= m_cards->rowCount())
        return 0;
    const QString sku = m_cards->sku(row);
    const shop::Clamped c = shop::clampTypedQuantity(text, m_cards->stock(row));
    for (const QString &m : c.messages)
        ShowMessageDialog(this, m);
    try {
        shop::storeTypedQuantity(m_data, sku, c.value);
        m_cards->setQuantity(sku, c.value);
        if (TCardQuantityEditor *e = SelectionView->currentEditor(); e && SelectionView->currentRow() == row)
            e->setText(QString::number(c.value));
        showTotalOfSelection();
    } catch (const DbError &e) {
        showError(e.message());
    }
    return c.value;
}

void TfrmShoppingCart::SelectionViewQuantityPropertiesButtonClick(int row, int button)
{
    if (row < 0 || row >= m_cards->rowCount())
        return;
    TCardQuantityEditor *editor = SelectionView->currentRow() == row ? SelectionView->currentEditor() : nullptr;
    const QString sku = m_cards->sku(row);
    const qint64 stock = m_cards->stock(row);

    // 1. The pending value first (validated only when typed), then its value.
    qint64 a = m_cards->quantity(row);
    if (editor && editor->isModified()) {
        editor->setModified(false);
        a = SelectionViewQuantityPropertiesValidate(row, editor->text());
    } else if (editor) {
        bool ok = false;
        a = editor->text().trimmed().toLongLong(&ok);
        if (!ok)
            a = 0;
    }

    try {
        if (button == 0) {
            if (stock - a > 0)
                ++a;
        } else if (button == 1) {
            if (a > 0)
                --a;
        } else if (button == 2 && a > 0) {
            if (stock - a < 0) {
                ShowMessageDialog(this, shop::CardOverStock);
                return;
            }
            // The cart line and the zeroed selection stand or fall together.
            shop::cartOneCard(m_data, userId(), sku, m_cards->name(row), a, m_cards->price(row));
            a = 0;
            m_data.dbShoppingCart->refresh();
        }
        // 5. The card's quantity into the selection, and the total.
        shop::storeTypedQuantity(m_data, sku, a);
        m_cards->setQuantity(sku, a);
        if (editor)
            editor->setText(QString::number(a));
        showTotalOfSelection();
    } catch (const DbError &e) {
        showError(e.message());
        refreshAfterFailure();
    }
}

void TfrmShoppingCart::refreshAfterFailure()
{
    try {
        if (m_data.dbShoppingCart->isOpen())
            m_data.dbShoppingCart->refresh();
        if (m_data.dbCartSelection->isOpen())
            m_data.dbCartSelection->refresh();
        showTotalOfSelection();
    } catch (const DbError &) {
        // Already reported; the screen shows what it last read.
    }
}

// ---- Cart handlers

void TfrmShoppingCart::CartViewquantityPropertiesButtonClick(int row, int button)
{
    Query &cart = *m_data.dbShoppingCart;
    if (row < 0 || row >= cart.recordCount())
        return;
    const int qCol = cart.fieldIndex(QStringLiteral("quantity"));
    const int sCol = cart.fieldIndex(QStringLiteral("sku"));
    qint64 q = Dataset::toInt(cart.valueAt(row, qCol));
    q += button == 0 ? 1 : -1;
    const shop::Clamped c = shop::clampCartQuantity(q);
    for (const QString &m : c.messages)
        ShowMessageDialog(this, m);
    try {
        shop::setCartQuantity(*m_data.MyConnection, userId(), Dataset::toText(cart.valueAt(row, sCol)), c.value);
        cart.setRecNo(row);
        cart.refresh();
    } catch (const DbError &e) {
        showError(e.message());
        refreshAfterFailure();
    }
}

void TfrmShoppingCart::CartViewquantityPropertiesValidate(int row, const QString &text)
{
    Query &cart = *m_data.dbShoppingCart;
    if (row < 0 || row >= cart.recordCount())
        return;
    bool ok = false;
    qint64 q = text.trimmed().toLongLong(&ok);
    if (!ok)
        q = 0;
    const shop::Clamped c = shop::clampCartQuantity(q);
    for (const QString &m : c.messages)
        ShowMessageDialog(this, m);
    try {
        shop::setCartQuantity(*m_data.MyConnection, userId(),
                              Dataset::toText(cart.valueAt(row, cart.fieldIndex(QStringLiteral("sku")))), c.value);
        cart.setRecNo(row);
        cart.refresh();
    } catch (const DbError &e) {
        showError(e.message());
        refreshAfterFailure();
    }
}

void TfrmShoppingCart::btnDeleteItemClick()
{
    Query &cart = *m_data.dbShoppingCart;
    if (!cart.isOpen() || cart.isEmpty())
        return;
    const int row = CartView->currentIndex().isValid() ? CartView->currentIndex().row() : std::max(0, cart.recNo());
    cart.setRecNo(row);
    const QString sku = cart.asString(QStringLiteral("sku"));
    if (!optionChecked(opties(), options::NoSingleItemWarning)
        && !AskYesNo(this, shop::deleteLineQuestion(sku), true))
        return;
    try {
        cart.setRecNo(row);
        cart.deleteRecord();
    } catch (const DbError &e) {
        showError(e.message());
        refreshAfterFailure();
    }
}

void TfrmShoppingCart::btnClearCartClick()
{
    if (!AskYesNo(this, shop::EmptyCartQuestion, false))
        return;
    try {
        m_data.MySQLCMD->clearSQL();
        m_data.MySQLCMD->addSQL(shop::emptyCartStatement(userId()));
        m_data.MySQLCMD->execute();
        m_data.dbShoppingCart->refresh();
        lblTotal->setText(QStringLiteral("Total Value"));
    } catch (const DbError &e) {
        showError(e.message());
        refreshAfterFailure();
    }
}

void TfrmShoppingCart::CartViewDataControllerDataChanged()
{
    Query &value = *m_data.qryCartValue;
    if (!value.isOpen())
        return;
    try {
        value.refresh();
        if (!value.isEmpty() && !value.isNull(QStringLiteral("Totaal")))
            lblTotal->setText(QStringLiteral("Total value : ") + cards::moneyText(value.value(QStringLiteral("Totaal"))));
    } catch (const DbError &e) {
        showError(e.message());
    }
}

// ---- Add to cart and "Next"

void TfrmShoppingCart::AddToShoppingCart()
{
    const int listId = selectedQuickListId();
    int answer = stockcheck::NoShortage;
    try {
        SelectionView->setUpdatesEnabled(false);
        const QList<shop::SelectionLine> lines = shop::typedSelection(m_data);
        const QList<stockcheck::Shortage> shortages = stockcheck::findShortages(shop::requestsOf(lines));
        stockcheck::fillOutOfStock(m_data, shortages);
        SelectionView->setUpdatesEnabled(true);
        if (!shortages.isEmpty()) {
            answer = ShowInsufficientStockDialog(this, m_data);
            if (answer != stockcheck::DeleteShort && answer != stockcheck::LowerToAvailable)
                return; // the cards with a typed quantity stay in view
        }
        shop::mergeSelection(m_data, userId(), lines, shortages, answer, listId);
    } catch (const DbError &e) {
        SelectionView->setUpdatesEnabled(true);
        showError(e.message());
        if (listId > 0) {
            try {
                refreshQuickLists(m_data);
            } catch (const DbError &) {
            }
        }
        refreshAfterFailure();
        return;
    }

    // Written: show what the database now holds.
    try {
        m_data.dbShoppingCart->refresh();
        if (listId > 0) {
            refreshQuickLists(m_data);
            clearQuickListSelect();
            shop::installCardsAfterQuickList(m_data, region());
            m_data.dbCartSelection->open();
            btnQuickListClear->hide();
            btnMovetoQuicklist->show();
        }
        resetSelectionSide();
    } catch (const DbError &e) {
        showError(e.message());
    }
}

void TfrmShoppingCart::resetSelectionSide()
{
    lblSelectedQuantity->setText(QStringLiteral("0"));
    {
        const QSignalBlocker block(CategoryList);
        if (CategoryList->topLevelItemCount() > 0)
            CategoryList->setCurrentItem(CategoryList->topLevelItem(0));
        m_lastNode = CategoryList->currentItem();
    }
    {
        const QSignalBlocker block(SearchEdit);
        SearchEdit->clear();
        SearchClear->setVisible(false);
    }
    TimerSlowSearch->stop();
    setCardCondition(*m_data.dbCartSelection, hidesEmptyStock() ? shop::InStockCondition : QString());
    lblSelectedQuantity->setText(QStringLiteral("0"));
    TimerSlowSearch->stop();
}

void TfrmShoppingCart::CheckShoppingCart()
{
    int answer = stockcheck::NoShortage;
    try {
        answer = stockcheck::checkCart(this, m_data, userId(), region());
        m_data.dbShoppingCart->refresh();
    } catch (const DbError &e) {
        showError(e.message());
        refreshAfterFailure();
        return;
    }
    if (answer == stockcheck::Cancel)
        return;
    if (m_data.dbShoppingCart->recordCount() > 0 && MainForm())
        MainForm()->Addresses2->trigger();
}

// ---- Quick-list controls

void TfrmShoppingCart::fillQuickListSelect()
{
    const QVariant chosen = QuickListSelect->currentIndex() >= 0 ? QuickListSelect->currentData() : QVariant();
    m_fillingQuickLists = true;
    const QSignalBlocker block(QuickListSelect);
    QuickListSelect->clear();
    const Query &lists = *m_data.dbQuickLists;
    if (lists.isOpen()) {
        const int idCol = lists.fieldIndex(QStringLiteral("id"));
        const int descCol = lists.fieldIndex(QStringLiteral("description"));
        QList<QPair<QString, QVariant>> entries;
        for (int r = 0; r < lists.recordCount(); ++r)
            entries.append({Dataset::toText(lists.valueAt(r, descCol)), lists.valueAt(r, idCol)});
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto &a, const auto &b) { return a.first.localeAwareCompare(b.first) < 0; });
        for (const auto &e : entries)
            QuickListSelect->addItem(e.first, e.second);
    }
    int index = -1;
    if (chosen.isValid()) {
        for (int i = 0; i < QuickListSelect->count(); ++i) {
            if (Dataset::toInt(QuickListSelect->itemData(i)) == Dataset::toInt(chosen))
                index = i;
        }
    }
    QuickListSelect->setCurrentIndex(index);
    m_fillingQuickLists = false;
}

int TfrmShoppingCart::selectedQuickListId() const
{
    if (QuickListSelect->currentIndex() < 0 || QuickListSelect->currentText().isEmpty())
        return 0;
    return int(Dataset::toInt(QuickListSelect->currentData()));
}

void TfrmShoppingCart::clearQuickListSelect()
{
    const QSignalBlocker block(QuickListSelect);
    QuickListSelect->setCurrentIndex(-1);
}

void TfrmShoppingCart::QuickListSelectPropertiesChange()
{
    if (m_fillingQuickLists)
        return;
    const QVariant id = QuickListSelect->currentIndex() >= 0 ? QuickListSelect->currentData() : QVariant();
    try {
        switch (loadQuickList(m_data, id, region())) {
        case QuickListChoice::Empty:
            ShowMessageDialog(this, QuickListText::Empty);
            return;
        case QuickListChoice::Loaded:
            CalculateQuantities(false);
            break;
        case QuickListChoice::NotFound:
            break;
        }
    } catch (const DbError &e) {
        showError(e.message());
        refreshAfterFailure();
        return;
    }
    btnQuickListClear->show();
    btnMovetoQuicklist->hide();
}

void TfrmShoppingCart::QuickListSelectEnter()
{
    if (lblSelectedQuantity->text().trimmed() != QLatin1String("0")) {
        if (askQuantitiesLost()) {
            try {
                CalculateQuantities(true);
            } catch (const DbError &e) {
                showError(e.message());
            }
        } else {
            SelectionView->setFocus();
        }
    }
    SearchEdit->clear();
}

void TfrmShoppingCart::btnQuickListClearClick()
{
    {
        const QSignalBlocker block(SearchEdit);
        SearchEdit->clear();
        SearchClear->setVisible(false);
    }
    TimerSlowSearch->stop();
    try {
        if (selectedQuickListId() > 0) {
            clearQuickListSelect();
            shop::installRegionCards(m_data, region());
        }
        // The typed quantities are zeroed before the cards are read again,
        // so the cards show them as they are.
        lblSelectedQuantity->setText(QStringLiteral("0"));
        m_data.MySQLZeroSelection->execute();
        if (m_data.dbUserSelection->isOpen())
            m_data.dbUserSelection->refresh();
        setCardCondition(*m_data.dbCartSelection, hidesEmptyStock() ? shop::InStockCondition : QString());
    } catch (const DbError &e) {
        showError(e.message());
        refreshAfterFailure();
    }
    btnQuickListClear->hide();
    btnMovetoQuicklist->show();
    SelectionView->setFocus();
    TimerSlowSearch->start();
}

void TfrmShoppingCart::btnMovetoQuicklistClick()
{
    ShowMoveToQuickListDialog(this, m_data);
}

void TfrmShoppingCart::btnQuickListsClick()
{
    if (lblSelectedQuantity->text().trimmed() != QLatin1String("0")) {
        if (!askQuantitiesLost()) {
            SelectionView->setFocus();
            return;
        }
        try {
            CalculateQuantities(true);
        } catch (const DbError &e) {
            showError(e.message());
            return;
        }
    }
    if (MainForm())
        MainForm()->Quicklists1->trigger();
}
