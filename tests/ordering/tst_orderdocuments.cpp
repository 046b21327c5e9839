// The order documents (confirmation, delivery note, pallet note) rendered
// to PDF from the shop database and read back with poppler, and the export
// of the order list read back with openpyxl.

#include "common/filecheck.h"
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "db/clock.h"
#include "db/datasetmodel.h"
#include "ordering/orderdocuments.h"
#include "ordering/orders.h"
#include "platform/answers.h"
#include "platform/savefile.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/mainform.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QHeaderView>
#include <QPdfWriter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <memory>

using kzo::Report;

namespace {

// Builds a 200 by 100 solid-colour JPEG in memory and returns its bytes as hex text, two digits
// per byte, so fixture() can splice it into the X'%1' literal of region 2's Logo column.
QString logoHex()
{
    // The 200-pixel width is what confirmationTotalsTheQuantities compares the image embedded in
    // the confirmation PDF against.
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return QString::fromLatin1(bytes.toHex());
}

// cdate 1796904000 is 10 December 2026 12:00 (local seconds), shown as that time.
QString fixture()
{
    // Region 2 has a logo and three report lines, while region 3 has one line and a NULL logo,
    // which documentsTakeTheOrdersOwnRegion relies on. Order 101 has two item lines (3 and 5
    // pieces, one with a negative price), a ship-to and a bill-to row, and delivery text split by
    // \r. Order 102 has no lines, no address rows, and its user 8 has no user_info row. Both
    // orders share cdate, so either one gives the same order time.
    return QStringLiteral(R"SQL(
INSERT INTO jos_country (country_id, country_name) VALUES (2, 'Belgium'), (3, 'Holland');
INSERT INTO jos_kzo_parameters (ID, ReportNaam, ReportLine1, ReportLine2, ReportLine3, Logo) VALUES
  (2, 'Brolto Benelux', 'Report line one', 'Report line two', 'Report line three', X'%1'),
  (3, 'Brolto Holland', 'Other line', '', '', NULL);
INSERT INTO jos_users (id, username, name, email, `function`, usertype, country_id) VALUES
  (7, 'seven', 'Shopper Seven', 'seven@example.com', 'Shopper', 'Registered', 2),
  (8, 'eight', 'Shopper Eight', 'eight@example.com', 'Shopper', 'Registered', 2);
INSERT INTO jos_vm_user_info (user_info_id, user_id, address_type, company, first_name, last_name, address_1,
                              address_2, zip, city, country, phone_1, user_email, country_id) VALUES
  ('bt7', 7, 'BT', 'Sender Company', 'Sam', 'Sender', 'Sender Street 1', 'Sender Floor 2', '1000', 'Brussels',
   'BEL', '+32 111', 'sam@example.com', 2);
INSERT INTO jos_vm_orders (order_id, user_id, order_total, order_status, cdate, country_id, customerref,
                           deliveryinstr, personalmsg, sendercomment, customer_note, emailversturen, xmlverstuurd,
                           xmldate) VALUES
  (101, 7, 1214.25, 'P', 1796904000, 2, 'REF-101', 'Deliver line A\rDeliver line B\rDeliver line C',
   'Happy birthday', 'Sender says hi', 'Warehouse please hurry', 0, 1, '2026-12-10 12:05:00'),
  (102, 8, 0, 'C', 1796904000, 2, 'REF-102', '', '', '', '', 0, 0, NULL);
INSERT INTO jos_vm_order_item (order_item_id, order_id, order_item_sku, order_item_name, product_quantity,
                               product_item_price, product_final_price, order_status) VALUES
  (1, 101, 'SKU-A', 'Alpha product', 3, 411.5, 1234.5, 'P'),
  (2, 101, 'SKU-B', 'Beta product', 5, -4.05, -20.25, 'P');
INSERT INTO jos_vm_order_user_info (order_id, user_id, address_type, company, first_name, middle_name, last_name,
                                    address_1, address_2, zip, city, country, phone_1, user_email) VALUES
  (101, 7, 'ST', 'Receiver Company', 'Rita', 'van', 'Receiver', 'Receiver Road 5', '', '2000', 'Antwerp', 'BEL',
   '+32 222', 'rita@example.com'),
  (101, 7, 'BT', 'Sender Company', 'Sam', '', 'Sender', 'Sender Street 1', '', '1000', 'Brussels', 'BEL', '', '');
)SQL")
        .arg(logoHex());
}

} // namespace

// The members m_data, m_shop and m_messages, and setUpShop, tearDownShop and openMainForm, are
// used here but not declared here, so they come from the ShopFixture base. initTestCase renders
// the three documents of order 101 once, and most slots read those files back instead of rendering
// again.
class TestOrderDocuments : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled only in initTestCase under the keys "confirmation", "delivery" and "pallet"; value()
    // of any other key gives an empty path.
    QHash<QString, QString> m_pdf; // document -> file of order 101

    // m_data must be set by setUpShop before any call; the reference points into the fixture's
    // data and is never owned here.
    TMainData &data() { return *m_data; }

    // A failing QVERIFY here returns only from focus, so the calling slot keeps running on
    // whatever row the query stands.
    void focus(int orderId) { QVERIFY(data().qryOrders->locate(QStringLiteral("order_id"), orderId)); }

    // Files go into the temporary directory under the given name, so rendering the same name twice
    // replaces the earlier PDF.
    QString render(const Report &r, const QString &name)
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".pdf"));
        QPdfWriter w(path);
        r.render(&w);
        return path;
    }

    // The document of the focused order, read as the actions read it.
    OrderDocument documentOf(int orderId, bool sender)
    {
        focus(orderId);
        if (!prepareOrderAddresses(data(), sender))
            return {};
        return currentOrderDocument(data());
    }

    // Any key other than "confirmation" or "delivery" selects the pallet note, so a misspelt key
    // silently tests the pallet layout.
    static Report reportFor(const QString &document, const QList<OrderDocument> &docs)
    {
        if (document == QLatin1String("confirmation"))
            return orderConfirmationReport(docs);
        if (document == QLatin1String("delivery"))
            return deliveryNoteReport(docs);
        return palletNoteReport(docs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Only the C library's numeric locale is pinned to "C", so its number conversions keep '.'
        // as the decimal point. The next line changes just Qt's default locale.
        std::setlocale(LC_NUMERIC, "C");
        // Money and dates in a locale with a decimal comma and a currency symbol.
        QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
        QVERIFY(m_dir.isValid());
        // The fixture SQL must be loaded before any dataset opens; the datasets opened below are
        // the ones the document builders read.
        setUpShop(QStringLiteral("docs"), fixture());
        data().qryOrders->open();
        data().QryOrderLines->open();
        data().dbCountry->open();
        data().dbParameters->open();
        // The shared parameter list stands on region 2 before documents are built, the same
        // starting state documentsTakeTheOrdersOwnRegion later checks is left unchanged.
        QVERIFY(data().dbParameters->locate(QStringLiteral("ID"), 2)); // the selected region's row

        // The same sender-including document feeds both the confirmation and the delivery note;
        // only the pallet note is built without the sender address.
        const OrderDocument full = documentOf(101, true);
        QCOMPARE(full.order_id, 101);
        m_pdf.insert(QStringLiteral("confirmation"),
                     render(orderConfirmationReport({full}), QStringLiteral("confirmation")));
        m_pdf.insert(QStringLiteral("delivery"), render(deliveryNoteReport({full}), QStringLiteral("delivery")));
        m_pdf.insert(QStringLiteral("pallet"),
                     render(palletNoteReport({documentOf(101, false)}), QStringLiteral("pallet")));
    }

    void cleanupTestCase()
    {
        // Clearing the injected answers stops later code from calling lambdas that captured locals
        // of slots that have already returned.
        kzo::answers::set(kzo::answers::ReportPreview, {});
        kzo::answers::set(kzo::answers::SaveFile, {});
        tearDownShop();
    }

    // One data row per expected string, tagged "document: text", so a failure names the exact
    // missing piece. Prices follow the Dutch default: a final price of 1234.5 is expected as
    // "€1.234,50" and -20.25 as "-€20,25".
    void documentPrintsItsFields_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("expected");
        const QStringList confirmation{"Order Confirmation",
                                       "10-12-2026",
                                       "From :",
                                       "Sender Company",
                                       "Sam Sender",
                                       "Sender Street 1",
                                       "Sender Floor 2",
                                       "1000",
                                       "Brussels",
                                       "+32 111",
                                       "sam@example.com",
                                       "To :",
                                       "Receiver Company",
                                       "Rita van Receiver",
                                       "Receiver Road 5",
                                       "2000",
                                       "Antwerp",
                                       "+32 222",
                                       "rita@example.com",
                                       "Order ID :",
                                       "101",
                                       "Customer Ref :",
                                       "REF-101",
                                       "Description",
                                       "SKU",
                                       "Price",
                                       "Qty",
                                       "Alpha product",
                                       "SKU-A",
                                       "Beta product",
                                       "SKU-B",
                                       "€1.234,50",
                                       "-€20,25",
                                       "Total number of good to receive",
                                       "Personal Message",
                                       "Happy birthday",
                                       "Comment",
                                       "Deliver line A",
                                       "Deliver line B",
                                       "Deliver line C",
                                       "Sender Comment",
                                       "Sender says hi",
                                       "Customer Note",
                                       "Warehouse please hurry"};
        for (const QString &s : confirmation)
            QTest::addRow("confirmation: %s", qPrintable(s)) << "confirmation" << s;
        const QStringList delivery{"DELIVERY NOTE",
                                   "Brolto Benelux",
                                   "Report line one",
                                   "Report line two",
                                   "Report line three",
                                   "Shipping",
                                   "Address",
                                   "Receiver Company",
                                   "Rita van Receiver",
                                   "Receiver Road 5",
                                   "2000",
                                   "Antwerp",
                                   "BEL",
                                   "+32 222",
                                   "Order ID :",
                                   "101",
                                   "Order date",
                                   "Subgroup",
                                   "Belgium",
                                   "SKU",
                                   "Description",
                                   "Qty",
                                   "SKU-A",
                                   "Alpha product",
                                   "SKU-B",
                                   "Beta product"};
        for (const QString &s : delivery)
            QTest::addRow("delivery: %s", qPrintable(s)) << "delivery" << s;
        // The pallet note expects first and last name as separate words (no joined "Rita van
        // Receiver"), and only the first and third delivery lines are listed as required text.
        const QStringList pallet{"Receiver Company",
                                 "Rita",
                                 "Receiver",
                                 "Receiver Road 5",
                                 "2000",
                                 "Antwerp",
                                 "BEL",
                                 "+32 222",
                                 "Delivery note :",
                                 "Deliver line A",
                                 "Deliver line C",
                                 "Customer note :",
                                 "Warehouse please hurry"};
        for (const QString &s : pallet)
            QTest::addRow("pallet: %s", qPrintable(s)) << "pallet" << s;
    }

    void documentPrintsItsFields()
    {
        QFETCH(QString, document);
        QFETCH(QString, expected);
        // Plain substring search over the whole extracted text; on failure that text is printed so
        // the actual rendering can be compared.
        const QString text = filecheck::pdfText(m_pdf.value(document));
        QVERIFY2(text.contains(expected), qPrintable(text));
    }

    void orderTimeShownAsStored_data()
    {
        QTest::addColumn<QString>("serverZone");
        QTest::newRow("UTC") << "+00:00";
        QTest::newRow("UTC+5") << "+05:00";
        QTest::newRow("UTC-3") << "-03:00";
    }
    // The order time must come out the same whatever the server session's time zone is, because it
    // derives from the stored cdate.
    void orderTimeShownAsStored()
    {
        QFETCH(QString, serverZone);
        QSqlQuery zone = data().MyConnection->exec(QStringLiteral("SELECT @@session.time_zone"));
        QVERIFY(zone.next());
        // The current session zone is saved so the connection can be put back before any
        // comparison, which leaves later slots unaffected even when a QCOMPARE returns early.
        const QString before = zone.value(0).toString();
        data().MyConnection->execute(QStringLiteral("SET time_zone = '%1'").arg(serverZone));
        // A refresh is needed so the query re-reads the orders under the new zone; locate follows
        // because the refresh may move the cursor.
        data().qryOrders->refresh();
        QVERIFY(data().qryOrders->locate(QStringLiteral("order_id"), 101));
        const QDateTime shown = data().qryOrders->asDateTime(QStringLiteral("orderdate"));
        data().MyConnection->execute(QStringLiteral("SET time_zone = '%1'").arg(before));
        QCOMPARE(shown.date(), QDate(2026, 12, 10));
        QCOMPARE(shown.time(), QTime(12, 0));
    }

    // Inserts order 130 in region 3 while the shared parameter list stands on region 2. The
    // document must carry region 3's name, first line and NULL logo without moving the shared
    // list.
    void documentsTakeTheOrdersOwnRegion()
    {
        // An order of region 3 while the parameter list stands on region 2's row.
        m_shop->run(QStringLiteral(
            "INSERT INTO jos_vm_orders (order_id, user_id, order_total, order_status, cdate, country_id, customerref, "
            "deliveryinstr, personalmsg, sendercomment, customer_note, emailversturen, xmlverstuurd) VALUES "
            "(130, 7, 0, 'P', 1796904000, 3, 'REF-130', '', '', '', '', 0, 0)"));
        data().qryOrders->refresh();
        QVERIFY(data().dbParameters->locate(QStringLiteral("ID"), 2));
        const OrderDocument d = documentOf(130, true);
        // The order is deleted before the assertions, so a failure cannot leave it behind to
        // change the row counts the export slots expect (152 and 3).
        m_shop->run(QStringLiteral("DELETE FROM jos_vm_orders WHERE order_id = 130"));
        data().qryOrders->refresh();
        QCOMPARE(d.order_id, 130);
        QCOMPARE(d.ReportNaam, QStringLiteral("Brolto Holland"));
        QCOMPARE(d.ReportLine1, QStringLiteral("Other line"));
        QVERIFY(d.Logo.isNull());
        QCOMPARE(data().dbParameters->asInt(QStringLiteral("ID")), qint64(2)); // the shared list stayed
    }

    // One page with rows of 3 and 5 pieces gives a total of 8. \s+ lets label and number sit on
    // separate extracted lines, and \b stops a value such as 80 from matching.
    void confirmationTotalsTheQuantities()
    {
        // Two lines of 3 and 5 pieces: one page, two line rows, total 8.
        const QStringList pages = filecheck::pdfPages(m_pdf.value(QStringLiteral("confirmation")));
        QCOMPARE(pages.size(), 1);
        QRegularExpression total(QStringLiteral("Total number of good to receive\\s+8\\b"));
        QVERIFY2(total.match(pages[0]).hasMatch(), qPrintable(pages[0]));
        // The line row is read as name, SKU, final price and quantity in that order; the price
        // shown is product_final_price (1234.5), not the item price.
        QRegularExpression line(QStringLiteral("Alpha product\\s+SKU-A\\s+€1\\.234,50\\s+3\\b"));
        QVERIFY2(line.match(pages[0]).hasMatch(), qPrintable(pages[0]));
        // The region's logo is on the page.
        const auto images = filecheck::pdfImages(m_pdf.value(QStringLiteral("confirmation")));
        // Exactly one image, the region logo, and its 200-pixel width matches logoHex.
        QCOMPARE(images.size(), 1);
        QCOMPARE(images[0].width, 200);
    }

    void deliveryNoteHasNoPricesAndNoOrderTexts()
    {
        // The delivery note must contain neither any euro sign nor a formatted amount nor the
        // personal, customer or sender texts.
        const QString text = filecheck::pdfText(m_pdf.value(QStringLiteral("delivery")));
        for (const char *absent : {"€", "1.234", "Happy birthday", "Warehouse please hurry", "Sender says hi"})
            QVERIFY2(!text.contains(QString::fromUtf8(absent)), absent);
        // Date and time as the locale writes them.
        const QDateTime shown = data().qryOrders->asDateTime(QStringLiteral("orderdate"));
        QVERIFY(text.contains(QLocale().toString(shown, QLocale::ShortFormat)));
    }

    void pageFormat_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("confirmation") << "confirmation" << false;
        QTest::newRow("delivery") << "delivery" << false;
        QTest::newRow("pallet") << "pallet" << true;
    }

    void pageFormat()
    {
        QFETCH(QString, document);
        QFETCH(bool, landscape);
        const auto sizes = filecheck::pdfPageSizes(m_pdf.value(document));
        QCOMPARE(sizes.size(), 1);
        // A4 in PDF points: 595.28 by 841.89, swapped for the landscape pallet note.
        const QSizeF a4 = landscape ? QSizeF(841.89, 595.28) : QSizeF(595.28, 841.89);
        QVERIFY(qAbs(sizes[0].width() - a4.width()) < 1 && qAbs(sizes[0].height() - a4.height()) < 1);
        // Margins of 6.35 mm: nothing is printed closer to the page's edge.
        const double margin = 6.35 * 72 / 25.4;
        for (const auto &w : filecheck::pdfWords(m_pdf.value(document)))
            QVERIFY2(w.xMin >= margin - 0.5 && w.yMin >= margin - 0.5 && w.xMax <= a4.width() - margin + 0.5,
                     qPrintable(w.text));
    }

    void onePageGroupPerOrder_data()
    {
        QTest::addColumn<QString>("document");
        QTest::newRow("confirmation") << "confirmation";
        QTest::newRow("delivery") << "delivery";
        QTest::newRow("pallet") << "pallet";
    }

    void onePageGroupPerOrder()
    {
        QFETCH(QString, document);
        // Confirmation and delivery note are built with the sender address and the pallet note
        // without it, matching initTestCase.
        const bool sender = document != QLatin1String("pallet");
        const OrderDocument a = documentOf(101, sender);
        const OrderDocument b = documentOf(102, sender);
        // Order 102 has no lines, no ship-to row and its user no sender address.
        QVERIFY(b.lines.isEmpty());
        QVERIFY(b.shipTo.company.isEmpty() && b.from.company.isEmpty());
        // Two documents must give exactly two pages, so each order starts its own page and an
        // order without lines still gets one.
        const QStringList pages =
            filecheck::pdfPages(render(reportFor(document, {a, b}), QStringLiteral("two-") + document));
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages[0].contains(QLatin1String("Receiver Company")));
        QVERIFY(!pages[1].contains(QLatin1String("Receiver Company")));
        QVERIFY(!pages[1].contains(QLatin1String("Alpha product")));
        // The pallet note prints no order id or column header, so these checks apply only to the
        // other two documents.
        if (document != QLatin1String("pallet")) {
            QVERIFY(pages[1].contains(QLatin1String("102")));
            QVERIFY(pages[1].contains(QLatin1String("Description"))); // header of an order without lines
        }
    }

    void headerDateFitsItsBoxOnScreen_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::newRow("screen") << 96;
        QTest::newRow("large fonts") << 120;
        QTest::newRow("printer") << 600;
    }
    // Each dpi is set on a tiny QImage used only as a font-metrics device; dots per metre are dpi
    // divided by 0.0254, e.g. 96 becomes 3780 after rounding.
    void headerDateFitsItsBoxOnScreen()
    {
        // The preview draws at the screen's resolution, where glyphs are
        // wider than at the printer's: the date must fit its box there too.
        QFETCH(int, dpi);
        OrderDocument d;
        d.order_id = 1;
        d.orderdate = QDateTime(QDate(2026, 12, 12), QTime(15, 58));
        const kzo::Report r = orderConfirmationReport({d});
        QImage device(8, 8, QImage::Format_RGB32);
        device.setDotsPerMeterX(qRound(dpi / 0.0254));
        device.setDotsPerMeterY(qRound(dpi / 0.0254));
        // Group 0, row 0 lets the header's text callbacks be evaluated for the single document d
        // without rendering a page.
        kzo::ReportContext ctx;
        ctx.group = 0;
        ctx.row = 0;
        const QString date = kzo::formatDateTime(QStringLiteral("dd/mm/yyyy"), d.orderdate); // "12/12/2026"
        int dates = 0;
        // Only the page-header text element whose evaluated text equals the formatted order date
        // is measured, and exactly one must exist.
        for (const kzo::ReportElement &e : r.pageHeader.elements) {
            if (e.kind != kzo::ReportElement::Text || !e.text || e.text(ctx) != date)
                continue;
            ++dates;
            const qreal need = QFontMetricsF(e.font, &device).horizontalAdvance(e.text(ctx));
            // The element's rect width is in millimetres: a 25 mm box at 96 dpi gives 25 × 96 /
            // 25.4 ≈ 94.5 pixels of room.
            const qreal room = e.rect.width() * device.logicalDpiX() / 25.4;
            QVERIFY2(need <= room, qPrintable(QStringLiteral("%1 px in %2 px").arg(need).arg(room)));
        }
        QCOMPARE(dates, 1);
    }

    void longOrderRunsOverPagesWithItsHeaders()
    {
        // The first real line is copied 40 times with quantity 1, so the expected total is 40 and
        // the rows overflow one page.
        OrderDocument d = documentOf(101, true);
        const OrderDocumentLine line = d.lines.first();
        d.lines.clear();
        for (int i = 0; i < 40; ++i) {
            OrderDocumentLine l = line;
            // Two-digit zero padding (LSKU-00 … LSKU-39) makes no SKU a substring of another, so
            // count() below finds each exactly once only if no row is lost or repeated across a
            // page break.
            l.order_item_sku = QStringLiteral("LSKU-%1").arg(i, 2, 10, QLatin1Char('0'));
            l.product_quantity = 1;
            d.lines.append(l);
        }
        const QStringList pages = filecheck::pdfPages(render(orderConfirmationReport({d}), QStringLiteral("long")));
        QVERIFY(pages.size() >= 2);
        // Every page must repeat the document title and the column header.
        for (const QString &p : pages) {
            QVERIFY(p.contains(QLatin1String("Order Confirmation")));
            QVERIFY(p.contains(QLatin1String("Description")));
        }
        const QString all = pages.join(QString());
        for (int i = 0; i < 40; ++i)
            QCOMPARE(all.count(QStringLiteral("LSKU-%1").arg(i, 2, 10, QLatin1Char('0'))), 1);
        // The total appears only after the last line: present on the last page and absent from the
        // first.
        QVERIFY(pages.last().contains(QLatin1String("Total number of good to receive")));
        QRegularExpression total(QStringLiteral("Total number of good to receive\\s+40\\b"));
        QVERIFY(total.match(pages.last()).hasMatch());
        QVERIFY(!pages.first().contains(QLatin1String("Total number of good to receive")));
    }

    void priceText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("expected");
        // Prices arrive as decimal text with five places; the currency is always the euro, even
        // under en_US, while grouping and decimal signs follow the locale.
        QTest::newRow("nl") << "nl_NL"
                            << "1234.50000"
                            << "€1.234,50";
        QTest::newRow("nl negative") << "nl_NL"
                                     << "-1234.50000"
                                     << "-€1.234,50";
        QTest::newRow("en: the shop's currency, not the locale's") << "en_US"
                                                                   << "1234.50000"
                                                                   << "€1,234.50";
        QTest::newRow("de") << "de_DE"
                            << "0.10000"
                            << "€0,10";
        // A null QVariant gives an empty string rather than a formatted zero.
        QTest::newRow("no price") << "nl_NL" << QString() << "";
    }

    void priceText()
    {
        QFETCH(QString, locale);
        QFETCH(QString, price);
        QFETCH(QString, expected);
        // The Dutch default from initTestCase is saved and restored before QCOMPARE, so a failing
        // row cannot leave another locale for later slots.
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        const QString got = orderPriceText(price.isNull() ? QVariant() : QVariant(price));
        QLocale::setDefault(saved);
        QCOMPARE(got, expected);
    }

    void palletNoteKeepsTheRowOfAnEmptyAddressLine()
    {
        // address_2 is empty: its 14.6 mm row stays between address_1 and the postcode.
        const auto words = filecheck::pdfWords(m_pdf.value(QStringLiteral("pallet")));
        const auto road = filecheck::findWord(words, QStringLiteral("Road"));
        const auto zip = filecheck::findWord(words, QStringLiteral("2000"));
        // An empty text means the word was not found, so both must be present before distances are
        // measured.
        QVERIFY(!road.text.isEmpty() && !zip.text.isEmpty());
        // Points to millimetres: divide by 72 and multiply by 25.4. The gap from the road line to
        // the postcode line must be 69.3 − 36.2 = 33.1 mm within 1 mm, so the empty address_2
        // still takes its row.
        const double mm = (zip.yMin - road.yMin) * 25.4 / 72;
        QVERIFY2(qAbs(mm - (69.3 - 36.2)) < 1.0, qPrintable(QString::number(mm)));
    }

    void actionsPrepareTheAddressesAndPreview()
    {
        // The preview answer collects each report instead of showing it; the lambda captures shown
        // by reference, so the answer is cleared before shown goes out of scope.
        QList<Report> shown;
        kzo::answers::set(kzo::answers::ReportPreview,
                          kzo::answers::seeingReport([&](const Report &r) { shown.append(r); }));
        // Leave the address datasets on another order first.
        documentOf(102, true);
        focus(101);
        PrintOrderConfirmation(nullptr, data());
        PrintDeliveryNote(nullptr, data());
        // User 7 and order 101 are the parameters the confirmation and delivery note actions must
        // have set.
        QCOMPARE(data().dbAddressFrom->param(QStringLiteral("id")).toInt(), 7);
        QCOMPARE(data().dbOrderAddress->param(QStringLiteral("order_id")).toInt(), 101);

        // The pallet note reads only the ship-to address.
        data().dbAddressFrom->setParam(QStringLiteral("id"), 999);
        PrintPalletNote(nullptr, data());
        QCOMPARE(data().dbAddressFrom->param(QStringLiteral("id")).toInt(), 999);
        kzo::answers::set(kzo::answers::ReportPreview, {});

        // Reports arrive in call order: confirmation, delivery note, pallet note.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].title, QStringLiteral("Order Confirmation"));
        QCOMPARE(shown[2].orientation, QPageLayout::Landscape);
        const QString confirmation = filecheck::pdfText(render(shown[0], QStringLiteral("action-confirmation")));
        QVERIFY(confirmation.contains(QLatin1String("Sender Company")));
        QVERIFY(confirmation.contains(QLatin1String("Receiver Company")));
        const QString pallet = filecheck::pdfText(render(shown[2], QStringLiteral("action-pallet")));
        QVERIFY(pallet.contains(QLatin1String("Receiver Road 5")));
        // No message was shown to the user during any of the three actions.
        QVERIFY(m_messages.isEmpty());
    }

    void emptyListShowsNoDocument()
    {
        int previews = 0;
        kzo::answers::set(kzo::answers::ReportPreview, kzo::answers::seeingReport([&](const Report &) { ++previews; }));
        // A filter no order matches leaves the list empty; neither action may open a preview then.
        // The filter is removed before comparing so later slots see all orders.
        data().qryOrders->setFilterSQL(QStringLiteral("jos_vm_orders.order_id = -1"));
        PrintOrderConfirmation(nullptr, data());
        PrintPalletNote(nullptr, data());
        data().qryOrders->setFilterSQL(QString());
        kzo::answers::set(kzo::answers::ReportPreview, {});
        QCOMPARE(previews, 0);
    }

    // ---- Export

    void exportProposesTheTimeStampedName()
    {
        // With the clock fixed, the proposed file name is day-month-year followed by hours,
        // minutes and seconds without separators.
        kzo::setClockForTesting(QDateTime(QDate(2026, 12, 10), QTime(9, 5, 7)));
        QString proposed;
        // Returning an empty name acts as a cancel, after which no file may appear in the
        // directory.
        kzo::answers::set(kzo::answers::SaveFile, kzo::answers::byText([&](const QString &p) {
                              proposed = p;
                              return QString(); // cancelled
                          }));
        QTableView grid;
        // A one-column model over the orders query is enough, because only the proposed name and
        // the absence of a file are checked.
        kzo::db::DatasetModel model(data().qryOrders, {{QStringLiteral("QOR Order"), QStringLiteral("order_id")}});
        grid.setModel(&model);
        const int filesBefore = int(QDir(m_dir.path()).entryList(QDir::Files).size());
        ExportOrders(nullptr, data(), &grid);
        kzo::answers::set(kzo::answers::SaveFile, {});
        kzo::resetClock();
        QCOMPARE(proposed, QStringLiteral("Orderselection 10-12-2026 090507"));
        QCOMPARE(int(QDir(m_dir.path()).entryList(QDir::Files).size()), filesBefore);
    }

    void exportWritesEveryRowInTheGridsColumns()
    {
        // More orders than one page of the list.
        m_shop->run(QStringLiteral("INSERT INTO jos_vm_orders (order_id, user_id, order_total, order_status, cdate, "
                                   "country_id) SELECT 1000 + seq, 8, seq / 4, 'P', 1796904000, 3 FROM seq_1_to_150;"));
        data().qryOrders->refresh();
        QVERIFY(data().qryOrders->canFetchMore());

        // The list's columns; the shopper is shown by name, the flag as Yes/No.
        QTableView grid;
        using kzo::db::Column;
        kzo::db::DatasetModel model(
            data().qryOrders,
            {{QStringLiteral("QOR Order"), QStringLiteral("order_id")},
             {QStringLiteral("Ref"), QStringLiteral("customerref")},
             {QStringLiteral("order_total"), QStringLiteral("order_total"), 80, false, Column::Money},
             {QStringLiteral("Shopper"), QStringLiteral("user_id")},
             {QStringLiteral("orderdate"), QStringLiteral("orderdate"), 120, false, Column::DateTime},
             {QStringLiteral("company"), QStringLiteral("company")},
             {QStringLiteral("XML Verstuurd"), QStringLiteral("xmlverstuurd"), 80, false, Column::Check}});
        grid.setModel(&model);
        // The export must take the text the grid's delegate displays, so user id 7 becomes
        // "Shopper Seven" and any other id "Shopper Eight".
        struct Names : QStyledItemDelegate
        {
            QString displayText(const QVariant &v, const QLocale &) const override
            {
                return v.toInt() == 7 ? QStringLiteral("Shopper Seven") : QStringLiteral("Shopper Eight");
            }
        } names;
        grid.setItemDelegateForColumn(3, &names);
        // Hidden columns are left out, so the header row has six titles, not seven.
        grid.setColumnHidden(1, true); // "Ref" hidden: not exported

        // The name typed with a .csv extension is written as .xlsx; the .csv path must not exist.
        const QString typed = m_dir.filePath(QStringLiteral("orders.csv"));
        kzo::answers::set(kzo::answers::SaveFile, kzo::answers::byText([&](const QString &) { return typed; }));
        ExportOrders(nullptr, data(), &grid);
        kzo::answers::set(kzo::answers::SaveFile, {});
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QVERIFY(!QFile::exists(typed));
        const QString written = m_dir.filePath(QStringLiteral("orders.xlsx"));
        QVERIFY(QFile::exists(written));

        const QJsonArray rows = filecheck::xlsxSheet(written).value("rows").toArray();
        // One header row plus every order: 150 generated, 101 and 102.
        QCOMPARE(rows.size(), 1 + 152);
        QStringList titles;
        for (const auto &c : rows[0].toArray())
            titles << c.toObject().value("value").toString();
        QCOMPARE(titles, QStringList({"QOR Order", "order_total", "Shopper", "orderdate", "company", "XML Verstuurd"}));

        // Newest first: the generated orders, then 102 and 101.
        QJsonArray order101;
        for (const auto &r : rows)
            if (r.toArray()[0].toObject().value("value").toInt() == 101)
                order101 = r.toArray();
        // Cells keep their types: an int id, a float total, a datetime order date, and Yes/No for
        // the check column (xmlverstuurd 1 on order 101).
        QCOMPARE(order101[0].toObject().value("type").toString(), QStringLiteral("int"));
        QCOMPARE(order101[1].toObject().value("type").toString(), QStringLiteral("float"));
        QCOMPARE(order101[1].toObject().value("value").toDouble(), 1214.25);
        QCOMPARE(order101[2].toObject().value("value").toString(), QStringLiteral("Shopper Seven"));
        QCOMPARE(order101[3].toObject().value("type").toString(), QStringLiteral("datetime"));
        // The lambda moves the query to order 101 to read the date the list itself holds, and the
        // exported datetime must equal it.
        QCOMPARE(QDateTime::fromString(order101[3].toObject().value("value").toString(), Qt::ISODate), [this] {
            data().qryOrders->locate(QStringLiteral("order_id"), 101);
            return data().qryOrders->asDateTime(QStringLiteral("orderdate"));
        }());
        QCOMPARE(order101[4].toObject().value("value").toString(), QStringLiteral("Receiver Company"));
        QCOMPARE(order101[5].toObject().value("value").toString(), QStringLiteral("Yes"));
        // The first data row is the highest generated id, 1150.
        QCOMPARE(rows[1].toArray()[0].toObject().value("value").toInt(), 1150);
        QCOMPARE(rows[1].toArray()[2].toObject().value("value").toString(), QStringLiteral("Shopper Eight"));
        QCOMPARE(rows[1].toArray()[5].toObject().value("value").toString(), QStringLiteral("No"));
    }

    // The order list's buttons: the documents of the focused order, and the
    // export of the list's own grid (no "Ref" column when the region's
    // parameters hide it; captions and looked-up names as the grid shows them).
    void orderListButtons()
    {
        // Adds the country row whose name the list looks up, so the exported country column reads
        // "Belgie".
        m_shop->run(
            QStringLiteral("INSERT INTO jos_vm_country (country_name, country_3_code) VALUES ('Belgie', 'BEL');"));
        // The user lookup is narrowed to user 7; it is refreshed if already open, or opened
        // otherwise.
        data().qryUsers->setSQL(QStringLiteral("SELECT * FROM jos_users WHERE id = 7"));
        data().qryUsers->isOpen() ? data().qryUsers->refresh() : data().qryUsers->open();
        // Region 2's parameters hide the customer reference, so the list built by the frame must
        // not show or export "Ref".
        QCOMPARE(data().dbParameters->asString(QStringLiteral("ToonCustomerRef")), QStringLiteral("N"));
        // The frame is built on the main form's session for region 2, so its list holds only
        // orders 101 and 102.
        TMainForm &form = openMainForm(QStringLiteral("broltoshop"), 2);
        TfrmOrders frame(data(), form.session());
        frame.Initialize();
        QVERIFY(data().qryOrders->locate(QStringLiteral("order_id"), 101));

        QList<Report> shown;
        kzo::answers::set(kzo::answers::ReportPreview,
                          kzo::answers::seeingReport([&](const Report &r) { shown.append(r); }));
        testui::child<kzo::ThemedButton>(frame, "btnOrderConfirmation")->click();
        testui::child<kzo::ThemedButton>(frame, "btnDeliveryNote")->click();
        testui::child<kzo::ThemedButton>(frame, "btnPalletNote")->click();
        kzo::answers::set(kzo::answers::ReportPreview, {});
        QCOMPARE(shown.size(), 3);
        // The delivery note shows the country name from jos_country for country_id 2.
        QVERIFY(
            filecheck::pdfText(render(shown[1], QStringLiteral("button-delivery"))).contains(QLatin1String("Belgium")));

        const QString file = m_dir.filePath(QStringLiteral("list.xlsx"));
        kzo::answers::set(kzo::answers::SaveFile, kzo::answers::byText([&](const QString &) { return file; }));
        testui::child<kzo::ThemedButton>(frame, "btnExcel")->click();
        kzo::answers::set(kzo::answers::SaveFile, {});
        // The main form is detached before the assertions, so an early return cannot leave it set
        // for later slots.
        setMainForm(nullptr);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));

        const QJsonArray rows = filecheck::xlsxSheet(file).value("rows").toArray();
        QStringList titles;
        for (const auto &c : rows[0].toArray())
            titles << c.toObject().value("value").toString();
        QVERIFY2(!titles.contains(QLatin1String("Ref")), qPrintable(titles.join(',')));
        QVERIFY(titles.contains(QLatin1String("QOR Order")));
        // Region 2 only: orders 102 and 101, newest first.
        QCOMPARE(rows.size(), 3);
        // Cells are found by column title, because the frame decides which columns exist and in
        // what order.
        auto cell = [&](int row, const char *title) {
            return rows[row].toArray()[titles.indexOf(QString::fromLatin1(title))].toObject();
        };
        QCOMPARE(cell(2, "QOR Order").value("type").toString(), QStringLiteral("int"));
        QCOMPARE(cell(2, "QOR Order").value("value").toInt(), 101);
        // Format "0" keeps the id free of thousands separators.
        QCOMPARE(cell(2, "QOR Order").value("format").toString(), QStringLiteral("0")); // an id: never grouped
        // Status codes are exported as the grid shows them: P as Pending, C as Confirmed.
        QCOMPARE(cell(2, "Status").value("value").toString(), QStringLiteral("Pending"));
        QCOMPARE(cell(1, "Status").value("value").toString(), QStringLiteral("Confirmed"));
        QCOMPARE(cell(2, "Shopper").value("value").toString(), QStringLiteral("Shopper Seven"));
        QCOMPARE(cell(2, "country").value("value").toString(), QStringLiteral("Belgie"));
        QCOMPARE(cell(2, "order_total").value("value").toDouble(), 1214.25);
        QCOMPARE(cell(2, "orderdate").value("type").toString(), QStringLiteral("datetime"));
        // As the list shows it: the Dutch short date and time.
        QCOMPARE(cell(2, "orderdate").value("format").toString(), QStringLiteral("dd-mm-yyyy hh:mm"));
    }
};

QTEST_MAIN(TestOrderDocuments)
#include "tst_orderdocuments.moc"
