#pragma once

class QTableView;
namespace kzo::db {
class Dataset;
}

// Keeps a read-only grid over `ds` and the dataset on the same current row,
// both ways. A failure to move the dataset is shown in the message box.
void followDataset(QTableView *view, kzo::db::Dataset *ds);
