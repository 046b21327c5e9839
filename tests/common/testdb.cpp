/*
 * Drives the private MariaDB test server that scripts/test starts. Server settings come from
 * environment variables, and every SQL text is run as root through the mariadb command-line client
 * over the server's socket. A program connection is pointed at the server's host and port instead.
 * Databases get unique names, are created with the character set their schema variant needs, and
 * are loaded with the schema followed by procedures.sql. Shop ties these together: its constructor
 * creates and loads a database and connects to it, and its destructor deletes that connection and
 * then drops the database.
 */
#include "common/testdb.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

namespace testdb {

// scripts/test starts a server per sql_mode; a test's extra registrations
// pick theirs by KZO_SERVER_MODE, whose port and socket carry its name.
QString serverMode()
{
    return qEnvironmentVariable("KZO_SERVER_MODE");
}

// Builds the variable's name: for example, KZO_TEST_PORT under mode "nonstrict" becomes
// KZO_TEST_PORT_NONSTRICT. An unset variable stops the whole run instead of yielding an empty
// value.
static QByteArray serverVariable(const char *name)
{
    QByteArray var(name);
    if (!serverMode().isEmpty())
        var += '_' + serverMode().toUpper().toLatin1();
    if (!qEnvironmentVariableIsSet(var.constData()))
        qFatal("%s is not set: run the tests through scripts/test", var.constData());
    return var;
}

QString host()
{
    return qEnvironmentVariable("KZO_TEST_HOST", QStringLiteral("127.0.0.1"));
}

int port()
{
    return qEnvironmentVariableIntValue(serverVariable("KZO_TEST_PORT").constData());
}

QString socket()
{
    return qEnvironmentVariable(serverVariable("KZO_TEST_SOCKET").constData());
}

QString sqlDir()
{
    return qEnvironmentVariable("KZO_SQL_DIR", QStringLiteral(KZO_SOURCE_DIR "/sql"));
}

// Feeds `input` on standard input, so several statements and DELIMITER lines work as in a script.
// An empty database name runs with no default database. A client that does not start, or that
// exits non-zero, stops the run with its error text.
static void client(const QString &database, const QByteArray &input)
{
    QProcess p;
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + socket(), QStringLiteral("-uroot"),
                     QStringLiteral("--default-character-set=utf8mb4")};
    if (!database.isEmpty())
        args << database;
    p.start(QStringLiteral("mariadb"), args);
    if (!p.waitForStarted())
        qFatal("mariadb client did not start");
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (p.exitCode() != 0)
        qFatal("mariadb client failed: %s", p.readAllStandardError().constData());
}

void run(const QString &database, const QString &sql)
{
    client(database, sql.toUtf8());
}

void runFile(const QString &database, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    client(database, f.readAll());
}

// Example: prefix "th" in process 4321 on the third call gives "th_4321_2_" plus six characters of
// a random UUID. The counter separates names within a process, and the process id separates test
// programs running at once.
static QString uniqueName(const QString &prefix)
{
    static QAtomicInt counter;
    return QStringLiteral("%1_%2_%3_%4")
        .arg(prefix)
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1))
        .arg(QUuid::createUuid().toString(QUuid::Id128).left(6));
}

bool shopLike()
{
    return qEnvironmentVariable("KZO_SCHEMA_VARIANT") == QLatin1String("shoplike");
}

static void createDatabase(const QString &name)
{
    client({},
           QStringLiteral("CREATE DATABASE `%1` CHARACTER SET %2")
               .arg(name, shopLike() ? QStringLiteral("utf8mb3") : QStringLiteral("utf8mb4"))
               .toUtf8());
}

QString createEmpty(const QString &prefix)
{
    const QString name = uniqueName(prefix);
    createDatabase(name);
    return name;
}

static QByteArray readSqlFile(const QString &file)
{
    QFile f(QDir(sqlDir()).filePath(file));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    return f.readAll();
}

// The shop-like variant, written by the project's own script once per run.
static QByteArray shopLikeSchema()
{
    static QByteArray text;
    if (text.isEmpty()) {
        QProcess p;
        p.start(QStringLiteral("python3"),
                {QStringLiteral(KZO_SOURCE_DIR "/scripts/shop-schema"),
                 QDir(sqlDir()).filePath(QStringLiteral("schema.sql"))});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qFatal("scripts/shop-schema failed: %s", p.readAllStandardError().constData());
        text = p.readAllStandardOutput();
    }
    return text;
}

static void loadSchema(const QString &name)
{
    // Only the shop-like variant's text is produced by the script, and it is cached after the
    // first call; the plain schema is read from disk each time.
    QByteArray all = shopLike() ? shopLikeSchema() : readSqlFile(QStringLiteral("schema.sql"));
    // Each "DELIMITER ;" resets whatever delimiter the preceding file left set, so the next file
    // and the end of the input parse with plain semicolons.
    all += "\nDELIMITER ;\n";
    all += readSqlFile(QStringLiteral("procedures.sql"));
    all += "\nDELIMITER ;\n";
    client(name, all);
}

QString createShop(const QString &prefix)
{
    const QString name = createEmpty(prefix);
    loadSchema(name);
    return name;
}

void createNamedShop(const QString &name)
{
    // Dropping first means a database left under this name cannot make CREATE DATABASE fail.
    drop(name);
    createDatabase(name);
    loadSchema(name);
}

void drop(const QString &database)
{
    client({}, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database).toUtf8());
}

void open(kzo::db::Connection &c, const QString &database, const QStringList &firstReads)
{
    c.setHost(host());
    c.setPort(port());
    c.setDatabaseName(database);
    c.setUserName(QStringLiteral("root"));
    c.setPassword(QString());
    c.open(firstReads);
}

void connect(kzo::db::Connection &c, const QString &database)
{
    open(c, database);
    // As after the program's first exchange: the schema chosen and read.
    c.completeOpening();
}

Shop::Shop(const QString &prefix, const QString &connectionName)
    : m_name(createShop(prefix)), m_conn(new kzo::db::Connection(connectionName.isEmpty() ? m_name : connectionName))
{
    connect(*m_conn, m_name);
}

Shop::~Shop()
{
    delete m_conn;
    drop(m_name);
}

QVariant Shop::scalar(const QString &sql)
{
    QSqlQuery q = m_conn->exec(sql);
    // A query with no rows gives an invalid QVariant, unlike a NULL in the first row, which comes
    // back as a null value.
    return q.next() ? q.value(0) : QVariant();
}

} // namespace testdb
