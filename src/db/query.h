#pragma once

#include "db/connection.h"
#include "db/dataset.h"

#include <QPointer>
#include <QVariantHash>

#include <functional>

namespace kzo::db {

// A typed edit of a stored row that was not written because another program
// changed one of its columns after the row was read. message() names the
// column's caption and what it holds now.
class WriteConflict : public DbError
{
public:
    WriteConflict(const QString &message, const QString &field, const QVariant &current)
        : DbError(message), m_field(field), m_current(current)
    { }
    // The column that changed (empty when the row is gone) and its value now.
    QString field() const { return m_field; }
    QVariant current() const { return m_current; }

private:
    QString m_field;
    QVariant m_current;
};

// A dataset over a SELECT text with named parameters (":region"), an added
// condition (FilterSQL), editing of the first table of its FROM clause by
// that table's primary key, reading in pages, and master/detail links. A
// new SQL text takes effect at the next open or refresh.
class Query : public Dataset, public SqlLines
{
    Q_OBJECT
public:
    explicit Query(Connection *connection, QObject *parent = nullptr);

    Connection *connection() const { return m_conn; }

    // Parameter values by name (letter case ignored); an unset parameter is NULL.
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    QStringList paramNames() const;

    // The added WHERE condition. A text that differs from the current one
    // (blanks at the ends ignored) re-runs an open query with it; an equal
    // text changes nothing; on a closed query it is only stored.
    QString filterSQL() const { return m_filter; }
    void setFilterSQL(const QString &condition);
    // Sets the condition and reads the rows once: a changed condition is
    // run (the query opened if closed), an unchanged one refreshed.
    void readWith(const QString &condition);

    // Rows read per page; 0 reads all rows at once.
    int fetchRows() const { return m_fetchRows; }
    void setFetchRows(int rows) { m_fetchRows = rows; }

    // Links this query to a master: whenever the master's current row moves,
    // the query is re-read with the master's values. A detail field that is
    // also a parameter of the text gets the value as that parameter;
    // otherwise "<first table>.<detail field> = value" is added to the WHERE.
    void setMaster(Dataset *master, const QStringList &masterFields, const QStringList &detailFields = {});
    void setMaster(Dataset *master, const QString &field) { setMaster(master, QStringList{field}); }
    Dataset *master() const { return m_master; }

    // The table that edits are written to (default: the first FROM table).
    void setUpdatingTable(const QString &table) { m_updatingTable = table; }
    QString updatingTable() const;
    // The key rows are written by where the table has no primary key (a
    // shop's tables need not have the keys of our own schema). Where the
    // table has one, its own key is used. An edit or delete by the declared
    // key is refused when other rows share the key.
    void setKeyFields(const QStringList &columns) { m_keyFields = columns; }
    // How that refusal is put to the user: gets the row as read and the
    // rows of the table that share its key (itself among them), each by
    // field name. Without it the refusal names the table and the key.
    using SharedKeyWording = std::function<QString(const QVariantHash &row, const QList<QVariantHash> &sharing)>;
    void setSharedKeyWording(SharedKeyWording wording) { m_sharedKeyWording = std::move(wording); }
    // Rows a user types into. With this set, before a row is written each
    // changed text and number is checked against its column, whatever the
    // server's mode, and refused in the user's words (a typed number is
    // stored as the number it reads as); and an edit of a stored row writes
    // only where each changed column still holds what was read. Where
    // another program changed one meanwhile, nothing is written and
    // WriteConflict names it with what it holds now; the row then holds the
    // server's value for it and the edit stays, so saving again stores it.
    // A delete, likewise, deletes the row only while it holds what was read.
    // `captions`: the caption the user knows a field by (others go by name).
    void setTypedEdits(const QHash<QString, QString> &captions);
    bool typedEdits() const { return m_typedEdits; }
    // Only the second half of that, for rows whose texts are checked where
    // they are typed: an edit writes only where each changed column still
    // holds what was read, a delete only while the row does; otherwise
    // WriteConflict, as above.
    void setGuardedWrites(const QHash<QString, QString> &captions);
    // The caption of a field in messages.
    QString captionOf(const QString &field) const;
    // The auto-increment value the last posted new row got, also where the
    // dataset does not read that column.
    QVariant lastInsertId() const { return m_lastInsertId; }

    void open() override;
    void close() override;
    void refresh() override;
    // Re-reads the current row from the server.
    void refreshRecord();

    // The statement the last open or refresh sent (without paging).
    QString lastStatement() const { return m_lastStatement; }
    // The statement that open() would send now.
    QString statement() const;
    // The text that open() or refresh() sends first (with the first page's
    // LIMIT when read in pages): what Batches::prefetch serves it with.
    QString openingStatement() const { return openingStatement(m_filter); }
    // The same with another added condition (what setFilterSQL(filter) would send).
    QString openingStatement(const QString &filter) const;

    // Reads each of the queries again, in one exchange with the server where
    // it can: an open one is refreshed (keeping its current row), a closed
    // one opened with its text, parameters and condition as they stand. A
    // query whose row is being edited is left as it is, so nothing typed is
    // lost. Every query is tried; the first failure is thrown at the end.
    static void readTogether(const QList<Query *> &queries);
    // The same for the closed ones of the queries only (a failure left
    // them closed); open ones are left as they are.
    static void openClosed(const QList<Query *> &queries);

    bool canFetchMore() const override { return isOpen() && m_more; }
    bool fetchMore() override;
    // The rest in one statement, not page by page.
    void fetchAll() override;

protected:
    void writeRow(bool inserting, const Row &oldRow, Row &row, const QList<bool> &modified) override;
    void removeRow(const Row &row) override;

private:
    void masterMoved();
    // Runs a SELECT and returns its rows; `fields`, when given, gets its columns.
    QList<Row> readRows(const QString &sent, QList<Field> *fields);
    void execute(int keepRow, bool keepByKey);
    QString pagedStatement(const QString &statement, int offset, qint64 rows = 0) const;
    QString statementWith(const QString &filter) const;
    // Drops the rows of a later page that are held already (after rows were
    // written here, the server's offsets no longer match the rows held).
    void dropHeldRows(QList<Row> &rows) const;
    QString keyCondition(const Row &row, const QString &qualifier = {}) const;
    const TableInfo &writeTable();
    // The columns a row is written by: the table's primary key, else the declared key.
    QStringList keyColumns() const;
    bool keyIsDeclared() const;
    // Throws DbError when the declared key of the row matches more rows than it.
    void checkOneRowMatches(const Row &row);
    QStringList linkValuesKey() const;
    // Typed edits: the checks (a typed number becomes a number in `row`),
    // the condition that the changed columns hold what was read, and the
    // look at the row when an update changed nothing.
    void checkTypedValues(const TableInfo &t, Row &row, const QList<int> &columns) const;
    QString unchangedCondition(const TableInfo &t, const Row &oldRow, const QList<int> &columns) const;
    void settleUnchangedUpdate(const TableInfo &t, const Row &oldRow, const Row &row, const QList<int> &columns);
    void settleUnchangedDelete(const TableInfo &t, const Row &row, const QList<int> &columns);
    // The columns as the row of `keyRow`'s key holds them now; false when it is gone.
    bool readNow(const TableInfo &t, const Row &keyRow, const QList<int> &columns, QList<QVariant> &now);
    // Takes the values now into the current row and throws WriteConflict
    // naming column `changed` and what it holds; `outcome` says what was not done.
    [[noreturn]] void throwChanged(const QList<int> &columns, const QList<QVariant> &now, int changed,
                                   const QString &outcome);
    // The fields of `chosen` that are columns of the table written.
    QList<int> tableColumns(const TableInfo &t, const QList<bool> &chosen) const;

    Connection *m_conn;
    QHash<QString, QVariant> m_params; // lower-case name -> value
    QString m_filter;
    bool m_reopenFailed = false; // a re-open for a new condition failed: the next condition opens again
    int m_fetchRows = 0;
    bool m_more = false;
    int m_fetched = 0;          // rows of the server's result read so far
    bool m_writtenHere = false; // rows were written since the last read
    QString m_lastStatement;
    QString m_updatingTable;
    QStringList m_keyFields;
    SharedKeyWording m_sharedKeyWording;
    QVariant m_lastInsertId;
    bool m_typedEdits = false;
    bool m_guardedWrites = false;       // set by both setters
    QHash<QString, QString> m_captions; // lower-case field -> caption

    QPointer<Dataset> m_master;
    QStringList m_masterFields;
    QStringList m_detailFields;
    QStringList m_lastLinkKey;
};

// A dataset over one whole table ("SELECT * FROM <table>"), usually read in pages.
class Table : public Query
{
    Q_OBJECT
public:
    Table(Connection *connection, const QString &tableName, QObject *parent = nullptr)
        : Query(connection, parent), m_table(tableName)
    {
        setSQL(QStringLiteral("SELECT * FROM ") + tableName);
    }
    QString tableName() const { return m_table; }

private:
    QString m_table;
};

} // namespace kzo::db
