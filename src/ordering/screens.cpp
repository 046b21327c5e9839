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
    // One line per screen: TMainForm::registerScreen(tab name, factory).
    TMainForm::setProductOptionChooser([](QWidget *owner) { return ChooseProductOption(owner); });
    TMainForm::registerScreen(QStringLiteral("Customer"),
                              [](TMainData &data, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                  return new TfrmCustomer(data, session, parent);
                              });
    kzo::setProductDetailOpener([](QWidget *owner, TMainData &data, kzo::Session &session, const QString &productId) {
        ShowProductDetail(owner, data, session, productId);
    });
    kzo::setLargePictureOpener(
        [](QWidget *owner, TMainData &data, const QString &sku) { ShowLargePicture(owner, data, sku); });
    TMainForm::registerScreen(QStringLiteral("QuickLists"),
                              [](TMainData &data, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                  return new TfrmQuickLists(data, session, parent);
                              });
    TMainForm::registerScreen(QStringLiteral("Orders"),
                              [](TMainData &data, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                  return new TfrmOrders(data, session, parent);
                              });
    TMainForm::registerScreen(QStringLiteral("ShoppingCart"),
                              [](TMainData &data, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                  return new TfrmShoppingCart(data, session, parent);
                              });
    TMainForm::registerScreen(QStringLiteral("Addresses"),
                              [](TMainData &data, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                  return new TfrmAddresses(data, session, parent);
                              });
    TMainForm::registerScreen(QStringLiteral("Overview"),
                              [](TMainData &data, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                  return new TfrmCheckOut(data, session, parent);
                              });
}
