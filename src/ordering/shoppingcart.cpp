/*
 * The shop screen. It builds three columns of widgets: the stock switch and category tree, the
 * search field with the product cards and their typed-quantity total, and the quick lists with the
 * cart and its value. It wires their signals to handlers that turn each action into calls of the
 * shop, cart, stockcheck and quick-list functions on the shared TMainData datasets. Database work
 * runs inside guardDb, and where a write is followed by reads, the statements are gathered and
 * sent in one exchange (Prefetched, prefetch, or a `reads` argument), so the opens and refreshes
 * that follow can use those results. Typed card quantities live in data.typedQuantities and are
 * written with the next exchange; changing the category, entering the search field or the
 * quick-list box, and opening the quick lists first ask whether those quantities may be lost.
 * Initialize sets the user and region parameters and performs the first reads.
 */
#include "ordering/shoppingcart.h"

#include "db/command.h"
#include "db/connection.h"
#include "db/datasetmodel.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "ordering/cardview.h"
#include "ordering/cart.h"
#include "ordering/cartgrid.h"
#include "ordering/insufficientstock.h"
#include "ordering/productdialogs.h"
#include "ordering/quicklists.h"
#include "platform/gridstyles.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/datasetview.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/options.h"
#include "shell/session.h"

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
#include <optional>

using kzo::ThemedButton;
using kzo::db::Column;
using kzo::db::Connection;
using kzo::db::Dataset;
using kzo::db::DbError;
using kzo::db::fmtExp;
using kzo::db::fmtInt;
using kzo::db::Query;

// ===========================================================================
// The frame

namespace {

// A named themed button. A width of 0 leaves the width free; the height is always fixed, at 25
// pixels unless the caller gives another.
kzo::ThemedButton *button(QWidget *parent, const char *name, const QString &caption, int width = 0, int height = 25)
{
    ThemedButton *b = kzo::namedButton(QString::fromLatin1(name), caption, parent);
    if (width > 0)
        b->setFixedWidth(width);
    b->setFixedHeight(height);
    return b;
}

// A named label; with a buddy, the label's mnemonic moves the focus to that widget.
QLabel *label(QWidget *parent, const char *name, const QString &caption, QWidget *buddy = nullptr)
{
    return kzo::namedLabel(QString::fromLatin1(name), caption, parent, buddy);
}

// Sets the card query's condition and reads the cards once.
void setCardCondition(Query &cards, const QString &condition)
{
    // If the query is open and the condition is the same apart from surrounding spaces, it is only
    // refreshed; otherwise the new condition is set. In both cases a query that is still closed
    // afterwards is opened.
    if (cards.isOpen() && cards.filterSQL().trimmed() == condition.trimmed())
        cards.refresh();
    else
        cards.setFilterSQL(condition);
    if (!cards.isOpen())
        cards.open();
}

} // namespace

// The three columns sit side by side, with the middle one taking all spare width (stretch 1).
// wire() must run after the builders because it connects to the widgets they create.
TfrmShoppingCart::TfrmShoppingCart(TMainData &data, kzo::Session &session, QWidget *parent)
    : TfrmKZOFrame(parent), m_data(data), m_session(session)
{
    setObjectName(QStringLiteral("ShoppingCart"));
    // A starting size only; Initialize sizes the columns for the real screen through
    // applyScreenWidth.
    resize(1280, 764);

    auto *left = buildLeftColumn();
    auto *middle = buildMiddleColumn();
    auto *right = buildRightColumn();

    auto *columns = new QHBoxLayout;
    columns->setContentsMargins(11, 12, 11, 0);
    columns->setSpacing(20);
    columns->addLayout(left);
    columns->addLayout(middle, 1);
    columns->addLayout(right);
    contentLayout()->addLayout(columns, 1);

    wire();
}

// Column 2 of the tree holds each node's category id and stays hidden; TimerSlowSearchTimer and
// ConnectionRestored read it back from there. The event filter lets eventFilter mark a node when
// the tree gets keyboard focus.
QVBoxLayout *TfrmShoppingCart::buildLeftColumn()
{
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
    kzo::applyGridStyles(CategoryList);
    CategoryList->installEventFilter(this);

    auto *left = new QVBoxLayout;
    left->addWidget(btnSwitchOutOfStockView);
    left->addSpacing(44);
    left->addWidget(CategoryList, 1);
    return left;
}

QVBoxLayout *TfrmShoppingCart::buildMiddleColumn()
{
    // ---- Middle column: search, cards, selection total
    SearchEdit = new QLineEdit(Panel);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    // The search text is limited to 64 characters before it is turned into a LIKE pattern by
    // shop::cardFilter.
    SearchEdit->setMaxLength(64);
    RzLabel1 = label(Panel, "RzLabel1", QStringLiteral("Search Products :"), SearchEdit);
    // The clear icon stays hidden until there is text; SearchEditChange and the clearing handlers
    // switch its visibility.
    SearchClear =
        SearchEdit->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
    SearchClear->setObjectName(QStringLiteral("SearchClear"));
    SearchClear->setToolTip(QStringLiteral("Empty the search field"));
    SearchClear->setVisible(false);
    // The filter catches focus-in, which may ask about typed quantities, and the Delete key, which
    // empties the whole field.
    SearchEdit->installEventFilter(this);

    SelectionGrid = new QFrame(Panel);
    SelectionGrid->setObjectName(QStringLiteral("SelectionGrid"));
    SelectionView = new TCardView(SelectionGrid);
    // The card model shows the rows of dbCartSelection. Pictures are fetched only for the SKUs the
    // model asks for, through shop::readPictures on the main connection.
    m_cards = new TCardModel(m_data.dbCartSelection, this);
    m_cards->setPictureFetcher(
        [this](const QStringList &skus) { return shop::readPictures(*m_data.MyConnection, skus); });
    SelectionView->setCardModel(m_cards);
    kzo::fillWith(SelectionGrid, SelectionView);
    SelectionGrid->setMinimumWidth(522);

    lblSelectedQuantity = label(Panel, "lblSelectedQuantity", QStringLiteral("0"));
    lblSelectedQuantity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblSelectedQuantity->setMinimumWidth(67);
    RzLabel3 =
        label(Panel, "RzLabel3", QStringLiteral("Selected Quantity not in shopping cart : "), lblSelectedQuantity);
    btnAddtoCart = button(Panel, "btnAddtoCart", QStringLiteral("Add to Cart"), 110);
    btnAddtoCart->setGlyph(cards::cartIcon());
    btnAddtoCart->setToolTip(QStringLiteral("Put all selected quantities in the shopping cart"));
    btnAddtoCart->setAccessibleName(QStringLiteral("Add to Cart"));
    // A click leaves the focus in a card's field: the handler stores what was
    // typed there itself, so a message about it cannot swallow the click.
    btnAddtoCart->setFocusPolicy(Qt::TabFocus);
    btnClearQuantity = button(Panel, "btnClearQuantity", QStringLiteral("Clear Quantity's"), 115);

    // A 500 ms single shot, so the search runs only after typing pauses; SearchEditChange restarts
    // it on each change.
    TimerSlowSearch =
        kzo::namedSingleShot(this, QStringLiteral("TimerSlowSearch"), 500, &TfrmShoppingCart::TimerSlowSearchTimer);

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
    return middle;
}

QVBoxLayout *TfrmShoppingCart::buildRightColumn()
{
    // ---- Right column: quick lists and the cart
    QuickListSelect = new QComboBox(Panel);
    QuickListSelect->setObjectName(QStringLiteral("QuickListSelect"));
    QuickListSelect->setFixedWidth(189);
    QuickListSelect->setToolTip(QStringLiteral("Quicklist:"));
    cxLabel1 = label(Panel, "cxLabel1", QStringLiteral("Select Quicklist :"), QuickListSelect);
    QuickListSelect->installEventFilter(this);
    btnQuickListClear = button(Panel, "btnQuickListClear", QStringLiteral("Clear selection"), 130);
    // "Clear selection" is shown only while a quick list is chosen.
    // QuickListSelectPropertiesChange shows it and hides "Save to Quicklist"; leaveListView
    // reverses both.
    btnQuickListClear->hide();
    btnMovetoQuicklist = button(Panel, "btnMovetoQuicklist", QStringLiteral("Save to Quicklist"), 131);
    btnQuickLists = button(Panel, "btnQuickLists", QStringLiteral("View Quicklists"), 129);

    cxGrid2 = new QFrame(Panel);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    CartView = new TCartView(cxGrid2);
    // The cart shows three columns: quantity, SKU and line value. Column 2, the line value, is the
    // one Initialize hides when prices are hidden.
    m_cart = new kzo::db::DatasetModel(
        m_data.dbShoppingCart,
        {Column{QStringLiteral("Quantity"), QStringLiteral("quantity"), 85, false, Column::Integer},
         Column{QStringLiteral("SKU"), QStringLiteral("sku"), 165},
         Column{QStringLiteral("Line Value"), QStringLiteral("line_price"), 60, false, Column::Money}},
        this);
    CartView->setCartModel(m_cart);
    kzo::applyGridStyles(CartView);
    CartView->setColumnWidth(0, 95);
    CartView->setColumnWidth(1, 165);
    kzo::fillWith(cxGrid2, CartView);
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
    return right;
}

void TfrmShoppingCart::wire()
{
    // ---- Wiring
    connect(btnSwitchOutOfStockView, &QPushButton::clicked, this, &TfrmShoppingCart::btnSwitchOutOfStockViewClick);
    connect(CategoryList, &QTreeWidget::currentItemChanged, this, &TfrmShoppingCart::CategoryListFocusedNodeChanged);
    connect(SearchEdit, &QLineEdit::textChanged, this, &TfrmShoppingCart::SearchEditChange);
    connect(SearchClear, &QAction::triggered, this, &TfrmShoppingCart::SearchEditPropertiesButtonClick);
    connect(btnClearQuantity, &QPushButton::clicked, this, &TfrmShoppingCart::btnClearQuantityClick);
    connect(btnAddtoCart, &QPushButton::clicked, this, &TfrmShoppingCart::btnAddtoCartClick);
    connect(SelectionView, &TCardView::cardClicked, this, &TfrmShoppingCart::SelectionViewCellClick);
    connect(SelectionView, &TCardView::quantityButtonClicked, this,
            &TfrmShoppingCart::SelectionViewQuantityPropertiesButtonClick);
    connect(SelectionView, &TCardView::quantityLeft, this,
            [this](int row, const QString &text) { SelectionViewQuantityPropertiesValidate(row, text); });
    connect(m_cards, &TCardModel::pictureFetchFailed, this, [this](const QString &m) { ShowMessageDialog(this, m); });

    // The cart shows its current row, the one "Clear Item" deletes.
    followDataset(CartView, m_data.dbShoppingCart);
    connect(CartView, &TCartView::quantityButtonClicked, this,
            &TfrmShoppingCart::CartViewquantityPropertiesButtonClick);
    connect(CartView, &TCartView::quantityTyped, this, &TfrmShoppingCart::CartViewquantityPropertiesValidate);
    connect(btnDeleteItem, &QPushButton::clicked, this, &TfrmShoppingCart::btnDeleteItemClick);
    connect(btnClearCart, &QPushButton::clicked, this, &TfrmShoppingCart::btnClearCartClick);
    connect(btnCheckOut, &QPushButton::clicked, this, &TfrmShoppingCart::btnCheckOutClick);
    // The cart value is read again whenever the cart dataset is reset, closed, or has a row
    // changed, removed or inserted. CartViewDataControllerDataChanged skips this while Initialize
    // runs.
    for (auto signal : {&Dataset::reset, &Dataset::closed})
        connect(m_data.dbShoppingCart, signal, this, &TfrmShoppingCart::CartViewDataControllerDataChanged);
    connect(m_data.dbShoppingCart, &Dataset::rowChanged, this, &TfrmShoppingCart::CartViewDataControllerDataChanged);
    connect(m_data.dbShoppingCart, &Dataset::rowRemoved, this, &TfrmShoppingCart::CartViewDataControllerDataChanged);
    connect(m_data.dbShoppingCart, &Dataset::rowInserted, this, &TfrmShoppingCart::CartViewDataControllerDataChanged);

    connect(QuickListSelect, &QComboBox::currentIndexChanged, this, &TfrmShoppingCart::QuickListSelectPropertiesChange);
    connect(btnQuickListClear, &QPushButton::clicked, this, &TfrmShoppingCart::btnQuickListClearClick);
    connect(btnMovetoQuicklist, &QPushButton::clicked, this, &TfrmShoppingCart::btnMovetoQuicklistClick);
    connect(btnQuickLists, &QPushButton::clicked, this, &TfrmShoppingCart::btnQuickListsClick);
    // The quick-list box is rebuilt after every change to dbQuickLists, keeping the chosen list
    // where it still exists.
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
    return m_session.region();
}

int TfrmShoppingCart::userId() const
{
    return m_session.userId();
}

QString TfrmShoppingCart::opties() const
{
    return m_session.userOptions();
}

// The switch's caption is the state. When it reads "Show items without stock", items without stock
// are hidden now, so setting the caption flips what this returns.
bool TfrmShoppingCart::hidesEmptyStock() const
{
    return btnSwitchOutOfStockView->text() == shop::ShowEmptyCaption;
}

void TfrmShoppingCart::applyScreenWidth(int screenWidth)
{
    // Any width below 1200 pixels gives the compact sizes; 1280, the fallback in Initialize, gives
    // the wide ones.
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
    // The cards are laid out again so that the new text width takes effect at once.
    SelectionView->doItemsLayout();
}

void TfrmShoppingCart::Initialize()
{
    // Falls back to the primary screen, and to a width of 1280 (the wide layout) when no screen is
    // found at all.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    applyScreenWidth(screen ? screen->geometry().width() : 1280);

    const kzo::TTheme &t = kzo::theme();
    for (ThemedButton *b : findChildren<ThemedButton *>())
        kzo::themeButton(b, t);
    kzo::themeFonts(this, t);
    // A theme's shop font changes only the font family of the four views; their sizes stay as they
    // are.
    if (!t.ShopFont.isEmpty()) {
        for (QWidget *w : std::initializer_list<QWidget *>{SelectionView, CartView, CategoryList, QuickListSelect}) {
            QFont f = w->font();
            f.setFamily(t.ShopFont);
            w->setFont(f);
        }
    }

    const QString o = opties();
    // The HidePrice option hides the total label, the cart's line-value column and the prices on
    // the cards.
    const bool hidePrices = optionChecked(o, options::HidePrice);
    lblTotal->setVisible(!hidePrices);
    CartView->setColumnHidden(2, hidePrices);
    CartView->fitLastColumn();
    m_cards->setPricesShown(!hidePrices);
    const bool emptyStockHidden = optionChecked(o, options::HideEmptyStock);

    // The cart's own signals read the total too: here it is read once, with the rest.
    m_initializing = true;
    // While m_initializing is true, the cart's signals do not refresh qryCartValue, since it is
    // read once in the batch below and shown by showCartValue.
    guardDb(this, [&] {
        TMainData &d = m_data;
        const int user = userId();
        const int reg = region();
        // The parameters are set before any openingStatement is taken, so the batched statements
        // already carry the user and region.
        d.dbShoppingCart->setParam(QStringLiteral("user"), user);
        d.qryCartValue->setParam(QStringLiteral("user"), user);
        shop::installRegionCards(d, reg);
        d.dbCategories->setParam(QStringLiteral("region"), reg);
        // Everything the screen shows first, read in one exchange.
        QStringList first{d.qryCartValue->openingStatement(),
                          d.dbShoppingCart->openingStatement(),
                          d.dbCartSelection->openingStatement(emptyStockHidden ? shop::InStockCondition : QString()),
                          d.dbCategories->openingStatement(),
                          shop::categoryCountSql(reg, emptyStockHidden),
                          shop::typedQuantitiesSql()};
        // The quick-list items are read as well only when lists are open and not empty and their
        // items are still closed.
        if (d.dbQuickLists->isOpen() && !d.dbQuickLists->isEmpty() && !d.dbQuickListItems->isOpen())
            first << d.dbQuickListItems->openingStatement();
        // The listed statements go to the server in one exchange. The opens, refreshes and
        // category counts below, issued while `read` lives (to the end of this lambda), are meant
        // to be answered from it.
        const kzo::db::Prefetched read(*d.MyConnection, first);
        for (Query *q : {d.qryCartValue, d.dbShoppingCart})
            q->isOpen() ? q->refresh() : q->open();
        // The caption and the card filter get the same in-stock condition that the batched card
        // statement was built with.
        if (emptyStockHidden) {
            btnSwitchOutOfStockView->setText(shop::ShowEmptyCaption);
            d.dbCartSelection->setFilterSQL(shop::InStockCondition);
        }
        d.dbCartSelection->open();
        d.dbCategories->isOpen() ? d.dbCategories->refresh() : d.dbCategories->open();
        // The counts come from the categoryCountSql statement in the batch; the tree ends up with
        // no node chosen.
        buildCategoryTree(emptyStockHidden);

        openQuickLists(d, userId());
        fillQuickListSelect();
        showCartValue();
        // Quantities typed in an earlier shop tab show on the cards: their total with them.
        shop::readTypedQuantities(d);
        showTotalOfSelection();
    });
    m_initializing = false;
}

void TfrmShoppingCart::ConnectionRestored()
{
    TMainData &d = m_data;
    // The lists a failed read left closed open again, with the search, the
    // category and the stock switch as they stand.
    Query::openClosed(
        {d.dbShoppingCart, d.qryCartValue, d.dbCartSelection, d.dbCategories, d.dbQuickLists, d.dbQuickListItems});
    // A tree built while the categories could not be read is built again,
    // on the category that was chosen.
    if (CategoryList->topLevelItemCount() <= 1 && !d.dbCategories->isEmpty()) {
        const QTreeWidgetItem *node = CategoryList->currentItem();
        // Node 0 has id 0, so when no node or "Show All products" was chosen, chosen.toInt() is 0
        // and the loop below does not run.
        const QVariant chosen = node ? node->data(2, Qt::DisplayRole) : QVariant();
        buildCategoryTree(hidesEmptyStock());
        for (int i = 1; chosen.toInt() > 0 && i < CategoryList->topLevelItemCount(); ++i) {
            if (CategoryList->topLevelItem(i)->data(2, Qt::DisplayRole) == chosen) {
                // Signals are blocked so re-choosing the node does not ask about quantities or run
                // the search again; m_lastNode is kept in step by hand.
                const QSignalBlocker block(CategoryList);
                CategoryList->setCurrentItem(CategoryList->topLevelItem(i));
                m_lastNode = CategoryList->currentItem();
            }
        }
    }
    fillQuickListSelect();
    showTotalOfSelection();
    // The cart value is read again, since a failed read may have left it out of date.
    CartViewDataControllerDataChanged();
}

// The tree is cleared and refilled with its signals blocked, so CategoryListFocusedNodeChanged
// does not run. It ends with no current node, and the next search therefore applies no category.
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
    // The total comes from data.typedQuantities through shop::selectionTotal, without an exchange.
    lblSelectedQuantity->setText(QString::number(shop::selectionTotal(m_data)));
}

// Only an editor the user changed is validated. The modified flag is cleared first, so a later
// call does not store the same text again.
void TfrmShoppingCart::commitTypedQuantity()
{
    TCardQuantityEditor *e = SelectionView->currentEditor();
    if (!e || !e->isModified())
        return;
    e->setModified(false);
    SelectionViewQuantityPropertiesValidate(SelectionView->currentRow(), e->text());
}

void TfrmShoppingCart::TabSheetClosing(QObject *sender, bool &allowChange)
{
    // What was typed into the current card is stored before the frame decides whether the tab may
    // close.
    commitTypedQuantity();
    TfrmKZOFrame::TabSheetClosing(sender, allowChange);
}

void TfrmShoppingCart::CalculateQuantities(bool bZero)
{
    // With bZero, the zeroing write and the card read go in one exchange, and the refresh or open
    // below is the card read sent with it. shop::zeroTypedQuantities also clears
    // data.typedQuantities, so the total then shows 0.
    if (bZero) // the cards read in the same exchange
        shop::zeroTypedQuantities(m_data, {m_data.dbCartSelection->openingStatement()});
    if (m_data.dbCartSelection->isOpen())
        m_data.dbCartSelection->refresh();
    else
        m_data.dbCartSelection->open();
    showTotalOfSelection();
}

void TfrmShoppingCart::TimerSlowSearchTimer()
{
    // The search also runs when called directly (category change, stock switch), so the timer is
    // stopped to keep a pending shot from running the same search again. Both "Show All products"
    // (index 0) and no node give category 0, which leaves the category out of the condition.
    TimerSlowSearch->stop();
    int category = 0;
    if (QTreeWidgetItem *node = CategoryList->currentItem()) {
        if (CategoryList->indexOfTopLevelItem(node) > 0)
            category = node->data(2, Qt::DisplayRole).toInt();
    }
    const QString condition = shop::cardFilter(*m_data.MyConnection, SearchEdit->text(), category, hidesEmptyStock());
    guardDb(this, [&] {
        m_data.dbCartSelection->setFilterSQL(condition);
        if (!m_data.dbCartSelection->isOpen())
            m_data.dbCartSelection->open();
    });
}

bool TfrmShoppingCart::askQuantitiesLost()
{
    // The default answer is No, so pressing Enter keeps the quantities.
    return AskYesNo(this, shop::QuantitiesLost, false);
}

bool TfrmShoppingCart::hasTypedQuantities() const
{
    // The check reads the label, not the data, so it depends on showTotalOfSelection having
    // updated it: "0" gives false, "12" gives true.
    return lblSelectedQuantity->text().trimmed() != QLatin1String("0");
}

bool TfrmShoppingCart::clearTypedQuantities()
{
    return guardDb(this, [this] { CalculateQuantities(true); });
}

// Declining sends the focus back to the cards and keeps the quantities. Accepting zeroes them; the
// result is guardDb's, so it is false if the zeroing failed.
bool TfrmShoppingCart::dropTypedQuantities()
{
    if (!askQuantitiesLost()) {
        SelectionView->setFocus();
        return false;
    }
    return clearTypedQuantities();
}

// With typed quantities, declining restores the previous node with signals blocked, so this
// handler does not run again; accepting zeroes them first. The search then runs at once, not
// through the timer. The `return` leaves only the lambda, and nothing follows it outside.
void TfrmShoppingCart::CategoryListFocusedNodeChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    guardDb(this, [&] {
        if (hasTypedQuantities()) {
            if (!askQuantitiesLost()) {
                const QSignalBlocker block(CategoryList);
                CategoryList->setCurrentItem(previous);
                return;
            }
            CalculateQuantities(true);
        }
        m_lastNode = current;
        TimerSlowSearchTimer();
    });
}

void TfrmShoppingCart::SearchEditEnter()
{
    // Entering the search field while quantities are typed asks once; the answer either zeroes
    // them or moves the focus back to the cards.
    if (hasTypedQuantities())
        dropTypedQuantities();
}

void TfrmShoppingCart::SearchEditChange(const QString &text)
{
    SearchClear->setVisible(!text.isEmpty());
    // While typed quantities exist, the timer is not restarted, so the card filter stays as it is
    // and the typed values stay in view.
    if (!hasTypedQuantities()) {
        TimerSlowSearch->stop();
        TimerSlowSearch->start();
    }
}

void TfrmShoppingCart::SearchEditPropertiesButtonClick()
{
    SearchEdit->clear();
    SearchClear->setVisible(false);
    // Starting the timer here runs the search with an empty text even when typed quantities kept
    // SearchEditChange from starting it.
    TimerSlowSearch->start();
}

bool TfrmShoppingCart::eventFilter(QObject *watched, QEvent *event)
{
    // Keyboard focus on the tree marks a node. Mouse focus is left out because the click itself
    // changes the current node.
    if (event->type() == QEvent::FocusIn && watched == CategoryList
        && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason) {
        markCategoryNode();
    } else if (event->type() == QEvent::FocusIn && (watched == SearchEdit || watched == QuickListSelect)) {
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

void TfrmShoppingCart::markCategoryNode()
{
    // The tree shows where the keyboard is only on a current node: the one
    // chosen, or else the first ("Show All products"), which the cards show
    // already. Nothing is read again and no quantity is lost.
    if (CategoryList->currentItem() || CategoryList->topLevelItemCount() == 0)
        return;
    // The node is the selected one if there is one, else node 0, "Show All products".
    QTreeWidgetItem *node = CategoryList->selectedItems().value(0, CategoryList->topLevelItem(0));
    const QSignalBlocker block(CategoryList);
    CategoryList->setCurrentItem(node);
    m_lastNode = node;
}

void TfrmShoppingCart::btnSwitchOutOfStockViewClick()
{
    // The caption flips first, so hidesEmptyStock() below gives the new state. For example, "Hide
    // items without stock" becomes "Show items without stock", and inStock is then true.
    btnSwitchOutOfStockView->setText(hidesEmptyStock() ? shop::HideEmptyCaption : shop::ShowEmptyCaption);
    // The counts and the cards under the new condition (the rebuilt tree has
    // no category chosen), read in one exchange.
    const bool inStock = hidesEmptyStock();
    // The Prefetched lives in an optional outside the lambda, so its results are still held when
    // TimerSlowSearchTimer below reads the cards. The card statement uses category 0 and the
    // current search text, which matches the rebuilt tree with no node chosen.
    std::optional<kzo::db::Prefetched> read;
    guardDb(this, [&] {
        read.emplace(*m_data.MyConnection,
                     QStringList{shop::categoryCountSql(
                                     int(m_data.dbCategories->param(QStringLiteral("region")).toInt()), inStock),
                                 m_data.dbCartSelection->openingStatement(
                                     shop::cardFilter(*m_data.MyConnection, SearchEdit->text(), 0, inStock))});
        buildCategoryTree(inStock);
    });
    TimerSlowSearchTimer();
}

void TfrmShoppingCart::btnClearQuantityClick()
{
    // Unlike the other ways of losing quantities, the button asks no question.
    clearTypedQuantities();
}

void TfrmShoppingCart::SelectionViewCellClick(int row, int part)
{
    // Clicks outside the model's rows are ignored.
    if (row < 0 || row >= m_cards->rowCount())
        return;
    switch (part) {
    case cards::Picture:
    // The detail dialog gets the card's product id as text.
    case cards::Name: ShowProductDetail(this, m_data, m_session, QString::number(m_cards->productId(row))); break;
    case cards::Quantity:
        // The field takes what is typed next; a 0 is emptied so that typing replaces it.
        if (TCardQuantityEditor *e = SelectionView->currentEditor(); e && SelectionView->currentRow() == row)
            e->startTyping();
        break;
    case cards::Plus:
    case cards::Minus:
    case cards::Cart:
        // The painted buttons of a card that was not current yet.
        SelectionViewQuantityPropertiesButtonClick(row, part - cards::Plus);
        break;
    default: break;
    }
}

qint64 TfrmShoppingCart::SelectionViewQuantityPropertiesValidate(int row, const QString &text)
{
    if (row < 0 || row >= m_cards->rowCount())
        return 0;
    const QString sku = m_cards->sku(row);
    // For example, "15" typed against a stock of 10 gives 10 with the over-stock message; "-3"
    // gives 0 with the below-zero message.
    const shop::Clamped c = shop::clampTypedQuantity(text, m_cards->stock(row));
    for (const QString &m : c.messages)
        ShowMessageDialog(this, m);
    // Sent with the next exchange, whatever it is; a failure shows there.
    shop::storeTypedQuantity(m_data, sku, c.value);
    m_cards->setQuantity(sku, c.value);
    // The current editor gets the clamped value back as its text; the value is also returned for
    // the button handler.
    if (TCardQuantityEditor *e = SelectionView->currentEditor(); e && SelectionView->currentRow() == row)
        e->setText(QString::number(c.value));
    showTotalOfSelection();
    return c.value;
}

void TfrmShoppingCart::SelectionViewQuantityPropertiesButtonClick(int row, int button)
{
    if (row < 0 || row >= m_cards->rowCount())
        return;
    // The editor is used only when the card is the current row; for other cards the model's
    // quantity is the starting value.
    TCardQuantityEditor *editor = SelectionView->currentRow() == row ? SelectionView->currentEditor() : nullptr;
    const QString sku = m_cards->sku(row);
    const qint64 stock = m_cards->stock(row);

    // 1. The pending value first (validated only when typed), then its value.
    qint64 a = m_cards->quantity(row);
    // An unmodified editor's text is parsed as it stands, and text that is no whole number counts
    // as 0.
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
        // With a stock of 5, plus takes 4 to 5 and leaves 5 at 5; minus stops at 0. Cart acts only
        // for a quantity above 0. Above the stock it shows the message and returns without storing
        // anything.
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
            // After carting, the card's quantity becomes 0, to match the selection row that
            // cartOneCard zeroed, and the cart is read again.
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
        // A card that could not go into the cart keeps its quantity ("+" and
        // "-" send nothing themselves).
        ShowDbError(this, e);
        refreshAfterFailure();
    }
}

void TfrmShoppingCart::refreshAfterFailure()
{
    try {
        // The cart, its total, the cards and what the failed write left in
        // the selection, read in one exchange.
        QStringList reads{shop::typedQuantitiesSql()};
        for (Query *q : {m_data.dbShoppingCart, m_data.qryCartValue, m_data.dbCartSelection})
            if (q->isOpen())
                reads << q->openingStatement();
        const kzo::db::Prefetched held(*m_data.MyConnection, reads);
        if (m_data.dbShoppingCart->isOpen())
            m_data.dbShoppingCart->refresh();
        if (m_data.dbCartSelection->isOpen())
            m_data.dbCartSelection->refresh();
        // data.typedQuantities is taken again from what the table holds after the failed write.
        shop::readTypedQuantities(m_data);
        showTotalOfSelection();
    } catch (const DbError &) {
        // Already reported; the screen shows what it last read.
    }
}

// ---- Cart handlers

void TfrmShoppingCart::CartViewquantityPropertiesButtonClick(int row, int button)
{
    // Button 0 adds one and any other button subtracts one. For example, minus on a quantity of 1
    // gives 0, which storeCartQuantity raises to 1 with its message.
    const Query &cart = *m_data.dbShoppingCart;
    if (row < 0 || row >= cart.recordCount())
        return;
    const qint64 q = Dataset::toInt(cart.valueAt(row, cart.fieldIndex(QStringLiteral("quantity"))));
    storeCartQuantity(row, q + (button == 0 ? 1 : -1));
}

void TfrmShoppingCart::CartViewquantityPropertiesValidate(int row, const QString &text)
{
    if (row < 0 || row >= m_data.dbShoppingCart->recordCount())
        return;
    bool ok = false;
    // Text that is no whole number becomes 0, which the clamp turns into 1 with the below-one
    // message.
    const qint64 q = text.trimmed().toLongLong(&ok);
    storeCartQuantity(row, ok ? q : 0);
}

void TfrmShoppingCart::storeCartQuantity(int row, qint64 quantity)
{
    Query &cart = *m_data.dbShoppingCart;
    // A wanted quantity below 1 becomes 1, and the message is shown before any write.
    const shop::Clamped c = shop::clampCartQuantity(quantity);
    for (const QString &m : c.messages)
        ShowMessageDialog(this, m);
    guardDb(
        this,
        [&] {
            // The SKU is read from the row before the refresh. setRecNo keeps the refreshed cart
            // on the same line. On failure, guardDb's second callable reads everything again.
            cart::setCartQuantity(*m_data.MyConnection, userId(),
                                  Dataset::toText(cart.valueAt(row, cart.fieldIndex(QStringLiteral("sku")))), c.value);
            cart.setRecNo(row);
            cart.refresh();
        },
        [this] { refreshAfterFailure(); });
}

void TfrmShoppingCart::btnDeleteItemClick()
{
    Query &cart = *m_data.dbShoppingCart;
    if (!cart.isOpen() || cart.isEmpty())
        return;
    // The row is the view's current index if valid, else the dataset's record number, never below
    // 0.
    const int row = CartView->currentIndex().isValid() ? CartView->currentIndex().row() : std::max(0, cart.recNo());
    cart.setRecNo(row);
    const QString sku = cart.asString(QStringLiteral("sku"));
    // The NoSingleItemWarning option skips the question; otherwise the default answer is Yes.
    if (!optionChecked(opties(), options::NoSingleItemWarning) && !AskYesNo(this, shop::deleteLineQuestion(sku), true))
        return;
    guardDb(
        this,
        [&] {
            // The row is set again just before deleteRecord, so the delete acts on the line the
            // question named.
            cart.setRecNo(row);
            cart.deleteRecord();
        },
        [this] { refreshAfterFailure(); });
}

void TfrmShoppingCart::btnClearCartClick()
{
    // The default answer is No, so a stray Enter keeps the cart.
    if (!AskYesNo(this, shop::EmptyCartQuestion, false))
        return;
    guardDb(
        this,
        [&] {
            m_data.MySQLCMD->clearSQL();
            m_data.MySQLCMD->addSQL(cart::emptyCartStatement(userId()));
            m_data.MySQLCMD->execute();
            m_data.dbShoppingCart->refresh();
            // The total shows zero directly, without reading qryCartValue.
            lblTotal->setText(QStringLiteral("Total value : ") + cards::moneyText(0));
        },
        [this] { refreshAfterFailure(); });
}

void TfrmShoppingCart::CartViewDataControllerDataChanged()
{
    Query &value = *m_data.qryCartValue;
    // Nothing is read while the value query is closed or while Initialize is running.
    if (!value.isOpen() || m_initializing)
        return;
    guardDb(this, [&] {
        value.refresh();
        showCartValue();
    });
}

void TfrmShoppingCart::showCartValue()
{
    const Query &value = *m_data.qryCartValue;
    if (!value.isOpen())
        return;
    // No row, or a null Totaal, shows a total of zero.
    if (!value.isEmpty() && !value.isNull(QStringLiteral("Totaal")))
        lblTotal->setText(QStringLiteral("Total value : ") + cards::moneyText(value.value(QStringLiteral("Totaal"))));
    else
        lblTotal->setText(QStringLiteral("Total value : ") + cards::moneyText(0)); // the cart is empty
}

// ---- Add to cart and "Next"

void TfrmShoppingCart::AddToShoppingCart()
{
    // Any pending edit is stored first so that typedSelection sees it. listId is copied because
    // leaveListView later resets m_listId.
    commitTypedQuantity();
    const int listId = m_listId;
    int answer = stockcheck::NoShortage;
    try {
        // Painting stops while typedSelection sets the card filter and fillOutOfStock runs; it
        // resumes before the dialog and in the error path.
        SelectionView->setUpdatesEnabled(false);
        const QList<shop::SelectionLine> lines = shop::typedSelection(m_data);
        const QList<stockcheck::Shortage> shortages = stockcheck::findShortages(shop::requestsOf(lines));
        stockcheck::fillOutOfStock(m_data, shortages);
        SelectionView->setUpdatesEnabled(true);
        if (!shortages.isEmpty()) {
            answer = ShowInsufficientStockDialog(this, m_data);
            // Only DeleteShort or LowerToAvailable go on; any other answer leaves the selection
            // and the cart as they were.
            if (answer != stockcheck::DeleteShort && answer != stockcheck::LowerToAvailable)
                return; // the cards with a typed quantity stay in view
        }
        // Without a quick list, what the screen shows next is read in the
        // same exchange as the writes: the cart (whose refresh reads the
        // total) and the cards as the reset selection side shows them.
        QStringList reads;
        // With a quick list, the reads are not sent here; they depend on the region's cards that
        // leaveListView installs afterwards, and are prefetched below.
        if (listId <= 0)
            reads = {m_data.dbShoppingCart->openingStatement(), m_data.qryCartValue->openingStatement(),
                     cardsAfterCarting()};
        shop::mergeSelection(m_data, userId(), lines, shortages, answer, listId, reads);
    } catch (const DbError &e) {
        SelectionView->setUpdatesEnabled(true);
        ShowDbError(this, e);
        // After a failed carting from a quick list, the lists are read again; a second failure
        // there is ignored, since the first was already shown.
        if (listId > 0) {
            try {
                refreshQuickLists(m_data, userId());
            } catch (const DbError &) { }
        }
        refreshAfterFailure();
        return;
    }

    // Written: show what the database now holds, as read with the writes.
    struct DropHeld
    {
        // The destructor runs when the function returns, whether guardDb succeeded or not, and
        // drops the results held for the reads below.
        Connection &c;
        ~DropHeld() { c.batches().dropHeld(); }
    } dropHeld{*m_data.MyConnection};
    guardDb(this, [&] {
        if (listId > 0) {
            leaveListView(); // the region's cards come back with the reset below
            // The prefetch comes after leaveListView, so cardsAfterCarting gives the region's
            // statement; the quick lists are batched for refreshQuickLists.
            m_data.MyConnection->batches().prefetch({m_data.dbShoppingCart->openingStatement(),
                                                     m_data.qryCartValue->openingStatement(), cardsAfterCarting(),
                                                     m_data.dbQuickLists->openingStatement()});
        }
        m_data.dbShoppingCart->refresh();
        if (listId > 0)
            refreshQuickLists(m_data, userId());
        resetSelectionSide();
    });
}

QString TfrmShoppingCart::cardsAfterCarting() const
{
    // This is the card statement with only the stock condition, the same condition
    // resetSelectionSide installs through setCardCondition.
    return m_data.dbCartSelection->openingStatement(hidesEmptyStock() ? shop::InStockCondition : QString());
}

// Node 0 and an empty search are set with their signals blocked, so no question is asked and no
// timer starts. The cards then get only the stock condition.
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
    if (!guardDb(
            this,
            [&] {
                // checkCart reads the cart again, so the record count below is the cart after the
                // check.
                answer = stockcheck::checkCart(this, m_data, userId(), region()); // re-reads the cart
            },
            [this] { refreshAfterFailure(); }))
        return;
    if (answer == stockcheck::Cancel)
        return;
    // The next step, "Addresses2", is requested only when at least one cart line is left.
    if (m_data.dbShoppingCart->recordCount() > 0)
        m_session.requestAction(QStringLiteral("Addresses2"));
}

// ---- Quick-list controls

void TfrmShoppingCart::fillQuickListSelect()
{
    // The chosen list's id is kept so that it can be chosen again after the rebuild.
    // m_fillingQuickLists and the blocker keep QuickListSelectPropertiesChange from loading a list
    // meanwhile.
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
        // The sort is locale-aware by description; being stable, equal descriptions keep the
        // dataset's order.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto &a, const auto &b) { return a.first.localeAwareCompare(b.first) < 0; });
        for (const auto &e : entries)
            QuickListSelect->addItem(e.first, e.second);
    }
    int index = -1;
    // The chosen id is looked up again and the last match wins. A list that is gone leaves index
    // -1, which means no list chosen.
    if (chosen.isValid()) {
        for (int i = 0; i < QuickListSelect->count(); ++i) {
            if (Dataset::toInt(QuickListSelect->itemData(i)) == Dataset::toInt(chosen))
                index = i;
        }
    }
    QuickListSelect->setCurrentIndex(index);
    m_fillingQuickLists = false;
}

void TfrmShoppingCart::leaveListView()
{
    {
        // Index -1 is set with signals blocked, so QuickListSelectPropertiesChange does not try to
        // load a list.
        const QSignalBlocker block(QuickListSelect);
        QuickListSelect->setCurrentIndex(-1);
    }
    m_listId = 0;
    // The region's card statement is installed closed; the caller's later read opens it.
    shop::installRegionCards(m_data, region());
    btnQuickListClear->hide();
    btnMovetoQuicklist->show();
}

void TfrmShoppingCart::QuickListSelectPropertiesChange()
{
    // Changes made while fillQuickListSelect rebuilds the box are ignored.
    if (m_fillingQuickLists)
        return;
    const QVariant id = QuickListSelect->currentIndex() >= 0 ? QuickListSelect->currentData() : QVariant();
    QStringList withoutCard;
    try {
        // withoutCard collects the list's SKUs that have no card, and they are reported after the
        // buttons change. Empty returns before the buttons change; NotFound still shows "Clear
        // selection".
        switch (loadQuickList(m_data, userId(), id, region(), &withoutCard)) {
        case QuickListChoice::Empty: ShowMessageDialog(this, QuickListText::Empty); return;
        case QuickListChoice::Loaded:
            // The list's cards were read with its quantities: the total is what is left to show.
            m_listId = int(Dataset::toInt(id));
            showTotalOfSelection();
            break;
        case QuickListChoice::NotFound: break;
        }
    } catch (const DbError &e) {
        ShowDbError(this, e);
        refreshAfterFailure();
        return;
    }
    btnQuickListClear->show();
    btnMovetoQuicklist->hide();
    if (!withoutCard.isEmpty())
        ShowMessageDialog(this, QuickListText::withoutCard(withoutCard));
}

void TfrmShoppingCart::QuickListSelectEnter()
{
    if (hasTypedQuantities())
        dropTypedQuantities();
    // The search is cleared even when the user declines. Clearing triggers SearchEditChange, which
    // starts the timer only if no typed quantities are left.
    SearchEdit->clear();
}

void TfrmShoppingCart::btnQuickListClearClick()
{
    {
        // The search is cleared with signals blocked; the timer is started by hand at the end
        // instead.
        const QSignalBlocker block(SearchEdit);
        SearchEdit->clear();
        SearchClear->setVisible(false);
    }
    TimerSlowSearch->stop();
    guardDb(
        this,
        [&] {
            // Whatever became of the chosen list meanwhile (deleted, renamed to
            // an empty name), the region's cards come back.
            leaveListView();
            // The typed quantities are zeroed before the cards are read again
            // (in the same exchange), so the cards show them as they are.
            lblSelectedQuantity->setText(QStringLiteral("0"));
            // The zeroing and the region's card read go in one exchange, and setCardCondition then
            // reads the cards under the same condition.
            const QString condition = hidesEmptyStock() ? shop::InStockCondition : QString();
            shop::zeroTypedQuantities(m_data, {m_data.dbCartSelection->openingStatement(condition)});
            setCardCondition(*m_data.dbCartSelection, condition);
        },
        [this] { refreshAfterFailure(); });
    SelectionView->setFocus();
    // After 500 ms the search runs with the current category and the stock switch.
    TimerSlowSearch->start();
}

void TfrmShoppingCart::btnMovetoQuicklistClick()
{
    // The dialog works on the current user's selection.
    ShowMoveToQuickListDialog(this, m_data, userId());
}

void TfrmShoppingCart::btnQuickListsClick()
{
    // Declining the question keeps the user on this screen with the quantities kept.
    if (hasTypedQuantities() && !dropTypedQuantities())
        return;
    m_session.requestAction(QStringLiteral("Quicklists1"));
}
