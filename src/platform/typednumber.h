#pragma once

#include <QStyledItemDelegate>

class QLineEdit;

namespace kzo {

// Numbers are typed as text. The editor takes every key as it comes: no
// validator drops a key it does not like, and no limit cuts a long number,
// so a number typed fast arrives whole, just as one typed key by key. What
// was typed is checked when the edit ends, against the column it is stored
// in, and a number the column cannot hold (or a text that is no number) is
// refused with a message naming the field.

// A line edit for a typed number.
QLineEdit *typedNumberEdit(QWidget *parent);

// A grid delegate that edits number cells (a cell whose value is an integer
// or a floating-point number) in a typedNumberEdit and hands the typed text,
// trimmed, to the model (an emptied cell as NULL). Other cells are edited as
// QStyledItemDelegate does.
class TypedNumberDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // Whether a cell's value is a number this delegate edits as text.
    static bool isNumber(const QVariant &value);
};

} // namespace kzo
