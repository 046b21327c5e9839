#pragma once

#include "db/dberror.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <QVariant>

namespace kzo::db {

struct Field
{
    QString name;
    QMetaType::Type type = QMetaType::QString;
    int size = 0;  // characters of a text field, where known
    QString table; // the table the column comes from, where the server says
};

using Row = QList<QVariant>;

// Rows held in memory with a current row, an edit buffer and change
// signals; the base of queries and in-memory tables. A closed dataset
// has no fields and reports 0 rows.
class Dataset : public QObject
{
    Q_OBJECT
public:
    enum State {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    Q_ENUM(State)

    explicit Dataset(QObject *parent = nullptr);
    ~Dataset() override;

    State state() const { return m_state; }
    bool isOpen() const { return m_state != Inactive; }
    bool isEditing() const { return m_state == Edit || m_state == Insert; }

    virtual void open() = 0;
    virtual void close();
    // Re-reads the rows, keeping the current row where it can.
    virtual void refresh() = 0;

    // Rows held (for a dataset read in pages: the rows fetched so far).
    int recordCount() const { return isOpen() ? int(m_rows.size()) : 0; }
    bool isEmpty() const { return recordCount() == 0; }

    const QList<Field> &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    // Column of a field by name, without regard to letter case; -1 if none.
    int fieldIndex(const QString &name) const;
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    const Field &field(const QString &name) const;

    // Navigation. recNo() is the 0-based current row, -1 when there is none.
    // Moving while a row is being edited posts it first.
    int recNo() const { return m_current; }
    bool setRecNo(int row);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();

    // Positions on the first row whose fields equal the values exactly
    // (letter case counts); reports whether one was found. The current row
    // stays where it was when none matches.
    bool locate(const QStringList &fieldNames, const QVariantList &values);
    bool locate(const QString &fieldName, const QVariant &value)
    {
        return locate(QStringList{fieldName}, QVariantList{value});
    }

    // Values of the current row (the edit buffer while editing).
    QVariant value(const QString &fieldName) const;
    QVariant value(int column) const;
    QString asString(const QString &fieldName) const;
    qint64 asInt(const QString &fieldName) const;
    double asFloat(const QString &fieldName) const;
    bool asBool(const QString &fieldName) const;
    QByteArray asBytes(const QString &fieldName) const;
    QDate asDate(const QString &fieldName) const;
    QDateTime asDateTime(const QString &fieldName) const;
    bool isNull(const QString &fieldName) const;

    QVariant valueAt(int row, int column) const;
    const Row &rowAt(int row) const { return m_rows.at(row); }

    // Editing: edit the current row or append a new one, set values, then
    // post (writes the row where the dataset keeps it) or cancel.
    void edit();
    void append();
    void setValue(const QString &fieldName, const QVariant &value);
    void setValue(int column, const QVariant &value);
    void post();
    void cancel();
    void deleteRecord();
    // Whether a value was set since edit() or append().
    bool isModified() const { return isEditing() && m_modified.contains(true); }

    // Reads every remaining row of a dataset read in pages.
    virtual void fetchAll();
    virtual bool canFetchMore() const { return false; }
    // Reads the next page; returns whether rows were added.
    virtual bool fetchMore() { return false; }

    // Reports an error that has no caller to catch it (a view asking for
    // rows, a detail following its master): through errorReported, never
    // as an exception through Qt's signal or event handling.
    void reportError(const QString &message) { Q_EMIT errorReported(message); }

    // Plain conversions, shared with the models.
    static QString toText(const QVariant &v);
    static qint64 toInt(const QVariant &v);
    static double toFloat(const QVariant &v);
    static bool toBool(const QVariant &v);

Q_SIGNALS:
    void opened();
    void closed();
    void aboutToReset();
    void reset();                 // every row was replaced (open, refresh, re-read)
    void currentChanged(int row); // the current row moved, or its rows were replaced
    void rowChanged(int row);     // a row's values changed (posted, refreshed)
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void aboutToAppendRows(int first, int last);
    void rowsAppended(int first, int last);
    void stateChanged(kzo::db::Dataset::State state);
    void errorReported(const QString &message);

protected:
    // Writes the edited or appended row; may complete `row` (an assigned key).
    virtual void writeRow(bool inserting, const Row &oldRow, Row &row, const QList<bool> &modified) = 0;
    virtual void removeRow(const Row &row) = 0;
    // Called once a posted row is stored at `row`.
    virtual void rowPosted(int row) { }

    void setState(State s);
    void setFields(const QList<Field> &fields);
    // Replaces all rows, then positions on `current` (clamped).
    void replaceRows(QList<Row> rows, int current = 0);
    void appendFetched(QList<Row> rows);
    void setRowValues(int row, const Row &values);
    void setCurrentSilently(int row);
    void checkBrowseMode();
    int columnOf(const QString &fieldName) const;
    void emitCurrent();

    QList<Field> m_fields;
    QHash<QString, int> m_fieldIndex;
    QList<Row> m_rows;

private:
    State m_state = Inactive;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    Row m_buffer;
    QList<bool> m_modified;
    // Makes `row` the current row; false when the dataset holds no such row.
    bool moveTo(int row);
    // Takes the current row out of the rows held: the one after it (or the
    // new last one) becomes current.
    void dropCurrentRow();
};

// A dataset held only in memory, with declared fields.
class MemTable : public Dataset
{
    Q_OBJECT
public:
    explicit MemTable(QObject *parent = nullptr);

    void addField(const QString &name, QMetaType::Type type, int size = 0);
    void clearFields();
    // Keeps rows ordered by these fields (an index), ";"-separated.
    void setIndexFieldNames(const QString &names);

    void open() override; // opens with no rows
    void refresh() override { }
    void emptyTable(); // removes every row, stays open

protected:
    void writeRow(bool inserting, const Row &oldRow, Row &row, const QList<bool> &modified) override;
    void removeRow(const Row &) override { }
    void rowPosted(int row) override;

private:
    // Orders the rows by the index; the current row stays on the same row.
    void sortRows();
    QList<Field> m_declared;
    QStringList m_index;
};

} // namespace kzo::db
