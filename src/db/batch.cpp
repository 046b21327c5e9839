#include "db/batch.h"

#include "db/connection.h"

namespace kzo::db {

QVariant StatementResult::value(int row, const QString &column) const
{
    const int c = record.indexOf(column);
    if (row < 0 || row >= rows.size() || c < 0)
        return {};
    return rows.at(row).value(c);
}

Prefetched::Prefetched(Connection &c, const QStringList &statements) : m_c(c)
{
    m_c.prefetch(statements);
}

Prefetched::~Prefetched()
{
    m_c.dropPrefetched();
}

} // namespace kzo::db
