// 6. Round trips: the user's actions on the ordering road, driven through the
// program's own windows and handlers, against the demo shop behind the
// latency relay (tools/latency-relay), without delay and with 40 ms per
// round trip (20 ms each way), several runs of each (the delays taking
// turns). Per action it prints the statements the data-access layer sent,
// the exchanges with the server it counted, the turns the relay counted
// (every exchange on the wire, the driver's own included), the round trips
// the waits show ((best wait at 40 ms - best wait at 0) / 40 ms) and both
// best waits; then the whole road from the start to a placed 10-line order.
//
// The demo shop (sql/demo.sql) is the one scripts/bench loads into the
// database of the demo edition; the section adds 15 categories to its
// second region (20 in all) and places, ships and cancels orders in it.

#include "roundtrip_bench.h"
#include "screenroad.h"

#include "backoffice/screens.h"
#include "db/connection.h"
#include "ordering/screens.h"
#include "platform/answers.h"
#include "platform/usersettings.h"

#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using kzo::db::Connection;
using kzo::db::DbError;
using road::Measured;
using road::Run;

namespace {

constexpr int DelayedRoundTripMs = 40;
const QString Edition = QStringLiteral("broltoshopdemo");

void line(const char *fmt, auto... args)
{
    std::printf(fmt, args...);
    std::printf("\n");
    std::fflush(stdout);
}

// The offscreen platform warns for every window shown that it cannot pass
// size hints on; everything else is shown as usual.
QtMessageHandler previousHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

// The relay in front of the server, started for one delay.
class Relay
{
public:
    Relay(const QString &program, int serverPort, int oneWayMs)
    {
        m_process.setProgram(program);
        m_process.setArguments({QStringLiteral("--target-port"), QString::number(serverPort),
                                QStringLiteral("--delay-ms"), QString::number(oneWayMs),
                                QStringLiteral("--idle-seconds"), QStringLiteral("600")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(5000))
            throw DbError(QStringLiteral("The latency relay %1 did not start").arg(program));
        const QString first = QString::fromLatin1(m_process.readLine()).trimmed();
        m_port = first.section(QLatin1Char(':'), -1).toInt();
        if (m_port <= 0)
            throw DbError(QStringLiteral("The latency relay said: %1").arg(first));
    }
    ~Relay()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    int port() const { return m_port; }
    // The turns of the conversation the relay has passed on so far, over
    // all its connections (each one a round trip some client waited for),
    // and the bytes it passed from the server.
    road::WireCounts counts()
    {
        m_process.write("count\n");
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(5000))
                throw DbError(QStringLiteral("The latency relay did not answer"));
        const QString answer = QString::fromLatin1(m_process.readLine()).trimmed();
        if (!answer.startsWith(QLatin1String("turns ")))
            throw DbError(QStringLiteral("The latency relay said: %1").arg(answer));
        // "turns T connections C up U down D"
        return {answer.section(QLatin1Char(' '), 1, 1).toLongLong(),
                answer.section(QLatin1Char(' '), 7, 7).toLongLong()};
    }

private:
    QProcess m_process;
    int m_port = 0;
};

// What the runs of one action at one delay cost: the lowest wait, and the
// fewest and most exchanges and turns (the same in every run unless the
// program's work depends on what earlier runs left).
struct Summary
{
    double ms = 0;
    qint64 statements = 0; // the most
    qint64 exchanges[2] = {0, 0};
    qint64 turns[2] = {0, 0};
    qint64 down = 0;  // bytes from the server in the fastest run
    QStringList sent; // of the fastest run
};

QMap<QString, Summary> summarize(const QList<Run> &runs)
{
    QMap<QString, Summary> out;
    for (const Run &run : runs) {
        for (auto it = run.begin(); it != run.end(); ++it) {
            const Measured &m = it.value();
            const bool first = !out.contains(it.key());
            Summary &s = out[it.key()];
            if (first || m.ms < s.ms) {
                s.ms = m.ms;
                s.sent = m.sent;
                s.down = m.down;
            }
            s.statements = std::max(s.statements, m.statements);
            s.exchanges[0] = first ? m.exchanges : std::min(s.exchanges[0], m.exchanges);
            s.exchanges[1] = std::max(s.exchanges[1], m.exchanges);
            s.turns[0] = first ? m.turns : std::min(s.turns[0], m.turns);
            s.turns[1] = std::max(s.turns[1], m.turns);
        }
    }
    return out;
}

// "5", or "4-5" where the runs differed.
QByteArray range(const qint64 (&r)[2])
{
    return r[0] == r[1] ? QByteArray::number(r[0]) : QByteArray::number(r[0]) + '-' + QByteArray::number(r[1]);
}

// The whole road of the run whose road took least.
Measured bestRoad(const QList<Run> &runs)
{
    Measured out;
    for (const Run &run : runs) {
        Measured road;
        for (const road::Action &a : road::actions()) {
            if (!a.onRoad)
                continue;
            const Measured &m = run.value(a.name);
            road.ms += m.ms;
            road.statements += m.statements;
            road.exchanges += m.exchanges;
            road.turns += m.turns;
        }
        if (&run == &runs.first() || road.ms < out.ms)
            out = road;
    }
    return out;
}

} // namespace

bool benchRoundTrips(const RoundTripSetup &setup)
{
    // The remembered log-in of the demo edition, in settings of our own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
    {
        kzo::UserSettings settings(Edition);
        settings.setString(QStringLiteral("UserName"), QLatin1String(road::Account));
        settings.setString(QStringLiteral("Password"), QStringLiteral("demo"));
    }
    registerOrderingScreens();
    registerBackofficeScreens();

    Connection admin(QStringLiteral("roundtrip-admin"));
    admin.setHost(QStringLiteral("127.0.0.1"));
    admin.setPort(setup.serverPort);
    admin.setDatabaseName(setup.database);
    admin.setUserName(QStringLiteral("root"));
    admin.open();
    road::prepareShop(admin);

    QStringList messages;
    road::Road *current = nullptr;
    kzo::answers::set(kzo::answers::Message, kzo::answers::seeing([&](const QString &text) {
                          if (current)
                              current->message(text);
                          else
                              messages << text;
                      }));
    kzo::answers::set(kzo::answers::YesNo, kzo::answers::yesOrNo([](const QString &, bool) { return true; }));
    previousHandler = qInstallMessageHandler(quietHandler);

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("kzo.ini"));
    qputenv("KZO_INI", ini.toLocal8Bit());
    // The delays take turns, so that a busy spell of the machine falls on both.
    QList<Run> runs[2];
    const int delays[2] = {0, DelayedRoundTripMs};
    for (int n = 0; n < setup.runs; ++n) {
        for (int i = 0; i < 2; ++i) {
            Relay relay(setup.relay, setup.serverPort, delays[i] / 2);
            road::writeInstallation(ini, Edition, relay.port(), setup.password);
            runs[i].append(Run());
            road::Road road(
                admin, [&relay] { return relay.counts(); }, runs[i].last(), Edition);
            current = &road;
            try {
                road.drive();
            } catch (...) {
                current = nullptr;
                throw;
            }
            current = nullptr;
        }
    }
    // The log-in on shops of 500 and of 20,000 published SKUs (the demo
    // shop's and more of a region of the bench's own), without delay: what
    // it costs must not grow with the shop.
    const qint64 demoSkus = [&] {
        QSqlQuery q = admin.exec(QStringLiteral("SELECT COUNT(DISTINCT product_sku) FROM jos_vm_product WHERE "
                                                "product_publish = 'Y' AND active = 1"));
        return q.next() ? q.value(0).toLongLong() : 0;
    }();
    struct LogIn
    {
        qint64 skus = 0;
        Summary cost;
    };
    QList<LogIn> logIns;
    for (const qint64 skus : {qint64(500), qint64(20000)}) {
        admin.execute(QStringLiteral("DELETE FROM jos_vm_product WHERE country_id = 999"));
        admin.execute(QStringLiteral("INSERT INTO jos_vm_product (product_sku, country_id, product_name, "
                                     "product_publish, active, product_in_stock) SELECT CONCAT('BENCH-SKU-', seq), "
                                     "999, 'Bench', 'Y', 1, 1 FROM seq_1_to_%1")
                          .arg(std::max<qint64>(skus - demoSkus, 1)));
        QList<Run> alone;
        for (int n = 0; n < setup.runs; ++n) {
            Relay relay(setup.relay, setup.serverPort, 0);
            road::writeInstallation(ini, Edition, relay.port(), setup.password);
            alone.append(Run());
            road::Road road(
                admin, [&relay] { return relay.counts(); }, alone.last(), Edition);
            current = &road;
            road.drive(true);
            current = nullptr;
        }
        logIns.append({skus, summarize(alone).value(QStringLiteral("log-in to the main window"))});
    }
    admin.execute(QStringLiteral("DELETE FROM jos_vm_product WHERE country_id = 999"));
    qInstallMessageHandler(previousHandler);
    kzo::answers::set(kzo::answers::Message, {});
    kzo::answers::set(kzo::answers::YesNo, {});

    const QMap<QString, Summary> fast = summarize(runs[0]), slow = summarize(runs[1]);
    line("6. round trips, the demo shop behind the latency relay (0 and %d ms per round trip), best of %d runs "
         "each; round trips = (best wait at %d ms - best wait at 0) / %d ms; turns: the exchanges the relay saw "
         "(a-b where the runs at 40 ms differed)",
         DelayedRoundTripMs, setup.runs, DelayedRoundTripMs, DelayedRoundTripMs);
    line("   %-46s %10s %9s %6s %11s %9s %10s %9s  %s", "action", "statements", "exchanges", "turns", "round trips",
         "wait 0", "wait 40", "bytes in", "target");
    bool met = true;
    for (const road::Action &a : road::actions()) {
        const Summary m0 = fast.value(a.name), m40 = slow.value(a.name);
        const double trips = (m40.ms - m0.ms) / DelayedRoundTripMs;
        QString target;
        if (a.target >= 0) {
            const bool ok = trips <= a.target + 0.5;
            met = met && ok;
            target = QStringLiteral("<= %1 %2").arg(a.target).arg(ok ? QStringLiteral("ok") : QStringLiteral("MISSED"));
        }
        line("   %-46s %10lld %9s %6s %11.1f %6.0f ms %7.0f ms %9lld  %s", qPrintable(a.name), m40.statements,
             range(m40.exchanges).constData(), range(m40.turns).constData(), trips, m0.ms, m40.ms, m40.down,
             qPrintable(target));
    }
    // The road as one user drives it: the best run's whole road.
    const Measured road0 = bestRoad(runs[0]), road40 = bestRoad(runs[1]);
    const double roadTrips = (road40.ms - road0.ms) / DelayedRoundTripMs;
    const bool roadOk = roadTrips <= 22.5;
    line("   %-46s %10lld %9lld %6lld %11.1f %6.0f ms %7.0f ms  <= 22 %s", "the road: start to a placed 10-line order",
         road40.statements, road40.exchanges, road40.turns, roadTrips, road0.ms, road40.ms, roadOk ? "ok" : "MISSED");
    for (const LogIn &l : logIns)
        line("   %-46s %10lld %9s %6s %11s %6.0f ms %10s %9lld",
             qPrintable(QStringLiteral("log-in, %1 published SKUs").arg(l.skus)), l.cost.statements,
             range(l.cost.exchanges).constData(), range(l.cost.turns).constData(), "", l.cost.ms, "", l.cost.down);
    // Equal but for the server's answer to the fill, which counts the rows
    // it made ("Records: 20000"): as many more bytes as the count has digits.
    const qint64 countDigits = logIns.size() == 2
        ? QByteArray::number(logIns.last().skus).size() - QByteArray::number(logIns.first().skus).size()
        : 0;
    const bool logInFlat = logIns.size() == 2 && logIns.last().cost.down - logIns.first().cost.down <= countDigits;
    line("   the log-in's bytes on %lld and on %lld SKUs: %s (%lld more bytes; the fill's row count has %lld more "
         "digits)",
         logIns.value(0).skus, logIns.value(1).skus, logInFlat ? "the same, ok" : "grow, MISSED",
         logIns.value(1).cost.down - logIns.value(0).cost.down, countDigits);
    if (qEnvironmentVariableIsSet("KZO_BENCH_STATEMENTS")) {
        for (const road::Action &a : road::actions()) {
            line("   -- %s", qPrintable(a.name));
            for (const QString &s : slow.value(a.name).sent)
                line("      %s", qPrintable(QString(s).replace(QLatin1Char('\n'), QLatin1Char(' ')).left(200)));
        }
    }
    if (!messages.isEmpty())
        line("   messages outside the road: %s", qPrintable(messages.join(QStringLiteral(" / "))));
    admin.close();
    return met && roadOk && logInFlat;
}
