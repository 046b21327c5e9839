/*
 * Helps callers recover from a failed multi-statement write. One function checks the server's
 * warnings after a rollback; the other runs the caller's undo statements in reverse order and
 * skips empty ones.
 */
#include "backoffice/undo.h"

#include "db/connection.h"

#include <QSqlQuery>

namespace backoffice {

bool rollbackKeptWrites(kzo::db::Connection &c)
{
    try {
        QSqlQuery q = c.exec(QStringLiteral("SHOW WARNINGS"));
        // Column 1 of SHOW WARNINGS is the warning code. A failure to read the warnings counts as
        // "nothing kept".
        while (q.next())
            if (q.value(1).toInt() == 1196)
                return true;
    } catch (const kzo::db::DbError &) {
    }
    return false;
}

void undoWrites(kzo::db::Connection &c, const QStringList &undoOfEachWrite)
{
    for (auto it = undoOfEachWrite.crbegin(); it != undoOfEachWrite.crend(); ++it) {
        if (it->isEmpty())
            continue;
        try {
            c.execute(*it);
        } catch (const kzo::db::DbError &) {
        }
    }
}

} // namespace backoffice
