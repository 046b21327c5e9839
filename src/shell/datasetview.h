#pragma once

#include "db/datasetmodel.h"
#include "platform/xlsx.h"

#include <QAbstractItemView>

class QTableView;
namespace kzo::db {
class Dataset;
class DatasetModel;
} // namespace kzo::db

// Keeps a read-only grid over `ds` and the dataset on the same current row,
// both ways. A failure to move the dataset is shown in the message box.
void followDataset(QTableView *view, kzo::db::Dataset *ds);

// Keeps an editable grid and its model's dataset on the same current row,
// both ways. Leaving a row appended in the grid posts it (the model's
// postAppended); when that is refused or fails, the grid stays on the row.
void editInGrid(QTableView *view, kzo::db::DatasetModel *model);

// A cell edit that was refused or not written: once the message is closed
// the cell opens again with what was typed, to be put right or dropped (Escape).
void reopenWithTyped(QAbstractItemView *view, const QModelIndex &index, const QString &typed);

// A grid over a dataset model: whole rows selected one at a time, no row
// numbers, the last column stretched, each column at its design width,
// edited on the given triggers (none: read-only).
QTableView *datasetGrid(const QString &name, kzo::db::DatasetModel *model, QWidget *parent,
                        QAbstractItemView::EditTriggers triggers = QAbstractItemView::NoEditTriggers);
// The edit triggers of an editable grid: a double click, F2 or typing.
constexpr QAbstractItemView::EditTriggers TypingEditTriggers =
    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;

// How a spreadsheet writes the values of a grid column of `kind`: numbers,
// money and dates as such, check boxes and pictures as text, texts by the
// value's own type.
kzo::XlsxKind xlsxKindOf(kzo::db::Column::Kind kind);
