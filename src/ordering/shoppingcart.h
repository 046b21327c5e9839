#pragma once

// The shop screen (tab "ShoppingCart"): the category tree of the selected
// region, the product cards with the search field, and the user's persistent
// shopping cart with its buttons and the quick-list controls.
//
// The logic lives in ordering/shop.h (namespace shop) and ordering/cart.h;
// the frame's handlers read the widgets, call them and show the outcome. The
// cart grid is in ordering/cartgrid.h, the stock check in
// ordering/stockcheck.h and its dialog in ordering/insufficientstock.h.

#include "ordering/cartgrid.h"
#include "ordering/shop.h"
#include "shell/kzoframe.h"
#include "shell/session.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

class TMainData;
class TCardModel;
class TCardView;
class QAction;
class QVBoxLayout;
class QFrame;
class QToolButton;
namespace kzo {
class ThemedButton;
}
namespace kzo::db {
class Connection;
class DatasetModel;
} // namespace kzo::db

class TfrmShoppingCart : public TfrmKZOFrame
{
    Q_OBJECT
public:
    TfrmShoppingCart(TMainData &data, kzo::Session &session, QWidget *parent = nullptr);
    ~TfrmShoppingCart() override;

    TMainData &data() const { return m_data; }

    void Initialize() override;
    // A quantity typed on the current card and not yet stored is stored first.
    void TabSheetClosing(QObject *sender, bool &allowChange) override;
    void ConnectionRestored() override;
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

    TCardModel *cardModel() const { return m_cards; }
    kzo::db::DatasetModel *cartModel() const { return m_cart; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ---- Widgets (component names)
    kzo::ThemedButton *btnSwitchOutOfStockView;
    QTreeWidget *CategoryList;
    QLineEdit *SearchEdit;
    QAction *SearchClear; // the field's glyph button
    TCardView *SelectionView;
    QLabel *lblSelectedQuantity;
    kzo::ThemedButton *btnAddtoCart;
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

    // Widgets reached by their object names only
    QLabel *RzLabel1;
    QFrame *SelectionGrid;
    QLabel *RzLabel3;
    kzo::ThemedButton *btnClearQuantity;

    void buildCategoryTree(bool inStockOnly);
    // The constructor's parts
    QVBoxLayout *buildLeftColumn();
    QVBoxLayout *buildMiddleColumn();
    QVBoxLayout *buildRightColumn();
    void wire();
    void resetSelectionSide();
    // The text of the card query as resetSelectionSide leaves it.
    QString cardsAfterCarting() const;
    void showTotalOfSelection();
    // Validates and stores the current card's typed quantity when it was
    // typed since it was last stored.
    void commitTypedQuantity();
    // The cart total as qryCartValue holds it, shown without reading it again.
    void showCartValue();
    void fillQuickListSelect();
    // Clears the selector and installs the region's cards (not read yet).
    void leaveListView();
    bool askQuantitiesLost();
    // Whether quantities are typed on the cards and not yet in the cart.
    bool hasTypedQuantities() const;
    // Zeroes the typed quantities; false (the error shown) when that failed.
    bool clearTypedQuantities();
    // Asks whether the typed quantities may go: yes zeroes them (true when
    // that went through), no puts the focus back on the cards (false).
    bool dropTypedQuantities();
    // Writes a cart row's new quantity, clamped to the cart's rule (with its
    // messages shown); a failure is shown and the cart read again.
    void storeCartQuantity(int row, qint64 quantity);
    void refreshAfterFailure();
    int region() const;
    // Makes a node of the category tree current when none is, so the focus
    // that comes to the tree by the keyboard is seen.
    void markCategoryNode();

    TMainData &m_data;
    kzo::Session &m_session;
    TCardModel *m_cards;
    kzo::db::DatasetModel *m_cart;
    bool m_compact = false;
    bool m_fillingQuickLists = false;
    bool m_initializing = false; // the cart total is read with everything else
    int m_listId = 0;            // the quick list whose cards are shown; 0 outside the list view
    QTreeWidgetItem *m_lastNode = nullptr;
};
