#include "db/connection.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QTime>

#include <cmath>

namespace kzo::db {

Connection::Connection(const QString &connectionName, QObject *parent) : QObject(parent), m_name(connectionName)
{
    QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
}

Connection::~Connection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

void Connection::open()
{
    QSqlDatabase db = database();
    if (db.isOpen())
        db.close();
    m_tables.clear();
    m_inTransaction = false;
    db.setHostName(m_host);
    db.setPort(m_port);
    db.setDatabaseName(m_database);
    db.setUserName(m_user);
    db.setPassword(m_password);
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;CLIENT_COMPRESS=1;MYSQL_OPT_RECONNECT=0")
                             .arg(m_connectTimeout));
    if (!db.open()) {
        const QSqlError e = db.lastError();
        throw DbError(e.databaseText().isEmpty() ? e.text() : e.databaseText(), {}, e.nativeErrorCode().toInt());
    }
}

void Connection::close()
{
    QSqlDatabase db = database();
    if (db.isOpen())
        db.close();
    m_inTransaction = false;
}

bool Connection::isOpen() const
{
    return database().isOpen();
}

QSqlQuery Connection::newQuery() const
{
    QSqlQuery q(database());
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.setForwardOnly(true);
    return q;
}

void Connection::fail(const QSqlQuery &q, const QString &sql) const
{
    const QSqlError e = q.lastError();
    QString msg = e.databaseText();
    if (msg.isEmpty())
        msg = e.driverText();
    if (msg.isEmpty())
        msg = isOpen() ? QStringLiteral("The statement could not be run.")
                       : QStringLiteral("The database connection is not open.");
    DbError err(msg, sql, e.nativeErrorCode().toInt());
    if (err.isConnectionLost())
        Q_EMIT connectionLost(msg);
    throw err;
}

QSqlQuery Connection::exec(const QString &sql)
{
    if (!isOpen())
        throw DbError(QStringLiteral("The database connection is not open."), sql);
    QSqlQuery q = newQuery();
    notifyStatement(sql);
    if (!q.exec(sql))
        fail(q, sql);
    return q;
}

QVariant StatementResult::value(int row, const QString &column) const
{
    const int c = record.indexOf(column);
    if (row < 0 || row >= rows.size() || c < 0)
        return {};
    return rows.at(row).value(c);
}

QList<StatementResult> Connection::execBatch(const QStringList &statements)
{
    QList<StatementResult> results;
    if (statements.isEmpty())
        return results;
    if (!isOpen())
        throw DbError(QStringLiteral("The database connection is not open."), statements.first());
    m_prefetched.clear();
    ++m_exchanges;
    for (const QString &s : statements)
        countStatement(s);
    QString text;
    for (const QString &s : statements) {
        QString one = s.trimmed();
        while (one.endsWith(QLatin1Char(';')))
            one.chop(1);
        if (!text.isEmpty())
            text += QStringLiteral(";\n");
        text += one;
    }
    QSqlQuery q = newQuery();
    // The driver reports a failure of the first statement here and of a
    // later one when its result is asked for.
    if (!q.exec(text))
        fail(q, statements.first());
    for (int i = 0; i < statements.size(); ++i) {
        if (i > 0 && !q.nextResult())
            fail(q, statements.at(i));
        StatementResult r;
        r.sql = statements.at(i);
        r.isSelect = q.isSelect();
        if (r.isSelect) {
            r.record = q.record();
            const int n = r.record.count();
            while (q.next()) {
                QVariantList row;
                row.reserve(n);
                for (int c = 0; c < n; ++c)
                    row.append(q.value(c));
                r.rows.append(std::move(row));
            }
        } else {
            r.rowsAffected = q.numRowsAffected();
            r.lastInsertId = q.lastInsertId();
        }
        results.append(std::move(r));
    }
    return results;
}

void Connection::prefetch(const QStringList &statements)
{
    QList<StatementResult> results = execBatch(statements);
    for (StatementResult &r : results)
        m_prefetched.insert(r.sql, std::move(r));
}

bool Connection::takePrefetched(const QString &sql, StatementResult *result)
{
    const auto it = m_prefetched.find(sql);
    if (it == m_prefetched.end())
        return false;
    *result = std::move(it.value());
    m_prefetched.erase(it);
    return true;
}

qint64 Connection::execute(const QString &sql)
{
    QSqlQuery q = exec(sql);
    return q.numRowsAffected();
}

QString Connection::quote(const QString &text) const
{
    QSqlDriver *driver = database().driver();
    QSqlField f(QString(), QMetaType(QMetaType::QString));
    f.setValue(text.isNull() ? QString(QLatin1String("")) : text);
    if (driver && isOpen())
        return driver->formatValue(f);
    // Without a live connection the driver cannot escape; do it the MySQL way.
    QString s = text;
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\''), QLatin1String("\\'"));
    s.replace(QLatin1Char('\0'), QLatin1String("\\0"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString Connection::quoteLike(const QString &typed) const
{
    // A typed backslash means itself, not LIKE's escape character.
    QString pattern = typed;
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return quote(QLatin1Char('%') + pattern + QLatin1Char('%'));
}

QString Connection::literal(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        // "nan" and "inf" would reach the text as bare words: no number is NULL.
        const double d = value.toDouble();
        return std::isfinite(d) ? QString::number(d, 'g', 17) : QStringLiteral("NULL");
    }
    // An invalid date or time is no value: NULL, not '' (which strict mode refuses).
    case QMetaType::QDate:
        if (!value.toDate().isValid())
            return QStringLiteral("NULL");
        return QLatin1Char('\'') + value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    case QMetaType::QTime:
        if (!value.toTime().isValid())
            return QStringLiteral("NULL");
        return QLatin1Char('\'') + value.toTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('\'');
    case QMetaType::QDateTime:
        if (!value.toDateTime().isValid())
            return QStringLiteral("NULL");
        return QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
            + QLatin1Char('\'');
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        if (b.isEmpty())
            return QStringLiteral("''");
        return QStringLiteral("0x") + QString::fromLatin1(b.toHex());
    }
    default:
        return quote(value.toString());
    }
}

const TableInfo &Connection::tableInfo(const QString &table)
{
    const QString key = table.toLower();
    auto it = m_tables.find(key);
    if (it != m_tables.end())
        return it.value();
    TableInfo info;
    info.name = table;
    QString ident = table;
    ident.replace(QLatin1Char('`'), QLatin1String("``"));
    QSqlQuery q = exec(QStringLiteral("SHOW COLUMNS FROM `%1`").arg(ident));
    while (q.next()) {
        const QString col = q.value(0).toString();
        info.columns.append(col);
        if (q.value(3).toString() == QLatin1String("PRI"))
            info.primaryKey.append(col);
        if (q.value(5).toString().contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
            info.autoIncrement = col;
    }
    return m_tables.insert(key, info).value();
}

void Connection::beginTransaction()
{
    exec(QStringLiteral("START TRANSACTION"));
    m_inTransaction = true;
}

void Connection::commit()
{
    exec(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

void Connection::rollback()
{
    m_inTransaction = false;
    if (isOpen())
        exec(QStringLiteral("ROLLBACK"));
}

} // namespace kzo::db
