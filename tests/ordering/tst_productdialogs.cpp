// The product detail, large picture and product-option dialogs against a
// small shop: what the detail shows for a product, the picture in both
// dialogs, and the option dialog's answers as the Products button uses them.
#include "common/contrast.h"
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "ordering/productdialogs.h"
#include "ordering/screens.h"
#include "platform/answers.h"
#include "shell/dialogs.h"
#include "shell/editions.h"
#include "shell/maindata.h"
#include "shell/mainform.h"
#include "shell/productdetail.h"
#include "shell/session.h"

#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <optional>

namespace {

// Region 1 captions free fields 1 and 3; field 5's caption is only blanks.
// 10 has a price of 12.5 and a picture, 11 no price row and a picture row
// that holds no picture, 12 a price of 0 and no picture row, 13 a price of
// 1234 and a product in region 2.
const char *kFixture = R"SQL(
INSERT INTO jos_users (id, username, password, opties) VALUES (7, 'Anna', '', '0100000000');
INSERT INTO jos_country (country_id, country_name) VALUES (1, 'Netherlands'), (2, 'Belgium');
INSERT INTO jos_kzo_parameters (ID, Vrijveld1, Vrijveld3, Vrijveld5) VALUES (1, 'Colour', 'Size', '   '), (2, 'Farbe', NULL, NULL);
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_s_desc, product_publish,
                            product_in_stock, vrijveld1, vrijveld2, vrijveld3, vrijveld5)
VALUES (10, 'A-1', 1, 'Alpha shirt', 'A soft shirt', 'Y', 5, 'Red', 'n/a', 'XL', 'never shown'),
       (11, 'B-2', 1, 'Beta cap', NULL, 'Y', 3, NULL, NULL, NULL, NULL),
       (12, 'C-3', 1, 'Gamma mug', 'Mug', 'Y', 0, NULL, NULL, NULL, NULL),
       (13, 'D-4', 2, 'Delta bag', 'Bag', 'Y', 9, 'Blue', NULL, NULL, NULL);
INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (10, 12.5), (12, 0), (13, 1234);
INSERT INTO jos_kzo_pictures (sku, picture) VALUES ('B-2', 'not a picture');
)SQL";

// Paints a solid w×h RGB32 image and encodes it as JPEG into memory. The bytes become A-1's
// picture in init, and 40×30 is the size detailShowsTheProduct reads back from the picture view.
QByteArray jpegBytes(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Stops the whole run rather than failing one test, since every picture check after this would
    // rest on an empty picture.
    if (!img.save(&buffer, "JPG"))
        qFatal("no JPEG writer");
    return bytes;
}

} // namespace

// Each test builds the shop, user, session and datasets afresh in init and drops them in cleanup.
// m_shop, m_data, m_session and m_messages come from ShopFixture; m_messages is expected to stay
// empty unless a database error is reported.
class TestProductDialogs : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    void setOptions(const QString &opties) { testshell::setUserOptions(*m_shop, *m_data, 7, opties); }
    // Moves dbParameters to the row whose ID is the region, so later dialogs take that region's
    // captions. A failed locate records a failure and returns from this helper only, not from the
    // calling test.
    void selectRegion(int region) { QVERIFY(m_data->dbParameters->locate(QStringLiteral("ID"), region)); }

private Q_SLOTS:
    // Runs before every test function and before every data row.
    void init()
    {
        setUpShop(QStringLiteral("pd"), QString::fromLatin1(kFixture));
        // The JPEG is inserted after the SQL fixture, quoted by the connection's literal(),
        // because binary bytes cannot be written into the fixture text.
        m_shop->conn().exec(QStringLiteral("INSERT INTO jos_kzo_pictures (sku, picture) VALUES ('A-1', %1)")
                                .arg(m_shop->conn().literal(jpegBytes(40, 30))));
        testshell::openUser(*m_data, QStringLiteral("Anna"));
        openSession();
        // Both datasets are opened before selectRegion, because locate needs an open dbParameters.
        m_data->dbParameters->open();
        m_data->dbPictures->open();
        // Region 1 is the default region; tests that need region 2 select it again.
        selectRegion(1);
    }
    // The answers set by tests are lambdas that capture their test's locals by reference. They are
    // cleared here so no dialog in a later test calls into a finished stack frame.
    void cleanup()
    {
        kzo::answers::set(kzo::answers::AnyDialog, {});
        tearDownShop();
    }

    // Prices arrive as five-decimal strings, as a double, or as an invalid QVariant when there is
    // no price row. An empty line means pricePerPieceText must return no value.
    void pricePerPieceText_data()
    {
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<QString>("line"); // empty: no price line

        QTest::newRow("12.5") << QVariant(QStringLiteral("12.50000")) << QStringLiteral("12.50");
        QTest::newRow("no thousands separator") << QVariant(QStringLiteral("1234.00000")) << QStringLiteral("1234.00");
        // 7.125 becomes 7.13, so exact halves round up, not to even.
        QTest::newRow("half a cent rounds up") << QVariant(QStringLiteral("7.12500")) << QStringLiteral("7.13");
        QTest::newRow("negative") << QVariant(QStringLiteral("-2.50000")) << QStringLiteral("-2.50");
        QTest::newRow("zero") << QVariant(QStringLiteral("0.00000")) << QString();
        // 0.00004 rounds to 0.00 at two decimals and, like zero, gives no price line.
        QTest::newRow("below the currency's precision") << QVariant(QStringLiteral("0.00004")) << QString();
        QTest::newRow("no price row") << QVariant() << QString();
        QTest::newRow("a double") << QVariant(99.9) << QStringLiteral("99.90");
    }
    // Compares the whole text: the fixed "Price per piece : €" prefix, then the amount with two
    // decimals. On a wrong value, QVERIFY2 prints the unexpected text.
    void pricePerPieceText()
    {
        QFETCH(QVariant, price);
        QFETCH(QString, line);
        // The :: selects the free function and not this slot of the same name.
        const std::optional<QString> text = ::pricePerPieceText(price);
        if (line.isEmpty())
            QVERIFY2(!text, qPrintable(text.value_or(QString())));
        else
            QCOMPARE(text.value_or(QString()), QStringLiteral("Price per piece : \u20AC ") + line);
    }

    // opties is the user's option string. The only difference between shown and hidden is the
    // sixth character, which hides prices. pictureShown means the picture view is visible (a
    // picture row exists); pictureLoaded means its content decoded into an image.
    void detailShowsTheProduct_data()
    {
        QTest::addColumn<QString>("productId");
        QTest::addColumn<QString>("opties");
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shortDescription");
        QTest::addColumn<QString>("price"); // the price line, empty when hidden
        QTest::addColumn<bool>("pictureShown");
        QTest::addColumn<bool>("pictureLoaded");

        const QString shown = QStringLiteral("0100000000");
        const QString hidden = QStringLiteral("0100010000");
        QTest::newRow("price and picture")
            << "10" << shown << "A-1"
            << "Alpha shirt"
            << "A soft shirt" << QStringLiteral("Price per piece : \u20AC 12.50") << true << true;
        QTest::newRow("prices hidden by option 6") << "10" << hidden << "A-1"
                                                   << "Alpha shirt"
                                                   << "A soft shirt" << QString() << true << true;
        // B-2's picture row holds text that is not an image, so the view is shown but empty. Its
        // NULL short description reads as an empty memo.
        QTest::newRow("no price row, no picture in the row") << "11" << shown << "B-2"
                                                             << "Beta cap"
                                                             << "" << QString() << true << false;
        // A price of 0 hides the price label just as pricePerPieceText returns nothing for zero.
        QTest::newRow("price 0, no picture row") << "12" << shown << "C-3"
                                                 << "Gamma mug"
                                                 << "Mug" << QString() << false << false;
        QTest::newRow("1234") << "13" << shown << "D-4"
                              << "Delta bag"
                              << "Bag" << QStringLiteral("Price per piece : \u20AC 1234.00") << false << false;
        // An unknown id leaves every label empty and raises no message.
        QTest::newRow("unknown product") << "99" << shown << ""
                                         << ""
                                         << "" << QString() << false << false;
    }
    // Builds the dialog without showing it, then checks the labels, the price label, the picture
    // view and that no message was reported.
    void detailShowsTheProduct()
    {
        QFETCH(QString, productId);
        QFETCH(QString, opties);
        setOptions(opties);
        auto dlg = createProductDetail(nullptr, *m_data, *m_session, productId);
        QTEST(testui::child<QLabel>(dlg, "lblSKU")->text(), "sku");
        QTEST(testui::child<QLabel>(dlg, "lblName")->text(), "name");
        QTEST(testui::child<QPlainTextEdit>(dlg, "cxDBMemo1")->toPlainText(), "shortDescription");
        QFETCH(QString, price);
        // isHidden is used instead of isVisible because the dialog is never shown, and isVisible
        // would be false for every child.
        QCOMPARE(!testui::child<QLabel>(dlg, "lblPrice")->isHidden(), !price.isEmpty());
        if (!price.isEmpty())
            QCOMPARE(testui::child<QLabel>(dlg, "lblPrice")->text(), price);
        QTEST(!testui::child<TPictureView>(dlg, "ImageView")->isHidden(), "pictureShown");
        QTEST(testui::child<TPictureView>(dlg, "ImageView")->hasPicture(), "pictureLoaded");
        QVERIFY(m_messages.isEmpty());

        // Afterwards the shared datasets still hold the product and its picture.
        QFETCH(QString, sku);
        // After the dialog is built, dbQuery holds exactly the one product for a known id and
        // nothing for an unknown one. dbPictures is left parameterised with that product's SKU, or
        // an empty SKU.
        QCOMPARE(m_data->dbQuery->recordCount(), sku.isEmpty() ? 0 : 1);
        QCOMPARE(m_data->dbPictures->param(QStringLiteral("sku")).toString(), sku);
        if (testui::child<TPictureView>(dlg, "ImageView")->hasPicture())
            QCOMPARE(testui::child<TPictureView>(dlg, "ImageView")->image().size(), QSize(40, 30));
    }

    // Region 1 captions fields 1 and 3. Field 2 has no caption, so A-1's 'n/a' stays hidden. Field
    // 5's blank caption hides 'never shown'. Region 2 captions field 1 only.
    void freeFieldsTakeTheRegionsCaptions_data()
    {
        QTest::addColumn<int>("region");
        QTest::addColumn<QString>("productId");
        QTest::addColumn<QStringList>("rows"); // "caption=value" of the shown rows, in order

        QTest::newRow("Colour and Size; a blank caption stays hidden")
            << 1 << "10" << QStringList{QStringLiteral("Colour=Red"), QStringLiteral("Size=XL")};
        QTest::newRow("another region's captions") << 2 << "13" << QStringList{QStringLiteral("Farbe=Blue")};
        // A captioned field whose product value is NULL is still shown, with an empty value.
        QTest::newRow("a captioned field without value")
            << 1 << "11" << QStringList{QStringLiteral("Colour="), QStringLiteral("Size=")};
    }
    // Collects only the rows not hidden, as caption=value, from the vertical header and column 0.
    // It also checks the header width and that the grid is read-only.
    void freeFieldsTakeTheRegionsCaptions()
    {
        QFETCH(int, region);
        QFETCH(QString, productId);
        // The region must be selected before the dialog is created, because the captions are read
        // while it is built.
        selectRegion(region);
        auto dlg = createProductDetail(nullptr, *m_data, *m_session, productId);
        QTableWidget *grid = testui::child<QTableWidget>(dlg, "cxDBVerticalGrid1");
        QStringList rows;
        for (int i = 0; i < grid->rowCount(); ++i)
            if (!grid->isRowHidden(i))
                rows << grid->verticalHeaderItem(i)->text() + QLatin1Char('=') + grid->item(i, 0)->text();
        QTEST(rows, "rows");
        QCOMPARE(grid->verticalHeader()->width(), 191);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    // The captions of the detail rows are headers in the theme's Header
    // style, the values on Odd and Even, the text readable on each.
    void detailRowsTakeTheTheme()
    {
        // The scope guard restores the global theme even when a QVERIFY returns early, so later
        // tests keep the default theme.
        const kzo::TTheme saved = kzo::theme();
        const auto restore = qScopeGuard([&] { kzo::setTheme(saved); });
        kzo::setTheme(editions::buildTheme(QStringLiteral("tupashop")));
        selectRegion(1);
        auto dlg = createProductDetail(nullptr, *m_data, *m_session, QStringLiteral("10"));
        dlg->show();
        // Grabbing pixels needs a shown and exposed window.
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QTableWidget *grid = testui::child<QTableWidget>(dlg, "cxDBVerticalGrid1");
        const QImage headers = grid->verticalHeader()->grab().toImage();
        // The expected colour of the theme's Header style.
        const QColor header(0x00, 0x42, 0x37);
        // Skips the rows hidden at the top. Region 1 with product 10 leaves two rows shown, so the
        // loop ends.
        int firstShown = 0;
        while (grid->isRowHidden(firstShown))
            ++firstShown;
        // Beside the caption's text, clear of the section's lines.
        const int middle = grid->rowViewportPosition(firstShown) + grid->rowHeight(firstShown) / 2;
        // Samples 8 pixels in from the header's right edge, at mid-height of the first shown row.
        const QColor painted = headers.pixelColor(headers.width() - 8, middle);
        QVERIFY2(testui::shadeOf(painted, header), qPrintable(painted.name()));
        // The caption text colour must reach a contrast of at least 4.5 to 1 against the painted
        // header.
        QVERIFY(testui::contrast(grid->verticalHeader()->palette().color(QPalette::ButtonText), painted) >= 4.5);
        const QImage rows = grid->viewport()->grab().toImage();
        // Odd and Even of the theme set: rose and light grey.
        const QStringList styles{QStringLiteral("#f4f4f4"), QStringLiteral("#ffd5d5")};
        int shown = 0;
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (grid->isRowHidden(r))
                continue;
            ++shown;
            // Samples 3 pixels in from the viewport's right edge and 2 below the row's top, on the
            // background and clear of the value text.
            const QColor back = rows.pixelColor(grid->viewport()->width() - 3, grid->rowViewportPosition(r) + 2);
            QVERIFY2(styles.contains(back.name()), qPrintable(back.name()));
            QVERIFY(testui::contrast(grid->palette().color(QPalette::Text), back) >= 4.5);
        }
        // Two shown rows are Colour and Size, matching freeFieldsTakeTheRegionsCaptions for region
        // 1.
        QCOMPARE(shown, 2);
    }

    void detailTakesTheIdAsAValueOnly()
    {
        // An id that would widen the statement finds nothing instead of every row.
        auto dlg = createProductDetail(nullptr, *m_data, *m_session, QStringLiteral("0' OR '1'='1"));
        QCOMPARE(m_data->dbQuery->recordCount(), 0);
        // Nothing found also leaves the SKU label empty.
        QCOMPARE(testui::child<QLabel>(dlg, "lblSKU")->text(), QString());
    }

    // Setting focus on the memo or the grid should move it to btnOK. QTRY_COMPARE polls because
    // the hand-off can come in a later event. The window must be shown, since focus only goes to
    // visible widgets.
    void memoAndGridPassTheFocusToOK()
    {
        auto dlg = createProductDetail(nullptr, *m_data, *m_session, QStringLiteral("10"));
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        for (QWidget *w : std::initializer_list<QWidget *>{testui::child<QPlainTextEdit>(dlg, "cxDBMemo1"),
                                                           testui::child<QTableWidget>(dlg, "cxDBVerticalGrid1")}) {
            w->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(),
                         static_cast<QWidget *>(testui::child<kzo::ThemedButton>(dlg, "btnOK")));
        }
    }

    // The answer stands in for the modal run of any dialog: it reads the SKU label and closes with
    // 1. shownSku is non-empty only if a dialog actually ran.
    void showProductDetailRunsTheDialogAndReportsErrors()
    {
        QString shownSku;
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              shownSku = testui::child<QLabel>(d, "lblSKU")->text();
                              return 1;
                          }));
        ShowProductDetail(nullptr, *m_data, *m_session, QStringLiteral("10"));
        QCOMPARE(shownSku, QStringLiteral("A-1"));

        // A database error: the message, and no dialog.
        shownSku.clear();
        // Dropping the price table makes the detail's query fail. ShowProductDetail must then
        // report exactly one message naming the table and show no dialog.
        m_shop->run(QStringLiteral("DROP TABLE jos_vm_product_price"));
        ShowProductDetail(nullptr, *m_data, *m_session, QStringLiteral("10"));
        QCOMPARE(shownSku, QString());
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("jos_vm_product_price")), qPrintable(m_messages.first()));
    }

    // The report screens open the detail through the registered opener with
    // their session: the price follows the logged-in account's option.
    void reportScreensOpenTheDetailForTheAccount_data()
    {
        QTest::addColumn<QString>("opties");
        QTest::addColumn<bool>("priceShown");
        QTest::newRow("prices shown") << "0100000000" << true;
        QTest::newRow("prices hidden by option 6") << "0100010000" << false;
    }
    // setOptions runs before the Session is built, so the session sees the new options.
    // registerOrderingScreens provides the opener that kzo::showProductDetail goes through.
    void reportScreensOpenTheDetailForTheAccount()
    {
        QFETCH(QString, opties);
        setOptions(opties);
        registerOrderingScreens();
        // std::optional tells "no dialog opened" apart from "price label hidden".
        std::optional<bool> priceShown;
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              priceShown = !testui::child<QLabel>(d, "lblPrice")->isHidden();
                              return 1;
                          }));
        kzo::Session session(*m_data);
        kzo::showProductDetail(nullptr, *m_data, session, QStringLiteral("10"));
        QVERIFY(priceShown.has_value());
        QTEST(*priceShown, "priceShown");
    }

    // The dialog takes its picture from dbPictures. A row with undecodable content and a missing
    // row both give an empty view.
    void largePictureShowsTheRowDbPicturesStandsOn_data()
    {
        QTest::addColumn<QString>("sku");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("a picture") << "A-1" << true;
        QTest::newRow("a row that holds no picture") << "B-2" << false;
        QTest::newRow("no picture row") << "C-3" << false;
    }
    void largePictureShowsTheRowDbPicturesStandsOn()
    {
        QFETCH(QString, sku);
        // The caller positions dbPictures ...
        m_data->dbPictures->setParam(QStringLiteral("sku"), sku);
        // refresh re-runs dbPictures with the new SKU, so the dialog finds the row the caller
        // positioned.
        m_data->dbPictures->refresh();
        auto dlg = createLargePicture(nullptr, *m_data);
        QTEST(testui::child<TPictureView>(dlg, "cxDBImage1")->hasPicture(), "loaded");
        // The picture view keeps a fixed 321×281 size.
        QCOMPARE(testui::child<TPictureView>(dlg, "cxDBImage1")->size(), QSize(321, 281));
        // ... or names the SKU.
        m_data->dbPictures->setParam(QStringLiteral("sku"), QStringLiteral("none"));
        // The parameter "none" moves dbPictures away from the SKU. The loaded picture can then
        // only come from the SKU passed to createLargePicture.
        m_data->dbPictures->refresh();
        auto named = createLargePicture(nullptr, *m_data, sku);
        QTEST(testui::child<TPictureView>(named, "cxDBImage1")->hasPicture(), "loaded");
    }

    // button is an object name, or Escape, F5 or close for the cases without a button. action is
    // empty when no menu item should fire.
    void optionDialogAnswers_data()
    {
        QTest::addColumn<QString>("button"); // a button name, or a key
        QTest::addColumn<int>("returned");
        QTest::addColumn<QString>("action"); // the main window's menu item the Products button then triggers

        QTest::newRow("Product Details") << "btnProductDetails" << 1 << "Products1";
        QTest::newRow("Stock Report") << "btnStockReport" << 2 << "Stocklist1";
        QTest::newRow("Product Ranking Report") << "btnRankingReport" << 3 << "Top10products1";
        QTest::newRow("Product-Order Detail Report") << "btnOrderDetailReport" << 4 << "ProductOrderdetail1";
        // The requests button is hidden, yet clicking it from code still returns 5 and fires its
        // menu item.
        QTest::newRow("product requests (hidden)") << "btnProductRequests" << 5 << "NewProductSKURequestsandstatuses1";
        QTest::newRow("Back (F5)") << "btnBack" << 0 << "";
        QTest::newRow("Escape") << "Escape" << 0 << "";
        QTest::newRow("F5") << "F5" << 0 << "";
        QTest::newRow("closed otherwise") << "close" << 0 << "";
    }
    // Opens the main form, then registers the screens so the Products button reaches the option
    // dialog. The same answer serves both ChooseProductOption and btnProductsClick.
    void optionDialogAnswers()
    {
        QFETCH(QString, button);
        QFETCH(int, returned);
        QFETCH(QString, action);

        TMainForm &form = openMainForm(QStringLiteral("broltoshop"));
        registerOrderingScreens();

        // Presses the row's button or key, or rejects, then returns the code the dialog closed
        // with.
        const auto press = [button](QDialog *d) {
            auto *dlg = static_cast<TdlgProductOptions *>(d);
            if (button == QLatin1String("Escape"))
                QTest::keyClick(dlg, Qt::Key_Escape);
            else if (button == QLatin1String("F5"))
                QTest::keyClick(dlg, Qt::Key_F5);
            else if (button == QLatin1String("close"))
                dlg->reject();
            else
                dlg->findChild<QPushButton *>(button)->click();
            return dlg->result();
        };

        // The dialog exists only while the answer runs, so its button state and size are copied
        // out here.
        bool requestsHidden = false;
        QSize size;
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              auto *dlg = static_cast<TdlgProductOptions *>(d);
                              requestsHidden = testui::child<kzo::ThemedButton>(dlg, "btnProductRequests")->isHidden();
                              size = dlg->size();
                              return press(d);
                          }));
        // ChooseProductOption returns the code set by the pressed button: 1 to 5, or 0 for Back,
        // Escape, F5 and close.
        QCOMPARE(ChooseProductOption(nullptr), returned);
        QVERIFY2(requestsHidden, "the requests button is not offered");
        QCOMPARE(size, QSize(436, 374));

        // The Products button: the chosen menu item, and only that one.
        QList<QAction *> menuItems{
            testui::child<QAction>(form, "Products1"), testui::child<QAction>(form, "Stocklist1"),
            testui::child<QAction>(form, "Top10products1"), testui::child<QAction>(form, "ProductOrderdetail1"),
            testui::child<QAction>(form, "NewProductSKURequestsandstatuses1")};
        // QSignalSpy is a QObject and cannot be copied into a QList, so pointers are kept and
        // deleted with qDeleteAll.
        QList<QSignalSpy *> spies;
        for (QAction *a : menuItems)
            spies << new QSignalSpy(a, &QAction::triggered);
        // The answer is still set, so the same choice is made again. Only the matching menu item
        // should have fired, exactly once; with an empty action none fires.
        form.btnProductsClick();
        for (int i = 0; i < menuItems.size(); ++i) {
            const bool expected = menuItems[i]->objectName() == action;
            QVERIFY2((spies[i]->count() == 1) == expected, qPrintable(menuItems[i]->objectName()));
        }
        qDeleteAll(spies);
    }
};

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because this
// Q_OBJECT class is declared in the .cpp.
QTEST_MAIN(TestProductDialogs)
#include "tst_productdialogs.moc"
