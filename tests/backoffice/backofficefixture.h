#pragma once

// The back-office tests' set-up: the shared shop fixture with its session,
// the plain message box recorded, every question answered "Yes", and what an
// action sent read back from the connection.

#include "backoffice/dialogrun.h"
#include "common/shopfixture.h"
#include "platform/answers.h"

class BackofficeFixture : public testshell::ShopFixture
{
protected:
    QStringList m_plain; // the plain message box

    void setUp(const QString &prefix, const char *fixture)
    {
        setUpShop(prefix, QString::fromUtf8(fixture));
        openSession(QStringLiteral("broltoshop"));
        m_plain.clear();
        kzo::answers::set(kzo::answers::PlainMessage,
                          kzo::answers::seeing([this](const QString &text) { m_plain << text; }));
        kzo::answers::set(kzo::answers::YesNo, kzo::answers::yesOrNo([](const QString &, bool) { return true; }));
    }
    void tearDown()
    {
        kzo::answers::set(kzo::answers::AnyDialog, {});
        tearDownShop();
    }

    kzo::db::Connection &conn() { return *m_data->MyConnection; }
    // The account the log-in would have read.
    void logIn(const QString &user)
    {
        m_data->qryUsers->close();
        testshell::openUser(*m_data, user);
    }
    // The statements `f` sent, without those that open and end its transaction.
    template <class F> QStringList statementsOf(F &&f)
    {
        QStringList sent;
        conn().setStatementObserver([&sent](const QString &s) {
            if (!s.startsWith(QLatin1String("START TRANSACTION")) && !s.startsWith(QLatin1String("COMMIT"))
                && !s.startsWith(QLatin1String("ROLLBACK")))
                sent << s;
        });
        f();
        conn().setStatementObserver({});
        return sent;
    }
};
