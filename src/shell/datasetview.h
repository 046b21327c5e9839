#pragma once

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
