// The product screen and its two dialogs driven as a user would, against a
// small shop: buttons per role, the card and status of the focused SKU,
// the search, publish / hide / create per region, deactivation, a new
// product through both dialogs (saved and abandoned) and the picture.
#include "backoffice/changeskudialog.h"
#include "backoffice/dialogrun.h"
#include "backoffice/productdialogs.h"
#include "backoffice/products.h"
#include "backoffice/screens.h"
#include "common/cutshort.h"
#include "common/gridtyping.h"
#include "common/racethreads.h"
#include "common/reconnectcheck.h"
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "db/datasetmodel.h"
#include "db/query.h"
#include "platform/answers.h"
#include "platform/pictureview.h"
#include "platform/propertygrid.h"
#include "platform/taborder.h"
#include "shell/dialogs.h"
#include "shell/kzoframe.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

// Shop data shared by every test. Three users differ in role and regions: admin has region 0,
// shopper region 1, and manager region -1 with more_country '1,2'. There are three regions with
// one category each: 10, 20 and 30 for regions 1, 2 and 3. SKU A-1 has rows in the Netherlands
// (published, stock 7) and Belgium (hidden, stock 4), both priced 1234.5. B-2 has one hidden
// Netherlands row. Austria has no product row, so the status grid shows it as 0:0.
const char *kFixture = R"SQL(
INSERT INTO jos_users (id, username, `function`, country_id, more_country, view_country) VALUES
 (7, 'admin', 'Shop Administrator', 0, '0', '0'), (8, 'shopper', 'Shopper', 1, '0', '0'),
 (9, 'manager', 'Manager', -1, '1,2', '0');
INSERT INTO jos_country (country_id, country_name) VALUES (1, 'Netherlands'), (2, 'Belgium'), (3, 'Austria');
INSERT INTO jos_kzo_parameters (ID, Vrijveld3, Vrijveld5) VALUES (1, 'Colour', '  ');
INSERT INTO jos_vm_category (category_id, category_name, list_order, country_id) VALUES (10, 'C', 1, 1), (20, 'C', 1, 2),
 (30, 'C', 1, 3);
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_s_desc, product_publish,
  product_in_stock, cdate, active, vrijveld3, location) VALUES
 (100, 'A-1', 1, 'Alpha shirt', 'Soft', 'Y', 7, 1700000000, 1, 'Red', 'L1'),
 (101, 'A-1', 2, 'Alpha shirt', 'Soft', 'N', 4, 1700000000, 1, 'Red', 'L1'),
 (102, 'B-2', 1, 'Beta cap', 'Cap', 'N', 1, 1700000000, 1, NULL, '-');
INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (100, 1234.5), (101, 1234.5), (102, 3);
)SQL";

} // namespace

// Drives the products screen through its public slots, its child widgets and the mouse and
// keyboard. Dialogs are answered through kzo::answers handlers. Outcomes are checked against the
// shop database with scalar queries and against the server exchange counter of MyConnection.
class TestProducts : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    kzo::Session *m_session = nullptr;
    // Created by open() or by a test itself, and deleted in cleanup() before the session it was
    // built on.
    TfrmProducts *m_screen = nullptr;
    // The text of every Yes/No question the screen asks, in order, so tests can check the last
    // question with m_questions.last().
    QStringList m_questions;
    // SQL seen by the statement observer in cardAndStatusFollowTheFocus; no other test adds to it.
    QStringList m_statements;
    // The reply every Yes/No question gets. init() resets it to true; a test sets it to false to
    // check that "No" writes nothing.
    bool m_answer = true;

    // Builds and initializes a screen for the given user. The edition and region are put on the
    // session before the screen is built, since the screen takes the session at construction. With
    // the defaults, the edition is "broltoshop" and the region is 0.
    void open(const QString &user, const QString &edition = QStringLiteral("broltoshop"), int region = 0)
    {
        // Logs the user in on the shared data first, so the screen's role checks and region
        // narrowing see this user.
        testshell::openUser(*m_data, user);
        m_session->setEdition(edition);
        m_session->setRegion(region);
        // The screen is never shown here. Tests that need real mouse positions or focus call
        // show() themselves.
        m_screen = new TfrmProducts(*m_data, *m_session);
        m_screen->resize(1400, 800);
        // Loads the regions, the SKU list and the first SKU's rows. Most assertions after open()
        // rely on A-1 being focused at this point.
        m_screen->Initialize();
    }
    // Returns the SKUs of the shared mini product list in record order. This is what the screen
    // lists after search, deactivation or rename.
    QStringList listed()
    {
        QStringList skus;
        // The list dataset lives on the shared data, not on the screen. Its contents therefore
        // survive a screen being deleted and built again (see the "reopen" case).
        const kzo::db::Query &list = *m_data->dbMiniProduct;
        for (int r = 0; r < list.recordCount(); ++r)
            skus << kzo::db::Dataset::toText(list.valueAt(r, list.fieldIndex(QStringLiteral("product_sku"))));
        // Duplicate SKUs would appear once per record. The fixture lists A-1 once even though it
        // has two product rows, so the list holds one record per SKU.
        return skus;
    }
    // The status grid as shown: "region:published:stock" per line, in grid order.
    QString statusShown()
    {
        // Each checkbox cell becomes 1 or 0 from its CheckStateRole, so a partially checked state
        // would read as 0.
        QStringList lines;
        // The model rows are in display order, sorted by region name: Austria, Belgium,
        // Netherlands with this fixture. That is why tests use row 1 for Belgium.
        QAbstractItemModel *m = testui::child<QTableView>(m_screen, "cxGrid1")->model();
        for (int r = 0; r < m->rowCount(); ++r)
            lines << QStringLiteral("%1:%2:%3")
                         .arg(m->index(r, TfrmProducts::ColRegion).data().toString())
                         .arg(m->index(r, TfrmProducts::ColCheck).data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1
                                                                                                                  : 0)
                         .arg(m->index(r, TfrmProducts::ColStock).data().toString());
        // Joined with single spaces, e.g. "Austria:0:0 Belgium:0:4 Netherlands:1:7" for A-1 as
        // opened.
        return lines.join(QLatin1Char(' '));
    }
    // Maps a region id to its record index in PublishedTable. Returns -1 if no record carries that
    // CountryID. The index is what GridViewCellClick takes, and it can differ from the grid's
    // name-ordered row.
    int statusRow(int region)
    {
        // Searched linearly by CountryID. Duplicate region records would return the first match.
        const kzo::db::MemTable &t = *m_data->PublishedTable;
        for (int r = 0; r < t.recordCount(); ++r)
            if (kzo::db::Dataset::toInt(t.valueAt(r, t.fieldIndex(QStringLiteral("CountryID")))) == region)
                return r;
        // No record for the region. Passing -1 on to GridViewCellClick is left to the screen.
        return -1;
    }

private Q_SLOTS:
    // Runs before every test function and data row. It builds a fresh shop from the fixture and a
    // new session, and installs default answers.
    void init()
    {
        // The "pr" argument goes to the fixture's setUpShop along with the fixture SQL.
        setUpShop(QStringLiteral("pr"), QString::fromLatin1(kFixture));
        // Parameters and regions are opened before the session is built. The card captions (e.g.
        // "Colour" for Vrijveld3) and the region names come from these two datasets.
        m_data->dbParameters->open();
        m_data->dbCountry->open();
        m_session = new kzo::Session(*m_data);
        // A fresh question log and a default "Yes" for every test. m_statements is not reset here.
        m_questions.clear();
        m_answer = true;
        // Every plain message goes to m_messages instead of a message box, so tests assert the
        // exact texts and counts shown.
        kzo::answers::set(kzo::answers::PlainMessage,
                          kzo::answers::seeing([this](const QString &text) { m_messages << text; }));
        // Yes/No questions are logged and answered with m_answer. The lambda's second argument is
        // ignored.
        kzo::answers::set(kzo::answers::YesNo, kzo::answers::yesOrNo([this](const QString &text, bool) {
                              m_questions << text;
                              return m_answer;
                          }));
    }
    // Runs after every test function, even a failing one.
    void cleanup()
    {
        // The dialog and file handlers set by tests capture their locals by reference. Clearing
        // them here keeps them from being reached after the test's stack frame is gone.
        kzo::answers::set(kzo::answers::AnyDialog, {});
        kzo::answers::set(kzo::answers::OpenFile, {});
        // The screen goes before the session it was constructed on, and both go before the shop
        // data they refer to is torn down.
        delete m_screen;
        m_screen = nullptr;
        delete m_session;
        m_session = nullptr;
        tearDownShop();
    }

    // One row per role and edition. The "shown" column gives each of the seven buttons plus the
    // season columns as 1 (shown) or 0 (hidden).
    void buttonsPerRole_data()
    {
        // The user name passed to open().
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("edition");
        // new, edit, rename, reservations, inactive, deactivate, recalculate, season columns
        QTest::addColumn<QString>("shown");
        // The SKUs the list must hold for that user.
        QTest::addColumn<QStringList>("skus");
        // An administrator in "qorshop" sees all seven buttons but no season columns.
        QTest::newRow("administrator") << "admin"
                                       << "qorshop"
                                       << "11111110" << QStringList{"A-1", "B-2"};
        // The same administrator in "broltoshop" (open()'s default edition) also gets the season
        // columns.
        QTest::newRow("administrator in Brolto") << "admin"
                                                 << "broltoshop"
                                                 << "11111111" << QStringList{"A-1", "B-2"};
        // A shopper gets no buttons and only A-1 listed, even though B-2 has a hidden row in the
        // shopper's region 1.
        QTest::newRow("shopper") << "shopper"
                                 << "qorshop"
                                 << "00000000" << QStringList{"A-1"};
        // A manager gets edit, reservations, inactive and deactivate, but not new, rename,
        // recalculate or the season columns.
        QTest::newRow("manager") << "manager"
                                 << "qorshop"
                                 << "01011100" << QStringList{"A-1", "B-2"};
    }
    // Opens the screen for the row's user and edition, then checks the buttons shown and the list.
    void buttonsPerRole()
    {
        QFETCH(QString, user);
        QFETCH(QString, edition);
        QFETCH(QString, shown);
        QFETCH(QStringList, skus);
        // The region stays at open()'s default of 0.
        open(user, edition);
        // Built character by character in the same order as the "shown" column.
        QString got;
        // isVisibleTo(m_screen) is used because the screen is never shown. Plain isVisible() would
        // be false for every button.
        for (QWidget *w :
             std::initializer_list<QWidget *>{testui::child<kzo::ThemedButton>(m_screen, "btnNew"),
                                              testui::child<kzo::ThemedButton>(m_screen, "btnEdit"),
                                              testui::child<kzo::ThemedButton>(m_screen, "btnChangeSKU"),
                                              testui::child<kzo::ThemedButton>(m_screen, "btnReservations"),
                                              testui::child<kzo::ThemedButton>(m_screen, "btnNoLongerUsed"),
                                              testui::child<kzo::ThemedButton>(m_screen, "btnDeActivate"),
                                              testui::child<kzo::ThemedButton>(m_screen, "btnUpdateCalc")})
            got += w->isVisibleTo(m_screen) ? QLatin1Char('1') : QLatin1Char('0');
        got += testui::child<QTableView>(m_screen, "cxGrid1")->isColumnHidden(TfrmProducts::ColStart)
            ? QLatin1Char('0')
            : QLatin1Char('1');
        QCOMPARE(got, shown);
        // Compared as an ordered list, so the list order is part of the expectation.
        QCOMPARE(listed(), skus);
    }

    // Checks the card, description and status grid for the first SKU, then after moving to the
    // next one. The move must send few statements.
    void cardAndStatusFollowTheFocus()
    {
        open(QStringLiteral("admin"));
        // Initialize() focuses the first listed SKU, which is A-1.
        QCOMPARE(m_screen->focusedSku(), QStringLiteral("A-1"));
        kzo::PropertyGrid *card = testui::child<kzo::PropertyGrid>(m_screen, "ContentGrid");
        QCOMPARE(card->text(QStringLiteral("ContentSKU")), QStringLiteral("A-1"));
        QCOMPARE(card->text(QStringLiteral("ContentName")), QStringLiteral("Alpha shirt"));
        // Only the ends of the price text are checked ("€ 1" … "234.500"), so the check does not
        // depend on the thousands separator. The stored 1234.5 shows with three decimals.
        QVERIFY(card->text(QStringLiteral("ContentPrice")).startsWith(QStringLiteral("\u20AC 1")));
        QVERIFY(card->text(QStringLiteral("ContentPrice")).endsWith(QStringLiteral("234.500")));
        QCOMPARE(card->text(QStringLiteral("ContentVrijVeld3")), QStringLiteral("Red"));
        // The caption comes from the parameters' Vrijveld3, "Colour", set in the fixture.
        QCOMPARE(card->caption(QStringLiteral("ContentVrijVeld3")), QStringLiteral("Colour"));
        QVERIFY(card->isLineVisible(QStringLiteral("ContentVrijVeld3")));
        // The fixture gives Vrijveld5 only blanks as its caption, and the card hides that line.
        QVERIFY(!card->isLineVisible(QStringLiteral("ContentVrijVeld5")));
        // The card is read-only; edits go through TdlgProductEdit.
        QVERIFY(!card->isEditable(QStringLiteral("ContentName")));
        // The memo shows product_s_desc of the focused row.
        QCOMPARE(testui::child<QPlainTextEdit>(m_screen, "cxDBMemo1")->toPlainText(), QStringLiteral("Soft"));
        // Austria has no A-1 row, so it shows 0:0. Belgium is hidden with stock 4. The Netherlands
        // is published with stock 7.
        QCOMPARE(statusShown(), QStringLiteral("Austria:0:0 Belgium:0:4 Netherlands:1:7"));
        // Row 1 is Belgium. Its cdate of 1700000000 is shown as 14-Nov-2023.
        QCOMPARE(testui::child<QTableView>(m_screen, "cxGrid1")
                     ->model()
                     ->index(1, TfrmProducts::ColCreated)
                     .data()
                     .toString(),
                 QStringLiteral("14-Nov-2023"));

        // Next: B-2, with a fixed number of statements whatever the regions.
        // (SKU rows, picture; no season started here, so no procedure call.)
        m_data->MyConnection->setStatementObserver([this](const QString &sql) { m_statements << sql; });
        // The observer was set just before, so m_statements holds only what this move sends.
        QTest::mouseClick(testui::child<kzo::ThemedButton>(m_screen, "Next"), Qt::LeftButton);
        QCOMPARE(m_screen->focusedSku(), QStringLiteral("B-2"));
        // The statement list is printed on failure, to show what was sent beyond the bound of
        // three.
        QVERIFY2(m_statements.size() <= 3, qPrintable(m_statements.join(QLatin1Char('\n'))));
        // B-2 exists only in the Netherlands, hidden, with stock 1.
        QCOMPARE(statusShown(), QStringLiteral("Austria:0:0 Belgium:0:0 Netherlands:0:1"));
        // The product list view follows the move to its second row.
        QCOMPARE(testui::child<QTableView>(m_screen, "ProductView")->currentIndex().row(), 1);
        // B-2's vrijveld3 is NULL and shows as an empty text.
        QCOMPARE(card->text(QStringLiteral("ContentVrijVeld3")), QString());
    }

    // Typing starts a timer instead of searching at once. QTRY waits for the timer to fire and
    // read the list.
    void searchNarrowsTheList()
    {
        open(QStringLiteral("admin"));
        // "cap" matches B-2's name "Beta cap".
        QTest::keyClicks(testui::child<QLineEdit>(m_screen, "SearchEdit"), QStringLiteral("cap"));
        // Checked right after typing: the search is deferred, so the list has not changed yet.
        QVERIFY(testui::child<QTimer>(m_screen, "Timer1")->isActive());
        QTRY_COMPARE(listed(), QStringList{QStringLiteral("B-2")});
        // The focus moves onto the only SKU left.
        QCOMPARE(m_screen->focusedSku(), QStringLiteral("B-2"));
        testui::child<QLineEdit>(m_screen, "SearchEdit")->clear();
        // Clearing the field restarts the timer; with no text, both SKUs are listed again.
        QTRY_COMPARE(listed(), (QStringList{QStringLiteral("A-1"), QStringLiteral("B-2")}));
    }

    // Exchanges with the server per action, which must not grow back: the
    // screen opens in two (the regions, the shared region list narrowed to
    // the user's regions and the SKU list; the first SKU's rows and
    // pictures), a search in two (the list; the card of the SKU it rests
    // on, never one of an empty SKU while the list is read), a move in the
    // list in one. Opened again, it reads the shared SKU list once, whatever
    // search the screen before left on it.
    void exchangesPerAction_data()
    {
        // The user who opens the screen for the row.
        QTest::addColumn<QString>("user");
        // One of open, search, clear, next or reopen, handled in exchangesPerAction.
        QTest::addColumn<QString>("action");
        // Expected server exchanges for the measured action alone.
        QTest::addColumn<qint64>("exchanges");
        // The SKU that must be focused, and shown on the card, afterwards.
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("status");
        // Only the shopper has dbCountry narrowed, to 1 row.
        QTest::addColumn<int>("regionsListed"); // rows of the shared region list after it
        // A-1's status with no search.
        const QString all = QStringLiteral("Austria:0:0 Belgium:0:4 Netherlands:1:7");
        // B-2's status, found by searching "cap" or by moving to the next SKU.
        const QString b2 = QStringLiteral("Austria:0:0 Belgium:0:0 Netherlands:0:1");
        // Opening costs two exchanges, the same for the administrator's three regions and the
        // shopper's one.
        QTest::newRow("open") << "admin"
                              << "open" << qint64(2) << "A-1" << all << 3;
        QTest::newRow("open, one region") << "shopper"
                                          << "open" << qint64(2) << "A-1"
                                          << "Netherlands:1:7" << 1;
        QTest::newRow("search") << "admin"
                                << "search" << qint64(2) << "B-2" << b2 << 3;
        QTest::newRow("search cleared") << "admin"
                                        << "clear" << qint64(2) << "A-1" << all << 3;
        // Moving to the next SKU costs one exchange.
        QTest::newRow("next") << "admin"
                              << "next" << qint64(1) << "B-2" << b2 << 3;
        // The shared SKU list is still open with the search of the screen before.
        QTest::newRow("open again after a search") << "admin"
                                                   << "reopen" << qint64(2) << "A-1" << all << 3;
    }
    // Builds the screen itself instead of calling open(), so the counter can be read between
    // construction and Initialize(). Only the initialization's exchanges are counted for "open".
    void exchangesPerAction()
    {
        QFETCH(QString, user);
        QFETCH(QString, action);
        QFETCH(qint64, exchanges);
        QFETCH(QString, focused);
        QFETCH(QString, status);
        QFETCH(int, regionsListed);
        // exchanges() counts round trips to the server. The observer records the SQL text so the
        // failure message can show it.
        kzo::db::Connection &c = *m_data->MyConnection;
        QStringList sent;
        c.setStatementObserver([&sent](const QString &sql) { sent << sql; });
        // Sets the search text and calls the timer's slot directly, so no test has to wait for the
        // timer.
        const auto search = [this](const QString &text) {
            testui::child<QLineEdit>(m_screen, "SearchEdit")->setText(text);
            m_screen->Timer1Timer();
        };
        // The region stays as the new session holds it; only the edition is set.
        testshell::openUser(*m_data, user);
        m_session->setEdition(QStringLiteral("broltoshop"));
        m_screen = new TfrmProducts(*m_data, *m_session);
        m_screen->resize(1400, 800);
        const qint64 before = c.exchanges();
        m_screen->Initialize();
        // For every action but "open", preparation runs first and the measure starts after it.
        if (action != QLatin1String("open")) {
            if (action == QLatin1String("clear") || action == QLatin1String("reopen"))
                search(QStringLiteral("cap"));
            // Discards the statements of opening and of any preliminary search. The empty-SKU
            // check below then covers only the measured action, or all of opening for "open".
            sent.clear();
            const qint64 opened = c.exchanges();
            if (action == QLatin1String("next")) {
                QTest::mouseClick(testui::child<kzo::ThemedButton>(m_screen, "Next"), Qt::LeftButton);
            } else if (action == QLatin1String("reopen")) {
                // The old screen is deleted while the shared SKU list still holds its "cap"
                // search.
                delete m_screen;
                m_screen = new TfrmProducts(*m_data, *m_session);
                m_screen->resize(1400, 800);
                m_screen->Initialize();
            } else {
                // "search" types "cap". "clear" sets an empty text after the preliminary "cap"
                // search.
                search(action == QLatin1String("search") ? QStringLiteral("cap") : QString());
            }
            // Exchanges since the preparation ended.
            QCOMPARE(c.exchanges() - opened, exchanges);
        }
        // The observer is removed before the asserts, so the reads below are not recorded.
        c.setStatementObserver({});
        // Here the count includes everything from Initialize() on.
        if (action == QLatin1String("open"))
            QCOMPARE(c.exchanges() - before, exchanges);
        // No statement may ask for an empty SKU. That would happen if the card were read while the
        // list was still empty.
        QVERIFY2(sent.filter(QStringLiteral("product_sku = ''")).isEmpty(), qPrintable(sent.join(QLatin1Char('\n'))));
        QCOMPARE(m_screen->focusedSku(), focused);
        QCOMPARE(testui::child<kzo::PropertyGrid>(m_screen, "ContentGrid")->text(QStringLiteral("ContentSKU")),
                 focused);
        QCOMPARE(statusShown(), status);
        // The shared region list, narrowed to the user's regions.
        QCOMPARE(m_data->dbCountry->recordCount(), regionsListed);
        // None of these actions may show a message.
        QVERIFY(m_messages.isEmpty());
    }

    // Clicks on the "Published" cell in three regions: hidden to published, published kept on
    // "No", and a missing region created.
    void publishHideAndCreate()
    {
        open(QStringLiteral("admin"));
        // Belgium: hidden -> published.
        m_screen->GridViewCellClick(statusRow(2), TfrmProducts::ColCheck);
        QCOMPARE(m_questions.last(), QStringLiteral("Do you want to Publish this item in Belgium ?"));
        // Belgium's row, product 101, changes from N to Y.
        QCOMPARE(scalar(QStringLiteral("SELECT product_publish FROM jos_vm_product WHERE product_id = 101")).toString(),
                 QStringLiteral("Y"));
        QCOMPARE(statusShown(), QStringLiteral("Austria:0:0 Belgium:1:4 Netherlands:1:7"));
        // "No" writes nothing.
        m_answer = false;
        // The Netherlands is published, so the question offers to hide it.
        m_screen->GridViewCellClick(statusRow(1), TfrmProducts::ColCheck);
        QCOMPARE(m_questions.last(), QStringLiteral("Do you want to hide this item in Netherlands ?"));
        // Refused, so product 100 stays Y.
        QCOMPARE(scalar(QStringLiteral("SELECT product_publish FROM jos_vm_product WHERE product_id = 100")).toString(),
                 QStringLiteral("Y"));
        // Austria: created and published.
        m_answer = true;
        // Austria has no A-1 row, so the click offers to create one.
        m_screen->GridViewCellClick(statusRow(3), TfrmProducts::ColCheck);
        QCOMPARE(m_questions.last(), QStringLiteral("Do you want to Create and Publish this item in Austria ?"));
        // The new row must carry A-1's price of 1234.5 and Austria's category 30 from the fixture,
        // and be published. It is joined to its price and category rows, and exactly one such row
        // must exist.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product p JOIN jos_vm_product_price pp USING "
                                       "(product_id) JOIN jos_vm_product_category_xref x USING (product_id) WHERE "
                                       "p.product_sku = 'A-1' AND p.country_id = 3 AND p.product_publish = 'Y' AND "
                                       "x.category_id = 30 AND pp.product_price = 1234.5"))
                     .toInt(),
                 1);
        // The created row shows as published with stock 0.
        QCOMPARE(statusShown(), QStringLiteral("Austria:1:0 Belgium:1:4 Netherlands:1:7"));
        // The whole sequence runs without a plain message.
        QVERIFY(m_messages.isEmpty());
    }

    // Captures the "kzo.products.status" log while its debug output is switched on, and checks the
    // trace lines of three kinds of click.
    void statusClicksAreTracedWhenSwitchedOn()
    {
        // Static, because the message handler below must convert to a plain function pointer and
        // so cannot capture. It is cleared since the static outlives each run.
        static QStringList traced;
        traced.clear();
        // Keeps the previous handler so it can be put back. Messages of other categories are
        // dropped while this one is installed.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
                if (QLatin1String(context.category) == QLatin1String("kzo.products.status"))
                    traced << text;
            });
        open(QStringLiteral("admin"));
        // The default filter rules leave this category's debug output off. This click publishes
        // Belgium and traces nothing.
        m_screen->GridViewCellClick(statusRow(2), TfrmProducts::ColCheck); // off by default
        QCOMPARE(traced, QStringList{});
        // From here on, the category's debug messages reach the handler.
        QLoggingCategory::setFilterRules(QStringLiteral("kzo.products.status.debug=true"));
        // Belgium is now published, so this click hides it. The expected trace for it is "1", "2",
        // "CountryID 2", "Exit Click".
        m_screen->GridViewCellClick(statusRow(2), TfrmProducts::ColCheck); // hide in Belgium
        // A click on the region column traces "1", "Exit Click".
        m_screen->GridViewCellClick(statusRow(2), TfrmProducts::ColRegion);
        // A row for A-1 in Austria is inserted behind the screen's back.
        m_shop->run(QStringLiteral("INSERT INTO jos_vm_product (product_sku, country_id) VALUES ('A-1', 3)"));
        // Traces "1", "2", "Publish" and then the message that the region's row exists.
        m_screen->GridViewCellClick(statusRow(3), TfrmProducts::ColCheck); // created elsewhere meanwhile
        // The rules and handler are restored before the compare, because a failing QCOMPARE
        // returns from the function at once.
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous);
        QCOMPARE(traced,
                 (QStringList{"1", "2", "CountryID 2", "Exit Click", "1", "Exit Click", "1", "2", "Publish",
                              "Bestaat al Country 3"}));
    }

    // A row created elsewhere in a region the grid shows as missing must not be created a second
    // time.
    void secondCreateIsRefused()
    {
        open(QStringLiteral("admin"));
        // Another workstation creates the SKU in Austria meanwhile.
        m_shop->run(QStringLiteral("INSERT INTO jos_vm_product (product_sku, country_id) VALUES ('a-1', 3)"));
        m_screen->GridViewCellClick(statusRow(3), TfrmProducts::ColCheck);
        QCOMPARE(m_messages, QStringList{products::Text::CreatedElsewhere});
        // Only the row inserted above exists in region 3.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE country_id = 3")).toInt(), 1);
    }

    // Turns on season editing, then drives the grid's delegate directly to store, clear and refuse
    // season figures.
    void seasonFiguresEditedInPlace()
    {
        open(QStringLiteral("admin"));
        // Season editing is off right after opening.
        QVERIFY(!m_screen->seasonEditing());
        // For an administrator, a click on the region column does not turn it on.
        m_screen->GridViewCellClick(statusRow(2), TfrmProducts::ColRegion); // an administrator: only on "Start"
        QVERIFY(!m_screen->seasonEditing());
        // A click on "Start" turns season editing on without asking anything.
        m_screen->GridViewCellClick(statusRow(2), TfrmProducts::ColStart);
        QVERIFY(m_screen->seasonEditing());
        QVERIFY(m_questions.isEmpty());

        QTableView *grid = testui::child<QTableView>(m_screen, "cxGrid1");
        // Creates the delegate's editor, types into it and commits it through setModelData. This
        // stores a cell without the view's own editing. The static_cast relies on the delegate
        // handing back a QLineEdit.
        const auto edit = [grid](int row, int column, const QString &text) {
            const QModelIndex index = grid->model()->index(row, column);
            QWidget *editor = grid->itemDelegate()->createEditor(grid->viewport(), QStyleOptionViewItem(), index);
            static_cast<QLineEdit *>(editor)->setText(text);
            grid->itemDelegate()->setModelData(editor, grid->model(), index);
            delete editor;
        };
        // Belgium is the second line by name; Austria (no row) the first.
        edit(1, TfrmProducts::ColStart, QStringLiteral("01-03-2026"));
        edit(1, TfrmProducts::ColOrdered, QStringLiteral("75"));
        // Start and ordered are read as one text, e.g. "2026-03-01/75".
        QCOMPARE(scalar(QStringLiteral(
                            "SELECT CONCAT(startseason, '/', ordered) FROM jos_vm_product WHERE product_id = 101"))
                     .toString(),
                 QStringLiteral("2026-03-01/75"));
        // An empty start is stored as NULL, not as an empty or zero date.
        edit(1, TfrmProducts::ColStart, QString());
        QVERIFY(scalar(QStringLiteral("SELECT startseason FROM jos_vm_product WHERE product_id = 101")).isNull());
        // Austria has no A-1 row. Typing into its line must not raise a message.
        edit(0, TfrmProducts::ColOrdered, QStringLiteral("5")); // a region without a row: still stored, nothing there
        QVERIFY(m_messages.isEmpty());
        // What cannot be stored is refused with a message, nothing written.
        edit(1, TfrmProducts::ColStart, QStringLiteral("01-03-2026"));
        edit(1, TfrmProducts::ColOrdered, QStringLiteral("75"));
        // 31-02-2026 is no calendar date, so it is refused with notADate.
        edit(1, TfrmProducts::ColStart, QStringLiteral("31-02-2026"));
        // A negative quantity is refused with its own message.
        edit(1, TfrmProducts::ColOrdered, QStringLiteral("-4"));
        // One message per refusal, in typing order.
        QCOMPARE(m_messages,
                 (QStringList{products::Text::notADate(QStringLiteral("Start"), QStringLiteral("31-02-2026")),
                              QStringLiteral("\"Ordered\" cannot be negative. Please correct it; nothing has "
                                             "been saved.")}));
        // After both refusals, the values stored before them remain.
        QCOMPARE(scalar(QStringLiteral(
                            "SELECT CONCAT(startseason, '/', ordered) FROM jos_vm_product WHERE product_id = 101"))
                     .toString(),
                 QStringLiteral("2026-03-01/75"));
    }

    // The season figures show what was stored, typed into their cells: an
    // ordered quantity in a region without a season start as well, and a
    // season start typed after it stores the quantity shown beside it.
    void seasonFiguresShowWhatWasStored()
    {
        // The window is shown and made active so mouse clicks land on real cell rectangles and the
        // editor gets focus.
        open(QStringLiteral("admin"));
        m_screen->show();
        m_screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_screen));
        QTableView *grid = testui::child<QTableView>(m_screen, "cxGrid1");
        // Always row 1, Belgium in name order.
        const auto index = [grid](int column) { return grid->model()->index(1, column); }; // Belgium
        // Types into a cell as a user does: a click, a double click to open the editor, Ctrl+A and
        // Delete to empty it, the text, then Return. processEvents lets the view commit the edit
        // after Return.
        const auto typeInto = [&](int column, const QString &typed) {
            const QPoint at = grid->visualRect(index(column)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            // A QVERIFY failure here only leaves this lambda, so the test goes on and fails at the
            // next compare.
            QVERIFY(editor && grid->isAncestorOf(editor));
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(editor, Qt::Key_Delete);
            QTest::keyClicks(editor, typed);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
        };
        // Reads Belgium's start and ordered, with '-' for NULL, e.g. "-/75".
        const auto stored = [this] {
            return scalar(QStringLiteral("SELECT CONCAT_WS('/', IFNULL(startseason, '-'), IFNULL(ordered, '-')) FROM "
                                         "jos_vm_product WHERE product_id = 101"))
                .toString();
        };
        // A single click on "Start" turns season editing on.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(index(TfrmProducts::ColStart)).center());
        QVERIFY(m_screen->seasonEditing());

        // An ordered quantity is stored even though the region has no season start.
        typeInto(TfrmProducts::ColOrdered, QStringLiteral("75"));
        QCOMPARE(stored(), QStringLiteral("-/75"));
        QCOMPARE(index(TfrmProducts::ColOrdered).data().toString(), QStringLiteral("75"));
        // With no season start, "Saldo to Receive" shows nothing.
        QCOMPARE(index(TfrmProducts::ColSaldo).data().toString(), QString());

        // Once a start is typed, the stored quantity beside it is kept: 2099-03-01/75.
        typeInto(TfrmProducts::ColStart, QStringLiteral("01-03-2099"));
        QCOMPARE(stored(), QStringLiteral("2099-03-01/75"));
        QCOMPARE(index(TfrmProducts::ColOrdered).data().toString(), QStringLiteral("75"));
        // Belgium has no reservations, so the saldo equals the ordered 75.
        QCOMPARE(index(TfrmProducts::ColSaldo).data().toString(), QStringLiteral("75"));

        // Clearing the start stores NULL again and leaves the quantity at 75.
        typeInto(TfrmProducts::ColStart, QString());
        QCOMPARE(stored(), QStringLiteral("-/75"));
        QCOMPARE(index(TfrmProducts::ColOrdered).data().toString(), QStringLiteral("75"));
        // The cleared start shows as an empty cell.
        QCOMPARE(index(TfrmProducts::ColStart).data().toString(), QString());
        QVERIFY(m_messages.isEmpty());
    }

    // Tab in the season figures goes on to the next figure with what was
    // typed stored; a figure that cannot be stored is refused with a
    // message and comes back in its cell to be put right, never lost. Each
    // step as testshell::pressInGrid takes it, from the editor of Belgium's
    // "Start" (line 1; Start is column 4, Ordered 5).
    void seasonTypingGoesOnWithTab_data()
    {
        // Each step is read by testshell::pressInGrid: a text to type, a key with the place it is
        // pressed in ("editor r,c" or "grid r,c"), or a "shows" check.
        QTest::addColumn<QStringList>("steps");
        // The plain messages expected, in order.
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("stored"); // Belgium's start and ordered quantity
        // Tab from Start stores it and opens Ordered. Tab from Ordered stores it and opens the
        // next line's Start.
        QTest::newRow("Start, then Ordered, then the next region")
            << QStringList{"01-03-2099", "Tab editor 1,5", "75", "Tab editor 2,4", "Escape grid 2,4"} << QStringList{}
            << "2099-03-01/75";
        // Shift+Tab goes back from Ordered to Start, and from Start to the line before's Ordered.
        QTest::newRow("Shift+Tab from Ordered back to Start")
            << QStringList{"Tab editor 1,5", "75", "Shift+Tab editor 1,4", "01-03-2099", "Shift+Tab editor 0,5",
                           "Escape grid 0,5"}
            << QStringList{} << "2099-03-01/75";
        // A start refused on Tab stays in its cell for correction. The corrected date is then
        // stored when Tab moves on. Ordered is never typed, so it stays NULL.
        QTest::newRow("a start that is no date")
            << QStringList{"31-02-2026", "Tab editor 1,4", "shows 31-02-2026", "Ctrl+A editor 1,4",
                           "01-03-2099", "Tab editor 1,5", "Escape grid 1,5"}
            << QStringList{"\"Start\" must be a date such as 01-03-2026; \"31-02-2026\" is not one. Please correct "
                           "it; nothing has been saved."}
            << "2099-03-01/-";
        // A negative quantity is refused and shown again, so nothing at all is stored.
        QTest::newRow("a negative quantity")
            << QStringList{"Tab editor 1,5", "-4", "Tab editor 1,5", "shows -4", "Escape grid 1,5"}
            << QStringList{"\"Ordered\" cannot be negative. Please correct it; nothing has been saved."} << "-/-";
    }
    // Opens Belgium's "Start" editor and replays the row's steps through pressInGrid.
    void seasonTypingGoesOnWithTab()
    {
        QFETCH(QStringList, steps);
        // Installed before the screen is built, so Tab follows reading order in the screen's
        // widgets.
        kzo::installReadingOrderTabs();
        open(QStringLiteral("admin"));
        m_screen->show();
        m_screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_screen));
        QTableView *grid = testui::child<QTableView>(m_screen, "cxGrid1");
        const QPoint start = grid->visualRect(grid->model()->index(1, TfrmProducts::ColStart)).center();
        // The first click turns season editing on.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, start);
        QVERIFY(m_screen->seasonEditing());
        // The double click opens the editor. QTRY waits until typing goes to it.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, start);
        QTRY_COMPARE(testshell::typingGoesTo(grid), QStringLiteral("editor 1,4"));
        testshell::pressInGrid(grid, steps);
        // QTEST reads the "messages" and "stored" columns without a QFETCH.
        QTEST(m_messages, "messages");
        QTEST(scalar(QStringLiteral("SELECT CONCAT_WS('/', IFNULL(startseason, '-'), IFNULL(ordered, '-')) FROM "
                                    "jos_vm_product WHERE product_id = 101"))
                  .toString(),
              "stored");
    }

    // Two people: a season figure typed into the status grid stores that
    // figure only, over what the grid showed. What another program stored
    // meanwhile in the other figure stays; a change meanwhile of the figure
    // typed is not overwritten: the user is told what it holds now.
    void seasonFigureTypedOverASecondPersonsChange_data()
    {
        // The column typed into, as an int so the data row can hold it.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        // A statement run by a second connection while the cell is being typed.
        QTest::addColumn<QString>("meanwhile");
        // The start and ordered afterwards, or empty if the row is gone.
        QTest::addColumn<QString>("stored");
        // The message expected, or empty for none.
        QTest::addColumn<QString>("message");
        const QString start = QStringLiteral("UPDATE jos_vm_product SET startseason = '2099-05-01' WHERE product_id "
                                             "= 101");
        const QString ordered = QStringLiteral("UPDATE jos_vm_product SET ordered = 60 WHERE product_id = 101");
        // The other figure changed meanwhile is kept: start 2099-05-01 with the typed 75.
        QTest::newRow("ordered typed, start changed meanwhile")
            << int(TfrmProducts::ColOrdered) << "75" << start << "2099-05-01/75" << QString();
        // The same the other way: start 2099-03-01 with the 60 stored meanwhile.
        QTest::newRow("start typed, ordered changed meanwhile")
            << int(TfrmProducts::ColStart) << "01-03-2099" << ordered << "2099-03-01/60" << QString();
        // The typed figure itself changed meanwhile: the 60 stays, the start stays 2099-01-01, and
        // the message names the current value.
        QTest::newRow("ordered typed, ordered changed meanwhile")
            << int(TfrmProducts::ColOrdered) << "75" << ordered << "2099-01-01/60"
            << "\"Ordered\" in Belgium was changed by someone else since this product was opened; it now holds "
               "\"60\". Nothing has been saved: type it again to replace it.";
        // The row deleted meanwhile: nothing left to read and no message.
        QTest::newRow("ordered typed, row removed meanwhile")
            << int(TfrmProducts::ColOrdered) << "75"
            << QStringLiteral("DELETE FROM jos_vm_product WHERE product_id = 101") << QString() << QString();
    }
    // Types one season figure for Belgium while another connection changes the same row before
    // Return.
    void seasonFigureTypedOverASecondPersonsChange()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, meanwhile);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        // Sets a start and a quantity before the screen opens, so the grid shows them as the
        // values the user types over.
        m_shop->run(QStringLiteral(
            "UPDATE jos_vm_product SET startseason = '2099-01-01', ordered = 40 WHERE product_id = 101"));
        open(QStringLiteral("admin"));
        m_screen->show();
        m_screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_screen));
        QTableView *grid = testui::child<QTableView>(m_screen, "cxGrid1");
        const QModelIndex cell = grid->model()->index(1, column); // Belgium, the second line by name
        // A click on "Start" turns season editing on. It must come before the click on the cell
        // typed into, which may be "Ordered".
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(1, TfrmProducts::ColStart)).center());
        QVERIFY(m_screen->seasonEditing());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor && grid->isAncestorOf(editor));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, typed);
        // Runs while the editor is open, after typing and before Return, so the commit meets the
        // changed row.
        m_shop->run(meanwhile); // a second person, while the cell is being typed
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // For the removed row, no row matches and the NULL scalar becomes an empty string.
        QCOMPARE(scalar(QStringLiteral("SELECT CONCAT_WS('/', IFNULL(startseason, '-'), IFNULL(ordered, '-')) FROM "
                                       "jos_vm_product WHERE product_id = 101"))
                     .toString(),
                 stored);
        // No message is expected unless the data row names one.
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
        // After a refusal, the cell is read again from the row: 60 in both conflict cases.
        if (!message.isEmpty()) // the grid shows what is stored
            QCOMPARE(grid->model()->index(1, column).data().toString(), QStringLiteral("60"));
    }

    // In the main window, F2 in the status grid opens the current cell, as
    // in every grid (the window's function keys do not take it), and what
    // is typed there is stored.
    void f2OpensTheStatusCellInTheMainWindow()
    {
        // Registers the back office screens so openScreen can open "Products" inside the main
        // window's frame.
        registerBackofficeScreens();
        // The 1 passed with the user goes to the fixture's openScreen.
        TfrmKZOFrame *frame = openScreen(QStringLiteral("admin"), 1, QStringLiteral("Products"));
        QVERIFY(frame);
        m_form->activateWindow();
        // m_form is the main window the fixture opened.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // The grid is looked up in the frame, not in m_screen, which stays null in this test.
        QTableView *grid = testui::child<QTableView>(frame, "cxGrid1");
        // Belgium is the second line by name; a click on its "Start" lets the
        // administrator edit the season figures; "Ordered" is right of it.
        const QModelIndex start = grid->model()->index(1, TfrmProducts::ColStart);
        // The click on Belgium's "Start" must leave the focus on the grid itself, with no editor
        // open.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(start).center());
        QCOMPARE(QApplication::focusWidget(), grid);
        // The arrow key moves the current cell one column right, from Start to Ordered.
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(grid->currentIndex(), grid->model()->index(1, TfrmProducts::ColOrdered));
        // F2 must reach the grid and open its editor, not be taken as one of the window's function
        // keys.
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor && grid->isAncestorOf(editor));
        QTest::keyClicks(editor, QStringLiteral("75"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // The typed 75 is stored for Belgium's row, product 101.
        QCOMPARE(scalar(QStringLiteral("SELECT ordered FROM jos_vm_product WHERE product_id = 101")).toInt(), 75);
        QVERIFY(m_messages.isEmpty());
    }

    // "Saldo to Receive" shows what the procedure computes, read again after
    // a click in "Published" (answered "No" as well), after the reservation
    // editor and after a season edit.
    void saldoFollowsEveryChange()
    {
        // Starts the Netherlands season (product 100) with 50 ordered and one reservation of 12
        // for A-1 there. The expected saldo at opening is 50 − 12 = 38.
        m_shop->run(
            QStringLiteral("UPDATE jos_vm_product SET startseason = '2020-01-01', ordered = 50 WHERE product_id "
                           "= 100; INSERT INTO jos_kzo_reservations (product_sku, country_id, quantity, `date`) "
                           "VALUES ('A-1', 1, 12, 1600000000)"));
        open(QStringLiteral("admin"));
        // Row 2 of the grid, the Netherlands in name order.
        const auto saldo = [this] { // Netherlands, the third line by name
            return testui::child<QTableView>(m_screen, "cxGrid1")
                ->model()
                ->index(2, TfrmProducts::ColSaldo)
                .data()
                .toString();
        };
        // Adds a reservation row of the given quantity behind the screen's back.
        const auto arrive = [this](int quantity) {
            m_shop->run(QStringLiteral("INSERT INTO jos_kzo_reservations (product_sku, country_id, quantity, `date`) "
                                       "VALUES ('A-1', 1, %1, 1600000000)")
                            .arg(quantity));
        };
        // 50 − 12 = 38.
        QCOMPARE(saldo(), QStringLiteral("38"));
        m_answer = false;
        // Answered "No", and with nothing changed, the saldo stays 38.
        m_screen->GridViewCellClick(statusRow(1), TfrmProducts::ColCheck);
        QCOMPARE(saldo(), QStringLiteral("38"));
        // 8 more reserved elsewhere: 50 − 20 = 30. This shows only after the next click, even
        // though that click is also answered "No".
        arrive(8);
        m_screen->GridViewCellClick(statusRow(1), TfrmProducts::ColCheck);
        QCOMPARE(saldo(), QStringLiteral("30"));
        // 5 more: 50 − 25 = 25, shown after the reservation editor closes.
        arrive(5);
        // The reservation editor, or any dialog, returns 2 at once without changes.
        kzo::answers::set(kzo::answers::AnyDialog,
                          kzo::answers::byDialog([](QDialog *) { return 2; })); // the reservation editor, closed
        m_screen->btnReservationsClick();
        QCOMPARE(saldo(), QStringLiteral("25"));
        // statusRow(1) is the Netherlands record; the click on its "Start" turns season editing
        // on.
        m_screen->GridViewCellClick(statusRow(1), TfrmProducts::ColStart); // season editing on
        QTableView *grid = testui::child<QTableView>(m_screen, "cxGrid1");
        // Row 2 is the Netherlands in the grid's name order.
        const QModelIndex ordered = grid->model()->index(2, TfrmProducts::ColOrdered);
        // Stores 60 through the delegate directly, as the edit helper in
        // seasonFiguresEditedInPlace does.
        QWidget *editor = grid->itemDelegate()->createEditor(grid->viewport(), QStyleOptionViewItem(), ordered);
        static_cast<QLineEdit *>(editor)->setText(QStringLiteral("60"));
        grid->itemDelegate()->setModelData(editor, grid->model(), ordered);
        delete editor;
        // 60 − 25 = 35.
        QCOMPARE(saldo(), QStringLiteral("35"));
        QVERIFY(m_messages.isEmpty());
    }

    // Deactivates and reactivates the focused SKU, and toggles between active and inactive
    // products. With nothing focused, deactivating shows a message.
    void deactivateAndActivate()
    {
        open(QStringLiteral("admin"));
        // Sets active to 0 on both A-1 rows, and the active list keeps only B-2.
        m_screen->btnDeActivateClick();
        QCOMPARE(scalar(QStringLiteral("SELECT SUM(active) FROM jos_vm_product WHERE product_sku = 'A-1'")).toInt(), 0);
        QCOMPARE(listed(), QStringList{QStringLiteral("B-2")});
        // Switches to the inactive products; both button captions change with it.
        m_screen->btnNoLongerUsedClick();
        QCOMPARE(testui::child<kzo::ThemedButton>(m_screen, "btnNoLongerUsed")->text(),
                 QStringLiteral("Show Active Products"));
        QCOMPARE(testui::child<kzo::ThemedButton>(m_screen, "btnDeActivate")->text(),
                 QStringLiteral("Activate Product"));
        // Only A-1 is inactive, and the card follows it.
        QCOMPARE(listed(), QStringList{QStringLiteral("A-1")});
        QCOMPARE(testui::child<kzo::PropertyGrid>(m_screen, "ContentGrid")->text(QStringLiteral("ContentSKU")),
                 QStringLiteral("A-1"));
        // The same button now activates: both A-1 rows are active again, so the sum is 2.
        m_screen->btnDeActivateClick();
        QCOMPARE(scalar(QStringLiteral("SELECT SUM(active) FROM jos_vm_product WHERE product_sku = 'A-1'")).toInt(), 2);
        // Back to active products, and the button caption is restored.
        m_screen->btnNoLongerUsedClick();
        QCOMPARE(testui::child<kzo::ThemedButton>(m_screen, "btnDeActivate")->text(),
                 QStringLiteral("DeActivate Product"));
        QCOMPARE(listed(), (QStringList{QStringLiteral("A-1"), QStringLiteral("B-2")}));
        // Nothing focused: the message.
        testui::child<QLineEdit>(m_screen, "SearchEdit")->setText(QStringLiteral("nothing like this"));
        // The timer's slot is called directly so the list is read at once.
        m_screen->Timer1Timer();
        m_screen->btnDeActivateClick();
        // With nothing focused, the button only shows the SelectOne message.
        QCOMPARE(m_messages, QStringList{products::Text::SelectOne});
    }

    // A new product through both dialogs as the user gives it: the
    // creation reads the screen's list, the new SKU's rows and the card
    // with its commit (two exchanges from "Create" to the card shown), the
    // card's save the list and rows again with its own (two from "Save").
    void newProductSavedThroughBothDialogs()
    {
        // A new SKU is created in two regions through TdlgNewProduct and filled in through
        // TdlgProductEdit. Both run inside one click on "New".
        open(QStringLiteral("admin"));
        m_screen->show();
        // The counter and observer are armed inside the dialog handler, right before each button,
        // so each measure starts at the click.
        kzo::db::Connection &c = *m_data->MyConnection;
        QStringList seen, sent;
        qint64 clicked = -1, toCard = -1;
        // Called for each dialog the screen runs. It must return the dialog's result as an int, so
        // every QCOMPARE/QVERIFY is wrapped in an immediately called lambda: their failure branch
        // returns void.
        kzo::answers::set(
            kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) -> int {
                // Shown so key and mouse clicks reach the dialog's widgets.
                d->show();
                if (auto *dlg = qobject_cast<TdlgNewProduct *>(d)) {
                    seen << QStringLiteral("new");
                    auto *regions = testui::child<QListWidget>(dlg, "Regions");
                    // All three regions are offered to the administrator.
                    [&] { QCOMPARE(regions->count(), 3); }();
                    // The first region, Austria, comes ticked.
                    [&] { QCOMPARE(regions->item(0)->checkState(), Qt::Checked); }();
                    // The leading and trailing blanks must be trimmed: the SKU checked afterwards
                    // is "NEW-9".
                    QTest::keyClicks(testui::child<QLineEdit>(dlg, "SKUEdit"), QStringLiteral("  NEW-9 "));
                    // Austria (first) and Belgium, ticked by the keyboard.
                    regions->setFocus();
                    // If the first Down only sets the current row to 0, a second Down moves to row
                    // 1.
                    QTest::keyClick(regions, Qt::Key_Down);
                    if (regions->currentRow() == 0)
                        QTest::keyClick(regions, Qt::Key_Down);
                    // Space ticks Belgium, the second region.
                    QTest::keyClick(regions, Qt::Key_Space);
                    [&] { QCOMPARE(regions->item(1)->checkState(), Qt::Checked); }();
                    // cxCheckBox1 is clicked once before creating.
                    QTest::mouseClick(testui::child<QCheckBox>(dlg, "cxCheckBox1"), Qt::LeftButton);
                    // From here on, the statements are kept for the failure message of the
                    // exchange count.
                    c.setStatementObserver([&sent](const QString &sql) { sent << sql; });
                    clicked = c.exchanges();
                    QTest::mouseClick(testui::child<kzo::ThemedButton>(dlg, "cxButton1"), Qt::LeftButton);
                    // The creating click has run TdlgProductEdit, through this same handler,
                    // before it returns.
                    return dlg->result();
                }
                // Reached for the second dialog. If it is no TdlgProductEdit, the pointer is null
                // and the check below fails.
                auto *edit = qobject_cast<TdlgProductEdit *>(d);
                seen << QStringLiteral("edit");
                // The exchanges from "Create" to this card opening, expected to be 2.
                toCard = c.exchanges() - clicked;
                [&] { QVERIFY2(toCard == 2, qPrintable(sent.join(QLatin1Char('\n')))); }();
                // The screen stands on the new SKU before its card opens.
                [&] { QCOMPARE(m_screen->focusedSku(), QStringLiteral("NEW-9")); }();
                // Before the card opens, the new SKU already shows published in Austria and
                // Belgium with stock 0.
                [&] { QCOMPARE(statusShown(), QStringLiteral("Austria:1:0 Belgium:1:0 Netherlands:0:0")); }();
                // The edit dialog's cancel button is shown for a new product.
                [&] { QVERIFY(edit && !testui::child<kzo::ThemedButton>(edit, "cxButton2")->isHidden()); }();
                [&] { QCOMPARE(testui::child<QLabel>(edit, "cxLabel1")->text(), QStringLiteral("New product")); }();
                auto *grid = testui::child<kzo::PropertyGrid>(edit, "Grid");
                [&] { QCOMPARE(grid->text(QStringLiteral("GridSKU")), QStringLiteral("NEW-9")); }();
                // testshell::enterLine types into the named lines of the dialog's property grid.
                testshell::enterLine(grid, QStringLiteral("GridProductName"), QStringLiteral("Nine"));
                testshell::enterLine(grid, QStringLiteral("GridPrice"), QStringLiteral("2.5"));
                // Measures "Save" on its own, from here.
                sent.clear();
                clicked = c.exchanges();
                QTest::mouseClick(testui::child<kzo::ThemedButton>(edit, "btnSave"), Qt::LeftButton);
                return edit->result();
            }));
        QTest::mouseClick(testui::child<kzo::ThemedButton>(m_screen, "btnNew"), Qt::LeftButton);
        c.setStatementObserver({});
        QCOMPARE(seen, (QStringList{QStringLiteral("new"), QStringLiteral("edit")}));
        // clicked was set before "Save", so this counts the card's save, which must be two
        // exchanges.
        QVERIFY2(c.exchanges() - clicked == 2, qPrintable(sent.join(QLatin1Char('\n'))));
        // One row per ticked region, each with the typed name and price and that region's
        // category: 20 for Belgium, 30 for Austria. byVariant picks the decimals the server
        // variant stores.
        QCOMPARE(
            scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|', p.country_id, p.product_name, p.product_publish, "
                                  "pp.product_price, x.category_id) ORDER BY p.country_id) FROM jos_vm_product p "
                                  "JOIN jos_vm_product_price pp USING (product_id) JOIN "
                                  "jos_vm_product_category_xref x USING (product_id) WHERE p.product_sku = 'NEW-9'"))
                .toString(),
            testdb::byVariant("2|Nine|Y|2.50000|20,3|Nine|Y|2.50000|30", "2|Nine|Y|2.50|20,3|Nine|Y|2.50|30"));
        QCOMPARE(m_screen->focusedSku(), QStringLiteral("NEW-9"));
        QCOMPARE(testui::child<kzo::PropertyGrid>(m_screen, "ContentGrid")->text(QStringLiteral("ContentName")),
                 QStringLiteral("Nine"));
        // The screen shows the new SKU's regions as the creation left them.
        QCOMPARE(statusShown(), QStringLiteral("Austria:1:0 Belgium:1:0 Netherlands:0:0"));
        QVERIFY(m_messages.isEmpty());
    }

    // The edit dialog that follows creation is abandoned, by its button or by Escape.
    void newProductAbandoned_data()
    {
        QTest::addColumn<bool>("byCancel");
        QTest::newRow("Cancel") << true;
        QTest::newRow("Escape") << false;
    }
    // Creates a SKU through the first dialog and abandons the second. Nothing of the new product
    // may remain.
    void newProductAbandoned()
    {
        QFETCH(bool, byCancel);
        open(QStringLiteral("admin"));
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) -> int {
                              // The first dialog is filled in and accepted through its slot,
                              // without being shown.
                              if (auto *dlg = qobject_cast<TdlgNewProduct *>(d)) {
                                  testui::child<QLineEdit>(dlg, "SKUEdit")->setText(QStringLiteral("GONE"));
                                  // Creating here opens the edit dialog, which reaches this
                                  // handler again.
                                  dlg->cxButton1Click();
                                  return dlg->result();
                              }
                              // Abandoned by its "Cancel", or by Escape.
                              d->show();
                              if (byCancel)
                                  QTest::mouseClick(testui::child<kzo::ThemedButton>(d, "cxButton2"), Qt::LeftButton);
                              else
                                  QTest::keyClick(d, Qt::Key_Escape);
                              // The abandoned dialog's own result is returned to the screen.
                              return d->result();
                          }));
        m_screen->btnNewClick();
        // No product row, no extra price row (still the fixture's 3), no category link and no
        // picture.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE product_sku = 'GONE'")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product_price")).toInt(), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product_category_xref")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_kzo_pictures")).toInt(), 0);
        // The list is as it was before "New".
        QCOMPARE(listed(), (QStringList{QStringLiteral("A-1"), QStringLiteral("B-2")}));
    }

    // Input the new product dialog must refuse, each with its reason label.
    void newProductRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("untick");
        QTest::addColumn<QString>("reason");
        // After trimming, " ab " is two characters, below the minimum length.
        QTest::newRow("too short") << " ab " << false << products::Text::MinimumLength;
        // "b-2" matches the existing B-2 in other letter case.
        QTest::newRow("exists in other letters") << "b-2" << false << products::Text::SkuExists;
        // The only ticked region, Austria, is unticked.
        QTest::newRow("no region") << "NEW" << true << products::Text::NoRegionTicked;
    }
    // Builds the dialog directly, with every region read through an empty filter, and presses
    // "Create" through its slot.
    void newProductRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(bool, untick);
        QFETCH(QString, reason);
        open(QStringLiteral("admin"));
        // createNewProduct returns an owning handle; get() gives the raw dialog for isVisibleTo.
        auto dlg = createNewProduct(m_screen, *m_data, products::readRegions(*m_data->MyConnection, QString()));
        testui::child<QLineEdit>(dlg, "SKUEdit")->setText(typed);
        if (untick)
            testui::child<QListWidget>(dlg, "Regions")->item(0)->setCheckState(Qt::Unchecked);
        dlg->cxButton1Click();
        // A result of 0 means the dialog did not accept the input and stays open.
        QCOMPARE(dlg->result(), 0);
        QCOMPARE(testui::child<QLabel>(dlg, "lblReason")->text(), reason);
        QVERIFY(testui::child<QLabel>(dlg, "lblReason")->isVisibleTo(dlg.get()));
        // The field keeps the SKU trimmed, so " ab " reads "ab".
        QCOMPARE(testui::child<QLineEdit>(dlg, "SKUEdit")->text(), typed.trimmed());
        // The button stays enabled so the user can correct the input and try again.
        QVERIFY(testui::child<kzo::ThemedButton>(dlg, "cxButton1")->isEnabled());
        // The fixture's three product rows are unchanged.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product")).toInt(), 3);
    }

    // A rename from a searched list, in every region or in one: the list
    // without the search, the renamed SKU's rows and the quantities to
    // receive of its rows whose season has started come with the rename's
    // commit, two exchanges from "Rename" (what the rename depends on, then
    // the writes with it).
    void renameMovesTheListToTheNewSku_data()
    {
        // SQL run before opening, or empty for no season.
        QTest::addColumn<QString>("season");
        // Typed into the region box. An empty value keeps "AllRegions" ticked.
        QTest::addColumn<QString>("region"); // typed into the region box; empty: every region
        // The list after the rename.
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("status");
        // "region:saldo" per grid line, after the rename.
        QTest::addColumn<QString>("saldo");
        // The product ids that carry A-9 afterwards.
        QTest::addColumn<QString>("renamedIds");
        // Starts the season in both of A-1's regions: the Netherlands with 10 ordered, Belgium
        // with 6. There are no reservations, so the saldos equal the ordered quantities.
        const QString started =
            QStringLiteral("UPDATE jos_vm_product SET startseason = '2020-01-01', ordered = 10 WHERE product_id = 100; "
                           "UPDATE jos_vm_product SET startseason = '2020-02-01', ordered = 6 WHERE product_id = 101");
        // Without a season, the saldo cells are empty.
        QTest::newRow("no season, every region")
            << QString() << QString() << QStringList{"A-9", "B-2"} << "Austria:0:0 Belgium:0:4 Netherlands:1:7"
            << "Austria: Belgium: Netherlands:"
            << "100,101";
        // Both rows are renamed and show their saldos.
        QTest::newRow("season started, every region")
            << started << QString() << QStringList{"A-9", "B-2"} << "Austria:0:0 Belgium:0:4 Netherlands:1:7"
            << "Austria: Belgium:6 Netherlands:10"
            << "100,101";
        // Only Belgium's row 101 is renamed. A-1 stays listed for the Netherlands row 100, and A-9
        // shows nothing there.
        QTest::newRow("season started, one region")
            << started << "Belgium" << QStringList{"A-1", "A-9", "B-2"} << "Austria:0:0 Belgium:0:4 Netherlands:0:0"
            << "Austria: Belgium:6 Netherlands:"
            << "101";
    }
    // Renames A-1 to A-9 from a list narrowed by a search, then checks the list, the card, the
    // status grid and the database.
    void renameMovesTheListToTheNewSku()
    {
        QFETCH(QString, season);
        QFETCH(QString, region);
        QFETCH(QStringList, listed);
        QFETCH(QString, status);
        QFETCH(QString, saldo);
        QFETCH(QString, renamedIds);
        if (!season.isEmpty())
            m_shop->run(season);
        open(QStringLiteral("admin"));
        m_screen->show();
        auto *search = testui::child<QLineEdit>(m_screen, "SearchEdit");
        // Typed "Alpha", so only A-1 is listed when the rename starts.
        QTest::keyClicks(search, QStringLiteral("Alpha"));
        QTRY_COMPARE(this->listed(), QStringList{QStringLiteral("A-1")});
        // The field's clear button shows while it holds text.
        const auto clearShown = [search] {
            const QList<QToolButton *> buttons = search->findChildren<QToolButton *>();
            return std::any_of(buttons.begin(), buttons.end(), [](const QToolButton *b) { return b->isVisible(); });
        };
        QTRY_VERIFY(clearShown());
        kzo::db::Connection &c = *m_data->MyConnection;
        QStringList sent;
        qint64 clicked = -1;
        // The only dialog expected here is TdlgChangeSKU.
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) -> int {
                              [&] { QVERIFY(qobject_cast<TdlgChangeSKU *>(d)); }();
                              d->show();
                              QTest::keyClicks(testui::child<QLineEdit>(d, "SKUEdit"), QStringLiteral("A-9"));
                              // The box comes ticked for every region.
                              [&] { QVERIFY(testui::child<QCheckBox>(d, "AllRegions")->isChecked()); }();
                              if (!region.isEmpty()) {
                                  // Tab from the SKU field moves to the region box. Typing a
                                  // region there unticks "AllRegions".
                                  QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
                                  QTest::keyClicks(d->focusWidget(), region);
                                  [&] { QVERIFY(!testui::child<QCheckBox>(d, "AllRegions")->isChecked()); }();
                              }
                              c.setStatementObserver([&sent](const QString &sql) { sent << sql; });
                              clicked = c.exchanges();
                              // The exchange count is taken from this click on "Rename".
                              QTest::mouseClick(testui::child<kzo::ThemedButton>(d, "btnRename"), Qt::LeftButton);
                              return d->result();
                          }));
        QTest::mouseClick(testui::child<kzo::ThemedButton>(m_screen, "btnChangeSKU"), Qt::LeftButton);
        c.setStatementObserver({});
        // clicked stays -1 if the handler never ran.
        QVERIFY(clicked >= 0);
        // Two exchanges: what the rename depends on, then the writes with the commit.
        QVERIFY2(c.exchanges() - clicked == 2, qPrintable(sent.join(QLatin1Char('\n'))));
        // The rename clears the search.
        QCOMPARE(search->text(), QString());
        // The clear button fades out rather than vanishing at once.
        QTest::qWait(300); // the button fades out
        QVERIFY(!clearShown());
        QCOMPARE(this->listed(), listed);
        // The screen stands on the new SKU, and so does the card.
        QCOMPARE(m_screen->focusedSku(), QStringLiteral("A-9"));
        QCOMPARE(testui::child<kzo::PropertyGrid>(m_screen, "ContentGrid")->text(QStringLiteral("ContentSKU")),
                 QStringLiteral("A-9"));
        QCOMPARE(statusShown(), status);
        QStringList saldoShown;
        QAbstractItemModel *m = testui::child<QTableView>(m_screen, "cxGrid1")->model();
        // The grid's lines in name order, with the Saldo cell for each.
        for (int r = 0; r < m->rowCount(); ++r)
            saldoShown << m->index(r, TfrmProducts::ColRegion).data().toString() + QLatin1Char(':')
                    + m->index(r, TfrmProducts::ColSaldo).data().toString();
        QCOMPARE(saldoShown.join(QLatin1Char(' ')), saldo);
        // An empty text if no row carries A-9.
        QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(product_id ORDER BY product_id) FROM jos_vm_product WHERE "
                                       "product_sku = 'A-9'"))
                     .toString(),
                 renamedIds);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
    }

    // In "qorshop", a selected customer (region 2) limits the regions offered for a new product to
    // that one. With 0 every region is offered, and "broltoshop" always offers every region.
    void qorshopOffersTheSelectedCustomerOnly()
    {
        const QList<products::Region> all{{1, QStringLiteral("A")}, {2, QStringLiteral("B")}};
        QCOMPARE(newProductRegions(all, QStringLiteral("qorshop"), 2).size(), 1);
        QCOMPARE(newProductRegions(all, QStringLiteral("qorshop"), 2).first().id, 2);
        QCOMPARE(newProductRegions(all, QStringLiteral("qorshop"), 0).size(), 2);
        QCOMPARE(newProductRegions(all, QStringLiteral("broltoshop"), 2).size(), 2);
    }

    // A card's save and a reservation's save through the screen: the write,
    // then the commit with the list and the card read again, in two
    // exchanges from the dialog's button; the screen shows what was written.
    void savesReadTheScreenAgainWithTheirCommit_data()
    {
        // True saves through the reservation editor, false through the product card.
        QTest::addColumn<bool>("reservation");
        QTest::newRow("product card") << false;
        QTest::newRow("reservation") << true;
    }
    // Saves once through a dialog and checks that the screen's rows match the database, with two
    // exchanges from the dialog's button.
    void savesReadTheScreenAgainWithTheirCommit()
    {
        QFETCH(bool, reservation);
        open(QStringLiteral("admin"));
        // The SKU focused after opening, A-1 with this fixture.
        const QString sku = m_screen->focusedSku();
        QVERIFY(!sku.isEmpty());
        kzo::db::Connection &c = *m_data->MyConnection;
        qint64 clicked = -1;
        QStringList sent;
        kzo::answers::set(
            kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) -> int {
                d->show();
                if (reservation) {
                    // Opens the stock edit and adds one to the first row's difference, so the
                    // stock sum should rise by 1.
                    QTest::mouseClick(testui::child<kzo::ThemedButton>(d, "btnStockEdit"), Qt::LeftButton);
                    QTest::mouseClick(testui::child<QToolButton>(d, "DifferencePlus0"), Qt::LeftButton);
                } else {
                    // Sets the name on the card dialog without typing.
                    testui::child<kzo::PropertyGrid>(d, "Grid")->setValue(QStringLiteral("GridProductName"),
                                                                          QStringLiteral("Saved name"));
                }
                c.setStatementObserver([&sent](const QString &sql) { sent << sql; });
                clicked = c.exchanges();
                // The reservation dialog saves with "cxButton1", the card with "btnSave".
                QTest::mouseClick(testui::child<kzo::ThemedButton>(d, reservation ? "cxButton1" : "btnSave"),
                                  Qt::LeftButton);
                return d->result();
            }));
        // The stock sum is read before the dialog runs, to compare with what the screen shows
        // after.
        const qint64 stockBefore =
            scalar(QStringLiteral("SELECT SUM(product_in_stock) FROM jos_vm_product WHERE product_sku = '%1'").arg(sku))
                .toLongLong();
        if (reservation)
            m_screen->btnReservationsClick();
        else
            m_screen->btnEditClick();
        c.setStatementObserver({});
        // Cleared here since the handler captures locals by reference.
        kzo::answers::set(kzo::answers::AnyDialog, {});
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        QVERIFY(clicked >= 0);
        QVERIFY2(c.exchanges() - clicked == 2, qPrintable(sent.join(QLatin1Char('\n'))));
        // What the screen shows is what the rows hold now.
        const kzo::db::Query &rows = m_screen->skuRows();
        qint64 shownStock = 0;
        for (int r = 0; r < rows.recordCount(); ++r)
            shownStock += kzo::db::Dataset::toInt(rows.valueAt(r, rows.fieldIndex(QStringLiteral("product_in_stock"))));
        // The reservation save adds 1 to the total stock; the card save leaves it as it was.
        QCOMPARE(shownStock, stockBefore + (reservation ? 1 : 0));
        // The screen's sum must match what the database now holds.
        QCOMPARE(
            scalar(QStringLiteral("SELECT SUM(product_in_stock) FROM jos_vm_product WHERE product_sku = '%1'").arg(sku))
                .toLongLong(),
            shownStock);
        if (!reservation) {
            // The new name is on the rows the screen holds, and on every stored row of the SKU.
            QCOMPARE(rows.asString(QStringLiteral("product_name")), QStringLiteral("Saved name"));
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE product_sku = '%1' AND "
                                           "product_name = 'Saved name'")
                                .arg(sku))
                         .toInt(),
                     rows.recordCount());
        }
    }

    // A trigger refuses the price 99. The first save shows the error and keeps the dialog; a
    // second save with 98 succeeds.
    void editSavesOrShowsTheError()
    {
        open(QStringLiteral("admin"));
        // The fixture's addFailingTrigger is given the price table, "UPDATE" and the condition
        // NEW.product_price = 99.
        m_shop->addFailingTrigger(QStringLiteral("jos_vm_product_price"), QStringLiteral("UPDATE"),
                                  QStringLiteral("NEW.product_price = 99"));
        int attempts = 0;
        kzo::answers::set(
            kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) -> int {
                // Each QCOMPARE is wrapped in its own lambda, since this handler returns int.
                auto *edit = qobject_cast<TdlgProductEdit *>(d);
                [&] {
                    QCOMPARE(testui::child<QLabel>(edit, "cxLabel1")->text(),
                             QStringLiteral("Edit Current selected Product"));
                }();
                // The price comes from the first price row of the shown row: 1234.5.
                [&] { // the price of the shown row's first price row
                    QCOMPARE(
                        testui::child<kzo::PropertyGrid>(edit, "Grid")->value(QStringLiteral("GridPrice")).toDouble(),
                        1234.5);
                }();
                [&] {
                    QCOMPARE(testui::child<kzo::PropertyGrid>(edit, "Grid")->text(QStringLiteral("GridLocation")),
                             QStringLiteral("L1"));
                }();
                // The free field's caption comes from the parameters, as on the card.
                [&] {
                    QCOMPARE(testui::child<kzo::PropertyGrid>(edit, "Grid")->caption(QStringLiteral("GridExtraVeld3")),
                             QStringLiteral("Colour"));
                }();
                testui::child<kzo::PropertyGrid>(edit, "Grid")
                    ->setValue(QStringLiteral("GridProductName"), QStringLiteral("Alpha tee"));
                testui::child<kzo::PropertyGrid>(edit, "Grid")
                    ->setValue(QStringLiteral("GridPrice"), QStringLiteral("99"));
                // This save hits the trigger, and the dialog's result stays 0.
                edit->btnSaveClick();
                ++attempts;
                // If the first save was accepted, the handler returns at once and attempts stays
                // 1.
                if (edit->result() == 1)
                    return 1;
                // The error was shown and the dialog is still usable.
                testui::child<kzo::PropertyGrid>(edit, "Grid")
                    ->setValue(QStringLiteral("GridPrice"), QStringLiteral("98"));
                // 98 passes the trigger, and this result closes the dialog.
                edit->btnSaveClick();
                ++attempts;
                return edit->result();
            }));
        m_screen->btnEditClick();
        // Two saves: the first refused, the second accepted.
        QCOMPARE(attempts, 2);
        // The refusal said in words, as read back; the server's text a detail.
        QCOMPARE(m_messages,
                 QStringList{QStringLiteral("The shop database refused the save of the product A-1. Nothing "
                                            "was saved. Your typing is still in the dialog: press Save to "
                                            "save it again.\r(The shop database said: refused by trigger)")});
        // Both A-1 rows end with the new name and the price 98 from the second save.
        QCOMPARE(
            scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(product_name, ':', product_price)) FROM jos_vm_product "
                                  "JOIN jos_vm_product_price USING (product_id) WHERE product_sku = 'A-1'"))
                .toString(),
            testdb::byVariant("Alpha tee:98.00000,Alpha tee:98.00000", "Alpha tee:98.00,Alpha tee:98.00"));
        // The card shows the saved name.
        QCOMPARE(testui::child<kzo::PropertyGrid>(m_screen, "ContentGrid")->text(QStringLiteral("ContentName")),
                 QStringLiteral("Alpha tee"));
    }

    // Another program saves while the dialog is open: the dialog writes
    // only what was typed in it; a field both changed is named with what it
    // holds now, the dialog stays open with the typing, and a second Save
    // replaces it knowingly.
    void editWhileAnotherProgramWrites()
    {
        // Another connection changes Belgium's row while the dialog is open. The dialog must
        // refuse the field both changed, keep the typing, and overwrite on a second save.
        open(QStringLiteral("admin"));
        QList<int> results;
        QString typedAfterRefusal;
        kzo::answers::set(
            kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) -> int {
                auto *edit = qobject_cast<TdlgProductEdit *>(d);
                edit->show();
                // Runs after the dialog is shown, so the dialog still holds the values it read
                // before the change.
                m_shop->run(
                    QStringLiteral("UPDATE jos_vm_product SET product_name = 'Name-by-A', location = 'By-A' WHERE "
                                   "product_id = 101"));
                // The name line's own editor, typed into with focus, so the change counts as
                // typed.
                auto *name = qobject_cast<QLineEdit *>(
                    testui::child<kzo::PropertyGrid>(edit, "Grid")->editor(QStringLiteral("GridProductName")));
                name->setFocus();
                name->selectAll();
                QTest::keyClicks(name, QStringLiteral("Name-by-B"));
                // The first save meets the name changed meanwhile and is refused, leaving the
                // result at 0.
                QTest::mouseClick(testui::child<kzo::ThemedButton>(edit, "btnSave"), Qt::LeftButton);
                results << edit->result();
                typedAfterRefusal =
                    testui::child<kzo::PropertyGrid>(edit, "Grid")->value(QStringLiteral("GridProductName")).toString();
                // The second save replaces the name knowingly.
                QTest::mouseClick(testui::child<kzo::ThemedButton>(edit, "btnSave"), Qt::LeftButton);
                results << edit->result();
                return edit->result();
            }));
        m_screen->btnEditClick();
        // 0 after the refusal, 1 after the second save.
        QCOMPARE(results, (QList<int>{0, 1}));
        QCOMPARE(
            m_messages,
            QStringList{products::Text::changedMeanwhile(QStringLiteral("Product Name"), QStringLiteral("Name-by-A"))});
        // The typing survives the refusal.
        QCOMPARE(typedAfterRefusal, QStringLiteral("Name-by-B"));
        // Both rows carry the typed name. Only the location of row 101, which was not typed, keeps
        // the other program's "By-A".
        QCOMPARE(
            scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|', product_name, location) ORDER BY product_id) "
                                  "FROM jos_vm_product WHERE product_sku = 'A-1'"))
                .toString(),
            QStringLiteral("Name-by-B|L1,Name-by-B|By-A"));
    }

    // The server goes away under a save or a rename: the user is told once,
    // by the notice of the loss, not again by each step that failed with it.
    void cutShortByTheServerShowsOneMessage_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::newRow("product edit") << false;
        QTest::newRow("SKU rename") << true;
    }
    // Kills the server session inside the dialog, then saves or renames. Exactly one message must
    // follow, and the rows must stay as they were.
    void cutShortByTheServerShowsOneMessage()
    {
        QFETCH(bool, rename);
        // Opened before the screen, since the main form tells of the lost connection.
        openMainForm(); // tells of a lost connection
        open(QStringLiteral("admin"));
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) -> int {
                              // Drops the session before the save or rename runs.
                              testshell::killSession(*m_data->MyConnection, m_shop->conn());
                              if (auto *edit = qobject_cast<TdlgProductEdit *>(d)) {
                                  testui::child<kzo::PropertyGrid>(edit, "Grid")
                                      ->setValue(QStringLiteral("GridProductName"), QStringLiteral("Cut short"));
                                  edit->btnSaveClick();
                              } else if (auto *dlg = qobject_cast<TdlgChangeSKU *>(d)) {
                                  testui::child<QLineEdit>(dlg, "SKUEdit")->setText(QStringLiteral("A-9"));
                                  dlg->btnRenameClick();
                              }
                              // A result other than 1 is turned into 2, so the screen sees the
                              // dialog closed.
                              return d->result() == 1 ? 1 : 2;
                          }));
        if (rename)
            m_screen->btnChangeSKUClick();
        else
            m_screen->btnEditClick();
        // Waits for the notice, which comes once the failed step has returned.
        QTest::qWait(50); // the notice of the loss comes once the failed step has returned
        QCOMPARE(m_messages.size(), 1);
        // The one message is the notice of the loss, matched only by containing "connection".
        QVERIFY2(m_messages.first().contains(QLatin1String("connection"), Qt::CaseInsensitive),
                 qPrintable(m_messages.first()));
        // Neither the new name nor the rename reached products 100 and 101.
        QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(DISTINCT CONCAT(product_sku, ':', product_name)) FROM "
                                       "jos_vm_product WHERE product_id IN (100, 101)"))
                     .toString(),
                 QStringLiteral("A-1:Alpha shirt"));
    }

    // A save cut by the lost connection after the product rows and before
    // the price: nothing is said at once (the main window tells of the
    // loss); once connected again the rows are read back and the user is
    // told once which fields were saved. The dialog keeps the typing, and a
    // second Save writes the rest.
    void editCutShortSaysWhatWasSaved_data()
    {
        // The storage engine the two tables are switched to.
        QTest::addColumn<QString>("engine");
        // The sentence expected after the message's first sentence.
        QTest::addColumn<QString>("told"); // after the first sentence
        // name:hs_code:price of both rows right after the cut.
        QTest::addColumn<QString>("rowsLeft");
        // MyISAM keeps each statement, so the name and HS code written before the price survive
        // the cut.
        QTest::newRow("tables that keep each statement")
            << "MyISAM"
            << "\"Product Name\" and \"HS Code\" were saved; \"Price\" was not."
            << "Cut name:8471:1234.50000,Cut name:8471:1234.50000";
        // InnoDB rolls the whole save back, leaving the fixture's name, no HS code and the old
        // price.
        QTest::newRow("transactional tables") << "InnoDB"
                                              << "Nothing was saved."
                                              << "Alpha shirt::1234.50000,Alpha shirt::1234.50000";
    }
    // Cuts the connection at the price update of a save, reconnects, and checks the one message
    // and the final save.
    void editCutShortSaysWhatWasSaved()
    {
        QFETCH(QString, engine);
        QFETCH(QString, told);
        QFETCH(QString, rowsLeft);
        // Both product tables take the engine of the row.
        m_shop->run(QStringLiteral("ALTER TABLE jos_vm_product ENGINE=%1; ALTER TABLE jos_vm_product_price ENGINE=%1")
                        .arg(engine));
        // Called right after the engine change and before the screen opens.
        m_data->MyConnection->schema().forget();
        open(QStringLiteral("admin"));
        // Reads both A-1 rows as name:hs_code:price. The price is cast to five decimals so both
        // variants read alike.
        const auto rows = [this] {
            return scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', product_name, hs_code, "
                                         "CAST(product_price AS DECIMAL(15, 5))) ORDER BY product_id) FROM "
                                         "jos_vm_product JOIN jos_vm_product_price USING (product_id) WHERE "
                                         "product_sku = 'A-1'"))
                .toString();
        };
        QString afterCut;
        QList<int> results;
        kzo::answers::set(
            kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) -> int {
                auto *edit = qobject_cast<TdlgProductEdit *>(d);
                edit->show();
                auto *grid = testui::child<kzo::PropertyGrid>(edit, "Grid");
                // Types name, HS code and price, each in its own editor after selecting what it
                // held.
                for (const auto &[line, typed] : {std::pair{"GridProductName", "Cut name"},
                                                  std::pair{"GridHSCode", "8471"}, std::pair{"GridPrice", "99"}}) {
                    auto *field = qobject_cast<QLineEdit *>(grid->editor(QString::fromLatin1(line)));
                    field->setFocus();
                    field->selectAll();
                    QTest::keyClicks(field, QString::fromLatin1(typed));
                }
                auto *save = testui::child<kzo::ThemedButton>(edit, "btnSave");
                [&] {
                    // clickCutShort presses "Save" and cuts the connection at the UPDATE of
                    // jos_vm_product_price. The QVERIFY is wrapped, since this handler returns
                    // int.
                    QVERIFY(testcut::clickCutShort(*m_shop, *m_data->MyConnection, save,
                                                   QStringLiteral("jos_vm_product_price"), QStringLiteral("UPDATE")));
                }();
                results << edit->result();
                // Nothing may have been said at this point, so afterCut starts empty.
                afterCut = m_messages.join(QLatin1Char('|'));
                // Reconnects as the main window would. The message comes afterwards, once the rows
                // are read back.
                m_data->MyConnection->open(); // as the main window does at the next action
                // Waits for that one message.
                [&] { QTRY_COMPARE(m_messages.size(), 1); }();
                results << edit->result();
                // Adds the rows after the cut and the price still typed in the dialog, "99".
                afterCut +=
                    QLatin1Char('#') + rows() + QLatin1Char('#') + grid->value(QStringLiteral("GridPrice")).toString();
                // The second save writes everything that is left.
                QTest::mouseClick(save, Qt::LeftButton);
                results << edit->result();
                return edit->result();
            }));
        m_screen->btnEditClick();
        // 0 after the cut, 0 after reconnecting, 1 after the second save.
        QCOMPARE(results, (QList<int>{0, 0, 1}));
        // The empty message list before reconnecting, then the rows, then the typed price.
        QCOMPARE(afterCut, QStringLiteral("#") + rowsLeft + QStringLiteral("#99"));
        // One message only: the loss, what was saved, and that the typing remains.
        QCOMPARE(m_messages,
                 QStringList{QStringLiteral("The connection to the database server was lost while the product A-1 was "
                                            "being saved. ")
                             + told
                             + QStringLiteral(" Your typing is still in the dialog: press Save to save it again.")});
        // After the second save, both rows hold all three typed values.
        QCOMPARE(rows(), QStringLiteral("Cut name:8471:99.00000,Cut name:8471:99.00000"));
    }

    void editRefusesTextTheColumnCannotHold_data()
    {
        // The edit dialog's line that is typed into.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("typed");
        // An empty value means the column holds it and the save goes through.
        QTest::addColumn<QString>("named"); // the caption the message names
        // 300 characters in the free field, named by its caption "Colour".
        QTest::newRow("free field too long") << "GridExtraVeld3" << QString(300, QLatin1Char('x')) << "Colour";
        // 65 characters in the name.
        QTest::newRow("name too long") << "GridProductName" << QString(65, QLatin1Char('n')) << "Product Name";
        // A character outside the BMP in the location is refused only where testdb::shopLike()
        // holds.
        QTest::newRow("emoji in the location")
            << "GridLocation" << QString::fromUtf8("Shelf \xF0\x9F\x93\xA6") << (testdb::shopLike() ? "Location" : "");
        // A name of only a blank counts as empty.
        QTest::newRow("empty name") << "GridProductName"
                                    << " "
                                    << "Product Name";
        QTest::newRow("negative price") << "GridPrice"
                                        << "-1.5"
                                        << "Price";
        // Three decimals in the price are refused only where testdb::shopLike() holds.
        QTest::newRow("more decimals than the price column holds") << "GridPrice"
                                                                   << "2.125" << (testdb::shopLike() ? "Price" : "");
        QTest::newRow("a weight beyond the column") << "GridWeight"
                                                    << "12345678901.5"
                                                    << "Weight";
        QTest::newRow("a minimum stock beyond the column") << "GridMinimumStock"
                                                           << "99999999999"
                                                           << "Minimum stock";
    }
    // Types one value the column cannot hold and saves. It must be refused by caption, with
    // nothing written.
    void editRefusesTextTheColumnCannotHold()
    {
        QFETCH(QString, line);
        QFETCH(QString, typed);
        QFETCH(QString, named);
        open(QStringLiteral("admin"));
        // Refused before anything is written, also where the server would cut or change it unseen.
        m_data->MyConnection->execute(QStringLiteral("SET SESSION sql_mode = ''"));
        // Name, location and free field of both rows, before the save.
        const QString before = scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', product_name, location, "
                                                     "vrijveld3)) FROM jos_vm_product WHERE product_sku = 'A-1'"))
                                   .toString();
        int result = -1;
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) -> int {
                              auto *edit = qobject_cast<TdlgProductEdit *>(d);
                              // setValue puts the text on the line directly, without typing.
                              testui::child<kzo::PropertyGrid>(edit, "Grid")->setValue(line, typed);
                              edit->btnSaveClick();
                              result = edit->result();
                              return result;
                          }));
        m_screen->btnEditClick();
        // The variant's column holds the value, so the save is accepted without a message.
        if (named.isEmpty()) { // a column that holds it: stored as typed
            QCOMPARE(result, 1);
            QVERIFY(m_messages.isEmpty());
            return;
        }
        // A result of 0 means the dialog was still open when the message was shown.
        QCOMPARE(result, 0); // still open when the message was shown
        QCOMPARE(m_messages.size(), 1);
        // The message starts with the caption in quotes, e.g. "\"Colour\"".
        QVERIFY2(m_messages.first().startsWith(QLatin1Char('"') + named + QLatin1Char('"')),
                 qPrintable(m_messages.first()));
        // Neither the text fields nor the numbers are written.
        QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', product_name, location, vrijveld3)) FROM "
                                       "jos_vm_product WHERE product_sku = 'A-1'"))
                     .toString(),
                 before);
        // Weight, minimum stock and price stay as the fixture left them.
        QCOMPARE(
            scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', product_weight, minimum_stock, product_price)) "
                                  "FROM jos_vm_product JOIN jos_vm_product_price USING (product_id) WHERE "
                                  "product_sku = 'A-1'"))
                .toString(),
            testdb::byVariant("0.0000:0:1234.50000,0.0000:0:1234.50000", "0.0000:0:1234.50,0.0000:0:1234.50"));
    }

    // The price typed over what the cell shows, key by key or in a burst of
    // keys (fast typing): either way the same result. What the price rows
    // cannot hold (nothing, a negative number, a text, too many digits) is
    // refused by the field's name and nothing is written; a price is
    // written into every price row of the SKU.
    void priceTypedFastOrSlow_data()
    {
        // The closing sentence of every refusal.
        const QString again = QStringLiteral(" Please correct it; nothing has been saved.");
        // Each typed price with its refusal. An empty refusal means it is stored.
        const QList<std::pair<const char *, QString>> cases{
            {"", QStringLiteral("\"Price\" needs a number. Please fill it in; nothing has been saved.")},
            {"-5", QStringLiteral("\"Price\" cannot be negative.") + again},
            {"12abc", QStringLiteral("\"Price\" must be a number; \"12abc\" is not one.") + again},
            {"99999999999999",
             testdb::byVariant("\"Price\" must lie between 0 and 9999999999.99999 in the shop database.",
                               "\"Price\" must lie between 0 and 9999999999.99 in the shop database.")
                 + again},
            {"7.25", QString()},
        };
        // addTypingRows makes rows with "typed", "fast" and "refusal" from these cases.
        testshell::addTypingRows(cases);
    }
    // Types the price into the edit dialog, fast or slow, then Tab and Save. The price is either
    // stored in both A-1 price rows or refused with nothing written.
    void priceTypedFastOrSlow()
    {
        QFETCH(QString, typed);
        QFETCH(bool, fast);
        const testshell::Typing typing = fast ? testshell::Typing::Fast : testshell::Typing::Slow;
        QFETCH(QString, refusal);
        open(QStringLiteral("admin"));
        int result = -1;
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) -> int {
                              d->show();
                              // Wrapped, since this handler returns int.
                              [&] { QVERIFY(QTest::qWaitForWindowExposed(d)); }();
                              auto *price = qobject_cast<QLineEdit *>(
                                  testui::child<kzo::PropertyGrid>(d, "Grid")->editor(QStringLiteral("GridPrice")));
                              // The click and F2 open the price line for editing. Ctrl+A and
                              // Backspace then empty it.
                              QTest::mouseClick(price, Qt::LeftButton);
                              QTest::keyClick(price, Qt::Key_F2);
                              QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
                              QTest::keyClick(price, Qt::Key_Backspace);
                              // Types to the dialog, key by key or in a burst, as the row asks.
                              testshell::typeKeys(d, typed, typing);
                              // Either way the field must hold exactly what was typed.
                              [&] { QCOMPARE(price->text(), typed); }();
                              QTest::keyClick(price, Qt::Key_Tab);
                              QTest::mouseClick(testui::child<kzo::ThemedButton>(d, "btnSave"), Qt::LeftButton);
                              result = d->result();
                              // Any result other than 1 is turned into 2, so the dialog closes
                              // even after a refusal.
                              return result == 1 ? 1 : 2;
                          }));
        m_screen->btnEditClick();
        const QString prices =
            scalar(QStringLiteral("SELECT GROUP_CONCAT(product_price ORDER BY product_id) FROM jos_vm_product_price "
                                  "WHERE product_id IN (100, 101)"))
                .toString();
        if (refusal.isEmpty()) {
            QCOMPARE(result, 1);
            QCOMPARE(m_messages, QStringList{});
            // A price is written to every price row of the SKU: products 100 and 101.
            QCOMPARE(prices, testdb::byVariant("7.25000,7.25000", "7.25,7.25"));
        } else {
            QCOMPARE(result, 0); // still open when the message was shown
            QCOMPARE(m_messages, QStringList{refusal});
            // The fixture's 1234.5 remains in both rows.
            QCOMPARE(prices, testdb::byVariant("1234.50000,1234.50000", "1234.50,1234.50"));
        }
    }

    // The card's and the edit dialog's numbers read as the user's other
    // numbers do: every stored decimal and no padding, with the thousands
    // separator. What a save writes is what the user left or typed: a number
    // left alone is written back as stored (never rounded through what it
    // shows), one typed with a thousands separator is that number.
    void cardNumbersShowAndSaveAsStored_data()
    {
        // The dialog's line typed into; empty means saved without typing.
        QTest::addColumn<QString>("line"); // the edit dialog's line typed into; empty: saved untouched
        QTest::addColumn<QString>("typed");
        // weight:length:width:minimum stock:price, the same for both A-1 rows.
        QTest::addColumn<QString>("stored"); // weight:length:width:minimum stock:price, in both regions
        // The variant that keeps five decimals stores 2.12345; the other stores 2.12.
        const QString price = testdb::byVariant("2.12345", "2.12");
        // Saved untouched, the numbers come back exactly as stored, not rounded to what the fields
        // show.
        QTest::newRow("saved untouched") << ""
                                         << ""
                                         << "1234.5000:114.0000:0.1235:2350:" + price;
        QTest::newRow("another field typed") << "GridProductName"
                                             << "Alpha tee"
                                             << "1234.5000:114.0000:0.1235:2350:" + price;
        // "2,400" typed with the en_GB group separator is stored as 2400.
        QTest::newRow("grouped whole number") << "GridMinimumStock"
                                              << "2,400"
                                              << "1234.5000:114.0000:0.1235:2400:" + price;
        QTest::newRow("grouped decimal") << "GridWeight"
                                         << "1,234.75"
                                         << "1234.7500:114.0000:0.1235:2350:" + price;
        QTest::newRow("grouped price") << "GridPrice"
                                       << "1,250.5"
                                       << "1234.5000:114.0000:0.1235:2350:"
                + testdb::byVariant("1250.50000", "1250.50");
    }
    // Shows stored numbers in the en_GB locale on the card and in the dialog, then saves, either
    // untouched or with one line typed.
    void cardNumbersShowAndSaveAsStored()
    {
        QFETCH(QString, line);
        QFETCH(QString, typed);
        // en_GB groups by comma. The scope guard restores the C locale even when a QCOMPARE
        // returns early.
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        // Gives both A-1 rows numbers with grouping and decimals. Product ids 100 and 101 are
        // below 102.
        m_shop->run(QStringLiteral("UPDATE jos_vm_product SET product_weight = 1234.5, product_length = 114, "
                                   "product_width = 0.1235, minimum_stock = 2350 WHERE product_sku = 'A-1'; "
                                   "UPDATE jos_vm_product_price SET product_price = 2.12345 WHERE product_id < 102;"));
        // DISTINCT makes both rows read as one text when they agree.
        const auto numbers = [this] {
            return scalar(QStringLiteral("SELECT GROUP_CONCAT(DISTINCT CONCAT_WS(':', product_weight, product_length, "
                                         "product_width, minimum_stock, product_price)) FROM jos_vm_product JOIN "
                                         "jos_vm_product_price USING (product_id) WHERE product_sku = 'A-1'"))
                .toString();
        };
        const QString price = testdb::byVariant("2.12345", "2.12");
        QCOMPARE(numbers(), "1234.5000:114.0000:0.1235:2350:" + price);
        // The dialog's texts: every stored decimal without padding, with the group separator.
        const QStringList shown{QStringLiteral("1,234.5"), QStringLiteral("114"), QStringLiteral("0.1235"),
                                QStringLiteral("2,350"), price};
        open(QStringLiteral("admin"));
        m_screen->show();
        kzo::PropertyGrid *card = testui::child<kzo::PropertyGrid>(m_screen, "ContentGrid");
        // The card shows the same, except the price, which has a € sign and three decimals (2.123
        // or 2.120).
        QCOMPARE(
            (QStringList{card->text(QStringLiteral("ContentWeight")), card->text(QStringLiteral("ContentLength")),
                         card->text(QStringLiteral("ContentWidth")), card->text(QStringLiteral("ContentMinimumStock")),
                         card->text(QStringLiteral("ContentPrice"))}),
            (QStringList{shown.mid(0, 4) << QStringLiteral("\u20AC ") + testdb::byVariant("2.123", "2.120")}));
        QStringList inDialog;
        kzo::answers::set(
            kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) -> int {
                d->show();
                auto *grid = testui::child<kzo::PropertyGrid>(d, "Grid");
                // The texts the dialog shows, read before anything is typed.
                for (const char *l : {"GridWeight", "GridLength", "GridWidth", "GridMinimumStock", "GridPrice"})
                    inDialog << grid->text(QString::fromLatin1(l));
                // Ctrl+A selects the shown text, so the typing replaces it. Tab then leaves the
                // line.
                if (!line.isEmpty()) {
                    auto *field = qobject_cast<QLineEdit *>(grid->editor(line));
                    QTest::mouseClick(field, Qt::LeftButton);
                    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(field, typed);
                    QTest::keyClick(field, Qt::Key_Tab);
                }
                QTest::mouseClick(testui::child<kzo::ThemedButton>(d, "btnSave"), Qt::LeftButton);
                return d->result();
            }));
        QTest::mouseClick(testui::child<kzo::ThemedButton>(m_screen, "btnEdit"), Qt::LeftButton);
        // The dialog shows the same texts as the list above.
        QCOMPARE(inDialog, shown);
        QCOMPARE(m_messages, QStringList{});
        // QTEST compares with the row's "stored" column.
        QTEST(numbers(), "stored");
    }

    // "Ordered" typed into its cell in the status grid, key by key or fast:
    // stored through the procedure, or refused by the field's name when its
    // column cannot hold it, nothing stored.
    void orderedTypedFastOrSlow_data()
    {
        // The closing sentence of every refusal.
        const QString again = QStringLiteral(" Please correct it; nothing has been saved.");
        const QList<std::pair<const char *, QString>> cases{
            {"75", QString()},
            {"99999999999",
             QStringLiteral("\"Ordered\" must lie between 0 and 2147483647 in the shop database.") + again},
            {"12abc", QStringLiteral("\"Ordered\" must be a number; \"12abc\" is not one.") + again},
            {"-5", QStringLiteral("\"Ordered\" cannot be negative.") + again},
        };
        // Rows with "typed", "fast" and "refusal", as for the price.
        testshell::addTypingRows(cases);
    }
    // Types "Ordered" for Belgium in the status grid, fast or slow. The value is either stored as
    // 75 or refused with the column left NULL.
    void orderedTypedFastOrSlow()
    {
        QFETCH(QString, typed);
        QFETCH(bool, fast);
        const testshell::Typing typing = fast ? testshell::Typing::Fast : testshell::Typing::Slow;
        QFETCH(QString, refusal);
        open(QStringLiteral("admin"));
        m_screen->show();
        m_screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_screen));
        QTableView *grid = testui::child<QTableView>(m_screen, "cxGrid1");
        // Belgium is the second line by name; a click on its "Start" lets the
        // administrator edit the season figures, a double click opens "Ordered".
        const auto cell = [grid](int column) { return grid->visualRect(grid->model()->index(1, column)).center(); };
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(TfrmProducts::ColStart));
        QVERIFY(m_screen->seasonEditing());
        // A click on the cell, then a double click, opens its editor.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(TfrmProducts::ColOrdered));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell(TfrmProducts::ColOrdered));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor && grid->isAncestorOf(editor));
        // The keys go to the screen and from there to the focused editor.
        testshell::typeKeys(m_screen, typed, typing);
        QCOMPARE(editor->text(), typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view commits the edit once the key is handled
        // product 101 has no ordered in the fixture, so a refusal leaves NULL.
        const QVariant ordered = scalar(QStringLiteral("SELECT ordered FROM jos_vm_product WHERE product_id = 101"));
        if (refusal.isEmpty()) {
            QCOMPARE(m_messages, QStringList{});
            QCOMPARE(ordered.toInt(), 75);
        } else {
            QCOMPARE(m_messages, QStringList{refusal});
            QVERIFY2(ordered.isNull(), qPrintable(ordered.toString()));
        }
    }

    // The season start reads as every date of the program (the user's
    // short date); the shown text, typed over, is taken as such.
    void seasonStartReadsAsEveryDate()
    {
        // en_GB's short date is dd/MM/yyyy. The guard puts back the C locale.
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        // Set before opening, so the grid shows it at once.
        m_shop->run(QStringLiteral("UPDATE jos_vm_product SET startseason = '2026-03-01' WHERE product_id = 101"));
        open(QStringLiteral("admin"));
        m_screen->show();
        m_screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_screen));
        QTableView *grid = testui::child<QTableView>(m_screen, "cxGrid1");
        const QModelIndex belgium = grid->model()->index(1, TfrmProducts::ColStart);
        // The stored 2026-03-01 shows as the user's short date.
        QCOMPARE(belgium.data().toString(), QStringLiteral("01/03/2026"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(belgium).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(belgium).center());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor && grid->isAncestorOf(editor));
        // The editor starts with the same text as the cell.
        QCOMPARE(editor->text(), QStringLiteral("01/03/2026"));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        // Typed in the same short form, it is read as 15 April.
        QTest::keyClicks(editor, QStringLiteral("15/04/2026"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(m_messages, QStringList{});
        QCOMPARE(scalar(QStringLiteral("SELECT startseason FROM jos_vm_product WHERE product_id = 101")).toDate(),
                 QDate(2026, 4, 15));
        // The cell shows the stored date again in the short form.
        QCOMPARE(grid->model()->index(1, TfrmProducts::ColStart).data().toString(), QStringLiteral("15/04/2026"));
    }

    // Loads the picture three times in the edit dialog: cancelled, from a missing file, and from a
    // real 1000×500 image.
    void loadPicture()
    {
        open(QStringLiteral("admin"));
        // The file lives only as long as this test.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("big.png"));
        // A 2:1 image, solid blue.
        QImage big(1000, 500, QImage::Format_ARGB32);
        big.fill(Qt::blue);
        QVERIFY(big.save(file));
        QString chosen;
        // The open-file answer returns whatever chosen holds at the moment of the click.
        kzo::answers::set(kzo::answers::OpenFile, kzo::answers::byText([&](const QString &) { return chosen; }));
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) -> int {
                              auto *edit = qobject_cast<TdlgProductEdit *>(d);
                              // An empty choice means the user cancelled, so nothing may be
                              // stored.
                              chosen.clear(); // cancelled: nothing stored
                              edit->cxButton3Click();
                              [&] {
                                  QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_kzo_pictures")).toInt(), 0);
                              }();
                              // A file that does not exist gives the PictureUnreadable message.
                              chosen = dir.filePath(QStringLiteral("missing.jpg"));
                              edit->cxButton3Click();
                              chosen = file;
                              // The real image is loaded and shown in the dialog.
                              edit->cxButton3Click();
                              [&] { QVERIFY(testui::child<TPictureView>(edit, "ImageEnDBView1")->hasPicture()); }();
                              // 2 closes the dialog as cancelled, yet the loaded picture is kept.
                              return 2; // "Cancel": the picture stays
                          }));
        m_screen->btnEditClick();
        // The missing file is the only message.
        QCOMPARE(m_messages, QStringList{products::Text::PictureUnreadable});
        const QByteArray stored =
            scalar(QStringLiteral("SELECT picture FROM jos_kzo_pictures WHERE sku = 'A-1'")).toByteArray();
        // \xFF\xD8 is the JPEG start-of-image marker, so the picture is stored as JPEG whatever
        // format was loaded.
        QVERIFY(stored.startsWith("\xFF\xD8"));
        // Reduced to 200×100, keeping the image's 2:1 proportion.
        QCOMPARE(QImage::fromData(stored).size(), QSize(200, 100));
        // The screen's thumbnail shows the new picture.
        QVERIFY(testui::child<TPictureView>(m_screen, "ImageEnDBView1")->hasPicture()); // the thumbnail follows
    }
};

// Builds a QApplication and runs every test slot; the moc include supplies the Q_OBJECT code of
// this file's class.
QTEST_MAIN(TestProducts)
#include "tst_products.moc"
