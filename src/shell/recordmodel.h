#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>

namespace kzo::db {
class Dataset;
}

namespace kzo {

// One row of a vertical grid over one dataset row: the caption in the row
// header and the value of a field beside it.
struct RecordField
{
    enum Kind {
        Text,
        ReadOnly,
        Choice,
        Picture
    };
    QString caption;
    QString field;
    Kind kind = Text;
    QString hint;                           // shown as the row's tool tip
    int height = 0;                         // Picture: the row's height in pixels
    QList<QPair<QString, QString>> choices; // Choice: caption and stored value
};

// The model of a vertical grid: one row per field of the dataset's current
// row, one column. Edits go into the row; with `postAtOnce` each one is
// posted, otherwise the row stays in edit until the dataset is posted (the
// screen decides when). Without a current row the grid is empty. A failed
// post cancels the edit and is reported through writeFailed.
class RecordModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    RecordModel(kzo::db::Dataset *dataset, const QList<RecordField> &fields, bool postAtOnce,
                QObject *parent = nullptr);

    const QList<RecordField> &fields() const { return m_fields; }
    // The grid row of a field, -1 when it has none.
    int rowOfField(const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    void writeFailed(const QString &message);

private:
    bool hasRow() const;
    QPointer<kzo::db::Dataset> m_ds;
    QList<RecordField> m_fields;
    bool m_postAtOnce;
};

} // namespace kzo
