// The stock list over the whole bench shop (every SKU summed over its
// regions): time from the click to the first painted rows (the list; the
// pictures of the rows on screen come after) against the bare list statement
// that returns the same rows, measured in pairs that take turns going first;
// the client's CPU time of both; the bytes each sends; and the peak memory
// while the list is written to xlsx and to PDF with its pictures.

#include "backoffice/reportactions.h"
#include "backoffice/reportgrid.h"
#include "backoffice/reportlogic.h"
#include "backoffice/stocklist.h"
#include "db/dberror.h"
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
#include <ctime>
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

// CPU time of this process: the client's own share of a measurement.
double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Timed
{
    double ms = 0;
    double cpuMs = 0;
};

Timed bareRead(Connection &conn, const QString &sql, qint64 *rows)
{
    Timed r;
    const double cpu0 = cpuMs();
    QElapsedTimer t;
    t.start();
    QSqlQuery q = conn.newQuery();
    if (!q.exec(sql))
        conn.fail(q, sql);
    const int n = q.record().count();
    qint64 count = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            (void)q.value(i);
        ++count;
    }
    *rows = count;
    r.ms = msOf(t);
    r.cpuMs = cpuMs() - cpu0;
    return r;
}

struct Spread
{
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(const std::vector<double> &v)
{
    if (v.empty())
        return {};
    return {*std::min_element(v.begin(), v.end()), medianOf(v), *std::max_element(v.begin(), v.end())};
}

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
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
    double cpuMs = 0;      // the client's CPU time of the same span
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
    // From the click: the frame is made, shown and read, as the main window
    // opens it, and painted.
    const double cpu0 = cpuMs();
    QElapsedTimer t;
    t.start();
    {
        TfrmStockList frame(data, session);
        frame.resize(1280, 764);
        frame.show();
        frame.Initialize();
        frame.grab();
        o.ms = msOf(t);
        o.cpuMs = cpuMs() - cpu0;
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

    say("   load average at the start: %s", loadAverage().constData());

    // One untimed pair first: the server's caches and ours warm up. Then
    // pairs, the bare statement and the screen one after the other, in turns
    // first: neither always follows the other's work.
    std::vector<double> bare, screen, ratio, bareCpu, screenCpu, withTheirPictures;
    qint64 rows = 0;
    ScreenOpen last;
    for (int run = -1; run < runs; ++run) {
        Timed b;
        if (run % 2 == 0) {
            b = bareRead(conn, listSql, &rows);
            last = openScreen(data, session);
        } else {
            last = openScreen(data, session);
            b = bareRead(conn, listSql, &rows);
        }
        if (last.heldRows != rows)
            throw kzo::db::DbError(
                QStringLiteral("The screen held %1 rows, the bare statement read %2").arg(last.heldRows).arg(rows));
        if (run < 0)
            continue;
        bare.push_back(b.ms);
        screen.push_back(last.ms);
        ratio.push_back(last.ms / b.ms);
        bareCpu.push_back(b.cpuMs);
        screenCpu.push_back(last.cpuMs);
        withTheirPictures.push_back(last.picturesMs);
    }
    // The same rows with every row's picture, apart: not between the pairs.
    std::vector<double> pictured;
    qint64 picturedRows = 0;
    for (int run = 0; run < std::min(runs, 3); ++run)
        pictured.push_back(bareRead(conn, withPictures, &picturedRows).ms);
    const qint64 bareBytesBefore = bytesSent(conn);
    bareRead(conn, listSql, &rows);
    const qint64 bareBytes = bytesSent(conn) - bareBytesBefore;
    const qint64 picturedBytesBefore = bytesSent(conn);
    bareRead(conn, withPictures, &picturedRows);
    const qint64 picturedBytes = bytesSent(conn) - picturedBytesBefore;

    const Spread sb = spreadOf(bare), ss = spreadOf(screen), sr = spreadOf(ratio);
    const double r = ss.median / sb.median;
    say("   the screen holds %lld rows, %d of them on screen; %d pictures read in %d statement(s)", last.heldRows,
        last.rowsOnScreen, last.picturesRead, last.pictureStatements);
    say("   %d pairs, min / median / max in ms:", runs);
    say("   bare list statement (the same %lld rows): %.1f / %.1f / %.1f, %lld KiB sent by the server", rows, sb.min,
        sb.median, sb.max, bareBytes / 1024);
    say("   screen to first painted rows: %.1f / %.1f / %.1f; with the pictures on screen painted: median %.1f; "
        "%lld KiB sent (list, pictures on screen, statuses)",
        ss.min, ss.median, ss.max, medianOf(withTheirPictures), last.bytes / 1024);
    say("   client CPU, median: bare %.1f, screen %.1f (the rest of the wait is the server's and the machine's)",
        medianOf(bareCpu), medianOf(screenCpu));
    say("   ratio of medians %.2f (target <= %.2f): %s; the pairs' ratios %.2f / %.2f / %.2f", r, Target,
        r <= Target ? "met" : "MISSED", sr.min, sr.median, sr.max);
    say("   for comparison, the same rows with every row's picture: %.1f ms, %lld KiB sent", medianOf(pictured),
        picturedBytes / 1024);
    say("   load average at the end: %s", loadAverage().constData());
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
