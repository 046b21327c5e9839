// kzo-order-processor: the stand-in order processor for the demo and the
// tests. Connects to the shop database and, every few seconds (or once),
// takes over handed-over orders, sends re-queued orders again, optionally
// confirms orders and passes the reservation log on.

#include "processor.h"

#include "db/dberror.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

// Written by the signal handler and polled by both the pass loop and the sleep loop; being atomic,
// the store in the handler is seen by the loop.
std::atomic<bool> g_stop{false};

// Only raises the flag: a pass in progress runs to its end, then the loop exits, closes the
// connection and returns 0.
void onSignal(int)
{
    g_stop = true;
}

// A function-local static, so every log line goes through one stdout stream created on first use.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

void log(const QString &text)
{
    // Each line starts with the local time in ISO form; Qt::endl flushes, so lines appear at once
    // even when output is piped.
    out() << QDateTime::currentDateTime().toString(Qt::ISODate) << ' ' << text << Qt::endl;
}

// Ids are joined with a bare comma, e.g. {3, 7, 12} gives "3,7,12".
QString joined(const QList<qint64> &ids)
{
    QStringList s;
    for (qint64 id : ids)
        s << QString::number(id);
    return s.join(QLatin1Char(','));
}

// Logs one line per non-empty list, so a pass that changed nothing stays silent.
void report(const orderprocessor::Result &r)
{
    if (!r.taken.isEmpty())
        log(QStringLiteral("sent orders %1").arg(joined(r.taken)));
    if (!r.resent.isEmpty())
        log(QStringLiteral("sent again orders %1").arg(joined(r.resent)));
    if (!r.confirmed.isEmpty())
        log(QStringLiteral("confirmed orders %1").arg(joined(r.confirmed)));
    if (!r.reservations.isEmpty())
        log(QStringLiteral("passed on reservations %1").arg(joined(r.reservations)));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kzo-order-processor"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Stand-in order processor of the shop database."));
    p.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Database host."), QStringLiteral("host"),
                                  QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Database port."), QStringLiteral("port"),
                                  QStringLiteral("3306"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Shop database."),
                                      QStringLiteral("name"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Account."), QStringLiteral("user"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Password."),
                                      QStringLiteral("password"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"),
                                          QStringLiteral("File whose first line is the password."),
                                          QStringLiteral("file"));
    const QCommandLineOption once(QStringLiteral("once"),
                                  QStringLiteral("One pass, then exit (non-zero on an error)."));
    const QCommandLineOption interval(QStringLiteral("interval"), QStringLiteral("Seconds between passes (default 5)."),
                                      QStringLiteral("seconds"), QStringLiteral("5"));
    const QCommandLineOption confirm(QStringLiteral("confirm"),
                                     QStringLiteral("Confirm pending orders sent on at least this many minutes ago."),
                                     QStringLiteral("minutes"));
    const QCommandLineOption settle(QStringLiteral("settle"),
                                    QStringLiteral("Take an order without its ship-to address after this many seconds "
                                                   "(default 60)."),
                                    QStringLiteral("seconds"), QStringLiteral("60"));
    p.addOptions({host, port, database, user, password, passwordFile, once, interval, confirm, settle});
    p.process(app);

    // Usage errors exit with 2, apart from the 1 of a failed --once pass.
    if (!p.isSet(database) || !p.isSet(user)) {
        QTextStream(stderr) << "kzo-order-processor: --database and --user are required\n";
        return 2;
    }
    // When both are given, --password-file wins over --password.
    QString pw = p.value(password);
    if (p.isSet(passwordFile)) {
        QFile f(p.value(passwordFile));
        if (!f.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "kzo-order-processor: cannot read " << f.fileName() << '\n';
            return 2;
        }
        // Only the first line is read; trimming drops the newline and surrounding spaces, and an
        // empty file yields an empty password.
        pw = QString::fromUtf8(f.readLine()).trimmed();
    }

    orderprocessor::Options options;
    // toInt gives 0 for non-numeric text, which takes every handed-over order at once whether or
    // not its address is written.
    options.settleSeconds = p.value(settle).toInt();
    // Without --confirm the default of -1 stays and step 3 never runs; non-numeric text gives 0,
    // confirming orders as soon as they are sent.
    if (p.isSet(confirm))
        options.confirmAfterMinutes = p.value(confirm).toInt();
    // Clamped so that 0 or non-numeric text still waits one second between passes instead of
    // looping without pause.
    const int seconds = std::max(1, p.value(interval).toInt());

    kzo::db::Connection c(QStringLiteral("orderprocessor"));
    c.setHost(p.value(host));
    c.setPort(p.value(port).toInt());
    c.setDatabaseName(p.value(database));
    c.setUserName(p.value(user));
    c.setPassword(pw);

    // Installed before the first pass, so an interrupt during a pass lets that pass finish.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    const bool single = p.isSet(once);
    if (!single)
        log(QStringLiteral("watching %1 on %2:%3 every %4 s")
                .arg(c.databaseName(), c.host())
                .arg(c.port())
                .arg(seconds));
    while (!g_stop) {
        try {
            // Opened lazily at the start of each pass; after an error the close below makes the
            // next pass reconnect.
            if (!c.isOpen())
                c.open();
            // runOnce throws DbError on a database failure, which lands in the handler below.
            report(orderprocessor::runOnce(c, options));
        } catch (const kzo::db::DbError &e) {
            log(QStringLiteral("error: %1").arg(e.message()));
            // Start afresh with a new connection at the next pass.
            c.close();
            // With --once an error ends the process with 1, the connection already closed.
            if (single)
                return 1;
        }
        if (single)
            break;
        // Sleeps in 100 ms slices so a stop is noticed within about 100 ms; 5 seconds gives 50
        // slices.
        for (int i = 0; i < seconds * 10 && !g_stop; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    c.close();
    return 0;
}
