#pragma once

// The checkout screen as the address screen leaves it, for the tests of the
// checkout on a shop fixture (common/shopfixture.h).

#include "common/mainfixture.h"
#include "ordering/checkout.h"
#include "shell/maindata.h"
#include "shell/mainform.h"

#include <QStringList>

namespace testcheckout {

// `username` (id `userId`) logged in on the data module with the
// parameters, the cart and its total open, and the addresses of
// `addressRegion` with `address` current. False when there is no such address.
inline bool logIn(TMainData &d, const QString &username, int userId, int addressRegion, const QString &address)
{
    testshell::openUser(d, username);
    d.dbParameters->open();
    d.dbShoppingCart->setParam(QStringLiteral("user"), userId);
    d.dbShoppingCart->open();
    d.qryCartValue->setParam(QStringLiteral("user"), userId);
    d.qryCartValue->open();
    d.dbAddress->setParam(QStringLiteral("region"), addressRegion);
    d.dbAddress->open();
    return d.dbAddress->locate(QStringLiteral("user_info_id"), address);
}

// The checkout on its tab of `form`, after tabs of the names given (as the
// shop and the address screen leave them).
inline TfrmCheckOut *openCheckout(TMainForm &form, TMainData &data, const QStringList &tabsBefore)
{
    for (const QString &tab : tabsBefore)
        form.TabUnique(tab, tab, new TfrmKZOFrame);
    TMainForm::registerScreen(QStringLiteral("Overview"),
                              [&data](TMainData &, kzo::Session &session, QWidget *parent) -> TfrmKZOFrame * {
                                  return new TfrmCheckOut(data, session, parent);
                              });
    form.show();
    return qobject_cast<TfrmCheckOut *>(form.OpenScreen(QStringLiteral("Overview"), QStringLiteral("Overview")));
}

} // namespace testcheckout
