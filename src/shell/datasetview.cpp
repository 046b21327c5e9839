#include "shell/datasetview.h"

#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "platform/gridstyles.h"
#include "shell/dialogs.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <algorithm>

using kzo::db::Dataset;
using kzo::db::DbError;

namespace {

// Puts the grid's current row on the dataset's.
void showCurrentRow(QTableView *view, Dataset *ds)
{
    QItemSelectionModel *sel = view->selectionModel();
    if (!sel || !view->model())
        return;
    const int row = ds->recNo();
    if (row < 0 || row >= view->model()->rowCount()) {
        sel->clear();
        return;
    }
    if (sel->currentIndex().row() != row)
        sel->setCurrentIndex(view->model()->index(row, std::max(0, sel->currentIndex().column())),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

void editInGrid(QTableView *view, kzo::db::DatasetModel *model)
{
    Dataset *ds = model->dataset();
    QObject::connect(ds, &Dataset::currentChanged, view, [view, ds] { showCurrentRow(view, ds); });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [view, model, ds](const QModelIndex &current) {
                         if (!current.isValid() || current.row() == ds->recNo())
                             return;
                         // The row left was appended here: it is posted now, or the grid goes back to it.
                         if (model->hasAppended() && !model->postAppended()) {
                             QPointer<QTableView> v(view);
                             QTimer::singleShot(0, view, [v, ds] {
                                 if (v)
                                     showCurrentRow(v, ds);
                             });
                             return;
                         }
                         try {
                             ds->setRecNo(current.row());
                         } catch (const DbError &e) {
                             ShowDbError(view, e);
                         }
                     });
}

void followDataset(QTableView *view, Dataset *ds)
{
    QObject::connect(ds, &Dataset::currentChanged, view, [view, ds] { showCurrentRow(view, ds); });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [view, ds](const QModelIndex &current) {
                         if (!current.isValid() || current.row() == ds->recNo() || ds->isEditing())
                             return;
                         try {
                             ds->setRecNo(current.row());
                         } catch (const DbError &e) {
                             ShowDbError(view, e);
                         }
                     });
}

void reopenWithTyped(QAbstractItemView *view, const QModelIndex &index, const QString &typed)
{
    const QPersistentModelIndex cell(index);
    QTimer::singleShot(0, view, [view, cell, typed] {
        if (!cell.isValid() || !view->isEnabled())
            return;
        view->setCurrentIndex(cell);
        view->edit(cell);
        for (QLineEdit *editor : view->findChildren<QLineEdit *>())
            if (editor->isVisibleTo(view))
                editor->setText(typed);
    });
}

QTableView *datasetGrid(const QString &name, kzo::db::DatasetModel *model, QWidget *parent,
                        QAbstractItemView::EditTriggers triggers)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(triggers);
    view->setWordWrap(false);
    view->verticalHeader()->setVisible(false);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setModel(model);
    for (int i = 0; i < model->columns().size(); ++i)
        view->setColumnWidth(i, model->columns().at(i).width);
    kzo::applyGridStyles(view);
    return view;
}

kzo::XlsxKind xlsxKindOf(kzo::db::Column::Kind kind)
{
    using kzo::db::Column;
    switch (kind) {
    case Column::Integer: return kzo::XlsxKind::Integer;
    case Column::Float: return kzo::XlsxKind::Number;
    case Column::Money: return kzo::XlsxKind::Money;
    case Column::Date: return kzo::XlsxKind::Date;
    case Column::DateTime: return kzo::XlsxKind::DateTime;
    case Column::Check:
    case Column::Picture: return kzo::XlsxKind::Text;
    case Column::Text: break;
    }
    return kzo::XlsxKind::Auto;
}
