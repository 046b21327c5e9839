/*
 * Presents the current row of one dataset as a one-column table, one grid row per RecordField, for
 * a vertical grid. The model holds the dataset through a QPointer and resets itself whenever the
 * dataset resets or moves to another row, because the number of rows depends on whether a current
 * row exists. data() turns each field value into text, a choice caption, a picture or a size hint
 * according to the field's kind. setData() writes through edit, setValue and, with postAtOnce,
 * post, and reports a DbError through writeFailed.
 */
#include "shell/recordmodel.h"

#include "db/dataset.h"

#include <QImage>
#include <QSize>

using kzo::db::Dataset;
using kzo::db::DbError;

namespace kzo {

RecordModel::RecordModel(Dataset *dataset, const QList<RecordField> &fields, bool postAtOnce, QObject *parent)
    : QAbstractTableModel(parent), m_ds(dataset), m_fields(fields), m_postAtOnce(postAtOnce)
{
    // A full reset rather than dataChanged, since moving to or away from a current row changes
    // rowCount between 0 and the number of fields.
    const auto all = [this] {
        beginResetModel();
        endResetModel();
    };
    connect(dataset, &Dataset::reset, this, all);
    connect(dataset, &Dataset::currentChanged, this, all);
    // Only a change to the row the grid shows matters; it refreshes every grid row, as any field
    // of that row may have changed.
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        if (m_ds && row == m_ds->recNo() && rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0));
    });
}

bool RecordModel::hasRow() const
{
    // The QPointer turns null once the dataset is destroyed, so a model that outlives its dataset
    // shows an empty grid instead of touching it; a negative recNo means no current row.
    return m_ds && m_ds->isOpen() && m_ds->recNo() >= 0;
}

int RecordModel::rowOfField(const QString &field) const
{
    // The first field whose name matches regardless of case wins.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int RecordModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !hasRow() ? 0 : int(m_fields.size());
}

int RecordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant RecordModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !hasRow() || index.row() >= m_fields.size())
        return {};
    const RecordField &f = m_fields.at(index.row());
    if (!m_ds->hasField(f.field))
        return {};
    const QVariant v = m_ds->value(f.field);
    switch (role) {
    case Qt::EditRole:
        // Pictures give their raw bytes and other kinds give text, the same types setData builds,
        // so its comparison of old and new values works.
        return f.kind == RecordField::Picture ? QVariant(m_ds->asBytes(f.field)) : QVariant(Dataset::toText(v));
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Pictures show no text; only accessibility tools get a word, "no picture" for a NULL or
        // empty value.
        if (f.kind == RecordField::Picture)
            return role == Qt::AccessibleTextRole
                ? (v.isNull() || m_ds->asBytes(f.field).isEmpty() ? QStringLiteral("no picture")
                                                                  : QStringLiteral("picture"))
                : QVariant();
        // The stored value is shown as its caption, so with choices ("Yes","1") a stored 1 reads
        // "Yes"; a value with no matching choice is shown as stored.
        if (f.kind == RecordField::Choice) {
            for (const auto &c : f.choices)
                if (c.second == Dataset::toText(v))
                    return c.first;
        }
        return Dataset::toText(v);
    case Qt::DecorationRole:
        if (f.kind == RecordField::Picture) {
            const QImage image = QImage::fromData(m_ds->asBytes(f.field));
            if (!image.isNull())
                return image.height() > f.height && f.height > 0
                    ? image.scaledToHeight(f.height, Qt::SmoothTransformation)
                    : image;
        }
        return {};
    case Qt::ToolTipRole: return f.hint.isEmpty() ? QVariant() : QVariant(f.hint);
    case Qt::SizeHintRole:
        // Width 0 leaves the width to the view; only the picture row's height is fixed.
        return f.kind == RecordField::Picture && f.height > 0 ? QVariant(QSize(0, f.height)) : QVariant();
    default: return {};
    }
}

bool RecordModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !hasRow() || index.row() >= m_fields.size())
        return false;
    // Pictures have no cell editor but take a new picture from the screen.
    const RecordField &f = m_fields.at(index.row());
    if (f.kind == RecordField::ReadOnly)
        return false;
    const QVariant stored = f.kind == RecordField::Picture ? QVariant(value.toByteArray()) : QVariant(value.toString());
    // An unchanged value returns success without calling edit, so merely leaving a cell puts no
    // row into edit.
    if (data(index, Qt::EditRole) == stored)
        return true;
    try {
        m_ds->edit();
        m_ds->setValue(f.field, stored);
        if (m_postAtOnce)
            m_ds->post();
    } catch (const DbError &e) {
        // On a DbError, cancel is called before writeFailed is emitted, and the false result tells
        // the view the value was not taken.
        m_ds->cancel();
        Q_EMIT writeFailed(e.message());
        return false;
    }
    return true;
}

Qt::ItemFlags RecordModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_fields.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const RecordField::Kind kind = m_fields.at(index.row()).kind;
    // Only Text and Choice rows get a cell editor; Picture rows still accept setData from the
    // screen.
    if (kind == RecordField::Text || kind == RecordField::Choice)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && section >= 0 && section < m_fields.size()) {
        if (role == Qt::DisplayRole)
            return m_fields.at(section).caption;
        if (role == Qt::ToolTipRole && !m_fields.at(section).hint.isEmpty())
            return m_fields.at(section).hint;
    }
    // An empty horizontal heading keeps the single column from showing a default number.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QString();
    return {};
}

} // namespace kzo
