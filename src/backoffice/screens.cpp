#include "backoffice/screens.h"

#include "backoffice/categoriesframe.h"
#include "backoffice/productrequests.h"
#include "backoffice/skuconversion.h"
#include "backoffice/users.h"
#include "shell/mainform.h"

void registerBackofficeScreens()
{
    // One line per screen: TMainForm::registerScreen(tab name, factory).
    TMainForm::registerScreen(QStringLiteral("Categories"), [](TMainData &data, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
        return new TfrmCategories(data, session, parent);
    });
    TMainForm::registerScreen(QStringLiteral("Users"), [](TMainData &data, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
        return new TfrmUsers(data, session, parent);
    });
    TMainForm::registerScreen(QStringLiteral("SKUConversion"), [](TMainData &data, kzo::Session &, QWidget *parent) -> TfrmKZOFrame * {
        return new TfrmSKUConversion(data, parent);
    });
    TMainForm::registerScreen(QStringLiteral("ProductRequests"), [](TMainData &data, kzo::Session &, QWidget *parent) -> TfrmKZOFrame * {
        return new TfrmProductRequests(data, parent);
    });
}
