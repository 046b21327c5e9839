// The order list on the shop database: its conditions, the filters as the
// user sets them, the date buttons on fixed dates, the role rules, the
// captions and lookups, reading in pages, and the actions from the screen.
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "db/clock.h"
#include "ordering/orders.h"
#include "platform/answers.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/mainform.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

using kzo::db::Query;

namespace {

// cdate values: the local wall-clock time counted as UTC.
const char *kFixture = R"SQL(
INSERT INTO jos_country (country_id, country_name) VALUES (1, 'Netherlands'), (2, 'Belgium'), (3, 'Germany');
INSERT INTO jos_vm_country (country_name, country_3_code, country_2_code) VALUES
  ('The Netherlands', 'NLD', 'NL'), ('Belgium', 'BEL', 'BE'), ('Germany', 'DEU', 'DE');
INSERT INTO jos_kzo_parameters (ID, ToonCustomerRef) VALUES (1, 'J'), (2, 'N'), (3, '');
INSERT INTO jos_users (id, username, name, `function`, usertype, country_id, more_country) VALUES
  (7, 'anna', 'Anna Admin', 'Shop Administrator', 'Registered', 0, '0'),
  (123, 'lim', 'Lima Shopper', 'Limited Shopper', 'Registered', 2, '0'),
  (9, 'vera', 'Vera Viewer', 'Viewer', 'Viewer', 0, '0'),
  (10, 'max', 'Max Manager', 'Manager', 'Registered', -1, '2,3'),
  (11, 'quinn', 'Quinn Management', 'QOR Management', 'Registered', 0, '0'),
  (12, 'eve', 'Eve Employee', 'QOR Employee', 'Registered', 0, '0');
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_in_stock) VALUES
  (10, 'A-1', 2, 'Apple', 100), (11, 'B-2', 2, 'Pear', 50);
INSERT INTO jos_vm_orders (order_id, user_id, country_id, order_status, emailversturen, xmlverstuurd, cdate,
                           customerref, customer_note, deliveryinstr, personalmsg, sendercomment) VALUES
  (101, 7,   1, 'P', 1, 1, TIMESTAMPDIFF(SECOND, '1970-01-01', '2026-12-04 23:59:59'), 'ab-1', '', '', '', ''),
  (102, 123, 1, 'P', 0, 1, TIMESTAMPDIFF(SECOND, '1970-01-01', '2026-12-05 00:00:00'), '', 'xAByz', '', '', ''),
  (103, 123, 2, 'S', 0, 1, TIMESTAMPDIFF(SECOND, '1970-01-01', '2026-12-11 23:59:59'), '', '', 'ring ab', '', ''),
  (104, 7,   2, 'X', 0, 1, TIMESTAMPDIFF(SECOND, '1970-01-01', '2026-12-12 00:00:00'), '', '', '', 'none', ''),
  (105, 7,   3, 'C', 0, 1, TIMESTAMPDIFF(SECOND, '1970-01-01', '2026-11-30 12:00:00'), '', '', '', '', 'ab'),
  (106, 7,   1, 'P', 0, 0, TIMESTAMPDIFF(SECOND, '1970-01-01', '2026-11-01 00:00:00'), '', '', '', '', ''),
  (107, 123, 2, 'P', 0, 1, TIMESTAMPDIFF(SECOND, '1970-01-01', '2026-10-31 23:59:59'), '', '', '', '', '');
INSERT INTO jos_vm_order_user_info (order_id, user_id, address_type, company, first_name, last_name, zip, address_1,
                                    address_2, city, country) VALUES
  (101, 7, 'ST', 'Acme', 'Fiona', 'Obrien', '1000', 'Street 1', '', 'Gent', 'BEL'),
  (101, 7, 'BT', 'Bill Co', 'Box', 'Box', '9000', 'Box 5', 'Box 5', 'Box', 'BEL'),
  (102, 123, 'ST', 'Shop B', 'Zoe', 'Zed', '9000', 'Lane 2', '', 'Utrecht', 'NLD'),
  (103, 123, 'ST', 'Shop C', 'Carl', 'Cee', '2000', 'Main 1', '', 'Antwerp', 'BEL'),
  (104, 7, 'ST', 'Shop D', 'Dirk', 'Dee', '3000', 'Road 4', 'Box 5', 'Leuven', 'BEL'),
  (105, 7, 'ST', 'Shop E', 'Emma', 'Ee', '5000', 'Platz 5', '', 'Koeln', 'DEU'),
  (107, 123, 'ST', 'Beta', 'Gus', 'Gee', '7000', 'Way 7', '', 'Mons', 'BEL');
INSERT INTO jos_vm_order_item (order_id, product_id, order_item_sku, order_item_name, product_quantity,
                               product_item_price, product_final_price, order_status) VALUES
  (104, 10, 'A-1', 'Apple', 5, 1.5, 7.5, 'X'),
  (107, 10, 'A-1', 'Apple', 5, 1.5, 7.5, 'P'), (107, 11, 'B-2', 'Pear', 3, 2, 6, 'P');
)SQL";

using Ids = QList<int>;

// The text that both a cancel and a ship show when the order stopped being pending after the list
// was read.
const char *kNoLongerPending = "This order was changed in the meantime and is no longer pending; nothing has been "
                               "changed. The list has been refreshed.";

} // namespace

// Each test opens the order list through open() on a fresh shop from init. m_data, m_form, m_shop,
// m_messages, m_questions and scalar are not declared here and come from the ShopFixture base.
class TestOrders : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    TfrmOrders *m_frame = nullptr;
    // open() sets this to the difference in the connection's exchange counter across Initialize.
    qint64 m_openExchanges = 0; // what the list's Initialize sent
    // Counts calls to the shipping dialog's answer. init resets it, so a test can tell whether the
    // dialog was shown at all.
    int m_confirmations = 0;

    // The order list for this user and region, initialised.
    TfrmOrders &open(int userId, int region, const QString &edition = QStringLiteral("broltoshop"))
    {
        // The users query is narrowed to the one user, so the screen's role rules read that
        // account. It is refreshed when an earlier open left it open.
        m_data->qryUsers->setSQL(QStringLiteral("SELECT * FROM jos_users WHERE id = %1").arg(userId));
        m_data->qryUsers->isOpen() ? m_data->qryUsers->refresh() : m_data->qryUsers->open();
        m_data->dbParameters->isOpen() ? m_data->dbParameters->refresh() : m_data->dbParameters->open();
        // Regions 0 and -1 leave the parameters row where it is. A positive region moves it to
        // that region's row; for example, region 1 has ToonCustomerRef 'J'.
        if (region > 0)
            m_data->dbParameters->locate(QStringLiteral("ID"), region);
        // Edition and region are set on the form before the frame is built and initialised.
        m_form->setEdition(edition);
        m_form->setRegion(region);
        // A test may open the list more than once, so the old frame is deleted first.
        delete m_frame;
        m_frame = new TfrmOrders(*m_data, m_form->session());
        m_frame->resize(1020, 730);
        // The difference counts only the exchanges made by Initialize.
        const qint64 before = m_data->MyConnection->exchanges();
        m_frame->Initialize();
        m_openExchanges = m_data->MyConnection->exchanges() - before;
        return *m_frame;
    }

    Ids ids()
    {
        Query &q = *m_data->qryOrders;
        Ids result;
        // A closed list gives no ids instead of a failure.
        if (!q.isOpen())
            return result;
        // The list is read in pages, so every page is fetched before the rows are counted.
        q.fetchAll();
        const int c = q.fieldIndex(QStringLiteral("order_id"));
        for (int r = 0; r < q.recordCount(); ++r)
            result << q.valueAt(r, c).toInt();
        return result;
    }

    void focus(int orderId)
    {
        Query &q = *m_data->qryOrders;
        // Fails if the order is not in the list. After that, the grid's current row must follow
        // the query's record.
        QVERIFY(q.locate(QStringLiteral("order_id"), orderId));
        QCOMPARE(testui::child<QTableView>(m_frame, "Orderview")->currentIndex().row(), q.recNo());
    }

    // The text the list grid shows for the focused order in the column titled so.
    QString shown(const QString &title)
    {
        OrderGridModel *m = m_frame->ordersModel();
        // Columns are found by header title, so the checks still hold when columns move or are
        // hidden.
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == title)
                return m->data(m->index(m_data->qryOrders->recNo(), c)).toString();
        // A missing column gives this marker, which then shows up in the failing comparison.
        return QStringLiteral("<no column %1>").arg(title);
    }

    QStringList titles(QAbstractItemModel *m)
    {
        QStringList t;
        for (int c = 0; c < m->columnCount(); ++c)
            t << m->headerData(c, Qt::Horizontal).toString();
        return t;
    }

    // Reads the shop through the test's own connection.
    qint64 num(const QString &sql) { return m_shop->scalar(sql).toLongLong(); }

private Q_SLOTS:
    void init()
    {
        m_confirmations = 0;
        // Each test starts from kFixture; recordQuestions makes the questions asked appear in
        // m_questions.
        setUpShop(QStringLiteral("ol"), QString::fromLatin1(kFixture));
        recordQuestions();
        buildMainForm();
    }
    void cleanup()
    {
        // The frame is deleted before the shop is torn down.
        delete m_frame;
        m_frame = nullptr;
        tearDownShop();
        // The dialog answers are reset, so a handler that holds a test's local variables by
        // reference (as in orderDetailsOfTheFocusedOrder) cannot run after that test.
        kzo::answers::set(QStringLiteral("dlgShippingconfirmation"), {});
        kzo::answers::set(QStringLiteral("dlgOrderDetail"), {});
    }

    // ---- The condition texts

    void conditionTexts_data()
    {
        QTest::addColumn<QString>("builder"); // initial, filter, pending
        QTest::addColumn<int>("region");
        QTest::addColumn<QString>("more");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("expected");
        // Region 0 gives no condition in any of the builders.
        QTest::newRow("all regions") << "initial" << 0 << "0" << false << "" << false << "";
        QTest::newRow("all regions, filter") << "filter" << 0 << "0" << false << "" << false << "";
        QTest::newRow("all regions, pending") << "pending" << 0 << "0" << false << "" << false << "";
        // A region number is padded to three characters, so 2 shows as "  2" and 123 as "123". The
        // initial builder writes no space before '=', and the filter builder writes two spaces
        // after it.
        QTest::newRow("region 2") << "initial" << 2 << "0" << false << "" << false << "country_id=  2";
        QTest::newRow("region 2, filter") << "filter" << 2 << "0" << false << "" << false << "country_id =   2";
        // The pending builder quotes the region and adds the status only when pending is set.
        QTest::newRow("region 2, pending")
            << "pending" << 2 << "0" << false << "" << true << "Country_id = '  2' and order_status = 'P'";
        QTest::newRow("region 123") << "initial" << 123 << "0" << false << "" << false << "country_id=123";
        // Region -1 takes its list from moreCountry; "0" gives "in (0)".
        QTest::newRow("several regions, none further")
            << "initial" << -1 << "0" << false << "" << false << "country_id in (0)";
        QTest::newRow("several regions, filter")
            << "filter" << -1 << "2,3" << false << "" << false << "country_id in (2,3)";
        // Spaces in the list are dropped, and with pending false no status is added.
        QTest::newRow("several regions, pending")
            << "pending" << -1 << "4, 5" << false << "" << false << "country_id in (4,5)";
        // A list holding anything besides numbers and commas gives "in (0)", as if it held no
        // region.
        QTest::newRow("only numbers of the region list")
            << "initial" << -1 << "3) or (1=1" << false << "" << false << "country_id in (0)";
        // A limited shopper adds the user id, padded like a region; the viewer's userId is 123 in
        // every row.
        QTest::newRow("limited shopper") << "initial" << 0 << "0" << true << "" << false
                                         << "jos_vm_orders.user_id =  123";
        QTest::newRow("limited shopper, region 2")
            << "initial" << 2 << "0" << true << "" << false << "country_id=  2 and jos_vm_orders.user_id =  123";
        QTest::newRow("limited shopper, pending") << "pending" << 2 << "0" << true << "" << true
                                                  << "Country_id = '  2' and jos_vm_orders.user_id =  123 and "
                                                     "order_status = 'P'";
        // The typed text is searched in six order columns, joined with "or" and with no space
        // after each closing quote.
        QTest::newRow("typed ab") << "filter" << 0 << "0" << false << "ab" << false
                                  << "(customerref like '%ab%'or customer_note like '%ab%'or deliveryinstr like "
                                     "'%ab%'or personalmsg like '%ab%'or jos_vm_orders.order_id like '%ab%'or "
                                     "jos_vm_orders.sendercomment like '%ab%')";
        // A quote in the typed text is doubled.
        QTest::newRow("typed with a quote") << "filter" << 0 << "0" << false << "O'Brien" << false
                                            << "(customerref like '%O''Brien%'or customer_note like '%O''Brien%'or "
                                               "deliveryinstr like '%O''Brien%'or personalmsg like '%O''Brien%'or "
                                               "jos_vm_orders.order_id like '%O''Brien%'or "
                                               "jos_vm_orders.sendercomment like '%O''Brien%')";
        // The filter builder writes its parts in this order: the text, then the region, the status
        // and the user.
        QTest::newRow("typed, region, pending, limited")
            << "filter" << 2 << "0" << true << "x" << true
            << "(customerref like '%x%'or customer_note like '%x%'or "
               "deliveryinstr like '%x%'or personalmsg like '%x%'or "
               "jos_vm_orders.order_id like '%x%'or "
               "jos_vm_orders.sendercomment like '%x%') and country_id = "
               "  2 and order_status = 'P' and jos_vm_orders.user_id =  123";
    }
    // Only each row's fields are set; the rest keep their defaults.
    void conditionTexts()
    {
        QFETCH(QString, builder);
        QFETCH(int, region);
        QFETCH(QString, more);
        QFETCH(bool, limited);
        QFETCH(QString, typed);
        QFETCH(bool, pending);
        QFETCH(QString, expected);
        orderfilters::Viewer v;
        v.region = region;
        v.moreCountry = more;
        v.limitedShopper = limited;
        v.userId = 123;
        orderfilters::Fields f;
        f.orderText = typed;
        f.pending = pending;
        QString c;
        // The initial and pending builders take only the viewer. The filter builder also takes the
        // typed fields and the program's connection.
        if (builder == QLatin1String("initial"))
            c = orderfilters::initialCondition(v);
        else if (builder == QLatin1String("pending"))
            c = orderfilters::pendingCondition(v, pending);
        else
            c = orderfilters::filterCondition(*m_data->MyConnection, f, v);
        QCOMPARE(c, expected);
    }

    void dateConditions_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("until");
        QTest::addColumn<QString>("expected");
        const QDate d(2026, 12, 11);
        // Midnight of 11 December 2026 counted as UTC seconds, the way the fixture stores cdate. e
        // is 86399 seconds later, which is 23:59:59 of the same day.
        const qint64 midnight = QDateTime(d, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        const QString m = QString::number(midnight);
        const QString e = QString::number(midnight + 86399);
        QTest::newRow("only from") << QDateTime(d, QTime(0, 0)) << QDateTime() << "cdate >= " + m;
        // An until date at 00:00 still includes the whole day.
        QTest::newRow("only until, typed") << QDateTime() << QDateTime(d, QTime(0, 0)) << "cdate <= " + e;
        // The 23:59:59.999 that a date button sets gives the same end, with the milliseconds
        // dropped.
        QTest::newRow("only until, by a button")
            << QDateTime() << QDateTime(d, QTime(23, 59, 59, 999)) << "cdate <= " + e;
        QTest::newRow("both") << QDateTime(d, QTime(0, 0)) << QDateTime(d, QTime(0, 0))
                              << "cdate between " + m + " and " + e;
        // The time of day in From is dropped, so 15:30 starts at that day's midnight.
        QTest::newRow("a time of day in From") << QDateTime(d, QTime(15, 30)) << QDateTime() << "cdate >= " + m;
    }
    void dateConditions()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, until);
        QFETCH(QString, expected);
        orderfilters::Fields f;
        f.from = from;
        f.until = until;
        // An empty viewer adds no region or user condition.
        QCOMPARE(orderfilters::filterCondition(*m_data->MyConnection, f, {}), expected);
    }

    // ---- The filters as the user sets them

    void filters_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<int>("region");
        QTest::addColumn<QString>("orderText");
        QTest::addColumn<QString>("addressText");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("until");
        QTest::addColumn<Ids>("expected");
        const QDate none;
        // Rows come in descending order_id, not by cdate: 107 is the oldest order and comes first.
        QTest::newRow("nothing") << 7 << 0 << ""
                                 << "" << none << none << Ids{107, 106, 105, 104, 103, 102, 101};
        // 'ab' is in the customerref of 101, the customer_note "xAByz" of 102 (so case is
        // ignored), the deliveryinstr of 103 and the sendercomment of 105.
        QTest::newRow("order texts ab") << 7 << 0 << "ab"
                                        << "" << none << none << Ids{105, 103, 102, 101};
        // The number matches through order_id like '%106%'.
        QTest::newRow("order number") << 7 << 0 << "106"
                                      << "" << none << none << Ids{106};
        // No order text contains the quote.
        QTest::newRow("a quote finds nothing") << 7 << 0 << "O'Brien"
                                               << "" << none << none << Ids{};
        // The address search finds 101's last name Obrien regardless of case.
        QTest::newRow("address name") << 7 << 0 << ""
                                      << "obrien" << none << none << Ids{101};
        // The stored name has no quote, so nothing matches.
        QTest::newRow("address with a quote") << 7 << 0 << ""
                                              << "O'Brien" << none << none << Ids{};
        // 101's bill-to address also has zip 9000 but is not searched, so only 102's ship-to
        // address matches.
        QTest::newRow("address zip, ship-to only") << 7 << 0 << ""
                                                   << "9000" << none << none << Ids{102};
        // 104's address_2 'Box 5' matches; 101's bill-to box address is not searched.
        QTest::newRow("address line 2") << 7 << 0 << ""
                                        << "box" << none << none << Ids{104};
        // From 5 December takes 102 at 00:00:00 that day and leaves out 101, one second earlier.
        QTest::newRow("from a day on") << 7 << 0 << ""
                                       << "" << QDate(2026, 12, 5) << none << Ids{104, 103, 102};
        // Until 4 December keeps 101 at 23:59:59 that day.
        QTest::newRow("until a day, that day included") << 7 << 0 << ""
                                                        << "" << none << QDate(2026, 12, 4) << Ids{107, 106, 105, 101};
        QTest::newRow("from and until") << 7 << 0 << ""
                                        << "" << QDate(2026, 12, 5) << QDate(2026, 12, 11) << Ids{103, 102};
        QTest::newRow("one day") << 7 << 0 << ""
                                 << "" << QDate(2026, 12, 11) << QDate(2026, 12, 11) << Ids{103};
        // Region 1 holds orders 101, 102 and 106.
        QTest::newRow("region 1") << 7 << 1 << ""
                                  << "" << none << none << Ids{106, 102, 101};
        QTest::newRow("region 2 and text") << 7 << 2 << "ab"
                                           << "" << none << none << Ids{103};
        // Max (10) has more_country '2,3', which gives 103, 104 and 107 in region 2 and 105 in
        // region 3.
        QTest::newRow("several regions 2,3") << 10 << -1 << ""
                                             << "" << none << none << Ids{107, 105, 104, 103};
        // Anna's more_country is '0', so region -1 shows no order.
        QTest::newRow("several regions, none further") << 7 << -1 << ""
                                                       << "" << none << none << Ids{};
        // Lima (123) sees only the orders with user_id 123.
        QTest::newRow("limited shopper") << 123 << 0 << ""
                                         << "" << none << none << Ids{107, 103, 102};
        // Of Lima's orders, only 102 is in region 1, and its note holds 'AB'.
        QTest::newRow("limited shopper, region 1, text") << 123 << 1 << "ab"
                                                         << "" << none << none << Ids{102};
    }
    void filters()
    {
        QFETCH(int, user);
        QFETCH(int, region);
        QFETCH(QString, orderText);
        QFETCH(QString, addressText);
        QFETCH(QDate, from);
        QFETCH(QDate, until);
        QFETCH(Ids, expected);
        TfrmOrders &f = open(user, region);
        // The list follows the typing after the timer; its wait has a test
        // of its own (typingRestartsTheTimerAndRebuildsOnce).
        testui::child<QTimer>(f, "TimerSlowSearch")->setInterval(1);
        QTest::keyClicks(testui::child<QLineEdit>(f, "OrderDetailFilter"), orderText);
        QTest::keyClicks(testui::child<QLineEdit>(f, "AddressFilter"), addressText);
        if (from.isValid())
            testui::child<TDateFilterEdit>(f, "FromFilter")->setValue(QDateTime(from, QTime(0, 0)));
        if (until.isValid())
            testui::child<TDateFilterEdit>(f, "UntilFilter")->setValue(QDateTime(until, QTime(0, 0)));
        // The timer runs only when some filter field was filled.
        if (!orderText.isEmpty() || !addressText.isEmpty() || from.isValid() || until.isValid())
            QVERIFY(testui::child<QTimer>(f, "TimerSlowSearch")->isActive());
        // Waits for the timer to fire and for the list to be read anew.
        QTRY_VERIFY_WITH_TIMEOUT(!testui::child<QTimer>(f, "TimerSlowSearch")->isActive(), 2000);
        QCOMPARE(ids(), expected);
        QVERIFY(m_messages.isEmpty());
    }

    // The list opens in two exchanges: the orders with the accounts and the
    // delivery countries, then the focused order's lines; opened again,
    // with those lists held, the same.
    void opensInTwoExchanges()
    {
        for (int i = 0; i < 2; ++i) {
            open(7, 0);
            // Both opens cost two exchanges, the second with the users and countries already open.
            QCOMPARE(m_openExchanges, 2);
        }
        QVERIFY(m_data->dbUsers->isOpen());
        QVERIFY(m_data->dbShipCountry->isOpen());
        const Query &lines = *m_data->QryOrderLines;
        const int order = int(m_data->qryOrders->asInt(QStringLiteral("order_id")));
        // The lines read for the focused order match its line count in the database; for example,
        // order 107 has two.
        QCOMPARE(qint64(lines.recordCount()),
                 scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_item WHERE order_id = %1").arg(order))
                     .toLongLong());
        QVERIFY(m_messages.isEmpty());
    }

    void typingRestartsTheTimerAndRebuildsOnce()
    {
        TfrmOrders &f = open(7, 0);
        int runs = 0;
        // Counts every statement that reads the order list.
        m_data->MyConnection->setStatementObserver([&](const QString &s) {
            if (s.contains(QLatin1String("from jos_vm_orders")))
                ++runs;
        });
        QTest::keyClicks(testui::child<QLineEdit>(f, "OrderDetailFilter"), QStringLiteral("a"));
        QTest::qWait(150);
        QTest::keyClicks(testui::child<QLineEdit>(f, "OrderDetailFilter"), QStringLiteral("b"));
        // Only a timer restarted by "b" can have more than 400 ms left after the 150 ms waited
        // since "a".
        QVERIFY(testui::child<QTimer>(f, "TimerSlowSearch")->remainingTime() > 400); // restarted by each keystroke
        QTest::qWait(150);
        // 300 ms after the first key and 150 ms after the last, nothing has been read yet.
        QCOMPARE(runs, 0);
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 2000);
        // A further wait shows that no second rebuild follows.
        QTest::qWait(600);
        QCOMPARE(runs, 1);
        // The observer holds runs by reference, so it is removed before the test ends.
        m_data->MyConnection->setStatementObserver({});
        // The rebuild used the full text "ab".
        QCOMPARE(ids(), (Ids{105, 103, 102, 101}));
    }

    void dateButtons_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("until");
        // A week runs from Saturday to Friday. On Saturday 12 and Sunday 13 December, "this week"
        // is the one from the 5th to Friday the 11th.
        QTest::newRow("this week on a Saturday")
            << QDate(2026, 12, 12) << "btnThisWeek" << QDate(2026, 12, 5) << QDate(2026, 12, 11);
        QTest::newRow("this week on a Sunday")
            << QDate(2026, 12, 13) << "btnThisWeek" << QDate(2026, 12, 5) << QDate(2026, 12, 11);
        // From Monday 14 December on, it is 12 to 18 December.
        QTest::newRow("this week on a Monday")
            << QDate(2026, 12, 14) << "btnThisWeek" << QDate(2026, 12, 12) << QDate(2026, 12, 18);
        QTest::newRow("this week on a Friday")
            << QDate(2026, 12, 18) << "btnThisWeek" << QDate(2026, 12, 12) << QDate(2026, 12, 18);
        // Last week is the week before that, so Saturday gives 28 November to 4 December and
        // Monday gives 5 to 11 December.
        QTest::newRow("last week on a Saturday")
            << QDate(2026, 12, 12) << "btnLastWeek" << QDate(2026, 11, 28) << QDate(2026, 12, 4);
        QTest::newRow("last week on a Monday")
            << QDate(2026, 12, 14) << "btnLastWeek" << QDate(2026, 12, 5) << QDate(2026, 12, 11);
        // This month runs from the 1st to the last day of the month, for example 29 days in
        // February 2028.
        QTest::newRow("this month on the 31st")
            << QDate(2026, 3, 31) << "btnThisMonth" << QDate(2026, 3, 1) << QDate(2026, 3, 31);
        QTest::newRow("this month in a leap February")
            << QDate(2028, 2, 10) << "btnThisMonth" << QDate(2028, 2, 1) << QDate(2028, 2, 29);
        // Last month, seen from 31 March, ends on 28 February, not on a day carried over into
        // March.
        QTest::newRow("last month on the 31st")
            << QDate(2026, 3, 31) << "btnLastMonth" << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        QTest::newRow("last month on the 30th")
            << QDate(2026, 3, 30) << "btnLastMonth" << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        QTest::newRow("last month on the 1st")
            << QDate(2026, 3, 1) << "btnLastMonth" << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        QTest::newRow("last month on the 31st of May")
            << QDate(2026, 5, 31) << "btnLastMonth" << QDate(2026, 4, 1) << QDate(2026, 4, 30);
        // In January, last month is December of the year before.
        QTest::newRow("last month in January")
            << QDate(2027, 1, 15) << "btnLastMonth" << QDate(2026, 12, 1) << QDate(2026, 12, 31);
        QTest::newRow("last month of a leap year")
            << QDate(2028, 3, 31) << "btnLastMonth" << QDate(2028, 2, 1) << QDate(2028, 2, 29);
    }
    void dateButtons()
    {
        QFETCH(QDate, today);
        QFETCH(QString, button);
        QFETCH(QDate, from);
        QFETCH(QDate, until);
        // The clock is fixed at 14:30 so the buttons work from a known day.
        kzo::setClockForTesting(QDateTime(today, QTime(14, 30)));
        TfrmOrders &f = open(7, 0);
        QTest::mouseClick(f.findChild<QPushButton *>(button), Qt::LeftButton);
        // The button sets From to midnight and Until to the last millisecond of the day.
        QCOMPARE(testui::child<TDateFilterEdit>(f, "FromFilter")->value(), QDateTime(from, QTime(0, 0)));
        QCOMPARE(testui::child<TDateFilterEdit>(f, "UntilFilter")->value(), QDateTime(until, QTime(23, 59, 59, 999)));
        QCOMPARE(testui::child<TDateFilterEdit>(f, "FromFilter")->date(), from);
        QCOMPARE(testui::child<TDateFilterEdit>(f, "UntilFilter")->date(), until);
        QVERIFY(testui::child<QTimer>(f, "TimerSlowSearch")->isActive());
        // A button starts the timer just as typing does; calling this directly rebuilds at once
        // instead of waiting.
        f.OrderDetailFilterChange();
        const qint64 first = QDateTime(from, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        // The condition ends at 23:59:59 of the until day, counted as UTC seconds like cdate.
        const qint64 last = QDateTime(until, QTime(23, 59, 59), Qt::UTC).toSecsSinceEpoch();
        QCOMPARE(m_data->qryOrders->filterSQL(), QStringLiteral("cdate between %1 and %2").arg(first).arg(last));
    }

    void thisWeekListsSaturdayToFriday()
    {
        kzo::setClockForTesting(QDateTime(QDate(2026, 12, 14), QTime(9, 0))); // Monday: 5 .. 11 December is last week
        TfrmOrders &f = open(7, 0);
        // Seen from Monday 14 December, last week is 5 to 11 December.
        f.btnLastWeekClick();
        f.OrderDetailFilterChange();
        QCOMPARE(ids(), (Ids{103, 102})); // Friday 23:59:59 in, the next Saturday 00:00 out
    }

    void emptyingADateCountsAsAChange()
    {
        TfrmOrders &f = open(7, 0);
        testui::child<TDateFilterEdit>(f, "FromFilter")->setValue(QDateTime(QDate(2026, 12, 5), QTime(0, 0)));
        f.OrderDetailFilterChange();
        // From 5 December takes 102, 103 and 104.
        QCOMPARE(ids(), (Ids{104, 103, 102}));
        // A direct rebuild leaves the timer stopped, so the restart below must come from the
        // Delete key.
        QVERIFY(!testui::child<QTimer>(f, "TimerSlowSearch")->isActive());
        testui::child<TDateFilterEdit>(f, "FromFilter")->setFocus();
        // Delete empties the date, which starts the timer like any other change.
        QTest::keyClick(testui::child<TDateFilterEdit>(f, "FromFilter"), Qt::Key_Delete);
        QVERIFY(testui::child<TDateFilterEdit>(f, "FromFilter")->isEmptyValue());
        QCOMPARE(testui::child<TDateFilterEdit>(f, "FromFilter")->text().trimmed(), QString());
        QVERIFY(testui::child<QTimer>(f, "TimerSlowSearch")->isActive());
        f.OrderDetailFilterChange();
        // With no date, the list has all seven orders.
        QCOMPARE(ids().size(), 7);
    }

    // An empty date field takes a date typed by hand, and the arrow keys
    // start it at today (not at the lowest date that stands for "empty").
    // The field shows the date as every screen does, the month by name
    // where the locale's short date has one, and still takes the month
    // typed as digits there (and a whole year where it shows two digits);
    // the list then runs from that day's midnight.
    void aDateTypedByHand_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keys"); // "up" / "down": that arrow key
        QTest::addColumn<QDate>("expected");
        QTest::addColumn<QString>("shown");
        // The C locale shows the day, the month's short name and the whole year.
        QTest::newRow("typed") << "C"
                               << "05122026" << QDate(2026, 12, 5) << "5 Dec 2026";
        QTest::newRow("typed, the end of a month") << "C"
                                                   << "31012027" << QDate(2027, 1, 31) << "31 Jan 2027";
        // A one-digit month typed as 3 gives March.
        QTest::newRow("a one-digit month") << "C"
                                           << "532026" << QDate(2026, 3, 5) << "5 Mar 2026";
        QTest::newRow("the month's name") << "C"
                                          << "5dec2026" << QDate(2026, 12, 5) << "5 Dec 2026";
        // en_GB shows the month as digits, and digits typed there are accepted.
        QTest::newRow("a month of digits") << "en_GB"
                                           << "05122026" << QDate(2026, 12, 5) << "05/12/2026";
        // en_US shows a two-digit year but accepts 2026 typed in full.
        QTest::newRow("a short year, typed whole") << "en_US"
                                                   << "12052026" << QDate(2026, 12, 5) << "12/5/26";
        // "26" typed as the year gives 2026.
        QTest::newRow("a short year") << "en_US"
                                      << "12526" << QDate(2026, 12, 5) << "12/5/26";
        // The clock is set to 10 February 2027, so both arrow keys start the empty field at that
        // day.
        QTest::newRow("arrow up") << "C"
                                  << "up" << QDate(2027, 2, 10) << "10 Feb 2027";
        QTest::newRow("arrow down") << "C"
                                    << "down" << QDate(2027, 2, 10) << "10 Feb 2027";
    }

    void aDateTypedByHand()
    {
        QFETCH(QString, locale);
        QFETCH(QString, keys);
        QFETCH(QDate, expected);
        QFETCH(QString, shown);
        // The default locale decides how the field shows and reads dates. The guard restores C on
        // every exit, failures included.
        QLocale::setDefault(QLocale(locale));
        const auto restoreLocale = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        kzo::setClockForTesting(QDateTime(QDate(2027, 2, 10), QTime(9, 0)));
        TfrmOrders &f = open(7, 0);
        f.show();
        // The field's real size and child widgets exist only once the frame is shown.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto *from = testui::child<TDateFilterEdit>(f, "FromFilter");
        // The click lands on the field's text, where the user points.
        QWidget *text = from->childAt(8, from->height() / 2);
        QVERIFY(text);
        QTest::mouseClick(text, Qt::LeftButton, {}, text->mapFrom(from, QPoint(8, from->height() / 2)));
        // Keys go to the focused field.
        QVERIFY(from->hasFocus());
        if (keys == QLatin1String("up") || keys == QLatin1String("down"))
            QTest::keyClick(from, keys == QLatin1String("up") ? Qt::Key_Up : Qt::Key_Down);
        else
            QTest::keyClicks(from, keys);
        QCOMPARE(from->value(), QDateTime(expected, QTime(0, 0)));
        QCOMPARE(from->date(), expected);
        QCOMPARE(from->text(), shown);
        QTRY_VERIFY_WITH_TIMEOUT(!testui::child<QTimer>(f, "TimerSlowSearch")->isActive(), 2000);
        // The list runs from the expected day's midnight, counted as UTC seconds.
        QCOMPARE(m_data->qryOrders->filterSQL(),
                 QStringLiteral("cdate >= %1").arg(QDateTime(expected, QTime(0, 0), Qt::UTC).toSecsSinceEpoch()));
    }

    void pendingTwice()
    {
        TfrmOrders &f = open(7, 0);
        // 'box' matches only 104's ship-to address.
        QTest::keyClicks(testui::child<QLineEdit>(f, "AddressFilter"), QStringLiteral("box"));
        f.OrderDetailFilterChange();
        QCOMPARE(ids(), (Ids{104}));
        // Pending empties the address field, so the list shows every pending order; 104 is
        // cancelled and drops out.
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnPending"), Qt::LeftButton);
        QCOMPARE(testui::child<kzo::ThemedButton>(f, "btnPending")->text(), QStringLiteral("Show All"));
        QCOMPARE(testui::child<QLabel>(f, "PendingFilter")->text(), QStringLiteral("order_status = 'P'"));
        QCOMPARE(testui::child<QLineEdit>(f, "AddressFilter")->text(), QString());
        // 107, 106, 102 and 101 are the orders with status 'P'.
        QCOMPARE(ids(), (Ids{107, 106, 102, 101}));
        // The emptied field rebuilds the list 500 ms later: the same rows.
        QVERIFY(testui::child<QTimer>(f, "TimerSlowSearch")->isActive());
        f.OrderDetailFilterChange();
        QCOMPARE(ids(), (Ids{107, 106, 102, 101}));
        // A rebuild keeps the pending condition.
        QTest::keyClicks(testui::child<QLineEdit>(f, "OrderDetailFilter"), QStringLiteral("ab"));
        // 'ab' together with pending leaves 102 and 101, since 103 and 105 are not pending.
        f.OrderDetailFilterChange();
        QCOMPARE(ids(), (Ids{102, 101}));
        // The second click shows all orders again and empties the label.
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnPending"), Qt::LeftButton);
        QCOMPARE(testui::child<kzo::ThemedButton>(f, "btnPending")->text(), QStringLiteral("Pending"));
        QCOMPARE(testui::child<QLabel>(f, "PendingFilter")->text(), QString());
        QCOMPARE(ids().size(), 7);
    }

    void clearFilters()
    {
        TfrmOrders &f = open(7, 1);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnPending"), Qt::LeftButton);
        QTest::keyClicks(testui::child<QLineEdit>(f, "OrderDetailFilter"), QStringLiteral("zzz"));
        f.OrderDetailFilterChange();
        // 'zzz' together with pending matches nothing.
        QCOMPARE(ids(), Ids{});
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnClearFilters"), Qt::LeftButton);
        QCOMPARE(testui::child<kzo::ThemedButton>(f, "btnPending")->text(), QStringLiteral("Pending"));
        QCOMPARE(testui::child<QLabel>(f, "PendingFilter")->text(), QString());
        QCOMPARE(testui::child<QLineEdit>(f, "OrderDetailFilter")->text(), QString());
        // After clearing, the region condition remains, written the way the pending builder writes
        // it.
        QCOMPARE(m_data->qryOrders->filterSQL(), QStringLiteral("Country_id = '  1'"));
        // These are all three orders of region 1.
        QCOMPARE(ids(), (Ids{106, 102, 101}));
    }

    // "Clear Filters" reads the list again even when its condition stays
    // the same: what another program changed since shows, and the status
    // buttons follow it.
    void clearFiltersReadsAgain()
    {
        TfrmOrders &f = open(7, 1);
        f.show();
        auto *clear = testui::child<kzo::ThemedButton>(f, "btnClearFilters");
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(ids(), (Ids{106, 102, 101}));
        // Another connection confirms 106 and adds 108 in region 1. The condition stays the same,
        // so only a new read can show them.
        m_shop->run(QStringLiteral("UPDATE jos_vm_orders SET order_status = 'C' WHERE order_id = 106; "
                                   "INSERT INTO jos_vm_orders (order_id, user_id, country_id, order_status, cdate) "
                                   "VALUES (108, 7, 1, 'P', 1796000000);"));
        QTest::mouseClick(clear, Qt::LeftButton);
        // 108 has the highest id, so it comes first.
        QCOMPARE(ids(), (Ids{108, 106, 102, 101}));
        auto *grid = testui::child<QTableView>(f, "Orderview");
        // A click on the second row focuses 106 through the grid.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(f.ordersModel()->index(1, 0)).center());
        QCOMPARE(m_data->qryOrders->asInt(QStringLiteral("order_id")), 106);
        QCOMPARE(shown(QStringLiteral("Status")), QStringLiteral("Confirmed"));
        // Ship is hidden for the now confirmed order.
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnShip")->isHidden());
    }

    void aLimitedShopperSeesOnlyOwnOrders_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Ids>("expected");
        // Lima's own orders are 102, 103 and 107.
        QTest::newRow("initialize") << "initialize" << Ids{107, 103, 102};
        // 'ab' is in 102's note and in 103's delivery instruction.
        QTest::newRow("typing") << "typing" << Ids{103, 102};
        // Of Lima's orders, 107 and 102 are pending.
        QTest::newRow("pending") << "pending" << Ids{107, 102};
        // Clearing the filters still keeps only Lima's orders.
        QTest::newRow("clear filters") << "clear" << Ids{107, 103, 102};
    }
    void aLimitedShopperSeesOnlyOwnOrders()
    {
        QFETCH(QString, action);
        QFETCH(Ids, expected);
        TfrmOrders &f = open(123, 0);
        if (action == QLatin1String("typing")) {
            QTest::keyClicks(testui::child<QLineEdit>(f, "OrderDetailFilter"), QStringLiteral("ab"));
            f.OrderDetailFilterChange();
        } else if (action == QLatin1String("pending")) {
            f.btnPendingClick();
        } else if (action == QLatin1String("clear")) {
            f.btnClearFiltersClick();
        }
        QCOMPARE(ids(), expected);
    }

    // ---- Role rules of the screen

    void roleRules_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<bool>("exportAndConfirmation");
        QTest::addColumn<bool>("xmlInfo");
        // Anna and Quinn get every button and the XML info. Eve and Max get export and
        // confirmation only, and Vera the viewer gets neither.
        QTest::newRow("shop administrator") << 7 << true << true;
        QTest::newRow("QOR management") << 11 << true << true;
        QTest::newRow("QOR employee") << 12 << true << false;
        QTest::newRow("manager") << 10 << true << false;
        QTest::newRow("viewer account") << 9 << false << false;
    }
    void roleRules()
    {
        QFETCH(int, user);
        QFETCH(bool, exportAndConfirmation);
        QFETCH(bool, xmlInfo);
        TfrmOrders &f = open(user, 0);
        QCOMPARE(testui::child<kzo::ThemedButton>(f, "btnExcel")->isEnabled(), exportAndConfirmation);
        QCOMPARE(testui::child<kzo::ThemedButton>(f, "btnOrderConfirmation")->isEnabled(), exportAndConfirmation);
        // Delivery and pallet notes are enabled for every role in the table.
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnDeliveryNote")->isEnabled());
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnPalletNote")->isEnabled());
        QCOMPARE(!testui::child<kzo::ThemedButton>(f, "btnXML")->isHidden(), xmlInfo);
        // Resend stays hidden until the XML info is turned on.
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnXMLresend")->isHidden());
    }

    void shipAndCancelButtonsFollowTheFocusedOrder_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("shown");
        // Max manages regions 2 and 3 through more_country, so the buttons show on 107, a pending
        // order of region 2, in edition broltoshop.
        QTest::newRow("manager, pending order of region 2") << 10 << "broltoshop" << 107 << true;
        QTest::newRow("manager, shipped order of region 2") << 10 << "broltoshop" << 103 << false;
        // Order 106 is pending but lies in region 1, outside his regions.
        QTest::newRow("manager, pending order of region 1") << 10 << "broltoshop" << 106 << false;
        // The same order in edition tupashop hides the buttons.
        QTest::newRow("manager, other edition") << 10 << "tupashop" << 107 << false;
        // Anna sees the buttons on region 1's pending order 106, even in tupashop.
        QTest::newRow("shop administrator, region 1") << 7 << "tupashop" << 106 << true;
        // Order 105 is confirmed, so it gets no buttons.
        QTest::newRow("shop administrator, confirmed") << 7 << "broltoshop" << 105 << false;
        QTest::newRow("viewer") << 9 << "broltoshop" << 107 << false;
        QTest::newRow("limited shopper") << 123 << "broltoshop" << 107 << false;
    }
    void shipAndCancelButtonsFollowTheFocusedOrder()
    {
        QFETCH(int, user);
        QFETCH(QString, edition);
        QFETCH(int, order);
        QFETCH(bool, shown);
        TfrmOrders &f = open(user, 0, edition);
        // A limited shopper's list holds only their own orders; this is checked before 107 is
        // focused.
        if (user == 123)
            QCOMPARE(ids(), (Ids{107, 103, 102}));
        focus(order);
        QCOMPARE(!testui::child<kzo::ThemedButton>(f, "btnShip")->isHidden(), shown);
        QCOMPARE(!testui::child<kzo::ThemedButton>(f, "btnCancel")->isHidden(), shown);
    }

    // ---- What the grids show

    void columnsShowTheirCaptionsAndValues()
    {
        // Texts longer than the columns' design widths.
        m_shop->run(QStringLiteral("UPDATE jos_vm_orders SET customerref = 'STOCK-2025-000451-B' WHERE order_id = 101; "
                                   "UPDATE jos_vm_order_user_info SET company = 'Tuincentrum Het Groene Hart Noord', "
                                   "first_name = 'Alexandrina-Louise', last_name = 'Vandenberghe' WHERE order_id = 101 "
                                   "AND address_type = 'ST';"));
        // Region 1 keeps order 101 in the list, and its texts were made long above.
        TfrmOrders &f = open(7, 1);
        f.show();
        // Column widths are known only once the grid is shown.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        focus(101);
        const QHeaderView *h = testui::child<QTableView>(f, "Orderview")->horizontalHeader();
        const QFontMetrics cells = testui::child<QTableView>(f, "Orderview")->fontMetrics();
        const QStringList captions = titles(f.ordersModel());
        for (int c = 0; c < captions.size(); ++c) {
            // Each column must be at least as wide as its caption plus 8 pixels, measured with the
            // header font.
            QVERIFY2(h->sectionSize(c) >= h->fontMetrics().horizontalAdvance(captions.at(c)) + 8,
                     qPrintable(captions.at(c)));
            const QString value = shown(captions.at(c));
            // Each column must also be at least as wide as the focused order's shown value plus 6
            // pixels, measured with the cell font.
            QVERIFY2(h->sectionSize(c) >= cells.horizontalAdvance(value) + 6,
                     qPrintable(captions.at(c) + QLatin1String(": ") + value));
        }
    }

    void captionsAndLookups()
    {
        TfrmOrders &f = open(7, 1); // parameters of region 1: ToonCustomerRef 'J'
        // Opening on region 1 selects its parameters row, which holds 'J'. The region is then set
        // to 0 and the filters cleared, so all orders are listed while the Ref column stays.
        m_form->setRegion(0);
        f.btnClearFiltersClick();
        QCOMPARE(titles(f.ordersModel()),
                 (QStringList{"QOR Order", "Ref", "Status", "order_total", "Shopper", "orderdate", "company", "contact",
                              "city", "country"}));
        focus(101);
        QCOMPARE(shown(QStringLiteral("QOR Order")), QStringLiteral("101"));
        QCOMPARE(shown(QStringLiteral("Ref")), QStringLiteral("ab-1"));
        QCOMPARE(shown(QStringLiteral("Status")), QStringLiteral("Pending"));
        QCOMPARE(shown(QStringLiteral("Shopper")), QStringLiteral("Anna Admin"));
        // The country code BEL is looked up to its name in jos_vm_country.
        QCOMPARE(shown(QStringLiteral("country")), QStringLiteral("Belgium"));
        QCOMPARE(shown(QStringLiteral("company")), QStringLiteral("Acme")); // the ship-to address
        const QModelIndex status = f.ordersModel()->index(m_data->qryOrders->recNo(), 2);
        // The status column also carries an icon.
        QVERIFY(!f.ordersModel()->data(status, Qt::DecorationRole).value<QIcon>().isNull());
        focus(102);
        QCOMPARE(shown(QStringLiteral("Shopper")), QStringLiteral("Lima Shopper"));
        // NLD gives jos_vm_country's "The Netherlands", not jos_country's "Netherlands".
        QCOMPARE(shown(QStringLiteral("country")), QStringLiteral("The Netherlands"));
        focus(104);
        // 'X' shows as "Canceled" for the order, while its line below shows "Cancelled".
        QCOMPARE(shown(QStringLiteral("Status")), QStringLiteral("Canceled"));
        QCOMPARE(f.linesModel()->rowCount(), 1);
        QCOMPARE(f.linesModel()->data(f.linesModel()->index(0, 5)).toString(), QStringLiteral("Cancelled"));
        QCOMPARE(titles(f.linesModel()),
                 (QStringList{"Quantity", "SKU", "Description", "Unitprice", "Total price", "Status"}));
        focus(105);
        QCOMPARE(shown(QStringLiteral("Status")), QStringLiteral("Confirmed"));
        focus(103);
        QCOMPARE(shown(QStringLiteral("Status")), QStringLiteral("Shipped"));
        // Order 103 has no lines.
        QCOMPARE(f.linesModel()->rowCount(), 0);
        // A lower-case 's' is a status of its own, and the list is refreshed so it gets read.
        m_shop->run(QStringLiteral("UPDATE jos_vm_orders SET order_status = 's' WHERE order_id = 103"));
        m_data->qryOrders->refresh();
        focus(103);
        QCOMPARE(shown(QStringLiteral("Status")), QStringLiteral("shipped, emailing"));
        focus(107);
        QCOMPARE(f.linesModel()->rowCount(), 2);
        // Both of 107's lines are pending.
        QCOMPARE(f.linesModel()->data(f.linesModel()->index(0, 5)).toString(), QStringLiteral("Pending"));

        // "QOR XML info" adds the hand-over columns and "XML hersturen".
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnXML"), Qt::LeftButton);
        // The two new columns come after the ten above.
        QCOMPARE(titles(f.ordersModel()).mid(10), (QStringList{"XML Verstuurd", "XML Datum"}));
        QVERIFY(!testui::child<kzo::ThemedButton>(f, "btnXMLresend")->isHidden());
        // 101 has xmlverstuurd 1, and 106 has 0.
        QCOMPARE(shown(QStringLiteral("XML Verstuurd")), QStringLiteral("Yes"));
        focus(106);
        QCOMPARE(shown(QStringLiteral("XML Verstuurd")), QStringLiteral("No"));
    }

    void refColumn_data()
    {
        QTest::addColumn<int>("region");
        QTest::addColumn<bool>("shown");
        // Only 'J' in ToonCustomerRef shows Ref; 'N' and an empty value hide it.
        QTest::newRow("J") << 1 << true;
        QTest::newRow("N") << 2 << false;
        QTest::newRow("empty") << 3 << false;
    }
    void refColumn()
    {
        QFETCH(int, region);
        QFETCH(bool, shown);
        TfrmOrders &f = open(7, region);
        QCOMPARE(titles(f.ordersModel()).contains(QStringLiteral("Ref")), shown);
    }

    void priorAndNext()
    {
        TfrmOrders &f = open(7, 0);
        // The list opens on its first row, 107.
        QCOMPARE(m_data->qryOrders->asInt(QStringLiteral("order_id")), 107);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "cxButton2"), Qt::LeftButton);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "cxButton2"), Qt::LeftButton);
        // cxButton2 moves one row down twice, from 107 to 106 to 105, leaving the grid on row 2.
        QCOMPARE(m_data->qryOrders->asInt(QStringLiteral("order_id")), 105);
        QCOMPARE(testui::child<QTableView>(f, "Orderview")->currentIndex().row(), 2);
        // cxButton1 moves one row back, to 106.
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "cxButton1"), Qt::LeftButton);
        QCOMPARE(m_data->qryOrders->asInt(QStringLiteral("order_id")), 106);
        // Clicking a row in the grid moves the list, and its lines follow.
        testui::child<QTableView>(f, "Orderview")->setCurrentIndex(f.ordersModel()->index(0, 0));
        // Setting the grid's current index moves the query, and the two lines of 107 are read.
        QCOMPARE(m_data->qryOrders->asInt(QStringLiteral("order_id")), 107);
        QCOMPARE(f.linesModel()->rowCount(), 2);
    }

    // ---- Reading in pages

    void aLongListIsReadOnePageAtATime()
    {
        // Adds 100000 orders, numbered 1001 to 101000 and spread over regions 1 to 3, from the
        // server's seq_1_to_100000 table.
        m_shop->run(QStringLiteral("INSERT INTO jos_vm_orders (order_id, user_id, country_id, order_status, cdate) "
                                   "SELECT 1000 + seq, 7, 1 + seq % 3, 'P', 1700000000 + seq FROM seq_1_to_100000;"));
        QStringList sent;
        m_data->MyConnection->setStatementObserver([&](const QString &s) {
            if (s.contains(QLatin1String("from jos_vm_orders")))
                sent << s;
        });
        TfrmOrders &f = open(7, 0);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::qWait(50);
        // Only the first page of 100 rows is read, in a single statement, starting at the highest
        // order, 101000.
        QCOMPARE(m_data->qryOrders->recordCount(), 100);
        QCOMPARE(f.ordersModel()->rowCount(), 100);
        QCOMPARE(m_data->qryOrders->asInt(QStringLiteral("order_id")), 101000);
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().endsWith(QLatin1String("LIMIT 100 OFFSET 0")));

        // Scrolling to the end of the grid reads the next page.
        testui::child<QTableView>(f, "Orderview")->scrollToBottom();
        // Waits until the next page of 100 rows is added.
        QTRY_COMPARE(m_data->qryOrders->recordCount(), 200);
        QVERIFY(sent.last().endsWith(QLatin1String("LIMIT 100 OFFSET 100")));

        // A filter reads its first page only.
        sent.clear();
        QTest::keyClicks(testui::child<QLineEdit>(f, "OrderDetailFilter"), QStringLiteral("5"));
        f.OrderDetailFilterChange();
        QTest::qWait(50);
        // The filtered read starts again at offset 0 and reads one page.
        QCOMPARE(m_data->qryOrders->recordCount(), 100);
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().endsWith(QLatin1String("LIMIT 100 OFFSET 0")));
        // Removes the observer, which holds sent by reference.
        m_data->MyConnection->setStatementObserver({});
    }

    // ---- Actions from the screen

    void shipIsRefusedWhileTheProcessorHasNotTakenTheOrderOver()
    {
        TfrmOrders &f = open(7, 0);
        kzo::answers::set(QStringLiteral("dlgShippingconfirmation"), [this](const kzo::answers::Question &) {
            ++m_confirmations;
            return QVariant::fromValue(ShippingConfirmation{true, QStringLiteral("UPS"), QString()});
        });
        // Order 101 has emailversturen 1, so the processor has not taken it over. The button is
        // shown, but the ship is refused before the dialog opens.
        focus(101);
        QVERIFY(!testui::child<kzo::ThemedButton>(f, "btnShip")->isHidden());
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnShip"), Qt::LeftButton);
        QCOMPARE(m_messages, QStringList{"Sorry order not processed yet, please wait a few minutes and retry"});
        // The dialog was never asked.
        QCOMPARE(m_confirmations, 0);
        // Nothing was written: no history row, and the status is still 'P'.
        QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history WHERE order_id = 101")), 0);
        QCOMPARE(
            m_shop->scalar(QStringLiteral("SELECT order_status FROM jos_vm_orders WHERE order_id = 101")).toString(),
            QStringLiteral("P"));
    }

    void shipFromTheScreen()
    {
        TfrmOrders &f = open(7, 0);
        // The dialog's answer gives a shipping text and an extra comment, and both go into the
        // history row.
        kzo::answers::set(QStringLiteral("dlgShippingconfirmation"), [this](const kzo::answers::Question &) {
            ++m_confirmations;
            return QVariant::fromValue(
                ShippingConfirmation{true, QStringLiteral("UPS 1Z"), QStringLiteral("side door")});
        });
        focus(107);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnShip"), Qt::LeftButton);
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_confirmations, 1);
        QCOMPARE(m_data->qryOrders->asInt(QStringLiteral("order_id")), 107); // still on the order
        QCOMPARE(shown(QStringLiteral("Status")), QStringLiteral("Shipped"));
        // The second line of 107 is shipped as well.
        QCOMPARE(f.linesModel()->data(f.linesModel()->index(1, 5)).toString(), QStringLiteral("Shipped"));
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnShip")->isHidden());
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnCancel")->isHidden());
        // The history comment joins fixed texts and the two answers with carriage returns.
        QCOMPARE(
            m_shop->scalar(QStringLiteral("SELECT comments FROM jos_vm_order_history WHERE order_id = 107")).toString(),
            QStringLiteral("Order shipped from external warehouse\rShipping Information :\rUPS 1Z\rExtra comment "
                           ":\rside door"));
    }

    void shipCancelledInTheDialogWritesNothing()
    {
        TfrmOrders &f = open(7, 0);
        // A default ShippingConfirmation stands for a dialog that was cancelled.
        kzo::answers::set(QStringLiteral("dlgShippingconfirmation"),
                          [](const kzo::answers::Question &) { return QVariant::fromValue(ShippingConfirmation{}); });
        focus(107);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnShip"), Qt::LeftButton);
        QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history WHERE order_id = 107")), 0);
        // The order is still pending, so Ship stays shown.
        QVERIFY(!testui::child<kzo::ThemedButton>(f, "btnShip")->isHidden());
    }

    void cancelFromTheScreen()
    {
        TfrmOrders &f = open(7, 0);
        focus(107);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnCancel"), Qt::LeftButton);
        // The question is answered Yes.
        QCOMPARE(m_questions,
                 QStringList{"Are you sure this order needs to be cancelled, items will be return to stock ? [Yes]"});
        QVERIFY(m_messages.isEmpty());
        // Cancelling 107 returns its lines to stock: 100 + 5 for A-1 and 50 + 3 for B-2.
        QCOMPARE(num(QStringLiteral("SELECT product_in_stock FROM jos_vm_product WHERE product_id = 10")), 105);
        QCOMPARE(num(QStringLiteral("SELECT product_in_stock FROM jos_vm_product WHERE product_id = 11")), 53);
        QCOMPARE(shown(QStringLiteral("Status")), QStringLiteral("Canceled"));
        QCOMPARE(f.linesModel()->data(f.linesModel()->index(0, 5)).toString(), QStringLiteral("Cancelled"));
        // Cancel is hidden on a cancelled order.
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnCancel")->isHidden());
    }

    void aLostClaimIsToldAndTheListRefreshed()
    {
        TfrmOrders &f = open(7, 0);
        focus(107);
        QVERIFY(!testui::child<kzo::ThemedButton>(f, "btnCancel")->isHidden());
        // Another user cancels the order meanwhile (and returns its stock).
        m_shop->run(
            QStringLiteral("UPDATE jos_vm_orders SET order_status = 'X' WHERE order_id = 107;"
                           "UPDATE jos_vm_product SET product_in_stock = product_in_stock + 5 WHERE product_id = 10;"));
        // The cancel finds that the order is no longer pending.
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnCancel"), Qt::LeftButton);
        QCOMPARE(m_messages, QStringList{QString::fromLatin1(kNoLongerPending)});
        // Stock stays at 105: only the other user's return of 5 counts, and this cancel adds none.
        QCOMPARE(num(QStringLiteral("SELECT product_in_stock FROM jos_vm_product WHERE product_id = 10")), 105);
        QCOMPARE(m_data->qryOrders->asInt(QStringLiteral("order_id")), 107);
        // The list was read anew and shows the order cancelled, and both buttons are hidden.
        QCOMPARE(shown(QStringLiteral("Status")), QStringLiteral("Canceled"));
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnCancel")->isHidden());
        QVERIFY(testui::child<kzo::ThemedButton>(f, "btnShip")->isHidden());

        // Ship on an order the processor confirmed since the list was read.
        m_messages.clear();
        kzo::answers::set(QStringLiteral("dlgShippingconfirmation"), [this](const kzo::answers::Question &) {
            ++m_confirmations;
            return QVariant::fromValue(ShippingConfirmation{true, QString(), QString()});
        });
        focus(106);
        // 106 is confirmed after it was focused, while the list still shows it as pending.
        m_shop->run(QStringLiteral("UPDATE jos_vm_orders SET order_status = 'C' WHERE order_id = 106;"));
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnShip"), Qt::LeftButton);
        QCOMPARE(m_messages, QStringList{QString::fromLatin1(kNoLongerPending)});
        // The dialog is not shown when the order is no longer pending.
        QCOMPARE(m_confirmations, 0);
        QCOMPARE(shown(QStringLiteral("Status")), QStringLiteral("Confirmed"));
    }

    void aShippedOrderLeavesThePendingList()
    {
        TfrmOrders &f = open(7, 0);
        kzo::answers::set(QStringLiteral("dlgShippingconfirmation"), [](const kzo::answers::Question &) {
            return QVariant::fromValue(ShippingConfirmation{true, QString(), QString()});
        });
        f.btnPendingClick();
        // The pending list before shipping.
        QCOMPARE(ids(), (Ids{107, 106, 102, 101}));
        focus(106);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnShip"), Qt::LeftButton);
        QVERIFY(m_messages.isEmpty());
        // The shipped order 106 is no longer pending, so the list drops it.
        QCOMPARE(ids(), (Ids{107, 102, 101}));
        QCOMPARE(m_data->qryOrders->asInt(QStringLiteral("order_id")), 102); // the row that took its place
    }

    void resendFromTheScreen()
    {
        // Quinn (QOR management) is allowed to see the XML info.
        TfrmOrders &f = open(11, 0);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnXML"), Qt::LeftButton);
        focus(105);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnXMLresend"), Qt::LeftButton);
        QCOMPARE(m_questions, QStringList{"Only to be used by Staff are you very sure ? [Yes]"});
        // Resend sets xmlverstuurd back to 0 for 105 only; 104 keeps 1.
        QCOMPARE(num(QStringLiteral("SELECT xmlverstuurd FROM jos_vm_orders WHERE order_id = 105")), 0);
        QCOMPARE(num(QStringLiteral("SELECT xmlverstuurd FROM jos_vm_orders WHERE order_id = 104")), 1);
        QCOMPARE(shown(QStringLiteral("XML Verstuurd")), QStringLiteral("No"));
    }

    void orderDetailsOfTheFocusedOrder()
    {
        TfrmOrders &f = open(7, 0);
        int shownOrder = 0;
        bool commentShown = false;
        // The answer runs on the dialog itself: it records the order and whether the comment field
        // shows, then types a note and saves it as a comment.
        kzo::answers::set(QStringLiteral("dlgOrderDetail"), kzo::answers::byDialog([&](QDialog *d) {
                              auto *dlg = static_cast<TdlgOrderDetail *>(d);
                              shownOrder = dlg->orderId();
                              commentShown = !testui::child<QPlainTextEdit>(dlg, "cxMemo1")->isHidden(); // staff
                              testui::child<QPlainTextEdit>(dlg, "cxMemo1")->setPlainText(QStringLiteral("first note"));
                              dlg->btnCommentClick();
                              return 0;
                          }));
        focus(106); // no history rows yet
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnOrderDetails"), Qt::LeftButton);
        QCOMPARE(shownOrder, 106);
        QVERIFY(commentShown);
        QVERIFY(m_messages.isEmpty());
        // The comment wrote one history row: order 106, status 'P' and customer_notified 0.
        QSqlQuery q = m_shop->conn().exec(QStringLiteral("SELECT order_id, order_status_code, customer_notified FROM "
                                                         "jos_vm_order_history"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 106);
        QCOMPARE(q.value(1).toString(), QStringLiteral("P"));
        QCOMPARE(q.value(2).toInt(), 0);
        QVERIFY(!q.next());
        // tblOrders is open only while the dialog shows.
        QVERIFY(!m_data->tblOrders->isOpen()); // open only while the dialog shows

        // An empty list: nothing happens.
        shownOrder = 0;
        QTest::keyClicks(testui::child<QLineEdit>(f, "OrderDetailFilter"), QStringLiteral("nothing like this"));
        // The filter leaves the list empty, so the click below opens no dialog.
        f.OrderDetailFilterChange();
        QTest::mouseClick(testui::child<kzo::ThemedButton>(f, "btnOrderDetails"), Qt::LeftButton);
        QCOMPARE(shownOrder, 0);
    }
};

QTEST_MAIN(TestOrders)
#include "tst_orders.moc"
