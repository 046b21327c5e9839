#pragma once

// The one set-up of tests on a shop database: a fresh shop (schema and the
// test's own rows), the data module connected to it, a main window built
// without its start-up when the test needs one, the messages the program
// shows recorded, and every answer, the clock and the main window reset at the
// end. A test class derives from it beside QObject:
//
//   class TestThing : public QObject, public testshell::ShopFixture
//   {
//       Q_OBJECT
//   private Q_SLOTS:
//       void init() { setUpShop(QStringLiteral("th"), QString::fromUtf8(kFixture)); }   // the test's rows
//       void cleanup() { tearDownShop(); }
//       void something()
//       {
//           TMainForm &form = openMainForm(QStringLiteral("broltoshop"), 7);   // edition, region
//           TfrmThing screen(*m_data, form.session());
//           ...
//           QCOMPARE(m_messages, QStringList{...});   // what ShowMessageDialog showed
//           QCOMPARE(count(QStringLiteral("jos_vm_orders")), 1);
//       }
//   };
//
// Every answer a test gave (kzo::answers) is removed by tearDownShop().
// Header only: the tests that include it link
// the shell library (or a library above it).

#include "common/mainfixture.h"
#include "common/testdb.h"
#include "db/clock.h"
#include "platform/answers.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/mainform.h"
#include "shell/session.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

namespace testshell {

class ShopFixture
{
protected:
    std::unique_ptr<testdb::Shop> m_shop;
    std::unique_ptr<TMainData> m_data;
    std::unique_ptr<TMainForm> m_form;       // made by openMainForm
    std::unique_ptr<kzo::Session> m_session; // made by openSession, for screens tested without a main window
    QStringList m_messages;                  // the texts ShowMessageDialog showed since setUpShop
    QStringList m_questions; // yes/no questions asked since recordQuestions, "text [Yes]" or "text [No]" by focus
    bool m_answer = true;    // what those questions are answered

    // A fresh shop database named after `prefix` with `fixtureSql` loaded,
    // and the data module connected to it; messages are recorded from now on.
    void setUpShop(const QString &prefix, const QString &fixtureSql = {})
    {
        m_shop = std::make_unique<testdb::Shop>(prefix);
        if (!fixtureSql.isEmpty())
            m_shop->run(fixtureSql);
        m_data = std::make_unique<TMainData>();
        testdb::connect(*m_data->MyConnection, m_shop->name());
        m_messages.clear();
        kzo::answers::set(kzo::answers::Message,
                          kzo::answers::seeing([this](const QString &text) { m_messages << text; }));
    }

    // The main window on the data module, started with `arguments`, made
    // the program's main window; its start-up has not run (no edition yet,
    // region 0). A second call builds a new one.
    TMainForm &buildMainForm(const QStringList &arguments = {QStringLiteral("broltoshop")})
    {
        setMainForm(nullptr);
        m_form = std::make_unique<TMainForm>(m_data.get(), arguments);
        setMainForm(m_form.get());
        return *m_form;
    }
    // The same on `edition` and `region`, as the start-up would leave it.
    TMainForm &openMainForm(const QString &edition = QStringLiteral("broltoshop"), int region = 0)
    {
        buildMainForm({edition});
        useMainForm(*m_form, edition, region);
        return *m_form;
    }

    // The main window on `region` after `userName`'s log-in: the selection
    // table made and the region's parameter row current.
    TMainForm &openLoggedIn(const QString &userName, int region)
    {
        TMainForm &form = openMainForm(QStringLiteral("broltoshop"), region);
        createUserSelection(*m_data);
        openUser(*m_data, userName);
        m_data->dbParameters->open();
        m_data->dbParameters->locate(QStringLiteral("ID"), region);
        return form;
    }

    // The main window after `userName`'s log-in on `region`, shown, with the
    // screen of `tab` opened as its menu item opens it; `prepare` first reads
    // what that menu item reads before the tab opens. nullptr when the window
    // could not be shown.
    TfrmKZOFrame *openScreen(const QString &userName, int region, const QString &tab,
                             const std::function<void(TMainForm &)> &prepare = {})
    {
        TMainForm &form = openLoggedIn(userName, region);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return nullptr;
        if (prepare)
            prepare(form);
        return form.OpenScreen(tab, tab);
    }

    // A session of its own on the data module, on `edition` (region 0),
    // for a screen built without a main window.
    kzo::Session &openSession(const QString &edition = QStringLiteral("broltoshop"))
    {
        m_session = std::make_unique<kzo::Session>(*m_data);
        m_session->setEdition(edition);
        return *m_session;
    }

    // Records every yes/no question with the button that has the focus and
    // answers it with m_answer (reset to yes).
    void recordQuestions()
    {
        m_questions.clear();
        m_answer = true;
        kzo::answers::set(kzo::answers::YesNo, kzo::answers::yesOrNo([this](const QString &text, bool focusNo) {
                              m_questions << text + (focusNo ? QStringLiteral(" [No]") : QStringLiteral(" [Yes]"));
                              return m_answer;
                          }));
    }

    // Removes every answer the test gave and resets the clock,
    // and frees the main window, the session, the data module and the shop
    // database, in that order.
    void tearDownShop()
    {
        kzo::answers::clear();
        kzo::resetClock();
        setMainForm(nullptr);
        m_form.reset();
        m_session.reset();
        m_data.reset();
        m_shop.reset();
    }

    // Reads on the shop database through the fixture's own connection.
    QVariant scalar(const QString &sql) { return m_shop->scalar(sql); }
    qint64 count(const QString &from) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + from).toLongLong(); }
    QStringList column(const QString &sql)
    {
        QStringList out;
        QSqlQuery q = m_shop->conn().exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

} // namespace testshell
