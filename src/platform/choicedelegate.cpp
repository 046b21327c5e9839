/*
 * Edits a cell with a combo box filled by calling m_choices each time an editor is made, so the
 * list can differ between edits. setEditorData selects the cell's stored value and opens the list
 * on the next turn of the event loop. Picking an item commits the data and closes the editor at
 * once. setModelData writes only a value that differs from the cell's.
 */
#include "platform/choicedelegate.h"

#include <QComboBox>
#include <QTimer>

#include <algorithm>

namespace kzo {

ChoiceDelegate::ChoiceDelegate(Choices choices, QObject *parent)
    : QStyledItemDelegate(parent), m_choices(std::move(choices))
{ }

QWidget *ChoiceDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("ChoiceEditor"));
    for (const auto &c : m_choices())
        box->addItem(c.first, c.second);
    // activated fires only on a user's pick, not on setCurrentIndex, so loading the editor commits
    // nothing; const_cast is needed because createEditor is const and the signals are not.
    connect(box, &QComboBox::activated, this, [this, box] {
        auto *self = const_cast<ChoiceDelegate *>(this);
        Q_EMIT self->commitData(box);
        Q_EMIT self->closeEditor(box);
    });
    return box;
}

void ChoiceDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    // A value that is not among the choices makes findData return -1, which selects the first
    // choice.
    box->setCurrentIndex(std::max(0, box->findData(index.data(Qt::EditRole))));
    // Deferred to the event loop so the popup opens after the view has placed and shown the
    // editor.
    QTimer::singleShot(0, box, [box] { box->showPopup(); });
}

void ChoiceDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    if (box->currentIndex() >= 0 && box->currentData() != index.data(Qt::EditRole))
        model->setData(index, box->currentData(), Qt::EditRole);
}

} // namespace kzo
