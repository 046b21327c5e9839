#include "db/connection.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>
#include <QTime>

#include <algorithm>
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
    m_schema.forget();
    forgetSession();
    db.setHostName(m_host);
    db.setPort(m_port);
    // The schema is chosen by the connection's first exchange (below): named
    // here, the driver would spend a round trip of its own on choosing it.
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
    // The session's character set (the driver agreed it in the handshake; a
    // server that keeps its own there gets it here), the schema, the
    // session's sql_mode (it decides how literals are written) and the
    // schema's tables, whatever the tables: ahead of the first exchange.
    m_firstExchange = QStringList{QStringLiteral("SET NAMES utf8mb4")};
    if (!m_database.isEmpty())
        m_firstExchange
            << QStringLiteral("USE `%1`").arg(QString(m_database).replace(QLatin1Char('`'), QStringLiteral("``")));
    m_firstExchange << QStringLiteral("SELECT @@SESSION.sql_mode") << SchemaFacts::readingStatement();
    m_ownFirst = m_firstExchange.size();
    m_firstExchange << firstReads;
}

void Connection::completeOpening()
{
    if (!m_firstExchange.isEmpty())
        m_batches.exec({});
}

void Connection::takeOwnAnswers(const QList<StatementResult> &answers)
{
    const StatementResult &mode = answers.at(m_ownFirst - 2);
    const bool plain = !mode.rows.isEmpty()
        && mode.rows.first().value(0).toString().contains(QLatin1String("NO_BACKSLASH_ESCAPES"), Qt::CaseInsensitive);
    m_backslash = plain ? Backslash::Plain : Backslash::Escapes;
    m_schema.take(answers.at(m_ownFirst - 1));
    m_firstExchange.remove(0, m_ownFirst);
    m_ownFirst = 0;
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
    forgetSession();
    m_lost = false;
}

void Connection::forgetSession()
{
    m_depth = 0;
    m_pendingOpen.clear();
    m_withNext.clear();
    m_firstExchange.clear();
    m_ownFirst = 0;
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
    // The openings of scopes go in an exchange of their own here: the
    // caller reads one result.
    if (!m_pendingOpen.isEmpty())
        m_batches.exec({});
    return sendExchange({sql});
}

void Connection::sendWithNext(const QString &key, const QString &statement)
{
    // A read held from before would not see it.
    m_batches.dropHeld();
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

namespace {

// The text of one exchange: a statement alone as it is, several joined,
// each without its own closing `;`.
QString exchangeText(const QStringList &statements)
{
    if (statements.size() == 1)
        return statements.first();
    QString text;
    for (const QString &s : statements) {
        QString one = s.trimmed();
        while (one.endsWith(QLatin1Char(';')))
            one.chop(1);
        if (!text.isEmpty())
            text += QStringLiteral(";\n");
        text += one;
    }
    return text;
}

} // namespace

QSqlQuery Connection::sendExchange(const QStringList &statements)
{
    const QStringList first = m_firstExchange;
    const qsizetype own = m_ownFirst;
    const QStringList held = heldForNext();
    // Held writes go before a transaction's opening: they are not part of it.
    const QStringList ahead = first + held + m_pendingOpen;
    const QStringList all = ahead + statements;
    const qsizetype heldEnd = first.size() + held.size();
    m_pendingOpen.clear();
    if (!std::all_of(all.begin(), all.end(), isReadOnlyStatement))
        m_batches.dropHeld();
    ++m_exchanges;
    for (const QString &s : all) {
        ++m_statements;
        if (m_observer)
            m_observer(s);
    }
    QSqlQuery q = newQuery();
    // The layer's own first statements stay waiting until the server has
    // answered them all. A first read the server refuses is dropped: its
    // reader sends it again. A held write the server refuses is told once,
    // with this exchange, and dropped: kept, it would fail every exchange
    // after it. What a lost connection cut off stays until the connection is
    // opened again.
    const auto failAt = [&](qsizetype i) {
        try {
            fail(q, all.at(i));
        } catch (const DbError &e) {
            if (!e.isConnectionLost()) {
                if (i >= own && i < first.size())
                    m_firstExchange.clear();
                else if (i >= first.size() && i < heldEnd)
                    m_withNext.clear();
            }
            throw;
        }
    };
    // The driver reports a failure of the first statement here and of a
    // later one when its result is asked for; the server runs none after a
    // failed one. The held writes are sent once all of them ran. The query
    // is left on the result of the first of `statements`.
    if (!q.exec(exchangeText(all)))
        failAt(0);
    QList<StatementResult> answers;
    for (qsizetype i = 0; i < all.size() && i <= ahead.size(); ++i) {
        if (i > 0) {
            if (i == heldEnd && !held.isEmpty())
                m_withNext.clear();
            if (!q.nextResult())
                failAt(i);
        }
        if (i < first.size()) {
            answers << StatementResult::read(q, all.at(i));
            if (answers.size() == own)
                takeOwnAnswers(answers);
        }
    }
    if (!held.isEmpty() && all.size() == heldEnd)
        m_withNext.clear();
    if (!first.isEmpty()) {
        m_firstExchange.clear();
        m_batches.hold(answers.mid(own), Batches::Until::TakenOrWritten);
    }
    return q;
}

bool Connection::isReadOnlyStatement(const QString &sql)
{
    const QString head = sql.trimmed().left(8).toUpper();
    return (head.startsWith(QLatin1String("SELECT")) && !sql.contains(QLatin1String("INTO"), Qt::CaseInsensitive))
        || head.startsWith(QLatin1String("SHOW"));
}

qint64 Connection::execute(const QString &sql)
{
    QSqlQuery q = exec(sql);
    return q.numRowsAffected();
}

Backslash Connection::backslash() const
{
    // Asking does not change what the connection is: it learns its mode.
    if (m_ownFirst > 0)
        const_cast<Connection *>(this)->completeOpening();
    return m_backslash;
}

Backslash Connection::backslashIn(const QString &text) const
{
    return text.contains(QLatin1Char('\\')) ? backslash() : m_backslash;
}

QString Connection::quote(const QString &text) const
{
    // What the client library's own escaping does for the session's mode:
    // quotes doubled always; backslashes (and NUL) escaped only where the
    // server reads a backslash as an escape. A text with neither is written
    // alike in both modes, whether the mode is known yet or not.
    QString s = text;
    if ((text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('\0'))) && backslash() == Backslash::Escapes) {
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
    if (pattern.contains(QLatin1Char('\\')) && backslash() == Backslash::Plain)
        return quote(pattern) + QStringLiteral(" ESCAPE '\\'");
    return quote(pattern);
}

QString Connection::literal(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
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
    default: return isNumberType(value.typeId()) ? value.toString() : quote(value.toString());
    }
}

bool isNumberType(int typeId)
{
    switch (typeId) {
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
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

} // namespace kzo::db
