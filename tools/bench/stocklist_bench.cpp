// The stock list over the whole bench shop (every SKU summed over its
// regions): time to the first painted rows (the list; the pictures of the
// rows on screen come after) against the bare list statement that returns the same
// rows, in the same run; the bytes each sends; and the peak memory while
// the list is written to xlsx and to PDF with its pictures.

#include "backoffice/reportactions.h"
#include "backoffice/reportgrid.h"
#include "backoffice/reportlogic.h"
#include "backoffice/stocklist.h"
#include "db/query.h"
#include "platform/xlsx.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

using kzo::db::Connection;

qint64 residentKiB(); // shop_bench.cpp

namespace {

double msOf(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Peak resident memory (VmHWM) since the last reset, in KiB.
qint64 peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).simplified().split(' ').value(0).toLongLong();
    return -1;
}

// Sets the peak back to the present resident size.
void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double bareMs(Connection &conn, const QString &sql, qint64 *rows)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q = conn.newQuery();
    if (!q.exec(sql))
        conn.fail(q, sql);
    const int n = q.record().count();
    qint64 r = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            (void)q.value(i);
        ++r;
    }
    *rows = r;
    return msOf(t);
}

void say(const char *fmt, auto... args)
{
    std::printf(fmt, args...);
    std::printf("\n");
    std::fflush(stdout);
}

struct Export
{
    qint64 peakKiB = 0;
    double ms = 0;
    qint64 bytes = 0;
};

template <typename F> Export measureExport(F write, const QString &path)
{
    Export e;
    resetPeak();
    const qint64 base = residentKiB();
    QElapsedTimer t;
    t.start();
    write(path);
    e.ms = msOf(t);
    e.peakKiB = peakKiB() - base;
    e.bytes = QFileInfo(path).size();
    QFile::remove(path);
    return e;
}

} // namespace

namespace {

// Bytes the server has sent on this connection so far, less those of this
// question itself.
qint64 bytesSent(Connection &conn)
{
    static qint64 ownCost = -1;
    const auto read = [&conn] {
        QSqlQuery q = conn.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Bytes_sent'"));
        return q.next() ? q.value(1).toLongLong() : 0;
    };
    if (ownCost < 0) {
        const qint64 a = read();
        ownCost = read() - a;
    }
    return read() - ownCost;
}

struct ScreenOpen
{
    double ms = 0;         // to the first painted rows
    double picturesMs = 0; // to the pictures of the rows on screen painted
    qint64 heldRows = 0;
    int rowsOnScreen = 0;
    int pictureStatements = 0;
    int picturesRead = 0;
    qint64 bytes = 0;
    QString listStatement;
};

// The screen opened and painted once, as the main window opens it.
ScreenOpen openScreen(TMainData &data, kzo::Session &session)
{
    Connection &conn = *data.MyConnection;
    ScreenOpen o;
    const qint64 bytesBefore = bytesSent(conn);
    conn.setStatementObserver([&o](const QString &sql) {
        if (sql.startsWith(QLatin1String("SELECT sku, picture FROM jos_kzo_pictures")))
            ++o.pictureStatements;
    });
    QElapsedTimer t;
    t.start();
    {
        TfrmStockList frame(data, session);
        frame.resize(1280, 764);
        frame.show();
        frame.Initialize();
        frame.grab();
        o.ms = msOf(t);
        // The pictures come after the rows' paint.
        QCoreApplication::processEvents();
        frame.grab();
        o.picturesMs = msOf(t);
        conn.setStatementObserver({});
        o.heldRows = frame.dbStockList->recordCount();
        const auto [first, last] = frame.findChild<reports::ReportGrid *>(QStringLiteral("ReportGrid"))->rowsOnScreen();
        o.rowsOnScreen = first < 0 ? 0 : last - first + 1;
        o.picturesRead = frame.findChild<reports::ReportGrid *>(QStringLiteral("ReportGrid"))->pictures()->heldCount();
        o.listStatement = frame.dbStockList->lastStatement();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    o.bytes = bytesSent(conn) - bytesBefore;
    return o;
}

} // namespace

bool benchStockList(TMainData &data, int runs)
{
    constexpr double Target = 1.10;
    Connection &conn = *data.MyConnection;
    say("7. stock list: all SKUs of every region (home region 0), first painted rows, exports");
    conn.exec(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',ONLY_FULL_GROUP_BY')"));
    conn.exec(
        QStringLiteral("UPDATE jos_users SET country_id = 0, usertype = 'Administrator' WHERE username = 'user1'"));
    data.qryUsers->setSQL(QStringLiteral("SELECT * FROM jos_users WHERE username = 'user1'"));
    data.qryUsers->open();
    kzo::Session session(data);

    // The bare statement is the one the screen sends for its first rows.
    const QString listSql = openScreen(data, session).listStatement;
    // The same rows with every row's picture, as the list was read before.
    const QString withPictures = QStringLiteral("SELECT list.*, (select picture from jos_kzo_pictures where "
                                                "jos_kzo_pictures.sku = list.product_sku limit 1) as picture FROM (")
        + listSql + QStringLiteral(") as list");

    std::vector<double> bare, screen, ratio, pictured, withTheirPictures;
    qint64 rows = 0, picturedRows = 0;
    ScreenOpen last;
    for (int run = 0; run < runs; ++run) {
        const double b = bareMs(conn, listSql, &rows);
        last = openScreen(data, session);
        bare.push_back(b);
        screen.push_back(last.ms);
        withTheirPictures.push_back(last.picturesMs);
        ratio.push_back(last.ms / b);
        pictured.push_back(bareMs(conn, withPictures, &picturedRows));
    }
    const qint64 bareBytesBefore = bytesSent(conn);
    bareMs(conn, listSql, &rows);
    const qint64 bareBytes = bytesSent(conn) - bareBytesBefore;
    const qint64 picturedBytesBefore = bytesSent(conn);
    bareMs(conn, withPictures, &picturedRows);
    const qint64 picturedBytes = bytesSent(conn) - picturedBytesBefore;

    const double r = medianOf(screen) / medianOf(bare);
    say("   the screen holds %lld rows, %d of them on screen; %d pictures read in %d statement(s)", last.heldRows,
        last.rowsOnScreen, last.picturesRead, last.pictureStatements);
    say("   bare list statement (the same %lld rows): %.1f ms, %lld KiB sent by the server", rows, medianOf(bare),
        bareBytes / 1024);
    say("   screen to first painted rows: %.1f ms; with the pictures on screen painted: %.1f ms; %lld KiB sent "
        "(list, pictures on screen, statuses)",
        medianOf(screen), medianOf(withTheirPictures), last.bytes / 1024);
    say("   ratio of medians %.2f, median of the runs' ratios %.2f (target <= %.2f): %s", r, medianOf(ratio), Target,
        r <= Target ? "met" : "MISSED");
    say("   for comparison, the same rows with every row's picture: %.1f ms, %lld KiB sent", medianOf(pictured),
        picturedBytes / 1024);
    if (last.listStatement != listSql)
        say("   NOTE: the screen's statement differs from the bare one");

    QTemporaryDir dir;
    auto exports = [&](const char *label) {
        TfrmStockList frame(data, session);
        frame.resize(1280, 764);
        frame.show();
        frame.Initialize();
        frame.grab();
        const qint64 shown = frame.findChild<reports::ReportGrid *>(QStringLiteral("ReportGrid"))->proxy()->rowCount();
        const Export x = measureExport(
            [&](const QString &p) {
                frame.findChild<reports::ReportActions *>(QStringLiteral("ReportActions"))->writeXlsx(p, false);
            },
            dir.filePath("s.xlsx"));
        const Export pdf = measureExport(
            [&](const QString &p) {
                frame.findChild<reports::ReportActions *>(QStringLiteral("ReportActions"))->writePdf(p);
            },
            dir.filePath("s.pdf"));
        // A fifth of the rows: the PDF's peak must not grow with the pictures printed.
        frame.findChild<QLineEdit *>(QStringLiteral("SearchEdit"))->setText(QStringLiteral("SKU-00"));
        frame.Timer1Timer();
        const qint64 fewer = frame.findChild<reports::ReportGrid *>(QStringLiteral("ReportGrid"))->proxy()->rowCount();
        const Export pdfHalf = measureExport(
            [&](const QString &p) {
                frame.findChild<reports::ReportActions *>(QStringLiteral("ReportActions"))->writePdf(p);
            },
            dir.filePath("h.pdf"));
        say("   %s: xlsx of %lld rows %.0f ms, peak +%lld KiB, %lld KiB file", label, shown, x.ms, x.peakKiB,
            x.bytes / 1024);
        say("   %s: PDF of %lld rows %.0f ms, peak +%lld KiB, %lld KiB file; PDF of %lld rows peak +%lld KiB", label,
            shown, pdf.ms, pdf.peakKiB, pdf.bytes / 1024, fewer, pdfHalf.peakKiB);
    };
    exports("bench pictures");

    // Camera-sized pictures (640 x 480 JPEG) for every SKU; put back afterwards.
    QImage img(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 85);
    conn.exec(QStringLiteral("CREATE TEMPORARY TABLE bench_pictures_saved AS SELECT * FROM jos_kzo_pictures"));
    conn.exec(QStringLiteral("UPDATE jos_kzo_pictures SET picture = ") + conn.literal(jpeg));
    say("   pictures replaced by %lld KiB JPEGs of 640 x 480 (decoded: %lld KiB each)", qint64(jpeg.size() / 1024),
        qint64(640 * 480 * 4 / 1024));
    exports("large pictures");
    conn.exec(QStringLiteral("DELETE FROM jos_kzo_pictures"));
    conn.exec(QStringLiteral("INSERT INTO jos_kzo_pictures SELECT * FROM bench_pictures_saved"));
    return r <= Target;
}
