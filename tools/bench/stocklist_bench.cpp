// The stock list over the whole bench shop (every SKU summed over its
// regions): time to the first painted rows against the bare query in the
// same run, and the peak memory while it is written to xlsx and to PDF with
// its pictures.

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

template <typename F>
Export measureExport(F write, const QString &path)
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

void benchStockList(TMainData &data, int runs)
{
    Connection &conn = *data.MyConnection;
    say("7. stock list: all SKUs of every region (home region 0), first painted rows, exports");
    conn.exec(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',ONLY_FULL_GROUP_BY')"));
    conn.exec(QStringLiteral("UPDATE jos_users SET country_id = 0, usertype = 'Administrator' WHERE username = 'user1'"));
    data.qryUsers->setSQL(QStringLiteral("SELECT * FROM jos_users WHERE username = 'user1'"));
    data.qryUsers->open();
    kzo::Session session(data);

    std::vector<double> bare, screen, ratio;
    qint64 rows = 0;
    for (int run = 0; run < runs; ++run) {
        kzo::db::Query probe(&conn);
        probe.setSQL(reports::stockListSql());
        probe.setFilterSQL(QStringLiteral("product_publish = 'Y'"));
        const double b = bareMs(conn, probe.statement(), &rows);
        QElapsedTimer t;
        t.start();
        {
            TfrmStockList frame(data, session);
            frame.resize(1280, 764);
            frame.show();
            frame.Initialize();
            frame.grab();
            screen.push_back(msOf(t));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bare.push_back(b);
        ratio.push_back(screen.back() / b);
    }
    say("   %lld rows; bare query %.1f ms, screen to first painted rows %.1f ms (medians); ratio of medians %.2f, "
        "median of the runs' ratios %.2f",
        rows, medianOf(bare), medianOf(screen), medianOf(screen) / medianOf(bare), medianOf(ratio));

    QTemporaryDir dir;
    auto exports = [&](const char *label) {
        TfrmStockList frame(data, session);
        frame.resize(1280, 764);
        frame.show();
        frame.Initialize();
        frame.grab();
        const qint64 shown = frame.grid->proxy()->rowCount();
        const Export x = measureExport([&](const QString &p) { frame.actions->writeXlsx(p, false); }, dir.filePath("s.xlsx"));
        const Export pdf = measureExport([&](const QString &p) { frame.actions->writePdf(p); }, dir.filePath("s.pdf"));
        // A fifth of the rows: the PDF's peak must not grow with the pictures printed.
        frame.SearchEdit->setText(QStringLiteral("SKU-00"));
        frame.Timer1Timer();
        const qint64 fewer = frame.grid->proxy()->rowCount();
        const Export pdfHalf = measureExport([&](const QString &p) { frame.actions->writePdf(p); }, dir.filePath("h.pdf"));
        say("   %s: xlsx of %lld rows %.0f ms, peak +%lld KiB, %lld KiB file", label, shown, x.ms, x.peakKiB, x.bytes / 1024);
        say("   %s: PDF of %lld rows %.0f ms, peak +%lld KiB, %lld KiB file; PDF of %lld rows peak +%lld KiB",
            label, shown, pdf.ms, pdf.peakKiB, pdf.bytes / 1024, fewer, pdfHalf.peakKiB);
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
}
