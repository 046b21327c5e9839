#pragma once

// What the back-office tests share: a fresh shop with a fixture, the data
// module connected to it, a session, the message box answered into a list,
// and readers for what the database holds and what an action sent.

#include "backoffice/dialogrun.h"
#include "common/mainfixture.h"
#include "common/testdb.h"
#include "platform/plainmessage.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QSqlQuery>
#include <QStringList>

class BackofficeFixture
{
protected:
    testdb::Shop *m_shop = nullptr;
    TMainData *m_data = nullptr;
    kzo::Session *m_session = nullptr;
    QStringList m_messages; // the themed message box
    QStringList m_plain;    // the plain message box

    void setUp(const QString &prefix, const char *fixture)
    {
        m_shop = new testdb::Shop(prefix);
        m_shop->run(QString::fromUtf8(fixture));
        m_data = new TMainData;
        testdb::connect(*m_data->MyConnection, m_shop->name());
        m_session = new kzo::Session(*m_data);
        m_session->setEdition(QStringLiteral("broltoshop"));
        m_messages.clear();
        m_plain.clear();
        setMessageDialogHook([this](const QString &text) { m_messages << text; });
        kzo::setPlainMessageHook([this](const QString &text) { m_plain << text; });
        setAskYesNoHook([](const QString &, bool) { return true; });
    }
    void tearDown()
    {
        setMessageDialogHook({});
        setAskYesNoHook({});
        kzo::setPlainMessageHook({});
        backoffice::setDialogRunHook({});
        delete m_session;
        delete m_data;
        delete m_shop;
    }

    kzo::db::Connection &conn() { return *m_data->MyConnection; }
    // The account the log-in would have read.
    void logIn(const QString &user)
    {
        m_data->qryUsers->close();
        testshell::openUser(*m_data, user);
    }
    // The first column of every row, as text.
    QStringList column(const QString &sql)
    {
        QStringList out;
        QSqlQuery q = m_shop->conn().exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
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
