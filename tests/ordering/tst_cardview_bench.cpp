// The product cards with 5,000 products, each with a 200 x 200 JPEG picture:
// prints how long opening the cards and scrolling through all of them take,
// and checks that pictures are decoded only for the cards on screen (no
// time is asserted: the figures depend on the machine).
#include "common/shopfixture.h"
#include "ordering/cardview.h"
#include "ordering/shoppingcart.h"
#include "shell/maindata.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

namespace {

// Number of products inserted and the row count the opened model must reach. The insert loop cuts
// its last batch at this value, so it need not be a multiple of 250.
constexpr int Products = 5000;

// Draws a 200 x 200 diagonal gradient whose two hues come from i (i % 360 and i * 7 % 360, so i =
// 3 gives 3 and 21). It writes the index in white in the middle and returns the image JPEG-encoded
// at quality 85.
QByteArray samplePicture(int i)
{
    QImage img(200, 200, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 200, 200);
    g.setColorAt(0, QColor::fromHsv(i % 360, 160, 230));
    g.setColorAt(1, QColor::fromHsv((i * 7) % 360, 200, 120));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::white);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("SKU %1").arg(i));
    // Painting is ended before the image is encoded, so the saved bytes hold the finished picture.
    p.end();
    QByteArray bytes;
    // The buffer writes straight into bytes, which is why it is opened for writing before save.
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 85);
    return bytes;
}

// Converts the elapsed nanoseconds to milliseconds as a double, keeping the fractions that the
// report prints with one or two decimals.
double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

class BenchCardView : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // One region and one category (id 1) are enough: every product below is placed in region 1
        // and linked to category 1.
        setUpShop(QStringLiteral("cards"),
                  QStringLiteral("INSERT INTO jos_country (country_id, country_name) VALUES (1, 'Netherlands');"
                                 "INSERT INTO jos_vm_category (category_id, category_name, country_id) "
                                 "VALUES (1, 'All', 1);"));
        kzo::db::Connection &c = m_shop->conn();
        // Sixteen different pictures, so the decoder sees real JPEG data of the usual size.
        QList<QByteArray> pictures;
        for (int i = 0; i < 16; ++i)
            pictures << samplePicture(i);
        // 250 rows per INSERT keeps each statement to a bounded size while needing only 20 rounds
        // of four statements for 5,000 products.
        const int batch = 250;
        for (int from = 1; from <= Products; from += batch) {
            QStringList products, prices, links, pics;
            for (int i = from; i < from + batch && i <= Products; ++i) {
                // Zero-padded to five digits, e.g. 42 becomes SKU-00042. The same text links the
                // product to its picture row.
                const QString sku = QStringLiteral("SKU-%1").arg(i, 5, 10, QLatin1Char('0'));
                products << QStringLiteral(
                                "(%1, '%2', 1, 'Product number %1 with a name long enough to wrap', 'Y', %3, 1)")
                                .arg(i)
                                .arg(sku)
                                .arg(i % 50);
                // Price is i % 90 plus 50 cents, e.g. product 95 costs 5.50.
                prices << QStringLiteral("(%1, %2.50)").arg(i).arg(i % 90);
                links << QStringLiteral("(1, %1)").arg(i);
                // Each picture row carries one of the sixteen JPEGs as a hex literal, chosen by i
                // % 16.
                pics << QStringLiteral("('%1', 0x%2)").arg(sku, QString::fromLatin1(pictures.at(i % 16).toHex()));
            }
            c.exec(QStringLiteral("INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, "
                                  "product_publish, product_in_stock, active) VALUES ")
                   + products.join(QLatin1Char(',')));
            c.exec(QStringLiteral("INSERT INTO jos_vm_product_price (product_id, product_price) VALUES ")
                   + prices.join(QLatin1Char(',')));
            c.exec(QStringLiteral("INSERT INTO jos_vm_product_category_xref (category_id, product_id) VALUES ")
                   + links.join(QLatin1Char(',')));
            c.exec(QStringLiteral("INSERT INTO jos_kzo_pictures (sku, picture) VALUES ") + pics.join(QLatin1Char(',')));
        }
        // Runs after all rows exist, so the selection is built over the full product set.
        testshell::createUserSelection(*m_data);
    }
    void cleanupTestCase() { tearDownShop(); }

    void openAndScrollThrough()
    {
        TMainData &d = *m_data;
        TCardView view;
        // The viewport's height sets how many cards count as on screen below.
        view.resize(720, 900);
        // The model is parented to the view and destroyed with it. The fetcher captures d by
        // reference, which stays valid for as long as the view lives in this function.
        auto *model = new TCardModel(d.dbCartSelection, &view);
        model->setPictureFetcher([&d](const QStringList &skus) { return shop::readPictures(*d.MyConnection, skus); });
        view.setCardModel(model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Opening: the card query, the model, the first screen with its pictures.
        QElapsedTimer t;
        t.start();
        // queryMs covers only installing the card query and opening the dataset; openMs keeps
        // running through layout and painting.
        shop::installRegionCards(d, 1);
        d.dbCartSelection->open();
        const double queryMs = ms(t);
        // Layout and painting are forced at once rather than left to the event loop. Painting both
        // before and after fetchPendingPictures makes the figure cover the first screen drawn with
        // its pictures loaded.
        view.doItemsLayout();
        view.viewport()->repaint();
        model->fetchPendingPictures();
        view.viewport()->repaint();
        const double openMs = ms(t);
        QCOMPARE(model->rowCount(), Products);
        // Cards that fit in the viewport, plus two for the ones cut at top and bottom. A 900-pixel
        // viewport with 200-pixel cards would give 6.
        const int onScreen = view.viewport()->height() / TCardDelegate::CardHeight + 2;
        const int decodedAtOpen = model->picturesDecoded();
        // At least one decode shows that pictures were fetched at all. No more than onScreen shows
        // they were not fetched for cards out of view.
        QVERIFY2(
            decodedAtOpen > 0 && decodedAtOpen <= onScreen,
            qPrintable(QStringLiteral("%1 pictures decoded, %2 cards on screen").arg(decodedAtOpen).arg(onScreen)));

        // Scrolling through every card, a screen at a time, each painted with its pictures.
        QScrollBar *bar = view.verticalScrollBar();
        int screens = 0;
        t.restart();
        // Steps one page at a time up to and including the maximum, so the last page may be
        // partial. With a maximum of 0 it still paints one screen.
        for (int v = 0; v <= bar->maximum(); v += bar->pageStep()) {
            bar->setValue(v);
            view.viewport()->repaint();
            model->fetchPendingPictures();
            view.viewport()->repaint();
            ++screens;
        }
        const double scrollMs = ms(t);
        const int decoded = model->picturesDecoded();
        // Only a loose bound, since the count is cumulative over the whole scroll.
        QVERIFY(decoded <= Products);

        // Back to the top: the pictures come from the cache.
        t.restart();
        // No figure is asserted here; the time shows how quickly the first screen comes back.
        bar->setValue(0);
        view.viewport()->repaint();
        model->fetchPendingPictures();
        const double backMs = ms(t);

        // A search over the 5,000 cards.
        t.restart();
        // A search for "12". The view is laid out and painted as on opening, so searchMs is
        // comparable with openMs.
        d.dbCartSelection->setFilterSQL(shop::cardFilter(*d.MyConnection, QStringLiteral("12"), 0, false));
        view.doItemsLayout();
        view.viewport()->repaint();
        model->fetchPendingPictures();
        view.viewport()->repaint();
        const double searchMs = ms(t);

        // rowCount is read after the search, so the tenth figure is the number of matching cards.
        qInfo().noquote()
            << QStringLiteral(
                   "\n5,000 cards: query %1 ms; opened and first screen painted with pictures %2 ms "
                   "(%3 pictures decoded)\nscrolled through %4 screens in %5 ms (%6 ms a screen; %7 "
                   "pictures decoded in %8 batches)\nback to the top %9 ms; search \"12\" (%10 cards) %11 ms")
                   .arg(queryMs, 0, 'f', 1)
                   .arg(openMs, 0, 'f', 1)
                   .arg(decodedAtOpen)
                   .arg(screens)
                   .arg(scrollMs, 0, 'f', 1)
                   .arg(scrollMs / std::max(1, screens), 0, 'f', 2)
                   .arg(decoded)
                   .arg(model->pictureBatches())
                   .arg(backMs, 0, 'f', 1)
                   .arg(model->rowCount())
                   .arg(searchMs, 0, 'f', 1);
    }
};

// Creates the application object the widgets need and runs the private slots in order.
QTEST_MAIN(BenchCardView)
#include "tst_cardview_bench.moc"
