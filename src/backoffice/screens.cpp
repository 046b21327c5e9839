#include "backoffice/screens.h"

#include "backoffice/categoriesframe.h"
#include "backoffice/productorderdetail.h"
#include "backoffice/productrequests.h"
#include "backoffice/products.h"
#include "backoffice/skuconversion.h"
#include "backoffice/stocklist.h"
#include "backoffice/top10.h"
#include "backoffice/users.h"
#include "shell/mainform.h"

#include <QCoreApplication>

void registerBackofficeScreens()
{
    // One line per screen: TMainForm::registerScreen(tab name, factory).
    TMainForm::registerScreen(QStringLiteral("Categories"),
                              [](TMainData &data, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                  return new TfrmCategories(data, session, parent);
                              });
    TMainForm::registerScreen(QStringLiteral("Users"),
                              [](TMainData &data, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                  return new TfrmUsers(data, session, parent);
                              });
    TMainForm::registerScreen(QStringLiteral("SKUConversion"),
                              [](TMainData &data, kzo::Session &, QWidget *parent) -> TfrmKZOFrame * {
                                  return new TfrmSKUConversion(data, parent);
                              });
    TMainForm::registerScreen(QStringLiteral("ProductRequests"),
                              [](TMainData &data, kzo::Session &, QWidget *parent) -> TfrmKZOFrame * {
                                  return new TfrmProductRequests(data, parent);
                              });
    // Reports mail by SMTP when the program was started with "WEB".
    static const auto web = [] { return QCoreApplication::arguments().value(1).toUpper() == QLatin1String("WEB"); };
    TMainForm::registerScreen(QStringLiteral("StockList"),
                              [](TMainData &data, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                  auto *f = new TfrmStockList(data, session, parent);
                                  f->setWebMode(web());
                                  return f;
                              });
    TMainForm::registerScreen(QStringLiteral("Top10"),
                              [](TMainData &data, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                  return new TfrmTop10(data, session, parent);
                              });
    TMainForm::registerScreen(QStringLiteral("ProductOrderDetail"),
                              [](TMainData &data, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                  auto *f = new TfrmProductOrderDetail(data, session, parent);
                                  f->setWebMode(web());
                                  return f;
                              });
    TMainForm::registerScreen(QStringLiteral("Products"),
                              [](TMainData &data, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                  return new TfrmProducts(data, session, parent);
                              });
}
