#pragma once

#include <QStyledItemDelegate>
#include <QVariant>

#include <functional>

namespace kzo {

// A cell editor with a fixed list of choices (caption, stored value): the
// list drops down at once and a pick goes to the model straight away.
class ChoiceDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using Choices = std::function<QList<QPair<QString, QVariant>>()>;
    ChoiceDelegate(Choices choices, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    Choices m_choices;
};

} // namespace kzo
