#include "platform/typednumber.h"

#include <QLineEdit>

namespace kzo {

QLineEdit *typedNumberEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // A hint to on-screen keyboards; it filters nothing.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return edit;
}

bool TypedNumberDelegate::isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

QWidget *TypedNumberDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    if (!isNumber(index.data(Qt::EditRole)))
        return QStyledItemDelegate::createEditor(parent, option, index);
    QLineEdit *edit = typedNumberEdit(parent);
    edit->setFrame(false);
    return edit;
}

void TypedNumberDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit || !isNumber(v)) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // The plain number, without the grid's group separators.
    edit->setText(v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float
                      ? QString::number(v.toDouble(), 'g', 15)
                      : v.toString());
}

void TypedNumberDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit || !isNumber(index.data(Qt::EditRole))) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QString typed = edit->text().trimmed();
    model->setData(index, typed.isEmpty() ? QVariant() : QVariant(typed), Qt::EditRole);
}

} // namespace kzo
