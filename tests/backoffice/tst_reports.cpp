// The report screens driven as a user does: the stock list with its
// toggles, search, footer and the five report actions (files read back,
// mails received by a local SMTP receiver or recorded from xdg-email), the
// product ranking and the product-order detail.

#include "backoffice/dialogrun.h"
#include "backoffice/productorderdetail.h"
#include "backoffice/reportactions.h"
#include "backoffice/reportcolumns.h"
#include "backoffice/reportgrid.h"
#include "backoffice/reportlogic.h"
#include "backoffice/stocklist.h"
#include "backoffice/top10.h"
#include "common/contrast.h"
#include "common/filecheck.h"
#include "common/shopfixture.h"
#include "common/smtpreceiver.h"
#include "common/testdb.h"
#include "common/widgetlookup.h"
#include "db/clock.h"
#include "db/query.h"
#include "platform/answers.h"
#include "platform/savefile.h"
#include "platform/taborder.h"
#include "shell/dialogs.h"
#include "shell/editions.h"
#include "shell/maindata.h"
#include "shell/productdetail.h"
#include "shell/session.h"

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>

namespace {

// Renders a solid image of the given colour, 400×300 unless a size is passed, encodes it as JPEG
// in memory and returns the bytes as hex digits. That is the form an SQL X'...' literal takes,
// both in the fixture and in stockList_picturesOfRowsOnScreen.
QString jpegHex(QColor color, QSize size = QSize(400, 300))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return QString::fromLatin1(bytes.toHex());
}

// Builds the rows every test's shop starts from. The first .arg call fills %1 and %2 with a red
// and a blue picture. Each later .arg fills the lowest placeholder still left, so %3, %4 and %5
// get the three order-line times, and both %4 occurrences get the same value. With the clock from
// init at 10 December 2026, ABC-9 sold 3 in December and 4 on 30 November, SKU-A sold 6 on 30
// November and SKU-B sold 1 in January.
QString fixture()
{
    // Staff has country 0 and sees every region; the viewer has home region 5 with further region
    // 7; the orderer has region 5 alone. SKU-A exists as product 1 in region 5 and as product 2 in
    // region 7, and product 1 carries two price rows, 2.00 and 9.00.
    return QStringLiteral(R"SQL(
INSERT INTO jos_country (country_id, country_name) VALUES (5, 'Holland'), (7, 'St. Maarten/Sint'), (9, 'Belgium');
INSERT INTO jos_kzo_parameters (ID, QOROrderEmail) VALUES (5, 'orders@holland.example'), (7, 'orders@sxm.example');
INSERT INTO jos_users (id, name, username, email, usertype, `function`, country_id, more_country, view_country) VALUES
  (1, 'Staff Member', 'staff', 'staff@example.com', 'Administrator', 'Shop Administrator', 0, '0', ''),
  (2, 'Viewer Person', 'viewer', 'viewer@example.com', 'Viewer', 'Viewer', 5, '7', ''),
  (3, 'Orderer', 'orderer', 'orderer@example.com', 'Registered', 'Shopper', 5, '0', '');
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_publish, product_in_stock, active) VALUES
  (1, 'SKU-A', 5, 'Alpha', 'Y', 10, 1),
  (2, 'SKU-A', 7, 'Alpha', 'Y', 5, 1),
  (3, 'SKU-B', 5, 'Beta', 'Y', 0, 1),
  (4, 'ABC-9', 9, 'Gadget ab', 'Y', 4, 1);
INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (1, 2.00), (1, 9.00), (2, 2.00), (3, 1.00), (4, 1.50);
INSERT INTO jos_kzo_pictures (sku, picture) VALUES ('SKU-A', X'%1'), ('ABC-9', X'%2');
INSERT INTO jos_vm_orders (order_id, user_id, order_status, cdate, country_id) VALUES
  (41, 3, 'S', 0, 5), (42, 3, 'S', 0, 7);
INSERT INTO jos_vm_order_user_info (order_id, user_id, address_type, company, city, country) VALUES
  (41, 3, 'ST', 'Shop Utrecht', 'Utrecht', 'NLD'), (42, 3, 'ST', 'Shop Philipsburg', 'Philipsburg', 'SXM');
INSERT INTO jos_vm_order_item (order_id, order_item_sku, order_item_name, product_quantity, product_item_price, order_status, cdate) VALUES
  (41, 'ABC-9', 'Gadget ab', 3, 1.50, 'S', %3),
  (42, 'ABC-9', 'Gadget ab', 4, 1.50, 'S', %4),
  (41, 'SKU-A', 'Alpha', 6, 2.00, 'S', %4),
  (41, 'SKU-B', 'Beta', 1, 1.00, 'S', %5);
)SQL")
        .arg(jpegHex(Qt::red), jpegHex(Qt::blue))
        .arg(reports::unixDay(QDate(2026, 12, 1)))         // this month
        .arg(reports::unixDay(QDate(2026, 11, 30)) + 3600) // last month, within 30 days
        .arg(reports::unixDay(QDate(2026, 1, 5)));         // this year
}

// The xdg-email stand-in: records its arguments, one per line.
const char *kXdgEmail = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$KZO_XDG_RECORD\"\n";

// Reads the display text of one column in proxy order. The result therefore follows the grid's
// sorting, search, toggles and column filters, not the query's raw rows.
QStringList gridColumn(reports::ReportGrid *grid, int column)
{
    QStringList texts;
    for (int r = 0; r < grid->proxy()->rowCount(); ++r)
        texts << grid->proxy()->index(r, column).data().toString();
    return texts;
}

} // namespace

// Drives each report screen against a fresh shop database per test. Dialogs, save choices,
// printing and product-detail opening are replaced by recording answers, so each test can check
// what the screen asked for and what it wrote.
class TestReports : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_temp; // TEMP of the mail copies
    // Texts of plain information messages, recorded by the PlainMessage answer that init sets.
    QStringList m_plain;
    // The path the save-file answer returns. An empty string acts as a cancelled dialog, as the
    // end of stockList_saveFiles shows.
    QString m_saveTo;
    // The file name the screen proposed in its last save dialog, so tests can check the
    // timestamped name apart from where the file went.
    QString m_proposed;
    // Every report handed to printing, kept with its title.
    QList<kzo::Report> m_printed;
    // Product ids the picture click asked to open in the product detail.
    QStringList m_details;

    // Shorthand for the fixture's main data, which every screen is built on.
    TMainData &data() { return *m_data; }

    // Closes the users query first, so openUser starts from a closed query and the session takes
    // the new account's regions.
    void logIn(const QString &user)
    {
        data().qryUsers->close();
        testshell::openUser(data(), user);
    }

    // Writes the mail settings the report actions find through KZO_INI: the local host, the
    // receiver's port, and the account and password that the SmtpReceiver in stockList_mailSmtp
    // accepts, with STARTTLS off. A failed QVERIFY here leaves only this helper, not the calling
    // test.
    void writeIni(int smtpPort)
    {
        const QString ini = m_dir.filePath(QStringLiteral("kzo.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[mail]\nhost=127.0.0.1\nport=%1\nuser=shop\npassword=s3cret pass\nstarttls=0\n")
                    .arg(smtpPort)
                    .toUtf8());
        qputenv("KZO_INI", ini.toLocal8Bit());
    }

    // Files left in the TEMP directory set in initTestCase. The SMTP mail tests expect it to be
    // empty once a send is done.
    QStringList tempFiles() const { return QDir(m_temp.path()).entryList(QDir::Files); }

    // Turns a data-row name into a new screen. Any name other than "stock list" and "top 10" gives
    // the product-order detail.
    std::unique_ptr<TfrmKZOFrame> reportFrame(const QString &report)
    {
        if (report == QLatin1String("stock list"))
            return std::make_unique<TfrmStockList>(data(), *m_session);
        if (report == QLatin1String("top 10"))
            return std::make_unique<TfrmTop10>(data(), *m_session);
        return std::make_unique<TfrmProductOrderDetail>(data(), *m_session);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The C numeric locale and the British English default make numbers use a point and short
        // dates read dd/mm/yyyy; the expected texts throughout assume both.
        std::setlocale(LC_NUMERIC, "C");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QVERIFY(m_dir.isValid() && m_temp.isValid());
        // Mail copies are written under TEMP, so pointing it at m_temp lets tempFiles() see every
        // copy a mail leaves behind.
        qputenv("TEMP", m_temp.path().toLocal8Bit());
        // The desktop mail client is a recording script first on the PATH.
        QDir(m_dir.path()).mkdir(QStringLiteral("bin"));
        // The recording script: it writes each argument it gets on its own line into the file that
        // KZO_XDG_RECORD names.
        const QString script = m_dir.filePath(QStringLiteral("bin/xdg-email"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kXdgEmail);
        f.close();
        // Owner read, write and execute, so the shell can run the script by name.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Prepending bin puts the script ahead of any installed xdg-email in the PATH search.
        qputenv(
            "PATH",
            (m_dir.filePath(QStringLiteral("bin")) + QLatin1Char(':') + qEnvironmentVariable("PATH")).toLocal8Bit());
        // stockList_mailClient and productOrderDetail read the recorded arguments back from this
        // file.
        qputenv("KZO_XDG_RECORD", m_dir.filePath(QStringLiteral("xdg-email.args")).toLocal8Bit());
        // Tab as the main window sets it up.
        kzo::installReadingOrderTabs();
    }

    void init()
    {
        // Each test gets a new shop from fixture(), so rows a test adds never reach the next test.
        setUpShop(QStringLiteral("reports"), fixture());
        // Appending ONLY_FULL_GROUP_BY makes the server reject a grouped query that selects a
        // column it neither groups nor aggregates, so every report query must name its grouping
        // fully.
        data().MyConnection->exec(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',ONLY_FULL_GROUP_BY')"));
        // A session zone far from the fixed clock's. Any query that reads stored times through the
        // server's zone would show shifted dates, which productOrderDetail checks.
        data().MyConnection->exec(QStringLiteral("SET SESSION time_zone = '-07:00'"));
        openSession();
        logIn(QStringLiteral("staff"));
        // Fixed clock: every timestamped name reads "10-12-2026 153045", "this month" is December
        // 2026 and "last month" is November.
        kzo::setClockForTesting(QDateTime(QDate(2026, 12, 10), QTime(15, 30, 45)));

        m_plain.clear();
        m_printed.clear();
        m_details.clear();
        // Plain messages are recorded rather than shown, so a test can compare them after a mail
        // goes out.
        kzo::answers::set(kzo::answers::PlainMessage, kzo::answers::seeing([this](const QString &t) { m_plain << t; }));
        // The save dialog is answered with m_saveTo, and the name the screen proposed is kept in
        // m_proposed.
        kzo::answers::set(kzo::answers::SaveFile, kzo::answers::byText([this](const QString &proposed) {
                              m_proposed = proposed;
                              return m_saveTo;
                          }));
        kzo::answers::set(kzo::answers::ReportPrint,
                          kzo::answers::seeingReport([this](const kzo::Report &r) { m_printed << r; }));
        // Clicking a picture records the product id instead of opening the product detail.
        kzo::setProductDetailOpener(
            [this](QWidget *, TMainData &, kzo::Session &, const QString &id) { m_details << id; });
        // Any other dialog, such as the PDF export options, is accepted at once.
        // stockList_pdfExportOptions puts in a handler that fills the dialog before answering.
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([](QDialog *) {
                              return int(QDialog::Accepted);
                          })); // the PDF export options
    }

    void cleanup()
    {
        // Clears the dialog, save, print and detail answers this file set, then tears down the
        // shop built in init.
        kzo::answers::set(kzo::answers::AnyDialog, {});
        kzo::answers::set(kzo::answers::SaveFile, {});
        kzo::answers::set(kzo::answers::ReportPrint, {});
        kzo::setProductDetailOpener({});
        tearDownShop();
    }

    // Each report opens in at most two exchanges: the regions with what
    // the first view reads (the product order detail's SKU list; its first
    // SKU's lines then), the stock list's pictures of the rows it shows.
    // So for an account of every region, of several and of one.
    void reportsOpenInTwoExchanges_data()
    {
        // Nine rows: each of the three reports for each of the three accounts. Staff sees every
        // region, the viewer several, the orderer one.
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("user");
        for (const char *report : {"stock list", "top 10", "product order detail"})
            for (const char *user : {"staff", "viewer", "orderer"})
                QTest::addRow("%s, %s", report, user) << report << user;
    }
    void reportsOpenInTwoExchanges()
    {
        QFETCH(QString, report);
        QFETCH(QString, user);
        logIn(user);
        // Shown and exposed before Initialize, so the opening read and the first painting happen
        // on a real window, as they do in use.
        const std::unique_ptr<TfrmKZOFrame> frame = reportFrame(report);
        frame->resize(1200, 800);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        kzo::db::Connection &c = *data().MyConnection;
        QStringList sent;
        // Keeps the first 100 characters of each statement, enough for the failure message to name
        // any extra exchange.
        c.setStatementObserver([&sent](const QString &sql) { sent << sql.left(100); });
        // The connection counts its exchanges, so the difference measures only what Initialize,
        // the painting and the queued events caused.
        const qint64 before = c.exchanges();
        frame->Initialize();
        // Painting makes the stock list ask for the pictures of the rows on screen. processEvents
        // then lets any deferred read run before the count is taken.
        frame->grab();
        QCoreApplication::processEvents();
        c.setStatementObserver({});
        // Exactly two: one for the regions with the first view's data, one for what that view
        // reads next.
        QVERIFY2(c.exchanges() - before == 2, qPrintable(sent.join(QLatin1Char('\n'))));
        QVERIFY(m_messages.isEmpty());
    }

    // Each report offers the logged-in account's regions: its home region,
    // its further regions and the regions it may only view.
    void reportsOfferTheAccountsRegions_data()
    {
        QTest::addColumn<QString>("report");
        QTest::newRow("stock list") << "stock list";
        QTest::newRow("top 10") << "top 10";
        QTest::newRow("product order detail") << "product order detail";
    }
    void reportsOfferTheAccountsRegions()
    {
        QFETCH(QString, report);
        // The viewer now has home region 5, further region 7 and view-only region 9, so all three
        // kinds of region must appear after "Multiple Regions".
        m_shop->run(QStringLiteral("UPDATE jos_users SET view_country = '9' WHERE username = 'viewer'"));
        logIn(QStringLiteral("viewer"));
        const std::unique_ptr<TfrmKZOFrame> frame = reportFrame(report);
        frame->Initialize();
        const auto *box = testui::child<QComboBox>(frame.get(), "RegionBox");
        QStringList names;
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        // "Multiple Regions" first, then each region name in the order shown.
        QCOMPARE(names, QStringList({"Multiple Regions", "Belgium", "Holland", "St. Maarten/Sint"}));
        QVERIFY(m_messages.isEmpty());
    }

    // ---- Stock list ----

    void stockList_view()
    {
        TfrmStockList frame(data(), *m_session);
        frame.Initialize();
        // Staff sees "All Regions" plus the three countries of the fixture.
        QCOMPARE(testui::child<QComboBox>(frame, "RegionBox")->count(), 4);
        QCOMPARE(testui::child<QComboBox>(frame, "RegionBox")->itemText(0), QStringLiteral("All Regions"));
        // At opening the rows come sorted by SKU. SKU-A shows once, although it exists in two
        // regions.
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 0),
                 QStringList({"ABC-9", "SKU-A", "SKU-B"}));
        // Two price rows of one product row: stock 15, value 30.
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 3), QStringList({"4", "15", "0"}));
        // The footer counts the rows shown, after the search and the toggles.
        QCOMPARE(testui::child<reports::ReportGrid>(frame, "ReportGrid")->footer()->text(0),
                 QStringLiteral("# of products 3"));
        // 36.00 is 4 × 1.50 for ABC-9 plus 15 × 2.00 for SKU-A plus nothing for SKU-B. Product 1's
        // 9.00 price row adds neither stock nor value.
        QCOMPARE(testui::child<reports::ReportGrid>(frame, "ReportGrid")->footer()->text(4),
                 QStringLiteral("Total Value € 36.00"));

        // The toggle hides SKU-B, whose stock is 0, and the button then offers to show such rows
        // again.
        QTest::mouseClick(testui::child<kzo::ThemedButton>(frame, "btnOutofStock"), Qt::LeftButton);
        QCOMPARE(testui::child<kzo::ThemedButton>(frame, "btnOutofStock")->text(), QStringLiteral("Show Out-of-Stock"));
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 0),
                 QStringList({"ABC-9", "SKU-A"}));

        // The search is read 500 ms after the last key.
        QTest::keyClicks(testui::child<QLineEdit>(frame, "SearchEdit"), QStringLiteral("SKU"));
        // Right after typing, the 500 ms timer has not fired yet, so both rows are still shown.
        QCOMPARE(testui::child<reports::ReportGrid>(frame, "ReportGrid")->proxy()->rowCount(), 2);
        // QTRY waits for the timer. ABC-9 does not contain "SKU", and SKU-B stays hidden by the
        // out-of-stock toggle.
        QTRY_COMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 0), QStringList({"SKU-A"}));
        // A region change keeps the search.
        testui::child<QComboBox>(frame, "RegionBox")
            ->setCurrentIndex(
                testui::child<QComboBox>(frame, "RegionBox")->findText(QStringLiteral("St. Maarten/Sint")));
        frame.RegionBoxChange();
        // regionValue is the chosen country id; 7 is St. Maarten.
        QCOMPARE(frame.regionValue(), qint64(7));
        // Only product 2 is in region 7, with 5 in stock. Its value is 5 × 2.00 = 10.00.
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 3), QStringList({"5"}));
        QCOMPARE(testui::child<reports::ReportGrid>(frame, "ReportGrid")->footer()->text(4),
                 QStringLiteral("Total Value € 10.00"));
        // A quote in the search is only text.
        testui::child<QLineEdit>(frame, "SearchEdit")->setText(QStringLiteral("x' or 'a'='a"));
        // Timer1Timer runs the search at once instead of waiting 500 ms.
        frame.Timer1Timer();
        // No rows at all: the quote was taken as characters to search for and did not act as a
        // condition that matches everything.
        QCOMPARE(testui::child<reports::ReportGrid>(frame, "ReportGrid")->proxy()->rowCount(), 0);
        QVERIFY(m_messages.isEmpty());
    }

    void stockList_sortFilterPicture()
    {
        TfrmStockList frame(data(), *m_session);
        frame.Initialize();
        // Column 3 is Stock. Descending, that gives 15, 4, 0, so the order is SKU-A, ABC-9, SKU-B.
        testui::child<reports::ReportGrid>(frame, "ReportGrid")->view()->sortByColumn(3, Qt::DescendingOrder);
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 0),
                 QStringList({"SKU-A", "ABC-9", "SKU-B"}));
        // A column filter on Product Name (column 2) leaves only Beta's row, and the footer count
        // follows it.
        testui::child<reports::ReportGrid>(frame, "ReportGrid")->proxy()->setColumnFilter(2, QStringLiteral("Beta"));
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 0), QStringList({"SKU-B"}));
        QCOMPARE(testui::child<reports::ReportGrid>(frame, "ReportGrid")->footer()->text(0),
                 QStringLiteral("# of products 1"));
        testui::child<reports::ReportGrid>(frame, "ReportGrid")->proxy()->clearColumnFilters();
        // With the filters cleared and the descending sort kept, row 0 is SKU-A, which has a
        // picture.
        testui::child<reports::ReportGrid>(frame, "ReportGrid")
            ->view()
            ->setCurrentIndex(testui::child<reports::ReportGrid>(frame, "ReportGrid")->proxy()->index(0, 0));
        // The picture comes after the row change, not within it, so QTRY waits for it.
        QTRY_VERIFY(testui::child<reports::PictureBox>(frame, "cxDBImage1")->hasPicture());
        frame.cxDBImage1Click();
        QCOMPARE(m_details, QStringList({"1"})); // SKU-A's row in its lowest region
        // The spin box sets the grid's default row height directly.
        testui::child<QSpinBox>(frame, "RowHeightEdit")->setValue(60);
        QCOMPARE(
            testui::child<reports::ReportGrid>(frame, "ReportGrid")->view()->verticalHeader()->defaultSectionSize(),
            60);
    }

    // The funnel of a column header: grey on the header under the mouse,
    // dark on a filtered column wherever the mouse is; a click on it opens
    // the column's values inside the window, and a click on a value filters.
    void stockList_funnel()
    {
        TfrmStockList frame(data(), *m_session);
        frame.resize(1200, 700);
        frame.show();
        // An active window is needed for the hover and the popup that follow.
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        frame.Initialize();
        auto *grid = testui::child<reports::ReportGrid>(frame, "ReportGrid");
        QHeaderView *header = grid->view()->horizontalHeader();
        // A section's rectangle in the header viewport's coordinates, which is where funnelRect
        // and the mouse events work.
        const auto sectionRect = [header](int section) {
            return QRect(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height());
        };
        // The darkest grey inside a section's funnel, against the header's own.
        const auto ink = [&](int section) {
            // The header is grabbed anew on each call, so the value reflects the current hover and
            // filter state.
            const QImage image = header->grab().toImage();
            const QRect f = reports::FilterHeader::funnelRect(sectionRect(section));
            int darkest = 255;
            for (int y = f.top(); y <= f.bottom(); ++y)
                for (int x = f.left(); x <= f.right(); ++x)
                    darkest = std::min(darkest, qGray(image.pixel(x, y)));
            return darkest;
        };
        // Column 2 is neither hovered nor filtered here, so its funnel area serves as the plain
        // reference.
        const int plain = ink(2);
        // Above 200 on the grey scale means no dark funnel is drawn on a plain header.
        QVERIFY(plain > 200);

        QTest::mouseMove(header->viewport(), sectionRect(2).center());
        const int hovered = ink(2);
        // The hovered funnel must be at least 40 grey levels darker than the plain one.
        QVERIFY2(hovered < plain - 40, qPrintable(QStringLiteral("%1 against %2").arg(hovered).arg(plain)));
        // Only the hovered section changes; column 0 stays plain.
        QCOMPARE(ink(0), plain);

        // A click in the funnel's middle, not on the rest of the section, opens the value list
        // rather than sorting.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          reports::FilterHeader::funnelRect(sectionRect(2)).center());
        QTRY_VERIFY(QApplication::activePopupWidget());
        QWidget *popup = QApplication::activePopupWidget();
        // The value list must lie wholly inside the screen's window.
        QVERIFY2(frame.geometry().contains(popup->geometry()), "the value list leaves the window");
        auto *values = popup->findChild<QAbstractItemView *>();
        QVERIFY(values);
        // Exactly one entry matches "Beta", so the click below filters on that value alone.
        const QModelIndexList beta = values->model()->match(values->model()->index(0, 0), Qt::DisplayRole, "Beta");
        QCOMPARE(beta.size(), 1);
        QTest::mouseClick(values->viewport(), Qt::LeftButton, {}, values->visualRect(beta.first()).center());
        // Choosing a value closes the list and filters the grid, and the footer count follows.
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(gridColumn(grid, 0), QStringList({"SKU-B"}));
        QCOMPARE(grid->footer()->text(0), QStringLiteral("# of products 1"));

        // Filtered: dark, also with the mouse on another column.
        QTest::mouseMove(header->viewport(), sectionRect(0).center());
        // Once filtered, the funnel is drawn darker than a hover-only funnel, even with the mouse
        // on another column.
        QVERIFY2(ink(2) < hovered - 40, qPrintable(QStringLiteral("%1 against %2").arg(ink(2)).arg(hovered)));
        // Column 0 is now the hovered one, so its funnel darkens too.
        QVERIFY(ink(0) < plain - 40);
        // Column 3 is neither hovered nor filtered and stays plain.
        QCOMPARE(ink(3), plain);
    }

    void stockList_picturesOfRowsOnScreen()
    {
        // 60 SKUs, each with a picture of its own colour, more than the screen shows.
        QStringList products, prices, pictures;
        // PIC-00 to PIC-59, product ids 100 to 159, all in region 9. Hue i × 6 runs from 0 to 354,
        // so each picture has its own colour; the 40×30 size keeps the statements short.
        for (int i = 0; i < 60; ++i) {
            const QString sku = QStringLiteral("PIC-%1").arg(i, 2, 10, QLatin1Char('0'));
            products << QStringLiteral("(%1, '%2', 9, 'Pictured', 'Y', 1, 1)").arg(100 + i).arg(sku);
            prices << QStringLiteral("(%1, 1.00)").arg(100 + i);
            pictures
                << QStringLiteral("('%1', X'%2')").arg(sku, jpegHex(QColor::fromHsv(i * 6, 255, 255), QSize(40, 30)));
        }
        // One call adds the products, their prices and their pictures.
        m_shop->run(
            QStringLiteral(
                "INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_publish, "
                "product_in_stock, active) VALUES %1; INSERT INTO jos_vm_product_price (product_id, product_price) "
                "VALUES %2; INSERT INTO jos_kzo_pictures (sku, picture) VALUES %3")
                .arg(products.join(','), prices.join(','), pictures.join(',')));
        // Removes the added rows even when a check fails and the test returns early.
        const auto removed = qScopeGuard([this] {
            m_shop->run(QStringLiteral("DELETE FROM jos_vm_product_price WHERE product_id >= 100; "
                                       "DELETE FROM jos_vm_product WHERE product_id >= 100; "
                                       "DELETE FROM jos_kzo_pictures WHERE sku LIKE 'PIC-%'"));
        });
        QStringList sent;
        // Records every statement from here on, so the picture reads can be picked out later.
        data().MyConnection->setStatementObserver([&sent](const QString &sql) { sent << sql; });
        // Turns the observer off on any exit, because it captures the local list.
        const auto unobserved = qScopeGuard([this] { data().MyConnection->setStatementObserver({}); });
        // The SKUs each picture statement asked for.
        const auto pictureReads = [&sent] {
            QList<QStringList> reads;
            static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
            for (const QString &sql : sent) {
                if (!sql.startsWith(QLatin1String("SELECT sku, picture FROM jos_kzo_pictures")))
                    continue;
                QStringList skus;
                for (auto it = quoted.globalMatch(sql); it.hasNext();)
                    skus << it.next().captured(1);
                reads << skus;
            }
            return reads;
        };
        const auto skusOnScreen = [](reports::ReportGrid *grid) {
            QStringList skus;
            const auto [first, last] = grid->rowsOnScreen();
            // When the view shows no rows, first is negative and the loop ends at once.
            for (int r = first; r >= 0 && r <= last; ++r)
                skus << grid->proxy()->index(r, 0).data().toString();
            return skus;
        };

        TfrmStockList frame(data(), *m_session);
        frame.resize(1000, 600);
        frame.show();
        frame.Initialize();
        // Typing starts the search timer. sent is cleared after it, so only the search's own
        // statements are counted.
        QTest::keyClicks(testui::child<QLineEdit>(frame, "SearchEdit"), QStringLiteral("PIC-"));
        sent.clear();
        frame.Timer1Timer();
        // Painted while the list has rows and before any picture has been read.
        const QImage painted = frame.grab().toImage();
        QCOMPARE(testui::child<reports::ReportGrid>(frame, "ReportGrid")->proxy()->rowCount(), 60);
        // The rows are painted before any picture is read; the list came
        // without pictures, then one statement reads the rows on screen only.
        QVERIFY(!sent.first().contains(QLatin1String("picture")));
        // Nothing was read for pictures during the first painting.
        QCOMPARE(pictureReads().size(), 0);
        QVERIFY(!testui::child<reports::PictureBox>(frame, "cxDBImage1")->hasPicture());
        // Then exactly one picture statement arrives, asking for the rows on screen.
        QTRY_COMPARE(pictureReads().size(), 1);
        QVERIFY(frame.grab().toImage() != painted); // the pictures painted as they came
        QList<QStringList> reads = pictureReads();
        QCOMPARE(reads.size(), 1);
        QStringList shown = skusOnScreen(testui::child<reports::ReportGrid>(frame, "ReportGrid"));
        // Between 4 and 29 rows fit the 600-pixel window, fewer than the 60 listed.
        QVERIFY2(shown.size() > 3 && shown.size() < 30, qPrintable(shown.join(' ')));
        // The statement names exactly the rows on screen, in screen order.
        QCOMPARE(reads.first(), shown);
        QVERIFY(testui::child<reports::PictureBox>(frame, "cxDBImage1")->hasPicture());
        // Painting again reads nothing; a scroll reads the rows that came into view, once.
        frame.grab();
        QCoreApplication::processEvents();
        // A repaint with the same rows on screen asks for nothing, since those pictures are held.
        QCOMPARE(pictureReads().size(), 1);
        testui::child<reports::ReportGrid>(frame, "ReportGrid")->view()->scrollToBottom();
        frame.grab();
        // Scrolling to the bottom brings new rows into view, and one statement reads them.
        QTRY_COMPARE(pictureReads().size(), 2);
        frame.grab();
        QCoreApplication::processEvents();
        reads = pictureReads();
        QCOMPARE(reads.size(), 2);
        QCOMPARE(reads.last(), skusOnScreen(testui::child<reports::ReportGrid>(frame, "ReportGrid")));
        // Not all 60 are held: only the pictures of rows that have been on screen.
        QVERIFY(testui::child<reports::ReportGrid>(frame, "ReportGrid")->pictures()->heldCount() < 60);

        // The PDF prints every row's picture: those not held read in one statement.
        m_saveTo = m_dir.filePath(QStringLiteral("pictures.pdf"));
        sent.clear();
        // cxButton3 saves the PDF, which needs every row's picture.
        frame.cxButton3Click();
        reads = pictureReads();
        QCOMPARE(reads.size(), 1);
        // The PDF reads only the pictures not held, in one statement. For example, with 20 rows at
        // the top and 20 at the bottom held, it reads the other 20. Both screens hold fewer than
        // 30 of the 60 rows, so they cannot overlap.
        QCOMPARE(reads.first().size() + shown.size()
                     + skusOnScreen(testui::child<reports::ReportGrid>(frame, "ReportGrid")).size(),
                 60);
        // One image per row in the PDF.
        QCOMPARE(filecheck::pdfImages(m_saveTo).size(), 60);
        // Afterwards the grid holds the pictures on screen only.
        QCOMPARE(testui::child<reports::ReportGrid>(frame, "ReportGrid")->pictures()->heldCount(),
                 shown.size() + skusOnScreen(testui::child<reports::ReportGrid>(frame, "ReportGrid")).size());
        QVERIFY(m_messages.isEmpty());
    }

    void stockList_viewerAndWeb()
    {
        logIn(QStringLiteral("viewer"));
        TfrmStockList frame(data(), *m_session);
        // Web mode is set before Initialize, so the opening already applies it.
        frame.setWebMode(true);
        frame.Initialize();
        // For the viewer in web mode, all five print, export and mail buttons are disabled.
        for (QPushButton *b :
             {testui::child<kzo::ThemedButton>(frame, "cxButton1"),
              testui::child<kzo::ThemedButton>(frame, "cxButton2"),
              testui::child<kzo::ThemedButton>(frame, "cxButton3"), testui::child<kzo::ThemedButton>(frame, "btnEmail"),
              testui::child<kzo::ThemedButton>(frame, "btnEmail2")})
            QVERIFY(!b->isEnabled());
        // The Excel and PDF save buttons are also hidden.
        QVERIFY(testui::child<kzo::ThemedButton>(frame, "cxButton2")->isHidden()
                && testui::child<kzo::ThemedButton>(frame, "cxButton3")->isHidden());
        // The published toggle stays usable.
        QVERIFY(testui::child<kzo::ThemedButton>(frame, "btnPublished")->isEnabled());
        // Home region 5 with region 7: "Multiple Regions" first.
        QCOMPARE(testui::child<QComboBox>(frame, "RegionBox")->itemText(0), QStringLiteral("Multiple Regions"));
        // -1 stands for "Multiple Regions".
        QCOMPARE(frame.regionValue(), qint64(-1));
        // Regions 5 and 7 hold SKU-A and SKU-B; ABC-9 is in region 9 and is not shown.
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 0),
                 QStringList({"SKU-A", "SKU-B"}));
    }

    void stockList_saveFiles()
    {
        TfrmStockList frame(data(), *m_session);
        frame.Initialize();
        testui::child<QComboBox>(frame, "RegionBox")
            ->setCurrentIndex(
                testui::child<QComboBox>(frame, "RegionBox")->findText(QStringLiteral("St. Maarten/Sint")));
        frame.RegionBoxChange();

        // The file goes where the save answer says, whatever name was proposed.
        m_saveTo = m_dir.filePath(QStringLiteral("chosen.name.xlsx"));
        frame.cxButton2Click();
        // The proposed name carries the clock's time and the region name with its slash turned
        // into a hyphen, since a slash cannot appear in a file name.
        QCOMPARE(m_proposed, QStringLiteral("StockReport 10-12-2026 153045 - St. Maarten-Sint.xlsx"));
        const QJsonObject sheet = filecheck::xlsxSheet(m_saveTo);
        const QJsonArray rows = sheet.value("rows").toArray();
        // The header row plus SKU-A, the only product in region 7.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toArray()[0].toObject().value("value").toString(), QStringLiteral("SKU"));
        QCOMPARE(rows[1].toArray()[0].toObject().value("value").toString(), QStringLiteral("SKU-A"));
        // The sheet leaves out the picture column, so index 2 is Stock and index 3 is Value. The
        // stock is written as an integer, and the value as the number 10.0, which is 5 × 2.00.
        QCOMPARE(rows[1].toArray()[2].toObject().value("type").toString(), QStringLiteral("int"));
        QCOMPARE(rows[1].toArray()[3].toObject().value("value").toDouble(), 10.0);

        m_saveTo = m_dir.filePath(QStringLiteral("stock.pdf"));
        frame.cxButton3Click();
        QCOMPARE(m_proposed, QStringLiteral("StockReport 10-12-2026 153045 - St. Maarten-Sint.pdf"));
        const QString text = filecheck::pdfText(m_saveTo);
        // Inside the PDF the title keeps the region's real name, slash included.
        QVERIFY2(text.contains(QStringLiteral("StockReport 10-12-2026 153045 - St. Maarten/Sint")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("SKU-A")));
        QVERIFY(text.contains(QStringLiteral("Total Value € 10.00")));
        QCOMPARE(filecheck::pdfImages(m_saveTo).size(), 1); // SKU-A's picture, printed small
        // No wider than the stored 400-pixel picture.
        QVERIFY(filecheck::pdfImages(m_saveTo).first().width <= 400);
        // The page is landscape.
        QVERIFY(filecheck::pdfPageSizes(m_saveTo).first().width() > filecheck::pdfPageSizes(m_saveTo).first().height());

        // Print: the title the PDF save set.
        frame.cxButton1Click();
        // Printing uses the title that the PDF save set.
        QCOMPARE(m_printed.size(), 1);
        QCOMPARE(m_printed.first().title, QStringLiteral("StockReport 10-12-2026 153045 - St. Maarten/Sint"));
        // A cancelled dialog writes nothing.
        m_saveTo.clear();
        // An empty save answer means cancel: nothing is written and no error is shown.
        frame.cxButton2Click();
        QVERIFY(m_messages.isEmpty());
    }

    void stockList_pdfExportOptions_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("pages"); // -1: all of them; 0: nothing written
        // Empty bounds leave the From and To boxes as the dialog shows them.
        QTest::newRow("all pages") << ""
                                   << "" << true << -1;
        // Pages 2 and 3 make two pages, starting at page 2.
        QTest::newRow("pages 2 to 3") << "2"
                                      << "3" << true << 2;
        // Cancel in the options dialog stops before any save dialog.
        QTest::newRow("cancelled") << ""
                                   << "" << false << 0;
    }
    void stockList_pdfExportOptions()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, accept);
        QFETCH(int, pages);
        // Enough SKUs for several pages.
        m_shop->run(QStringLiteral("INSERT INTO jos_vm_product (product_sku, country_id, product_name, "
                                   "product_publish, product_in_stock, active) "
                                   "SELECT CONCAT('BULK-', LPAD(seq, 3, '0')), 5, 'Bulk', 'Y', 1, 1 FROM seq_1_to_80;"
                                   "INSERT INTO jos_vm_product_price (product_id, product_price) "
                                   "SELECT product_id, 1.00 FROM jos_vm_product WHERE product_sku LIKE 'BULK-%'"));
        // The 80 BULK rows added above push the report over three pages, which is checked at 602.
        TfrmStockList frame(data(), *m_session);
        frame.Initialize();
        int allPages = 0;
        QString shownTitle, shownCreator;
        // Replaces init's accept-everything handler. It records the page count (the To box's
        // maximum), the title and creator shown, then types the page bounds and a new title and
        // clicks OK or Cancel. The dialog's result is returned as the answer.
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *dialog) {
                              auto *fromBox = dialog->findChild<QSpinBox *>(QStringLiteral("edtFromPage"));
                              auto *toBox = dialog->findChild<QSpinBox *>(QStringLiteral("edtToPage"));
                              auto *title = dialog->findChild<QLineEdit *>(QStringLiteral("edtTitle"));
                              allPages = toBox->maximum();
                              shownTitle = title->text();
                              shownCreator = dialog->findChild<QLineEdit *>(QStringLiteral("edtCreator"))->text();
                              // Ctrl+A selects the box's contents, so the typed digits replace
                              // them rather than being added.
                              for (auto [box, text] : {std::pair{fromBox, from}, std::pair{toBox, to}})
                                  if (!text.isEmpty()) {
                                      QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                                      QTest::keyClicks(box, text);
                                  }
                              QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
                              QTest::keyClicks(title, QStringLiteral("Bulk stock"));
                              QTest::mouseClick(dialog->findChild<QPushButton *>(accept ? QStringLiteral("btnOK")
                                                                                        : QStringLiteral("btnCancel")),
                                                Qt::LeftButton);
                              return dialog->result();
                          }));
        // Cleared so that, after a cancel, an empty m_proposed proves no save dialog was asked
        // for.
        m_proposed.clear();
        m_saveTo = m_dir.filePath(QStringLiteral("options.pdf"));
        // Removed first, so the existence check after a cancel cannot see an older file.
        QFile::remove(m_saveTo);
        QTest::mouseClick(testui::child<kzo::ThemedButton>(frame, "cxButton3"), Qt::LeftButton);
        // The dialog opens with the report's own title and the creator QORL.
        QCOMPARE(shownTitle, QStringLiteral("StockReport 10-12-2026 153045 - All Regions"));
        QCOMPARE(shownCreator, QStringLiteral("QORL"));
        QVERIFY(allPages > 3);
        if (pages == 0) {
            QVERIFY(m_proposed.isEmpty()); // no save dialog after a cancel
            QVERIFY(!QFile::exists(m_saveTo));
            return;
        }
        const QStringList written = filecheck::pdfPages(m_saveTo);
        // -1 expects every page; 2 expects exactly the two chosen pages.
        QCOMPARE(written.size(), pages < 0 ? allPages : pages);
        const int first = from.isEmpty() ? 1 : from.toInt();
        // The first page written keeps its number within the full report, for example "Page 2 of
        // N" for the second row.
        QVERIFY2(written.first().contains(QStringLiteral("Page %1 of %2").arg(first).arg(allPages)),
                 qPrintable(written.first()));
        // The printed heading stays the report's; the document's title is the one typed.
        QVERIFY(written.first().contains(QStringLiteral("StockReport 10-12-2026 153045 - All Regions")));
        // pdfinfo reads the document's metadata, where the typed title must appear instead of the
        // printed heading.
        const QString info = QString::fromUtf8(filecheck::run(QStringLiteral("pdfinfo"), {m_saveTo}));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title: +Bulk stock\n"))), qPrintable(info));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Creator: +QORL\n"))));
    }

    void stockList_mailSmtp_data()
    {
        QTest::addColumn<QString>("region");
        QTest::newRow("plain name") << "St. Maarten/Sint";
        QTest::newRow("accented name") << "St. Maarten/Curaçao";
    }
    void stockList_mailSmtp()
    {
        QFETCH(QString, region);
        // Renames region 7 for this run, so both a plain and an accented name pass through the
        // mail.
        m_shop->run(QStringLiteral("UPDATE jos_country SET country_name = '%1' WHERE country_id = 7").arg(region));
        QString fileRegion = region;
        // File names carry a hyphen where the region name has a slash.
        fileRegion.replace(QLatin1Char('/'), QLatin1Char('-'));
        // The receiver accepts the same account and password that writeIni puts in the settings.
        testmail::SmtpReceiver receiver(QStringLiteral("shop"), QStringLiteral("s3cret pass"));
        writeIni(receiver.port());
        TfrmStockList frame(data(), *m_session);
        // In web mode the mail goes out over SMTP. Without it, as in stockList_mailClient, the
        // xdg-email script receives it.
        frame.setWebMode(true);
        frame.Initialize();
        testui::child<QComboBox>(frame, "RegionBox")
            ->setCurrentIndex(testui::child<QComboBox>(frame, "RegionBox")->findText(region));
        frame.RegionBoxChange();
        frame.btnEmailClick();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        // A successful send ends with exactly this one plain message, trailing space included.
        QCOMPARE(m_plain, QStringList({"Your email has been dispatched. "}));
        const QList<QJsonObject> mails = receiver.messages();
        QCOMPARE(mails.size(), 1);
        const QJsonObject m = mails.first();
        // The envelope sender is region 7's order address from jos_kzo_parameters, not the user's
        // own address.
        QCOMPARE(m.value("mail_from").toString(), QStringLiteral("orders@sxm.example")); // the report's region
        QCOMPARE(m.value("from").toString(), QStringLiteral("Webshop Report <orders@sxm.example>"));
        QCOMPARE(m.value("rcpt_tos").toArray().first().toString(), QStringLiteral("staff@example.com"));
        // The subject keeps the slash of the region name.
        QCOMPARE(m.value("subject").toString(), QStringLiteral("StockReport 10-12-2026 153045 - ") + region);
        QCOMPARE(m.value("text").toString().trimmed(), QStringLiteral("Attached your Excel stockreport."));
        QVERIFY(m.value("html").toString().contains(QStringLiteral("Attached your Excel stockreport.")));
        const QJsonObject att = m.value("attachments").toArray().first().toObject();
        QCOMPARE(att.value("filename").toString(),
                 QStringLiteral("StockReport 10-12-2026 153045 - %1.xlsx").arg(fileRegion));
        // An accented name in the encoding of RFC 2231, as the mail clients read it.
        const QString disposition = att.value("disposition").toString();
        QVERIFY2(disposition.startsWith(QLatin1String("attachment;")), qPrintable(disposition));
        // Only the accented row has the ç, which must reach the mail clients percent-encoded in
        // UTF-8.
        if (region.contains(QChar(0xE7)))
            QVERIFY2(disposition.contains(QLatin1String(
                         "filename*=UTF-8''StockReport%2010-12-2026%20153045%20-%20St.%20Maarten-Cura%C3%A7ao.xlsx")),
                     qPrintable(disposition));
        // The mailed sheet holds the shown texts.
        const QJsonArray rows = filecheck::xlsxSheet(att.value("path").toString()).value("rows").toArray();
        // The mailed sheet holds the text as shown, "€10.00", where the saved file in
        // stockList_saveFiles holds the number 10.0.
        QCOMPARE(rows[1].toArray()[3].toObject().value("value").toString(), QStringLiteral("\u20AC10.00"));
        // The copy written for the mail is removed after an SMTP send.
        QVERIFY(tempFiles().isEmpty());
        QVERIFY(testui::child<kzo::ThemedButton>(frame, "btnEmail")->isEnabled());
        // The wait dialog is gone and the button is usable again after the send.
        QVERIFY(!dlgPatience()->isVisible());

        // The PDF mail: title with the date, PDF attached.
        frame.btnEmail2Click();
        // QTRY, since the receiver may get the second mail after the click returns.
        QTRY_COMPARE(receiver.messages().size(), 2);
        const QJsonObject pdf = receiver.messages().at(1).value("attachments").toArray().first().toObject();
        QCOMPARE(pdf.value("filename").toString(),
                 QStringLiteral("StockReport 10-12-2026 153045 - %1.pdf").arg(fileRegion));
        // Inside the PDF the title shows the date as dd/mm/yyyy, not in the file name's form.
        QVERIFY(filecheck::pdfText(pdf.value("path").toString())
                    .contains(QStringLiteral("StockReport 10/12/2026 - ") + region));
        QVERIFY(tempFiles().isEmpty());
    }

    void stockList_mailSmtpFails_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QString>("message");
        // Nothing listens on the port, so only the start of the message is fixed; the error text
        // that follows varies.
        QTest::newRow("server down") << false << "The mail could not be sent: ";
        // The receiver is up but refuses the password from the settings.
        QTest::newRow("log-in refused") << true << "The mail could not be sent: Login denied";
    }
    void stockList_mailSmtpFails()
    {
        QFETCH(bool, serverUp);
        QFETCH(QString, message);
        std::unique_ptr<testmail::SmtpReceiver> receiver;
        if (serverUp) {
            receiver =
                std::make_unique<testmail::SmtpReceiver>(QStringLiteral("shop"), QStringLiteral("another password"));
            writeIni(receiver->port());
        } else {
            // freePort gives a port where nothing listens.
            writeIni(testmail::freePort());
        }
        // "All Regions": the sender comes from the selected region's row.
        m_session->setRegion(5);
        TfrmStockList frame(data(), *m_session);
        frame.setWebMode(true);
        frame.Initialize();
        // The PDF mail, over SMTP because web mode is on.
        frame.btnEmail2Click();
        // A failure gives one error message and no "dispatched" message.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().startsWith(message), qPrintable(m_messages.first()));
        QVERIFY(m_plain.isEmpty());
        // The mail copy is removed on failure too.
        QVERIFY(tempFiles().isEmpty());
        // The button is usable again, and the wait dialog is closed, even after a failure.
        QVERIFY(testui::child<kzo::ThemedButton>(frame, "btnEmail2")->isEnabled());
        QVERIFY(!dlgPatience()->isVisible());
        if (receiver)
            QVERIFY(receiver->messages().isEmpty());
    }

    void stockList_mailClient()
    {
        TfrmStockList frame(data(), *m_session);
        frame.Initialize();
        // Without web mode the mail goes to the desktop client, here the recording script.
        frame.btnEmailClick();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QVERIFY(m_plain.isEmpty()); // no message after the mail client
        QFile rec(m_dir.filePath(QStringLiteral("xdg-email.args")));
        QVERIFY(rec.open(QIODevice::ReadOnly));
        // The script wrote one argument per line.
        const QStringList args = QString::fromUtf8(rec.readAll()).split('\n', Qt::SkipEmptyParts);
        const QString file =
            QDir(m_temp.path()).filePath(QStringLiteral("StockReport 10-12-2026 153045 - All Regions.xlsx"));
        // UTF-8 flag, subject, body, then the attachment's path under TEMP.
        QCOMPARE(args,
                 QStringList({"--utf8", "--subject", "StockReport 10-12-2026 153045 - All Regions", "--body",
                              "Attached your Excel stockreport.", "--attach", file}));
        // Kept for the mail client, which reads it later.
        QVERIFY(QFile::exists(file));
        // The header row plus the three SKUs of "All Regions".
        QCOMPARE(filecheck::xlsxSheet(file).value("rows").toArray().size(), 4);
        QFile::remove(file);
    }

    // ---- Columns ----

    // The captions of each report's grid, in order, the widths in pixels of
    // those that have one (0: the grid's default) and how each footer starts
    // (empty: no footer).
    void columnsFromOneDescription_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QStringList>("footerStarts");
        // The number format of each sheet column's cells ("" for texts):
        // quantities grouped as on the screen, an order number as its plain digits.
        QTest::addColumn<QStringList>("sheetFormats");
        // Stock has no fixed width, so its 0 means the check is skipped. Only four sheet formats
        // are given because the picture column is not in the sheet.
        QTest::newRow("stock list") << "stock list" << QStringList{"SKU", "Picture", "Product Name", "Stock", "Value"}
                                    << QList<int>{194, 44, 407, 0, 96}
                                    << QStringList{"# of products ", "", "", "", "Total Value "}
                                    << QStringList{"", "", "#,##0", "\"\u20AC\"#,##0.00"};
        // QStringList(5) holds five empty strings, meaning no footer. The empty sheet formats are
        // never compared, since the ranking's actions are not looked up.
        QTest::newRow("product ranking") << "ranking"
                                         << QStringList{"SKU", "Product Name", "# of orders", "quantity", "Value"}
                                         << QList<int>{205, 302, 72, 0, 80} << QStringList(5) << QStringList();
        // In the sheet the order number uses format "0", plain digits with no grouping, and the
        // date uses dd/mm/yyyy.
        QTest::newRow("product-order detail")
            << "order detail" << QStringList{"QRO Order nr.", "Order date",       "Quantity", "Shopped by",
                                             "Destination",   "Destination City", "Country"}
            << QList<int>{87, 0, 77, 202, 253, 156, 65} << QStringList{"", "", "Total Quantity : ", "", "", "", ""}
            << QStringList{"0", "dd/mm/yyyy", "#,##0", "", "", "", ""};
    }
    void columnsFromOneDescription()
    {
        // Grid, query, print (and PDF) and sheet all show the report's described columns.
        QFETCH(QString, screen);
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, widths);
        QFETCH(QStringList, footerStarts);
        QFETCH(QStringList, sheetFormats);
        std::unique_ptr<TfrmKZOFrame> frame;
        reports::ReportGrid *grid = nullptr;
        reports::ReportActions *actions = nullptr;
        kzo::db::Query *query = nullptr;
        reports::ReportColumns described;
        if (screen == QLatin1String("stock list")) {
            // The raw screen is handed at once to the unique_ptr, which deletes it at the end of
            // the test.
            auto *f = new TfrmStockList(data(), *m_session);
            frame.reset(f);
            f->Initialize();
            // A single comma-joined statement that sets the grid, the actions and the query one
            // after another.
            grid = testui::child<reports::ReportGrid>(f, "ReportGrid"),
            actions = testui::child<reports::ReportActions>(f, "ReportActions"), query = f->dbStockList;
            described = reports::stockListColumns();
        } else if (screen == QLatin1String("ranking")) {
            auto *f = new TfrmTop10(data(), *m_session);
            frame.reset(f);
            f->Initialize();
            // No ReportActions is looked up here, so actions stays null and the test ends after
            // the grid checks at 818.
            grid = testui::child<reports::ReportGrid>(f, "ReportGrid"), query = f->dbTop10;
            described = reports::top10Columns();
        } else {
            auto *f = new TfrmProductOrderDetail(data(), *m_session);
            frame.reset(f);
            f->Initialize();
            f->cxButton5Click(); // since start: rows to print
            grid = testui::child<reports::ReportGrid>(f, "ReportGrid"),
            actions = testui::child<reports::ReportActions>(f, "ReportActions"), query = f->dbOrderDetail;
            described = reports::orderDetailColumns();
        }
        // The checks below need at least one row, for the footers and the sheet's second row.
        QVERIFY(grid->proxy()->rowCount() > 0);
        QCOMPARE(grid->view()->model()->columnCount(), captions.size());
        QStringList sheetCaptions, footers;
        // The described columns come in the grid's order, so index c is the same column in every
        // place.
        for (int c = 0; c < described.size(); ++c) {
            const reports::ReportColumn &d = described[c];
            // Picture columns appear in the grid but not in the sheet.
            if (!d.isPicture())
                sheetCaptions << captions[c];
            QCOMPARE(grid->view()->model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
            // A zero width means the grid's default, so it is not compared.
            if (widths[c])
                QCOMPARE(grid->view()->columnWidth(c), widths[c]);
            // Read by the query, except pictures, which are read apart.
            QCOMPARE(query->fieldIndex(d.field) >= 0, !d.isPicture());
            if (footerStarts[c].isEmpty()) {
                // A column without a footer start has either no footer at all or an empty footer
                // text.
                QVERIFY(!grid->footer() || grid->footer()->text(c).isEmpty());
            } else {
                QVERIFY(grid->footer());
                QVERIFY2(grid->footer()->text(c).startsWith(footerStarts[c]), qPrintable(grid->footer()->text(c)));
                footers << grid->footer()->text(c);
            }
        }
        if (!actions)
            return;

        // Printed: the same captions in the same order, the grid's footers under them.
        const kzo::Report printed = actions->report();
        QStringList printedCaptions, printedFooters;
        // Text elements of the group header are the captions. Other kinds, such as pictures, are
        // left out.
        for (const kzo::ReportElement &e : printed.groupHeader.elements)
            if (e.kind == kzo::ReportElement::Text)
                printedCaptions << e.text(kzo::ReportContext());
        for (const kzo::ReportElement &e : printed.groupFooter.elements)
            if (e.kind == kzo::ReportElement::Text)
                printedFooters << e.text(kzo::ReportContext());
        QCOMPARE(printedCaptions, captions);
        QCOMPARE(printedFooters, footers);

        // The sheet: the same captions, pictures left out.
        const QString path = m_dir.filePath(QStringLiteral("columns.xlsx"));
        // Writes the sheet directly, without the save dialog.
        actions->writeXlsx(path, false);
        const QJsonArray rows = filecheck::xlsxSheet(path).value("rows").toArray();
        QStringList titles, formats;
        // The first row holds the column titles; the second, the first data row, gives each cell's
        // number format.
        for (const QJsonValue &cell : rows.first().toArray())
            titles << cell.toObject().value("value").toString();
        for (const QJsonValue &cell : rows.at(1).toArray())
            formats << cell.toObject().value("format").toString();
        QCOMPARE(titles, sheetCaptions);
        QCOMPARE(formats, sheetFormats);
        QVERIFY(m_messages.isEmpty());
    }

    // The stock list's side column on a low and a high screen: the picture
    // covers neither the row height nor the search field, and nothing runs
    // off the screen. 560 is what a 634 pixel main window leaves a tab.
    void stockListSideFits_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("1366x768") << 560;
        QTest::newRow("1600x1000") << 800;
    }
    void stockListSideFits()
    {
        QFETCH(int, height);
        // On its tab the screen cannot grow beyond what the window leaves it.
        QWidget tab;
        // A fixed-size parent stands in for the main window's tab, so the frame cannot grow past
        // it.
        tab.setFixedSize(1300, height);
        TfrmStockList frame(data(), *m_session, &tab);
        frame.setGeometry(0, 0, 1300, height);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        frame.Initialize();
        QCoreApplication::processEvents();
        // The frame takes exactly the height the tab allows.
        QCOMPARE(frame.height(), height);
        // Each widget's rectangle in the frame's coordinates, so widgets with different parents
        // can be compared.
        const auto place = [&](const char *name) {
            QWidget *w = testui::child<QWidget>(frame, name);
            return QRect(w->mapTo(&frame, QPoint(0, 0)), w->size());
        };
        const QRect picture = place("cxDBImage1");
        // The picture overlaps none of the controls below it, and each of those fits inside the
        // frame.
        for (const char *below : {"cxLabel13", "RowHeightEdit", "cxLabel12", "SearchEdit"}) {
            QVERIFY2(!picture.intersects(place(below)), below);
            QVERIFY2(frame.rect().contains(place(below)), below);
        }
        QVERIFY(!picture.intersects(place("cxLabel10")));
        // Even at 560 pixels the picture keeps at least 60 pixels of height.
        QVERIFY(picture.height() >= 60);
        // With room to spare, the picture reaches its full 180 pixels.
        if (height >= 800)
            QCOMPARE(picture.height(), 180);
    }

    // ---- Ranking ----

    void top10()
    {
        TfrmTop10 frame(data(), *m_session);
        frame.Initialize();
        QCOMPARE(testui::child<QComboBox>(frame, "RegionBox")->itemText(0), QStringLiteral("All Regions"));
        // Last 30 days up to the opening: the January line is out.
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 0),
                 QStringList({"ABC-9", "SKU-A"}));
        // ABC-9 sold 3 + 4 = 7 and SKU-A sold 6 in the last 30 days; SKU-B's single January sale
        // falls outside.
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 3), QStringList({"7", "6"}));
        testui::child<QComboBox>(frame, "OrderEdit")
            ->setCurrentIndex(testui::child<QComboBox>(frame, "OrderEdit")->findText(QStringLiteral("Value sold")));
        // Ordered by value, SKU-A at 6 × 2.00 = 12.00 comes before ABC-9 at 7 × 1.50 = 10.50.
        frame.OrderEditChange();
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 0),
                 QStringList({"SKU-A", "ABC-9"}));
        // The new order still leaves a focused row.
        QCOMPARE(testui::child<reports::ReportGrid>(frame, "ReportGrid")->focusedDatasetRow() >= 0, true);
        // The focused row's picture arrives after the change.
        QTRY_VERIFY(testui::child<reports::PictureBox>(frame, "cxDBImage1")->hasPicture());
        // Index 2 is a period long enough to reach January, so SKU-B joins as a third row.
        testui::child<QComboBox>(frame, "PeriodEdit")->setCurrentIndex(2);
        frame.PeriodEditChange();
        QCOMPARE(testui::child<reports::ReportGrid>(frame, "ReportGrid")->proxy()->rowCount(), 3);
        testui::child<QComboBox>(frame, "RegionBox")
            ->setCurrentIndex(testui::child<QComboBox>(frame, "RegionBox")->findText(QStringLiteral("Holland")));
        frame.RegionBoxChange();
        QCOMPARE(frame.regionValue(), qint64(5));
        testui::child<QComboBox>(frame, "OrderEdit")
            ->setCurrentIndex(testui::child<QComboBox>(frame, "OrderEdit")->findText(QStringLiteral("SKU")));
        // Ordered by SKU, all three show in Holland, the region of order 41.
        frame.OrderEditChange();
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 0),
                 QStringList({"ABC-9", "SKU-A", "SKU-B"}));
        QVERIFY(m_messages.isEmpty());
    }

    // A clicked row of the ranking and of the product-order detail, and the
    // SKU box's drop-down list, in the theme's Selectie colour with text that
    // reads on it, whatever the theme.
    void selectionTakesTheTheme_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("edition");
        for (const char *report : {"top 10", "product order detail"})
            for (const char *edition : {"broltoshop", "parvelshop", "solverashop"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(report, edition)))
                    << QString::fromLatin1(report) << QString::fromLatin1(edition);
    }
    void selectionTakesTheTheme()
    {
        QFETCH(QString, report);
        QFETCH(QString, edition);
        // The theme is restored on any exit, so later tests see the default theme.
        const kzo::TTheme saved = kzo::theme();
        const auto restore = qScopeGuard([&] { kzo::setTheme(saved); });
        kzo::setTheme(editions::buildTheme(edition));
        // Selectie of the theme sets: green by default, silver, red.
        const QColor selectie = edition == QLatin1String("parvelshop") ? QColor(0xC0, 0xC0, 0xC0)
            : edition == QLatin1String("solverashop")                  ? QColor(0xFF, 0x00, 0x00)
                                                                       : QColor(0xA3, 0xC6, 0x46);
        // The ranking and the product-order detail, built after the theme is set so they take it.
        const auto frame = reportFrame(report);
        frame->resize(1200, 700);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        frame->Initialize();
        QTableView *view = testui::child<reports::ReportGrid>(frame.get(), "ReportGrid")->view();
        QVERIFY(view->model()->rowCount() > 0);
        const QRect cell = view->visualRect(view->model()->index(0, 0));
        // A click selects the first row, and its cell is then painted in the selection colour.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        const QImage image = view->viewport()->grab().toImage();
        // shadeOf accepts colours close to Selectie, not only the exact value.
        const auto isSelectie = [&](const QColor &c) { return testui::shadeOf(c, selectie); };
        // One pixel inside the cell's left edge, where the selection fill shows and no text does.
        const QColor painted = image.pixelColor(cell.left() + 1, cell.center().y());
        QVERIFY2(isSelectie(painted), qPrintable(painted.name()));
        const QColor text = view->palette().color(QPalette::HighlightedText);
        // 4.5 is the WCAG contrast minimum for normal text.
        QVERIFY2(testui::contrast(text, painted) >= 4.5,
                 qPrintable(text.name() + QStringLiteral(" on ") + painted.name()));

        // Only the product-order detail has an SKU box; for the ranking findChild returns null and
        // this part is skipped.
        if (auto *sku = frame->findChild<QComboBox *>(QStringLiteral("SKUEdit"))) {
            sku->showPopup();
            QTRY_VERIFY(sku->view()->isVisible());
            const QPalette list = sku->view()->palette();
            // The list's highlight is exactly Selectie.
            QCOMPARE(list.color(QPalette::Highlight).name(), selectie.name());
            QVERIFY(testui::contrast(list.color(QPalette::HighlightedText), selectie) >= 4.5);
            sku->hidePopup();
        }
        // The date pickers: the month header in Selectie, the calendar with
        // an edge that stands out on white.
        for (QDateEdit *edit : frame->findChildren<QDateEdit *>()) {
            // A click near the right edge hits the date edit's arrow, which opens the calendar.
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 6, edit->height() / 2));
            QCalendarWidget *calendar = edit->calendarWidget();
            QTRY_VERIFY(calendar->isVisible());
            QWidget *popup = calendar->window();
            const QImage shot = popup->grab().toImage();
            // The calendar's leftmost pixel column is its edge, and it must stand out against
            // white with a contrast of at least 3.
            QVERIFY2(testui::contrast(shot.pixelColor(0, shot.height() / 2), Qt::white) >= 3.0,
                     qPrintable(shot.pixelColor(0, shot.height() / 2).name()));
            auto *header = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"));
            QVERIFY(header);
            // A point just inside the navigation bar, sampled in the popup's coordinates.
            const QColor month = shot.pixelColor(header->mapTo(popup, QPoint(2, 2)));
            QVERIFY2(isSelectie(month), qPrintable(month.name()));
            QVERIFY(testui::contrast(header->palette().color(QPalette::HighlightedText), month) >= 4.5);
            // The weekend's days are red, a red that reads on the days' background.
            auto *days = calendar->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"));
            QVERIFY(days);
            const QColor background = days->palette().color(QPalette::Base);
            for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday}) {
                const QColor red = calendar->weekdayTextFormat(day).foreground().color();
                // Red is over twice as strong as green and as blue, so the weekend colour is
                // clearly a red.
                QVERIFY2(red.red() > 2 * std::max(red.green(), red.blue()), qPrintable(red.name()));
                QVERIFY2(testui::contrast(red, background) >= 4.5,
                         qPrintable(red.name() + QStringLiteral(" on ") + background.name()));
            }
            // Escape closes the calendar before the next date edit is tried.
            QTest::keyClick(calendar, Qt::Key_Escape);
            QTRY_VERIFY(!calendar->isVisible());
        }
    }

    void top10_periodEndsAtEachChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("period") << "period";
        QTest::newRow("region") << "region";
    }
    void top10_periodEndsAtEachChange()
    {
        QFETCH(QString, change);
        TfrmTop10 frame(data(), *m_session);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.Initialize();
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 0),
                 QStringList({"ABC-9", "SKU-A"}));
        // SKU-B shipped ten minutes after the tab opened.
        const QDateTime opened = kzo::localNow();
        // The clock moves 15 minutes on, and the new line is stamped 5 minutes before that, so 10
        // minutes after opening. Only a period whose end is moved to the new now includes it.
        kzo::setClockForTesting(opened.addSecs(15 * 60));
        m_shop->run(QStringLiteral(
                        "INSERT INTO jos_vm_order_item (order_id, order_item_sku, order_item_name, product_quantity, "
                        "product_item_price, order_status, cdate) VALUES (41, 'SKU-B', 'Beta', 2, 1.00, 'S', %1)")
                        .arg(kzo::unixLocalNow() - 5 * 60));
        QStringList reads;
        // Counts only the statements that read order lines.
        data().MyConnection->setStatementObserver([&reads](const QString &sql) {
            if (sql.contains(QLatin1String("jos_vm_order_item")))
                reads << sql;
        });
        QComboBox *box = change == QLatin1String("period") ? testui::child<QComboBox>(frame, "PeriodEdit")
                                                           : testui::child<QComboBox>(frame, "RegionBox");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down); // "Last 90 days", or "Belgium"
        data().MyConnection->setStatementObserver({});
        // A single key press leads to exactly one read.
        QCOMPARE(reads.size(), 1);
        // January's sale is more than 90 days back, so SKU-B's row comes from the line added here.
        if (change == QLatin1String("period"))
            QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 0),
                     QStringList({"ABC-9", "SKU-A", "SKU-B"}));
        // The statement's period ends at the current, moved time.
        QVERIFY2(reads.first().contains(QString::number(kzo::unixLocalNow())), qPrintable(reads.first()));
        QVERIFY(m_messages.isEmpty());
    }

    // ---- Product-order detail ----

    void productOrderDetail_enteringTheSkuBoxOpensItsList_data()
    {
        QTest::addColumn<bool>("byTab");
        QTest::newRow("click") << false;
        QTest::newRow("Shift+Tab") << true;
    }
    void productOrderDetail_enteringTheSkuBoxOpensItsList()
    {
        QFETCH(bool, byTab);
        TfrmProductOrderDetail frame(data(), *m_session);
        frame.show();
        // The window must be active for focus and Tab to behave as they do in use.
        QApplication::setActiveWindow(&frame);
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        frame.Initialize();
        // Focus starts elsewhere, so moving into the SKU box is a real entry.
        testui::child<QComboBox>(frame, "RegionBox")->setFocus();
        QCOMPARE(testui::child<QComboBox>(frame, "SKUEdit")->currentText(), QStringLiteral("ABC-9"));
        if (byTab) {
            // Shift+Tab from the start date beside it.
            testui::child<QDateEdit>(frame, "StartDate")->setFocus();
            // Shift+Tab from the start date goes back to the SKU box.
            QTest::keyClick(testui::child<QDateEdit>(frame, "StartDate"), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), testui::child<QComboBox>(frame, "SKUEdit"));
        } else {
            QTest::mouseClick(testui::child<QComboBox>(frame, "SKUEdit")->lineEdit(), Qt::LeftButton);
        }
        QTRY_VERIFY(testui::child<QComboBox>(frame, "SKUEdit")->view()->isVisible());
        // Opening the list empties the typed text.
        QCOMPARE(testui::child<QComboBox>(frame, "SKUEdit")->lineEdit()->text(), QString());
        // A choice in the list reads its lines.
        QTest::keyClick(testui::child<QComboBox>(frame, "SKUEdit")->view(), Qt::Key_Down);
        // Down then Return choose the row after ABC-9, which is SKU-A, and its lines are read.
        QTest::keyClick(testui::child<QComboBox>(frame, "SKUEdit")->view(), Qt::Key_Return);
        QTRY_VERIFY(!testui::child<QComboBox>(frame, "SKUEdit")->view()->isVisible());
        QCOMPARE(testui::child<QComboBox>(frame, "SKUEdit")->currentText(), QStringLiteral("SKU-A"));
        QCOMPARE(testui::child<QLabel>(frame, "lblSKU")->text(), QStringLiteral("Alpha"));
    }

    // Tab from "Back (F5)" enters the SKU box and opens its list; Tab then
    // leaves the box with the list closed, and Escape puts back the SKU
    // whose lines are shown. The row a typed SKU moves to in the open list
    // is chosen by Tab and dropped by Escape.
    void productOrderDetail_tabAndEscapeLeaveTheSkuList_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("quantities");
        // Tab with nothing typed keeps ABC-9 and moves the focus to the start date.
        QTest::newRow("Tab") << "" << int(Qt::Key_Tab) << "StartDate"
                             << "ABC-9"
                             << "Gadget ab" << QStringList{"3"};
        // Escape keeps ABC-9 and leaves the focus in the box.
        QTest::newRow("Escape") << "" << int(Qt::Key_Escape) << "SKUEdit"
                                << "ABC-9"
                                << "Gadget ab" << QStringList{"3"};
        // SKU-B has no line in December, so the grid is empty.
        QTest::newRow("typed, Tab") << "SKU-B" << int(Qt::Key_Tab) << "StartDate"
                                    << "SKU-B"
                                    << "Beta" << QStringList{};
        // Escape drops the row reached by typing and puts ABC-9 back.
        QTest::newRow("typed, Escape") << "SKU-B" << int(Qt::Key_Escape) << "SKUEdit"
                                       << "ABC-9"
                                       << "Gadget ab" << QStringList{"3"};
    }
    void productOrderDetail_tabAndEscapeLeaveTheSkuList()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, focused);
        QFETCH(QString, sku);
        QFETCH(QString, name);
        QFETCH(QStringList, quantities);
        TfrmProductOrderDetail frame(data(), *m_session);
        frame.resize(1200, 700);
        frame.show();
        QApplication::setActiveWindow(&frame);
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        frame.Initialize();
        auto *box = testui::child<QComboBox>(frame, "SKUEdit");
        auto *grid = testui::child<reports::ReportGrid>(frame, "ReportGrid");
        // December's line of ABC-9 is order 41, with quantity 3.
        QCOMPARE(gridColumn(grid, 2), QStringList{"3"});

        // Tab is pressed from this button, the one just before the SKU box.
        testui::child<kzo::ThemedButton>(frame, "btnSluiten")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box);
        QTRY_VERIFY(box->view()->isVisible());
        // Typing into the open list moves its current row to the matching SKU.
        QTest::keyClicks(box->view(), typed);
        QTest::keyClick(box->view(), Qt::Key(key));

        QTRY_VERIFY(!box->view()->isVisible());
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        QCOMPARE(box->currentText(), sku);
        QCOMPARE(testui::child<QLabel>(frame, "lblSKU")->text(), name);
        QCOMPARE(gridColumn(grid, 2), quantities);
        QVERIFY(m_messages.isEmpty());
    }

    void productOrderDetail_emptiedDatesOpenAtToday()
    {
        TfrmProductOrderDetail frame(data(), *m_session);
        frame.show();
        QApplication::setActiveWindow(&frame);
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        frame.Initialize();
        // Since start empties both dates.
        QTest::mouseClick(testui::child<kzo::ThemedButton>(frame, "cxButton5"), Qt::LeftButton); // Since start
        for (QDateEdit *edit :
             {testui::child<QDateEdit>(frame, "StartDate"), testui::child<QDateEdit>(frame, "EndDate")}) {
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 6, edit->height() / 2)); // its arrow
            QCalendarWidget *calendar = edit->calendarWidget();
            QTRY_VERIFY(calendar->isVisible());
            // An empty date opens its calendar on the clock's month, December 2026.
            QCOMPARE(calendar->yearShown(), 2026);
            QCOMPARE(calendar->monthShown(), 12);
            QTest::keyClick(calendar, Qt::Key_Escape);
            QTRY_VERIFY(!calendar->isVisible());
        }
        // Escape in the calendar leaves both dates empty.
        QVERIFY(!frame.range().start.isValid() && !frame.range().end.isValid());
    }

    // Where the date reads with the month's name, the month still takes
    // its number typed as digits, as it does where the month is digits.
    void productOrderDetail_monthTypedIntoItsName_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("shown");
        // 11 typed as digits gives November, as it would in a numeric month field.
        QTest::newRow("two digits") << "11" << QDate(2026, 11, 1) << "1 Nov 2026";
        // A single digit 3 gives March.
        QTest::newRow("one digit") << "3" << QDate(2026, 3, 1) << "1 Mar 2026";
        QTest::newRow("letters") << "nov" << QDate(2026, 11, 1) << "1 Nov 2026";
    }
    void productOrderDetail_monthTypedIntoItsName()
    {
        QFETCH(QString, keys);
        QFETCH(QDate, start);
        QFETCH(QString, shown);
        QLocale::setDefault(QLocale::c()); // "1 Dec 2026"
        // Puts back the British default from initTestCase, even after a failure.
        const auto restore =
            qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); });
        TfrmProductOrderDetail frame(data(), *m_session);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.Initialize(); // this month: 1 to 31 December
        auto *edit = testui::child<QDateEdit>(frame, "StartDate");
        QCOMPARE(edit->text(), QStringLiteral("1 Dec 2026"));
        // A double click on "Dec" selects the month.
        auto *text = edit->findChild<QLineEdit *>();
        const QFontMetrics metrics = text->fontMetrics();
        // A point past the "D" of "Dec", within the month section of the text.
        const QPoint month(4 + metrics.horizontalAdvance(QStringLiteral("1 D")), text->height() / 2);
        // The double click selects the month, so the typed keys replace it.
        QTest::mouseDClick(text, Qt::LeftButton, {}, month);
        QTest::keyClicks(edit, keys);
        QCOMPARE(edit->text(), shown);
        // QTRY, since the range follows the typed date after a short delay.
        QTRY_COMPARE(frame.range().start, start);
        // Order 42's line on 30 November is inside both November-based ranges and the range from
        // March.
        QTRY_VERIFY(
            gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 0).contains("42")); // November's
        QVERIFY(m_messages.isEmpty());
    }

    void productOrderDetail_nameFollowsTheTypedSku_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("quantities");
        QTest::newRow("listed") << "SKU-B"
                                << "Beta" << QStringList{"1"};
        // Matched regardless of case, giving SKU-A's 6 from 30 November.
        QTest::newRow("other case") << "sku-a"
                                    << "Alpha" << QStringList{"6"};
        // An SKU that is not listed leaves the name empty and the grid empty. The quote is taken
        // as text.
        QTest::newRow("not listed") << "O'Brien"
                                    << "" << QStringList{};
    }
    void productOrderDetail_nameFollowsTheTypedSku()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QStringList, quantities);
        TfrmProductOrderDetail frame(data(), *m_session);
        frame.Initialize();
        QCOMPARE(testui::child<QLabel>(frame, "lblSKU")->text(), QStringLiteral("Gadget ab"));
        // Cleared first, so the typed SKU replaces ABC-9.
        testui::child<QComboBox>(frame, "SKUEdit")->lineEdit()->clear();
        QTest::keyClicks(testui::child<QComboBox>(frame, "SKUEdit")->lineEdit(), typed);
        // This Year covers every fixture line, since all of them fall in 2026.
        QTest::mouseClick(testui::child<kzo::ThemedButton>(frame, "cxButton6"), Qt::LeftButton); // This Year
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 2), quantities);
        QCOMPARE(testui::child<QLabel>(frame, "lblSKU")->text(), name);
        QVERIFY(m_messages.isEmpty());
    }

    void productOrderDetail_oneStatementPerChange_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("since start") << "cxButton5";
        QTest::newRow("this year") << "cxButton6";
        QTest::newRow("this month again") << "cxButton1";
        QTest::newRow("region") << "RegionBox";
        QTest::newRow("sku") << "SKUEdit";
    }
    void productOrderDetail_oneStatementPerChange()
    {
        QFETCH(QString, action);
        TfrmProductOrderDetail frame(data(), *m_session);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.Initialize();
        QStringList reads;
        data().MyConnection->setStatementObserver([&reads](const QString &sql) {
            if (sql.contains(QLatin1String("jos_vm_order_item")))
                reads << sql;
        });
        // Rows that name a button are clicked; the others are combo boxes.
        if (auto *button = frame.findChild<QPushButton *>(action)) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QComboBox *box = frame.findChild<QComboBox *>(action);
            // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so
            // it is emitted here by hand.
            box->setCurrentIndex(1);
            emit box->activated(1);
        }
        data().MyConnection->setStatementObserver({});
        // Each change leads to exactly one read of order lines.
        QCOMPARE(reads.size(), 1);
        QVERIFY(m_messages.isEmpty());
    }

    void productOrderDetail()
    {
        TfrmProductOrderDetail frame(data(), *m_session);
        frame.Initialize();
        QCOMPARE(testui::child<QComboBox>(frame, "SKUEdit")->currentText(), QStringLiteral("ABC-9"));
        QCOMPARE(testui::child<QLabel>(frame, "lblSKU")->text(), QStringLiteral("Gadget ab"));
        // Initialize opens on this month, 1 to 31 December.
        QCOMPARE(frame.range().start, QDate(2026, 12, 1));
        QCOMPARE(frame.range().end, QDate(2026, 12, 31));
        // Only order 41 has an ABC-9 line in December.
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 0), QStringList({"41"}));
        // The stored local time, not shifted by the server's zone.
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 1),
                 QStringList({QLocale().toString(QDate(2026, 12, 1), QLocale::ShortFormat)}));
        // The footer sums the quantities shown: 3.
        QCOMPARE(testui::child<reports::ReportGrid>(frame, "ReportGrid")->footer()->text(2),
                 QStringLiteral("Total Quantity : 3"));
        // Last Month is November, with order 42's 4.
        QTest::mouseClick(testui::child<kzo::ThemedButton>(frame, "cxButton2"), Qt::LeftButton); // Last Month: November
        QCOMPARE(frame.range().start, QDate(2026, 11, 1));
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 0), QStringList({"42"}));
        QTest::mouseClick(testui::child<kzo::ThemedButton>(frame, "cxButton5"), Qt::LeftButton); // Since start
        QVERIFY(!frame.range().start.isValid() && !frame.range().end.isValid());
        // Since start adds both lines: 3 + 4 = 7.
        QCOMPARE(testui::child<reports::ReportGrid>(frame, "ReportGrid")->footer()->text(2),
                 QStringLiteral("Total Quantity : 7"));
        testui::child<QComboBox>(frame, "RegionBox")
            ->setCurrentIndex(
                testui::child<QComboBox>(frame, "RegionBox")->findText(QStringLiteral("St. Maarten/Sint")));
        // Region 7 keeps only order 42.
        frame.RegionBoxChange();
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 0), QStringList({"42"}));
        // The grid cannot be edited.
        QVERIFY(testui::child<reports::ReportGrid>(frame, "ReportGrid")->view()->editTriggers()
                == QAbstractItemView::NoEditTriggers);

        // Another SKU from the box's list.
        testui::child<QComboBox>(frame, "SKUEdit")
            ->setCurrentIndex(testui::child<QComboBox>(frame, "SKUEdit")->findText(QStringLiteral("SKU-A")));
        // SKUEditPropertiesCloseUp reads the chosen SKU's name and lines, as closing the list
        // does.
        frame.SKUEditPropertiesCloseUp();
        QCOMPARE(testui::child<QLabel>(frame, "lblSKU")->text(), QStringLiteral("Alpha"));
        QCOMPARE(testui::child<reports::ReportGrid>(frame, "ReportGrid")->proxy()->rowCount(),
                 0); // SKU-A went to Holland only
        // Index 0 is "All Regions", where SKU-A's 6 from order 41 shows.
        testui::child<QComboBox>(frame, "RegionBox")->setCurrentIndex(0);
        frame.RegionBoxChange();
        QCOMPARE(gridColumn(testui::child<reports::ReportGrid>(frame, "ReportGrid"), 2), QStringList({"6"}));

        // Mail through the desktop client: the PDF and its subject.
        frame.btnEmail2Click();
        QFile rec(m_dir.filePath(QStringLiteral("xdg-email.args")));
        QVERIFY(rec.open(QIODevice::ReadOnly));
        const QStringList args = QString::fromUtf8(rec.readAll()).split('\n', Qt::SkipEmptyParts);
        // Index 2 is the subject and index 6 the attachment's path, following the argument order
        // checked in stockList_mailClient.
        QCOMPARE(args.value(2), QStringLiteral("Order Detial Report - SKU SKU-A - All Regions"));
        const QString file = args.value(6);
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("Order Detail Report - SKU SKU-A - All Regions.pdf"));
        QVERIFY(filecheck::pdfText(file).contains(QStringLiteral("Total Quantity : 6")));
        // The copy under TEMP is kept for the mail client, so the test removes it.
        QFile::remove(file);

        // No extension is given; the file is written with ".xlsx" added.
        m_saveTo = m_dir.filePath(QStringLiteral("detail"));
        frame.cxButton8Click();
        QCOMPARE(m_proposed, QStringLiteral("OrderDetail Report SKU SKU-A - All Regions.xlsx"));
        const QJsonArray rows = filecheck::xlsxSheet(m_saveTo + QStringLiteral(".xlsx")).value("rows").toArray();
        // The header row plus SKU-A's one line.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].toArray()[1].toObject().value("type").toString(), QStringLiteral("datetime"));
        // The line's date as stored, 30 November.
        QVERIFY(rows[1].toArray()[1].toObject().value("value").toString().startsWith(QStringLiteral("2026-11-30")));
        // The date as the grid shows it, in the British short date.
        QCOMPARE(rows[1].toArray()[1].toObject().value("format").toString(), QStringLiteral("dd/mm/yyyy"));
    }
};

// QTEST_MAIN builds the QApplication that the widget tests need and runs every private slot in
// order.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
