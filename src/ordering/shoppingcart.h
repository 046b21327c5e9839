#pragma once

// The shop screen (tab "ShoppingCart"): the category tree of the selected
// region, the product cards with the search field, and the user's persistent
// shopping cart with its buttons and the quick-list controls.
//
// The logic lives in the functions of namespace shop (no widgets; tests call
// them against the database); the frame's handlers read the widgets, call
// them and show the outcome. The stock check and its dialog are in
// ordering/stockcheck.h.

#include "ordering/stockcheck.h"
#include "shell/kzoframe.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

class TMainData;
class TCardModel;
class TCardView;
class QAction;
class QFrame;
class QToolButton;
namespace kzo {
class ThemedButton;
}
namespace kzo::db {
class Connection;
class DatasetModel;
} // namespace kzo::db

namespace shop {

// ---- Texts of the screen
inline const QString AllProducts = QStringLiteral("Show All products");
inline const QString HideEmptyCaption = QStringLiteral("Hide items without stock");
inline const QString ShowEmptyCaption = QStringLiteral("Show items without stock");
inline const QString QuantitiesLost = QStringLiteral("Quantities selected will be lost, continue ?");
inline const QString QuantityNegative = QStringLiteral("Quantity must be zero or higher.");
inline const QString QuantityOverStock = QStringLiteral("Quantity exceeds stock, quantity changed.");
inline const QString CardOverStock = QStringLiteral("Requested amount exceeds current stock, please change quantity");
inline const QString CartQuantityBelowOne = QStringLiteral("Quantity must be one or higher, otherwise delete the item.");
inline const QString EmptyCartQuestion = QStringLiteral("Are you sure you want to empty your shopping cart ?");
inline const QString EmptyCartText = QStringLiteral("<Your shopping cart is empty>");
QString deleteLineQuestion(const QString &sku); // "Are you sure you want to delete " + sku + " from your Shoppingcart ?"

// ---- The card query (TMainData::dbCartSelection)
//
// Our rule: a product row gives one card. The category link and the price are
// read so that a product in two categories or with two price rows does not
// give two cards: the link through EXISTS, the price as the first price row
// (lowest product_price_id). The picture bytes are not read with the cards:
// has_picture says whether there is one, and the card view reads the
// pictures of the cards on screen.

// The region's cards (form 1), with the parameter :region; ordered by SKU.
QStringList regionCardSql();
// The region's cards that have a picture row (form 2, after a quick list was
// put into the cart), the region written in the exponent form.
QStringList cardsAfterQuickListSql(int region);
// Closes the card query, clears its condition and installs form 1 (the
// parameter region set) or form 2. Opens nothing.
void installRegionCards(TMainData &data, int region);
void installCardsAfterQuickList(TMainData &data, int region);

// The picture bytes of some SKUs from jos_kzo_pictures (one statement).
QHash<QString, QByteArray> readPictures(kzo::db::Connection &conn, const QStringList &skus);

// ---- Filter
inline const QString InStockCondition = QStringLiteral("product_in_stock > 0");
// The card query's condition: the search text (in SKU or name), the
// category, and "(product_in_stock > 0)" when only products in stock are
// shown; joined with " and ". Our rule: typed text reaches the SQL only as a
// quoted LIKE pattern (typed % and _ stay wildcards, quotes are text); the
// category is matched through the category link table, so it narrows every
// form of the card query.
QString cardFilter(const kzo::db::Connection &conn, const QString &search, int categoryId, bool inStockOnly);

// ---- Category tree
struct CategoryNode
{
    QString name;
    qint64 count = 0;
    int id = 0;
    bool operator==(const CategoryNode &) const = default;
};
// Node 0 "Show All products" (id 0, the sum of the other counts), then one
// node per category of data.dbCategories (as it stands, in its order) with
// at least one counted product: published products linked to it, only those
// in stock when `inStockOnly`. One COUNT per category.
QList<CategoryNode> categoryNodes(TMainData &data, bool inStockOnly);

// ---- Typed quantities (userselection)
struct Clamped
{
    qint64 value = 0;
    QStringList messages; // what to tell the user, in order; empty when the value stands as typed
};
// A typed card quantity against the card's stock: empty text is 0; below 0
// becomes 0 ("Quantity must be zero or higher."); above the stock becomes the
// stock ("Quantity exceeds stock, quantity changed."). Our rule: a stock below
// zero gives 0, never a negative quantity. Text that is no whole number is 0.
Clamped clampTypedQuantity(const QString &typed, qint64 stock);
// Writes the typed quantity of a SKU through data.dbUserSelection (located by
// sku, edited, posted). A SKU without a selection row is left alone.
void storeTypedQuantity(TMainData &data, const QString &sku, qint64 quantity);
// SUM(quantity) of userselection, read again (0 when empty).
qint64 selectionTotal(TMainData &data);

// ---- Cart
// Puts a quantity of a SKU into the user's cart in one statement: a new line
// (item_price = the price, 0 without one) or, our rule, `quantity = quantity
// + n` on the stored line, so that two programs carting for one user lose
// nothing. line_price stays quantity x item_price; item_price is kept.
void addToCart(kzo::db::Connection &conn, int userId, const QString &sku, const QString &description,
               qint64 quantity, const QVariant &price);

// One typed card quantity as the add-to-cart sees it.
struct SelectionLine
{
    QString sku;
    QString name;
    qint64 quantity = 0;
    qint64 stock = 0;
    QVariant price;
};
// Sets the card query's condition to "userselection.quantity <> 0" and reads
// its cards: one line per SKU (the typed quantity is one per SKU, so a SKU on
// two cards is counted once), quantities above 0 only.
QList<SelectionLine> typedSelection(TMainData &data);
QList<stockcheck::Request> requestsOf(const QList<SelectionLine> &lines);
// Merges the typed lines into the cart after the stock dialog's answer (0
// when nothing was short), deletes the chosen quick list when it is a
// one-time list (listId 0: none) and zeroes the selection. Our rule: all of
// it in one transaction, so it stands or falls together. Returns the number
// of lines carted. Throws kzo::db::DbError.
int mergeSelection(TMainData &data, int userId, const QList<SelectionLine> &lines,
                   const QList<stockcheck::Shortage> &shortages, int answer, int listId);

// A cart quantity: below 1 becomes 1 with "Quantity must be one or higher,
// otherwise delete the item."
Clamped clampCartQuantity(qint64 wanted);
// Sets a cart line's quantity and line_price (quantity x item_price).
void setCartQuantity(kzo::db::Connection &conn, int userId, const QString &sku, qint64 quantity);
// "DELETE FROM jos_kzo_shoppingcart where user_id = " + the id in six places.
QString emptyCartStatement(int userId);

} // namespace shop

// The cart grid (the form's table view `CartView`): the quantity with its
// "+" and "-" buttons, the SKU and the line value, and the description as a
// preview line under each row.
class TCartQuantityEditor : public QWidget
{
    Q_OBJECT
public:
    explicit TCartQuantityEditor(QWidget *parent = nullptr);
    QLineEdit *field;
    QToolButton *btnPlus;  // index 0, "Increase Quantity"
    QToolButton *btnMinus; // index 1, "Decrease Quantity"
Q_SIGNALS:
    void buttonClicked(int index);
    void committed(const QString &text);
};

class TCartView : public QTableView
{
    Q_OBJECT
public:
    explicit TCartView(QWidget *parent = nullptr);
    void setCartModel(kzo::db::DatasetModel *model);
    // The quantity editor of a row, or null.
    TCartQuantityEditor *editorAt(int row) const;
    // The last shown column takes the width the others leave.
    void fitLastColumn();
    static constexpr int CellHeight = 24;
    static constexpr int PreviewHeight = 18;

Q_SIGNALS:
    void quantityButtonClicked(int row, int button);
    void quantityTyped(int row, const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void openEditors();
    kzo::db::DatasetModel *m_model = nullptr;
};

class TfrmShoppingCart : public TfrmKZOFrame
{
    Q_OBJECT
public:
    explicit TfrmShoppingCart(TMainData &data, QWidget *parent = nullptr);
    ~TfrmShoppingCart() override;

    TMainData &data() const { return m_data; }

    void Initialize() override;
    // The layout for a screen of this width: below 1200 pixels the compact one.
    void applyScreenWidth(int screenWidth);
    bool isCompact() const { return m_compact; }

    // Zeroes the typed quantities when asked, reads the cards again and shows
    // the total of the typed quantities.
    void CalculateQuantities(bool bZero);
    // Builds the card filter from the search text, the category and the
    // stock switch, and sets it.
    void TimerSlowSearchTimer();
    // Moves every typed card quantity into the cart after a stock check.
    void AddToShoppingCart();
    // "Next": checks the cart against the live stock, then the addresses.
    void CheckShoppingCart();

    // ---- Handlers
    void CategoryListFocusedNodeChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void SearchEditEnter();
    void SearchEditChange(const QString &text);
    void SearchEditPropertiesButtonClick();
    void btnSwitchOutOfStockViewClick();
    void btnClearQuantityClick();
    void SelectionViewCellClick(int row, int part);
    // Validates a typed card quantity; returns the value stored.
    qint64 SelectionViewQuantityPropertiesValidate(int row, const QString &text);
    void SelectionViewQuantityPropertiesButtonClick(int row, int button);
    void CartViewquantityPropertiesButtonClick(int row, int button);
    void CartViewquantityPropertiesValidate(int row, const QString &text);
    void btnDeleteItemClick();
    void btnClearCartClick();
    void CartViewDataControllerDataChanged();
    void btnAddtoCartClick() { AddToShoppingCart(); }
    void btnCheckOutClick() { CheckShoppingCart(); }
    // Quick-list controls
    void QuickListSelectPropertiesChange();
    void QuickListSelectEnter();
    void btnQuickListClearClick();
    void btnMovetoQuicklistClick();
    void btnQuickListsClick();

    // The state the screen shows.
    int userId() const;
    QString opties() const;
    bool hidesEmptyStock() const;
    QString selectedQuantityText() const { return lblSelectedQuantity->text(); }

    // ---- Widgets (component names)
    kzo::ThemedButton *btnSwitchOutOfStockView;
    QTreeWidget *CategoryList;
    QLabel *RzLabel1;
    QLineEdit *SearchEdit;
    QAction *SearchClear; // the field's glyph button
    QFrame *SelectionGrid;
    TCardView *SelectionView;
    QLabel *RzLabel3;
    QLabel *lblSelectedQuantity;
    kzo::ThemedButton *btnAddtoCart;
    kzo::ThemedButton *btnClearQuantity;
    QTimer *TimerSlowSearch;

    QLabel *cxLabel1;
    QComboBox *QuickListSelect;
    kzo::ThemedButton *btnQuickListClear;
    kzo::ThemedButton *btnMovetoQuicklist;
    kzo::ThemedButton *btnQuickLists;
    QFrame *cxGrid2;
    TCartView *CartView;
    QLabel *lblTotal;
    kzo::ThemedButton *btnClearCart;
    kzo::ThemedButton *btnDeleteItem;
    kzo::ThemedButton *btnCheckOut;

    TCardModel *cardModel() const { return m_cards; }
    kzo::db::DatasetModel *cartModel() const { return m_cart; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCategoryTree(bool inStockOnly);
    void resetSelectionSide();
    void showTotalOfSelection();
    void fillQuickListSelect();
    int selectedQuickListId() const;
    void clearQuickListSelect();
    bool askQuantitiesLost();
    void refreshAfterFailure();
    int region() const;
    void showError(const QString &message);

    TMainData &m_data;
    TCardModel *m_cards;
    kzo::db::DatasetModel *m_cart;
    bool m_compact = false;
    bool m_fillingQuickLists = false;
    QTreeWidgetItem *m_lastNode = nullptr;
};
