// kzo_bench: how the data-access layer compares with bare Qt Sql queries on
// a large shop. It opens the product-card query and the order list of the
// data module exactly as the program does and prints, side by side, the
// time of the layer and of a bare forward-only query over the same text,
// and the memory the layer's held rows take.
//
// Usage: kzo_bench --host H --port P --database D [--runs N] [--region R] [--only 1,2,3]
//                  [--relay PATH --demo-database D --demo-password W]
// (as root without a password). scripts/bench builds the shop and runs it.
// Section 6 (round trips) runs when the demo edition's database is given:
// the demo shop loaded, its account's password, and the latency relay.
// Exits non-zero only on an error; a missed target is printed as MISSED.

#include "roundtrip_bench.h"
#include "shell/maindata.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <vector>

using namespace kzo::db;

void benchCheckout(TMainData &data, int region, int runs); // checkout_bench.cpp
bool benchShop(TMainData &data, int region, int runs);     // shop_bench.cpp
bool benchStockList(TMainData &data, int runs);            // stocklist_bench.cpp
void benchProducts(TMainData &data, int runs);             // products_bench.cpp

// Resident memory of this process in KiB, defined with the shop section.
qint64 residentKiB();

namespace {

constexpr double CardRatioTarget = 1.30;

struct Stats
{
    double best = 0;
    double median = 0;
};

Stats stats(std::vector<double> v)
{
    Stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.best = v.front();
    const size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return s;
}

double elapsedMs(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// CPU time of this process in ms: the client's own share of a measurement,
// free of the server's time and of the noise of the wall clock.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Gives freed heap pages back to the system so that a later reading of
// VmRSS counts what is held then, not what was freed before.
qint64 settledResidentKiB()
{
    malloc_trim(0);
    return residentKiB();
}

struct BareResult
{
    qint64 rows = 0;
    qint64 values = 0;
    double ms = 0;
    double cpu = 0;
};

// A bare forward-only query over `sql` that reads every value of every row.
BareResult bareRead(Connection &conn, const QString &sql)
{
    BareResult r;
    const double cpu0 = cpuMs();
    QElapsedTimer t;
    t.start();
    QSqlQuery q = conn.newQuery(); // forward-only, QSql::HighPrecision
    if (!q.exec(sql))
        conn.fail(q, sql);
    const int n = q.record().count();
    qint64 nonNull = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            nonNull += v.isNull() ? 0 : 1;
        }
        ++r.rows;
    }
    r.ms = elapsedMs(t);
    r.cpu = cpuMs() - cpu0;
    r.values = nonNull;
    return r;
}

// Bytes of the values themselves (text as UTF-16, blobs as bytes, 8 for
// anything else): what any in-memory copy of the rows has to hold.
qint64 payloadBytes(const Dataset &ds)
{
    qint64 bytes = 0;
    for (int r = 0; r < ds.recordCount(); ++r) {
        for (const QVariant &v : ds.rowAt(r)) {
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::QString)
                bytes += qint64(v.toString().size()) * 2;
            else if (v.typeId() == QMetaType::QByteArray)
                bytes += v.toByteArray().size();
            else
                bytes += 8;
        }
    }
    return bytes;
}

struct MemoryResult
{
    int rows = 0;
    int columns = 0;
    double kibPer10k = 0;
    double payloadKibPer10k = 0;
};

MemoryResult measureMemory(Connection &conn, const QStringList &sql)
{
    MemoryResult m;
    const qint64 before = settledResidentKiB();
    {
        Query q(&conn);
        q.setSQL(sql);
        q.open();
        const qint64 after = settledResidentKiB();
        m.rows = q.recordCount();
        m.columns = q.fieldCount();
        if (m.rows > 0) {
            m.kibPer10k = double(after - before) * 10000.0 / m.rows;
            m.payloadKibPer10k = double(payloadBytes(q)) / 1024.0 * 10000.0 / m.rows;
        }
    }
    return m;
}

void line(const char *fmt, auto... args)
{
    std::printf(fmt, args...);
    std::printf("\n");
    std::fflush(stdout);
}

// 1. The product cards of one region: the layer's open against a bare read
// of the same statement. Returns whether the target was met.
bool benchCards(TMainData &data, int region, int runs)
{
    Connection &conn = *data.MyConnection;
    Query *cards = data.dbCartSelection;
    cards->setParam(QStringLiteral("region"), region);
    const QString cardSql = cards->statement();
    std::vector<double> layerMs, bareMs, layerCpu, bareCpu;
    int cardRows = 0;
    qint64 bareRows = 0;
    // One untimed round first: the server's caches and ours warm up.
    for (int i = -1; i < runs; ++i) {
        cards->close();
        const double cpu0 = cpuMs();
        QElapsedTimer t;
        t.start();
        cards->open();
        const double lm = elapsedMs(t);
        const double lcpu = cpuMs() - cpu0;
        cardRows = cards->recordCount();
        cards->close();
        const BareResult b = bareRead(conn, cardSql);
        bareRows = b.rows;
        if (i >= 0) {
            layerMs.push_back(lm);
            bareMs.push_back(b.ms);
            layerCpu.push_back(lcpu);
            bareCpu.push_back(b.cpu);
        }
    }
    if (cardRows != bareRows)
        throw DbError(
            QStringLiteral("The layer held %1 card rows, the bare query read %2").arg(cardRows).arg(bareRows));
    const Stats lc = stats(layerMs), bc = stats(bareMs);
    const double ratio = bc.best > 0 ? lc.best / bc.best : 0;
    const double ratioMedian = bc.median > 0 ? lc.median / bc.median : 0;
    const bool ok = ratio <= CardRatioTarget;
    line("1. cards, region %d (%d rows): layer %.1f / %.1f ms, bare %.1f / %.1f ms, ratio %.2f (median %.2f) "
         "(target <= %.2f) %s",
         region, cardRows, lc.best, lc.median, bc.best, bc.median, ratio, ratioMedian, CardRatioTarget,
         ok ? "ok" : "MISSED");
    const Stats lcc = stats(layerCpu), bcc = stats(bareCpu);
    line("   client CPU of the same runs: layer %.1f / %.1f ms, bare %.1f / %.1f ms (the rest is the server's)",
         lcc.best, lcc.median, bcc.best, bcc.median);
    return ok;
}

// 2. The order list: the first page the layer holds after open, against a
// bare read of every order. Returns whether the open held one page only.
bool benchOrders(TMainData &data, int runs)
{
    Connection &conn = *data.MyConnection;
    Query *orders = data.qryOrders;
    const QString orderSql = orders->statement();
    std::vector<double> firstPageMs, nextPageMs, allOrdersMs, allOrdersCpu;
    int heldAfterOpen = 0;
    int heldAfterNext = 0;
    bool moreAfterOpen = false;
    qint64 allOrders = 0;
    for (int i = -1; i < runs; ++i) {
        orders->close();
        QElapsedTimer t;
        t.start();
        orders->open();
        const double first = elapsedMs(t);
        heldAfterOpen = orders->recordCount();
        moreAfterOpen = orders->canFetchMore();
        t.restart();
        orders->fetchMore();
        const double next = elapsedMs(t);
        heldAfterNext = orders->recordCount();
        orders->close();
        if (i >= 0) {
            firstPageMs.push_back(first);
            nextPageMs.push_back(next);
        }
    }
    for (int i = -1; i < std::min(runs, 3); ++i) {
        const BareResult b = bareRead(conn, orderSql);
        allOrders = b.rows;
        if (i >= 0) {
            allOrdersMs.push_back(b.ms);
            allOrdersCpu.push_back(b.cpu);
        }
    }
    // Reading on page by page: every page is a new statement whose OFFSET the
    // server has to walk, so a page costs more the deeper it lies.
    orders->close();
    orders->open();
    QElapsedTimer deep;
    deep.start();
    while (orders->recordCount() < 10000 && orders->canFetchMore())
        orders->fetchMore();
    const double tenThousandMs = elapsedMs(deep);
    const int pagedTo = orders->recordCount();
    orders->close();
    const qint64 lastOffset = std::max<qint64>(0, (allOrders - 1) / orders->fetchRows() * orders->fetchRows());
    const BareResult lastPage =
        bareRead(conn, orderSql + QStringLiteral("\nLIMIT %1 OFFSET %2").arg(orders->fetchRows()).arg(lastOffset));

    const Stats fp = stats(firstPageMs), np = stats(nextPageMs), ao = stats(allOrdersMs), aoc = stats(allOrdersCpu);
    const bool ok = heldAfterOpen == orders->fetchRows() && moreAfterOpen && heldAfterOpen < allOrders;
    line("2. orders (%lld rows, pages of %d): first page %.1f / %.1f ms, %d rows held after open%s %s", allOrders,
         orders->fetchRows(), fp.best, fp.median, heldAfterOpen, moreAfterOpen ? ", more to fetch" : "",
         ok ? "ok" : "MISSED");
    line("   next page %.1f / %.1f ms (%d rows held); all orders, bare %.1f / %.1f ms (client CPU %.1f ms); "
         "first page / all = %.3f",
         np.best, np.median, heldAfterNext, ao.best, ao.median, aoc.best, ao.best > 0 ? fp.best / ao.best : 0.0);
    line("   page by page through the layer to %d rows: %.0f ms (%d statements); the last page alone "
         "(OFFSET %lld), bare: %.1f ms",
         pagedTo, tenThousandMs, (pagedTo + orders->fetchRows() - 1) / orders->fetchRows(), lastOffset, lastPage.ms);
    return ok;
}

// 3. Resident memory of rows held by the layer.
void benchMemory(TMainData &data)
{
    Connection &conn = *data.MyConnection;
    const MemoryResult products = measureMemory(conn, {QStringLiteral("SELECT * FROM jos_vm_product")});
    line("3. memory, SELECT * FROM jos_vm_product (%d rows x %d columns): %.0f KiB per 10,000 rows held "
         "(values themselves: %.0f KiB)",
         products.rows, products.columns, products.kibPer10k, products.payloadKibPer10k);
    QStringList allCards = data.dbCartSelection->sql();
    for (QString &l : allCards)
        l.replace(QStringLiteral(" and country_id = :region"), QString());
    const MemoryResult cardMem = measureMemory(conn, allCards);
    line("   memory, card query over all regions (%d rows x %d columns): %.0f KiB per 10,000 rows held "
         "(values themselves: %.0f KiB)",
         cardMem.rows, cardMem.columns, cardMem.kibPer10k, cardMem.payloadKibPer10k);
}

} // namespace

int main(int argc, char **argv)
{
    // The shop screen (5) is a widget: painted offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kzo_bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the data-access layer against bare queries on a large shop."));
    parser.addHelpOption();
    const QCommandLineOption hostOpt(QStringLiteral("host"), QStringLiteral("Server host."), QStringLiteral("host"),
                                     QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Server port."), QStringLiteral("port"),
                                     QStringLiteral("3306"));
    const QCommandLineOption dbOpt(QStringLiteral("database"), QStringLiteral("Shop database."),
                                   QStringLiteral("name"));
    const QCommandLineOption runsOpt(QStringLiteral("runs"),
                                     QStringLiteral("Timed runs of each measurement (default 7; the round trips' "
                                                    "road 5 per delay)."),
                                     QStringLiteral("n"), QStringLiteral("7"));
    const QCommandLineOption regionOpt(QStringLiteral("region"),
                                       QStringLiteral("Region of the card query (default: the first region)."),
                                       QStringLiteral("id"));
    const QCommandLineOption onlyOpt(QStringLiteral("only"),
                                     QStringLiteral("Only these measurements, e.g. 1 or 1,3 (for profiling)."),
                                     QStringLiteral("list"));
    const QCommandLineOption relayOpt(QStringLiteral("relay"), QStringLiteral("The latency relay (section 6)."),
                                      QStringLiteral("path"));
    const QCommandLineOption demoDbOpt(QStringLiteral("demo-database"),
                                       QStringLiteral("The demo edition's database with the demo shop (section 6)."),
                                       QStringLiteral("name"));
    const QCommandLineOption demoPasswordOpt(QStringLiteral("demo-password"),
                                             QStringLiteral("The demo edition's database password (section 6)."),
                                             QStringLiteral("password"));
    parser.addOptions({hostOpt, portOpt, dbOpt, runsOpt, regionOpt, onlyOpt, relayOpt, demoDbOpt, demoPasswordOpt});
    parser.process(app);
    if (!parser.isSet(dbOpt)) {
        std::fprintf(stderr, "kzo_bench: --database is required\n");
        return 2;
    }
    const int runs = std::max(1, parser.value(runsOpt).toInt());
    const QStringList only = parser.value(onlyOpt).split(QLatin1Char(','), Qt::SkipEmptyParts);
    auto wanted = [&](int section) { return only.isEmpty() || only.contains(QString::number(section)); };

    bool missed = false;
    try {
        {
            TMainData data;
            Connection &conn = *data.MyConnection;
            conn.setHost(parser.value(hostOpt));
            conn.setPort(parser.value(portOpt).toInt());
            conn.setDatabaseName(parser.value(dbOpt));
            conn.setUserName(QStringLiteral("root"));
            conn.setPassword(QString());
            conn.open();

            auto scalar = [&](const QString &sql) {
                QSqlQuery q = conn.exec(sql);
                return q.next() ? q.value(0) : QVariant();
            };

            // The selection table, as the start-up makes it.
            data.MYSQLCreateSelection->execute();
            data.MYSQLFillSelection->execute();
            data.MySQLZeroSelection->execute();

            const int region = parser.isSet(regionOpt)
                ? parser.value(regionOpt).toInt()
                : scalar(QStringLiteral("SELECT MIN(country_id) FROM jos_country")).toInt();

            line("kzo_bench: %s:%d/%s, %d runs each, times in ms (best / median)", qPrintable(conn.host()), conn.port(),
                 qPrintable(conn.databaseName()), runs);
            line("shop: %lld product rows, %lld regions, %lld orders, %lld order lines, %lld pictures, %lld SKUs "
                 "selected",
                 scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product")).toLongLong(),
                 scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country")).toLongLong(),
                 scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_orders")).toLongLong(),
                 scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_item")).toLongLong(),
                 scalar(QStringLiteral("SELECT COUNT(*) FROM jos_kzo_pictures")).toLongLong(),
                 scalar(QStringLiteral("SELECT COUNT(*) FROM userselection")).toLongLong());
            line("");

            if (wanted(1))
                missed = !benchCards(data, region, runs) || missed;
            if (wanted(2))
                missed = !benchOrders(data, runs) || missed;
            if (wanted(3))
                benchMemory(data);
            if (wanted(4))
                benchCheckout(data, region, runs);
            if (wanted(5))
                missed = !benchShop(data, region, runs) || missed;
            if (wanted(7))
                missed = !benchStockList(data, runs) || missed;
            if (wanted(8))
                benchProducts(data, runs);

            conn.close();
        }
        // Its own data module and main window (the connection has the one name the program gives it).
        if (wanted(6) && parser.isSet(demoDbOpt)) {
            RoundTripSetup setup;
            setup.relay = parser.value(relayOpt);
            setup.serverPort = parser.value(portOpt).toInt();
            setup.database = parser.value(demoDbOpt);
            setup.password = parser.value(demoPasswordOpt);
            if (parser.isSet(runsOpt))
                setup.runs = runs;
            missed = !benchRoundTrips(setup) || missed;
        }
        line("");
        line(missed ? "result: a target was MISSED" : "result: all targets met");
    } catch (const DbError &e) {
        std::fprintf(stderr, "kzo_bench: %s\n", qPrintable(e.message()));
        if (!e.sql().isEmpty())
            std::fprintf(stderr, "statement: %s\n", qPrintable(e.sql()));
        return 1;
    }
    return 0;
}
