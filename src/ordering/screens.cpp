/*
 * Registers the ordering screens with the main window under their tab names, and installs three
 * callbacks: the product-option chooser, the product-detail opener and the large-picture opener.
 * Each callback is a lambda that passes its arguments to the matching ordering dialog function.
 */
#include "ordering/screens.h"

#include "ordering/addresses.h"
#include "ordering/checkout.h"
#include "ordering/customer.h"
#include "ordering/orders.h"
#include "ordering/productdialogs.h"
#include "ordering/quicklists.h"
#include "ordering/shoppingcart.h"
#include "shell/mainform.h"
#include "shell/productdetail.h"
#include "shell/session.h"

void registerOrderingScreens()
{
    // One line per screen: its tab name and how it is made.
    TMainForm::setProductOptionChooser([](QWidget *owner) { return ChooseProductOption(owner); });
    TMainForm::registerScreen<TfrmCustomer>(QStringLiteral("Customer"));
    kzo::setProductDetailOpener([](QWidget *owner, TMainData &data, kzo::Session &session, const QString &productId) {
        ShowProductDetail(owner, data, session, productId);
    });
    kzo::setLargePictureOpener(
        [](QWidget *owner, TMainData &data, const QString &sku) { ShowLargePicture(owner, data, sku); });
    TMainForm::registerScreen<TfrmQuickLists>(QStringLiteral("QuickLists"));
    TMainForm::registerScreen<TfrmOrders>(QStringLiteral("Orders"));
    TMainForm::registerScreen<TfrmShoppingCart>(QStringLiteral("ShoppingCart"));
    TMainForm::registerScreen<TfrmAddresses>(QStringLiteral("Addresses"));
    // The checkout screen is registered under the tab name "Overview", not a name taken from its
    // class.
    TMainForm::registerScreen<TfrmCheckOut>(QStringLiteral("Overview"));
}
