#pragma once

#include "db/dataset.h"
#include "db/displayformats.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>

namespace kzo::db {

// One column of a grid over a dataset.
struct Column
{
    enum Kind {
        Text,
        Integer,
        Float,
        Money,
        Date,
        DateTime,
        Check,
        Picture
    };
    QString title;
    QString field;
    int width = 80; // design width in pixels
    bool editable = false;
    Kind kind = Text;
};

// A table model over a Query or MemTable with a column table; views show
// and edit the dataset through it, and edits post through the dataset.
// A dataset read in pages is read further as the view scrolls.
//
// A cell edit of a stored row is posted at once. A row appended to the
// dataset (Dataset::append) stays in insert mode while its cells are edited
// and is posted once, by postAppended: when the view leaves the row or the
// screen saves. A refused or failed post keeps the row and its typed values.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DatasetModel(Dataset *dataset, const QList<Column> &columns = {}, QObject *parent = nullptr);

    // The check a row must pass before it is posted (an appended row, or a
    // stored row with a cell edited): it returns an empty text to let the
    // row pass, or the message that refuses it.
    using RowCheck = std::function<QString(const Dataset &)>;
    void setRowCheck(RowCheck check) { m_rowCheck = std::move(check); }
    // Posts the appended row in insert mode, if any: a row nothing was typed
    // into is dropped; otherwise the row check, then the post. A refusal or
    // a failure is reported (writeFailed, or the dataset's errorReported),
    // the row stays with its values, and the result is false.
    bool postAppended();
    // Whether a row appended to the dataset waits to be posted.
    bool hasAppended() const;

    Dataset *dataset() const { return m_ds; }
    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columns; }
    // Column number of a field, -1 when the grid does not show it.
    int columnOfField(const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The text a cell shows (also for exports and tests).
    QString displayText(int row, int column) const;

Q_SIGNALS:
    // A cell edit could not be written; the message is the server's. With
    // nothing connected here, the dataset reports it (Dataset::errorReported).
    void writeFailed(const QString &message);

private:
    QVariant cell(int row, int column) const;
    void report(const QString &message);
    static QVariant typedWholeNumber(const QString &typed);

    QPointer<Dataset> m_ds;
    QList<Column> m_columns;
    QList<int> m_fieldCols; // dataset column per grid column, resolved after open
    void resolve();
    RowCheck m_rowCheck;
};

} // namespace kzo::db
