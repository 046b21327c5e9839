/*
 * Builds statement text and runs small exchanges for the layer. readOnce runs a single read,
 * preferring a result the batches already hold. caseOf and lockName compose SQL expressions.
 * NamedLocks produces GET_LOCK and RELEASE_LOCK statements for its names, checks their result and
 * releases them at most once per take. isLockConflict classifies errors worth retrying.
 */
#include "db/statements.h"

namespace kzo::db {

StatementResult readOnce(Connection &c, const QString &sql)
{
    StatementResult held;
    // A result held for exactly this text is used; otherwise the text runs as a one-statement
    // batch.
    if (!c.batches().takeHeld(sql, &held))
        held = c.batches().exec({sql}).constFirst();
    return held;
}

QString caseOf(const QString &subject, const QList<WhenThen> &branches, const QString &otherwise)
{
    QString sql = QStringLiteral("CASE ") + subject;
    // Branch texts are pasted unquoted, so each must already be valid SQL.
    for (const WhenThen &b : branches)
        sql += QStringLiteral(" WHEN ") + b.when + QStringLiteral(" THEN ") + b.then;
    if (!otherwise.isEmpty())
        sql += QStringLiteral(" ELSE ") + otherwise;
    return sql + QStringLiteral(" END");
}

QString lockName(const QString &what, const QString &key)
{
    // Returns an SQL expression, not a literal. MD5(DATABASE()) keeps equal keys of different
    // schemas apart.
    return QStringLiteral("CONCAT('kzo.%1.', MD5(DATABASE()), '.', %2)").arg(what, key);
}

NamedLocks::NamedLocks(Connection &c, QStringList names, int waitSeconds)
    : m_c(c), m_names(std::move(names)), m_wait(waitSeconds)
{ }

QString NamedLocks::takeSql()
{
    // Marks the locks as asked for, so release() sends its statement even if taking failed
    // partway.
    m_asked = true;
    QStringList get;
    for (const QString &n : std::as_const(m_names))
        get.append(QStringLiteral("GET_LOCK(%1, %2)").arg(n).arg(m_wait));
    return QStringLiteral("SELECT ") + get.join(QStringLiteral(", "));
}

bool NamedLocks::took(const StatementResult &taken) const
{
    // A missing row reads as empty, so every name counts as not taken.
    const QVariantList got = taken.rows.value(0);
    for (int i = 0; i < m_names.size(); ++i)
        if (got.value(i).toInt() != 1)
            return false;
    return true;
}

QString NamedLocks::heldCondition() const
{
    // Checks the first name only.
    return QStringLiteral("IS_USED_LOCK(%1) = CONNECTION_ID()").arg(m_names.value(0));
}

QString NamedLocks::releaseSql() const
{
    QStringList rel;
    for (const QString &n : std::as_const(m_names))
        rel.append(QStringLiteral("RELEASE_LOCK(%1)").arg(n));
    return QStringLiteral("DO ") + rel.join(QStringLiteral(", "));
}

void NamedLocks::release()
{
    if (!m_asked)
        return;
    // Cleared before sending, so a second call sends nothing.
    m_asked = false;
    try {
        m_c.exec(releaseSql());
    } catch (const DbError &) {
        // A broken connection has given them back already.
    }
}

bool isLockConflict(const DbError &e)
{
    // 1213 is a deadlock and 1205 a lock wait timeout; RowsChangedMeanwhile is also grouped here.
    return e.nativeCode() == 1213 || e.nativeCode() == 1205 || e.nativeCode() == RowsChangedMeanwhile;
}

} // namespace kzo::db
