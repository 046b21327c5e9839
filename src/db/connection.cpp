#include "db/connection.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>
#include <QTime>
#include <QTimer>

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

void Connection::open(const QStringList &firstReads)
{
    QSqlDatabase db = database();
    if (db.isOpen())
        db.close();
    m_tables.clear();
    m_schemaRead = false;
    m_depth = 0;
    m_pendingOpen.clear();
    m_withNext.clear();
    db.setHostName(m_host);
    db.setPort(m_port);
    // The schema is chosen by the first statement after connecting (see
    // readSchema): named here, the driver would spend a round trip of its own
    // on choosing it.
    db.setDatabaseName(QString());
    db.setUserName(m_user);
    db.setPassword(m_password);
    db.setConnectOptions(
        QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;CLIENT_COMPRESS=1;MYSQL_OPT_RECONNECT=0").arg(m_connectTimeout));
    if (!db.open()) {
        const QSqlError e = db.lastError();
        throw DbError(e.databaseText().isEmpty() ? e.text() : e.databaseText(), {}, e.nativeErrorCode().toInt());
    }
    m_lost = false;
    m_lossMessages.clear();
    try {
        readSchema(firstReads);
    } catch (const DbError &) {
        // A schema that cannot be chosen (unknown, not granted) fails the
        // connection as the driver would have.
        db.close();
        throw;
    }
}

bool Connection::causedByLoss(const DbError &error) const
{
    if (error.isConnectionLost())
        return true;
    const QString text = error.failure();
    return m_lost && (m_lossMessages.contains(text) || text == QLatin1String("The database connection is not open."));
}

void Connection::close()
{
    QSqlDatabase db = database();
    if (db.isOpen())
        db.close();
    m_depth = 0;
    m_pendingOpen.clear();
    m_withNext.clear();
    m_lost = false;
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
    if (err.isConnectionLost()) {
        m_lossMessages.insert(msg);
        if (!m_lost) {
            m_lost = true;
            Q_EMIT connectionLost(msg);
        }
    }
    throw err;
}

QSqlQuery Connection::exec(const QString &sql)
{
    if (!isOpen()) // closed by a failed attempt to connect again after a loss: still lost
        throw DbError(QStringLiteral("The database connection is not open."), sql, m_lost ? 2006 : 0);
    return send(sql);
}

QSqlQuery Connection::send(const QString &sql)
{
    // The openings of scopes go in an exchange of their own here.
    if (!m_pendingOpen.isEmpty())
        sendPendingOpen();
    return sendExchange({sql});
}

void Connection::sendWithNext(const QString &key, const QString &statement)
{
    // A read held from before would not see it.
    m_prefetched.clear();
    for (QPair<QString, QString> &held : m_withNext) {
        if (held.first == key) {
            held.second = statement;
            return;
        }
    }
    m_withNext.append({key, statement});
}

QStringList Connection::heldForNext() const
{
    QStringList statements;
    for (const QPair<QString, QString> &held : m_withNext)
        statements << held.second;
    return statements;
}

QSqlQuery Connection::sendExchange(const QStringList &statements)
{
    const QStringList held = heldForNext();
    // Held writes go before a transaction's opening: they are not part of it.
    const QStringList ahead = held + m_pendingOpen;
    const QStringList all = ahead + statements;
    m_pendingOpen.clear();
    for (const QString &s : all)
        if (!isReadOnlyStatement(s))
            m_prefetched.clear();
    ++m_exchanges;
    for (const QString &s : all)
        countStatement(s);
    QString text;
    if (all.size() == 1) {
        text = all.first();
    } else {
        for (const QString &s : all) {
            QString one = s.trimmed();
            while (one.endsWith(QLatin1Char(';')))
                one.chop(1);
            if (!text.isEmpty())
                text += QStringLiteral(";\n");
            text += one;
        }
    }
    QSqlQuery q = newQuery();
    // The driver reports a failure of the first statement here and of a
    // later one when its result is asked for; the server runs none after a
    // failed one. The held writes are sent once all of them ran.
    if (!q.exec(text))
        fail(q, all.first());
    for (qsizetype i = 1; i < all.size() && i <= ahead.size(); ++i) {
        if (i == held.size())
            m_withNext.clear();
        if (!q.nextResult())
            fail(q, all.at(i));
    }
    if (!held.isEmpty() && all.size() == held.size())
        m_withNext.clear();
    return q;
}

bool Connection::isReadOnlyStatement(const QString &sql)
{
    const QString head = sql.trimmed().left(8).toUpper();
    return (head.startsWith(QLatin1String("SELECT")) && !sql.contains(QLatin1String("INTO"), Qt::CaseInsensitive))
        || head.startsWith(QLatin1String("SHOW"));
}

QList<StatementResult> Connection::execBatch(const QStringList &statements)
{
    QList<StatementResult> results;
    execBatch(statements, results);
    return results;
}

void Connection::execBatch(const QStringList &batch, QList<StatementResult> &results)
{
    if (batch.isEmpty() && m_pendingOpen.isEmpty() && m_withNext.isEmpty())
        return;
    if (!isOpen())
        throw DbError(QStringLiteral("The database connection is not open."),
                      (heldForNext() + m_pendingOpen + batch).constFirst());
    // What goes ahead of the batch (held writes, the openings of scopes)
    // gives no result to the caller.
    QSqlQuery q = sendExchange(batch);
    for (int i = 0; i < batch.size(); ++i) {
        if (i > 0 && !q.nextResult())
            fail(q, batch.at(i));
        StatementResult r;
        r.sql = batch.at(i);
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
}

void Connection::prefetch(const QStringList &statements)
{
    holdResults(execBatch(statements));
}

void Connection::holdResults(QList<StatementResult> results)
{
    bool held = false;
    for (StatementResult &r : results) {
        if (r.isSelect) {
            m_prefetched.insert(r.sql, std::move(r));
            held = true;
        }
    }
    if (!held)
        return;
    // Served within the step that asked for them: what is left when control
    // returns to the event loop is dropped.
    QTimer::singleShot(0, this, [this] { m_prefetched.clear(); });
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
    // What the client library's own escaping does for the session's mode:
    // quotes doubled always; backslashes (and NUL) escaped only where the
    // server reads a backslash as an escape.
    QString s = text;
    if (m_backslash == Backslash::Escapes) {
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        s.replace(QLatin1Char('\0'), QLatin1String("\\0"));
    }
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString Connection::quoteLike(const QString &typed) const
{
    // A typed backslash means itself, not LIKE's escape character.
    QString pattern = typed;
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return quoteLikePattern(QLatin1Char('%') + pattern + QLatin1Char('%'));
}

QString Connection::quoteLikePattern(const QString &pattern) const
{
    // Without backslash escapes MySQL's LIKE has no escape character unless
    // one is named (MariaDB keeps the backslash): named, both read it alike.
    if (m_backslash == Backslash::Plain && pattern.contains(QLatin1Char('\\')))
        return quote(pattern) + QStringLiteral(" ESCAPE '\\'");
    return quote(pattern);
}

QString Connection::literal(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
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
    case QMetaType::ULong: return value.toString();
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
    default: return quote(value.toString());
    }
}

namespace {

ColumnInfo columnFromShow(const QString &name, const QString &type, const QString &collation, bool nullable)
{
    ColumnInfo c;
    c.name = name;
    c.nullable = nullable;
    const QString t = type.toLower();
    c.dataType = t.section(QLatin1Char('('), 0, 0).section(QLatin1Char(' '), 0, 0);
    if (!collation.isEmpty() && collation != QLatin1String("NULL"))
        c.charset = collation.section(QLatin1Char('_'), 0, 0).toLower();
    if (c.dataType == QLatin1String("varchar") || c.dataType == QLatin1String("char"))
        c.maxChars = t.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0).toLongLong();
    else if (c.dataType == QLatin1String("tinytext"))
        c.maxBytes = 255;
    else if (c.dataType == QLatin1String("text"))
        c.maxBytes = 65535;
    else if (c.dataType == QLatin1String("mediumtext"))
        c.maxBytes = 16777215;
    if (c.dataType == QLatin1String("decimal")) {
        const QString digits = t.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
        c.precision = digits.section(QLatin1Char(','), 0, 0).toInt();
        c.scale = digits.section(QLatin1Char(','), 1, 1).toInt();
    }
    c.isUnsigned = t.contains(QLatin1String(" unsigned"));
    return c;
}

} // namespace

const ColumnInfo *TableInfo::column(const QString &c) const
{
    for (const ColumnInfo &info : columnInfo)
        if (info.name.compare(c, Qt::CaseInsensitive) == 0)
            return &info;
    return nullptr;
}

bool TableInfo::transactional() const
{
    static const QStringList engines{QStringLiteral("innodb"), QStringLiteral("xtradb"), QStringLiteral("rocksdb"),
                                     QStringLiteral("tokudb"), QStringLiteral("ndbcluster")};
    return engines.contains(engine.toLower());
}

void Connection::readSchema(const QStringList &firstReads)
{
    // The session's character set (the driver agreed it in the handshake; a
    // server that keeps its own there gets it here), the schema, the
    // session's sql_mode (it decides how literals are written) and every
    // column of every table of the schema with its table's engine: one
    // exchange, whatever the tables, and the caller's first reads with it.
    QStringList statements{QStringLiteral("SET NAMES utf8mb4")};
    if (!m_database.isEmpty())
        statements
            << QStringLiteral("USE `%1`").arg(QString(m_database).replace(QLatin1Char('`'), QStringLiteral("``")));
    statements << QStringLiteral("SELECT @@SESSION.sql_mode")
               << QStringLiteral(
                      "SELECT c.TABLE_NAME, c.COLUMN_NAME, c.COLUMN_KEY, c.EXTRA, c.IS_NULLABLE, c.DATA_TYPE, "
                      "c.CHARACTER_SET_NAME, "
                      "c.CHARACTER_MAXIMUM_LENGTH, t.ENGINE, c.NUMERIC_PRECISION, c.NUMERIC_SCALE, c.COLUMN_TYPE "
                      "FROM information_schema.COLUMNS c JOIN information_schema.TABLES t "
                      "ON t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = c.TABLE_NAME WHERE c.TABLE_SCHEMA = "
                      "DATABASE() ORDER BY c.TABLE_NAME, c.ORDINAL_POSITION");
    const qsizetype ours = statements.size();
    QList<StatementResult> results;
    try {
        execBatch(statements + firstReads, results);
    } catch (const DbError &) {
        // A first read that fails is met again by its reader, which sends it itself.
        if (results.size() < ours)
            throw;
    }
    const StatementResult &mode = results.at(ours - 2);
    const bool plain = !mode.rows.isEmpty()
        && mode.rows.first().value(0).toString().contains(QLatin1String("NO_BACKSLASH_ESCAPES"), Qt::CaseInsensitive);
    m_backslash = plain ? Backslash::Plain : Backslash::Escapes;
    for (const QVariantList &row : results.at(ours - 1).rows) {
        const auto value = [&row](int i) { return row.value(i); };
        const QString table = value(0).toString();
        TableInfo &info = m_tables[table.toLower()];
        info.name = table;
        info.engine = value(8).toString();
        ColumnInfo c;
        c.name = value(1).toString();
        c.dataType = value(5).toString().toLower();
        c.charset = value(6).toString().toLower();
        c.nullable = value(4).toString() == QLatin1String("YES");
        const qint64 length = value(7).isNull() ? -1 : value(7).toLongLong();
        if (c.dataType == QLatin1String("varchar") || c.dataType == QLatin1String("char"))
            c.maxChars = length;
        else if (c.dataType.endsWith(QLatin1String("text")))
            c.maxBytes = length; // the server gives these in bytes
        if (c.dataType == QLatin1String("decimal")) {
            c.precision = value(9).toInt();
            c.scale = value(10).toInt();
        }
        c.isUnsigned = value(11).toString().contains(QLatin1String("unsigned"), Qt::CaseInsensitive);
        info.columns.append(c.name);
        info.columnInfo.append(c);
        if (value(2).toString() == QLatin1String("PRI"))
            info.primaryKey.append(c.name);
        if (value(3).toString().contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
            info.autoIncrement = c.name;
    }
    holdResults(results.mid(ours));
    m_schemaRead = true;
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
    // A table made after the connection opened, or a temporary one.
    QSqlQuery q = exec(QStringLiteral("SHOW FULL COLUMNS FROM `%1`").arg(ident));
    while (q.next()) {
        const QString col = q.value(0).toString();
        info.columns.append(col);
        info.columnInfo.append(columnFromShow(col, q.value(1).toString(), q.value(2).toString(),
                                              q.value(3).toString() == QLatin1String("YES")));
        if (q.value(4).toString() == QLatin1String("PRI"))
            info.primaryKey.append(col);
        if (q.value(6).toString().contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
            info.autoIncrement = col;
    }
    q.finish();
    QSqlQuery e = exec(QStringLiteral("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                      "AND TABLE_NAME = %1")
                           .arg(quote(table)));
    if (e.next())
        info.engine = e.value(0).toString();
    return m_tables.insert(key, info).value();
}

bool Connection::hasTable(const QString &table)
{
    if (m_tables.contains(table.toLower()))
        return true;
    try {
        return !tableInfo(table).columns.isEmpty();
    } catch (const DbError &e) {
        if (e.nativeCode() == 1146) // no such table
            return false;
        throw;
    }
}

bool Connection::transactional(const QStringList &tables)
{
    for (const QString &t : tables)
        if (!tableInfo(t).transactional())
            return false;
    return true;
}

void Connection::sendPendingOpen()
{
    execBatch({});
}

bool Connection::rollbackStatement(const QString &sql)
{
    // The statement and the question whether it left anything, in one round trip.
    QSqlQuery q = exec(sql + QStringLiteral("; SHOW WARNINGS"));
    bool incomplete = false;
    if (q.nextResult())
        while (q.next())
            if (q.value(1).toInt() == 1196) // "Some non-transactional changed tables couldn't be rolled back"
                incomplete = true;
    m_rollbackIncomplete = incomplete;
    return !incomplete;
}

} // namespace kzo::db
