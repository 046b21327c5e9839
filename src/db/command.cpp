/*
 * Writes named parameters into the SQL text as the connection's literals, then runs the text
 * whole, statement by statement, or as a procedure call that collects output values.
 */
#include "db/command.h"

#include "db/sqltext.h"

#include <QSqlRecord>

namespace kzo::db {

QString Command::statement() const
{
    return substituteParams(
        sqlText(), [this](const QString &name) { return m_conn->literal(param(name)); },
        m_conn->backslashIn(sqlText()));
}

qint64 Command::execute()
{
    m_affected = m_conn->execute(statement());
    return m_affected;
}

qint64 Script::execute()
{
    m_affected = 0;
    const QString text = statement();
    // Each statement runs alone, so the first failure throws before the rest run; the changed-row
    // counts add up.
    for (const QString &s : splitStatements(text, m_conn->backslashIn(text)))
        m_affected += m_conn->execute(s);
    return m_affected;
}

void StoredProc::execute()
{
    m_outputs.clear();
    const QString text = statement();
    for (const QString &s : splitStatements(text, m_conn->backslashIn(text))) {
        QSqlQuery q = m_conn->exec(s);
        if (!q.isSelect())
            continue;
        const QSqlRecord rec = q.record();
        if (q.next()) {
            for (int i = 0; i < rec.count(); ++i) {
                // Keys are lowercased without a leading @, so a column named @Saldo is found by
                // output("saldo") or output("@SALDO").
                QString name = rec.fieldName(i).toLower();
                if (name.startsWith(QLatin1Char('@')))
                    name.remove(0, 1);
                m_outputs.insert(name, q.value(i));
            }
        }
        // Only the first row counts; any further rows are read through and skipped.
        while (q.next()) { }
    }
}

QVariant StoredProc::output(const QString &name) const
{
    QString key = name.toLower();
    if (key.startsWith(QLatin1Char('@')))
        key.remove(0, 1);
    return m_outputs.value(key);
}

} // namespace kzo::db
