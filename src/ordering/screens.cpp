#include "ordering/screens.h"

#include "ordering/addresses.h"
#include "ordering/checkout.h"
#include "ordering/orders.h"
#include "ordering/productdialogs.h"
#include "ordering/quicklists.h"
#include "ordering/shoppingcart.h"
#include "shell/mainform.h"

void registerOrderingScreens()
{
    // One line per screen: TMainForm::registerScreen(tab name, factory).
    TMainForm::setProductOptionChooser([](QWidget *owner) { return ChooseProductOption(owner); });
    TMainForm::registerScreen(QStringLiteral("QuickLists"), [](QWidget *parent) -> TfrmKZOFrame * {
        return new TfrmQuickLists(MainForm()->data(), parent);
    });
    TMainForm::registerScreen(QStringLiteral("Orders"), [](QWidget *parent) -> TfrmKZOFrame * {
        return new TfrmOrders(MainForm()->data(), parent);
    });
    TMainForm::registerScreen(QStringLiteral("ShoppingCart"), [](QWidget *parent) -> TfrmKZOFrame * {
        return new TfrmShoppingCart(MainForm()->data(), parent);
    });
    TMainForm::registerScreen(QStringLiteral("Addresses"), [](QWidget *parent) -> TfrmKZOFrame * {
        return new TfrmAddresses(MainForm()->data(), parent);
    });
    TMainForm::registerScreen(QStringLiteral("Overview"), [](QWidget *parent) -> TfrmKZOFrame * {
        return new TfrmCheckOut(MainForm()->data(), parent);
    });
}
