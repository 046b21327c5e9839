/*
 * Makes the back-office screens known to the main window, each under its tab name with a function
 * that builds its frame. Most screens register with TMainForm::registerScreen<T> and the type
 * alone. Two register with lambdas because their frames are built without the session. The two
 * mailing reports share mailingReport, which builds the frame and then sets its web mode from the
 * program's start arguments.
 */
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

namespace {

// A report screen that mails; by SMTP when the program was started with "WEB".
template <typename Frame> TfrmKZOFrame *mailingReport(TMainData &data, kzo::Session &session, QWidget *parent)
{
    auto *f = new Frame(data, session, parent);
    // The first argument after the program name is compared in upper case, so "web" or "Web" also
    // count; with no arguments, value(1) gives an empty string and web mode stays off.
    f->setWebMode(QCoreApplication::arguments().value(1).toUpper() == QLatin1String("WEB"));
    return f;
}

} // namespace

void registerBackofficeScreens()
{
    // One line per screen: its tab name and how it is made.
    TMainForm::registerScreen<TfrmCategories>(QStringLiteral("Categories"));
    TMainForm::registerScreen<TfrmUsers>(QStringLiteral("Users"));
    TMainForm::registerScreen(QStringLiteral("SKUConversion"),
                              [](TMainData &data, kzo::Session &, QWidget *parent) -> TfrmKZOFrame * {
                                  return new TfrmSKUConversion(data, parent);
                              });
    TMainForm::registerScreen(QStringLiteral("ProductRequests"),
                              [](TMainData &data, kzo::Session &, QWidget *parent) -> TfrmKZOFrame * {
                                  return new TfrmProductRequests(data, parent);
                              });
    TMainForm::registerScreen(QStringLiteral("StockList"), mailingReport<TfrmStockList>);
    TMainForm::registerScreen<TfrmTop10>(QStringLiteral("Top10"));
    TMainForm::registerScreen(QStringLiteral("ProductOrderDetail"), mailingReport<TfrmProductOrderDetail>);
    TMainForm::registerScreen<TfrmProducts>(QStringLiteral("Products"));
}
