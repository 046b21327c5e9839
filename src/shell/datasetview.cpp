#include "shell/datasetview.h"

#include "db/dataset.h"
#include "db/dberror.h"
#include "shell/dialogs.h"

#include <QItemSelectionModel>
#include <QTableView>

using kzo::db::Dataset;
using kzo::db::DbError;

void followDataset(QTableView *view, Dataset *ds)
{
    const auto showCurrent = [view, ds] {
        QItemSelectionModel *sel = view->selectionModel();
        if (!sel || !view->model())
            return;
        const int row = ds->recNo();
        if (row < 0 || row >= view->model()->rowCount()) {
            sel->clear();
            return;
        }
        if (sel->currentIndex().row() != row)
            sel->setCurrentIndex(view->model()->index(row, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    QObject::connect(ds, &Dataset::currentChanged, view, showCurrent);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [view, ds](const QModelIndex &current) {
                         if (!current.isValid() || current.row() == ds->recNo() || ds->isEditing())
                             return;
                         try {
                             ds->setRecNo(current.row());
                         } catch (const DbError &e) {
                             ShowMessageDialog(view, e.message());
                         }
                     });
}
