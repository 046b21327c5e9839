#pragma once

// Several statements in one exchange with the server (Connection::execBatch)
// and reads held for the datasets (Connection::prefetch): what one
// statement of a batch gave, and the scope within which held reads are
// served.

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kzo::db {

class Connection;

// What one statement of a batch gave: its rows (a SELECT), or the rows it
// changed and the auto-increment value it made (anything else).
struct StatementResult
{
    QString sql;
    bool isSelect = false;
    QSqlRecord record; // the columns of a SELECT
    QList<QVariantList> rows;
    qint64 rowsAffected = -1;
    QVariant lastInsertId;
    // A value by row and column name (letter case ignored); invalid when absent.
    QVariant value(int row, const QString &column) const;
};

// The scoped form of Connection::prefetch: what a step prefetched is served
// within it only.
class Prefetched
{
public:
    Prefetched(Connection &c, const QStringList &statements);
    ~Prefetched();
    Prefetched(const Prefetched &) = delete;
    Prefetched &operator=(const Prefetched &) = delete;

private:
    Connection &m_c;
};

} // namespace kzo::db
