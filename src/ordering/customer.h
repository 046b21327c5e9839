#pragma once

// The customer details screen (tab "Customer"): the regions on the right,
// the parameter row of the focused region as a vertical grid on the left,
// and in the operator's edition "qorshop" the creation of a new customer.
// The rules live in ordering/customerdetails.h.

#include "shell/kzoframe.h"

class QLabel;
class QTableView;
class TMainData;
namespace kzo {
class PropertyGrid;
class RecordBinding;
class Session;
} // namespace kzo
namespace kzo::db {
class DatasetModel;
class Query;
} // namespace kzo::db

class TfrmCustomer : public TfrmKZOFrame
{
    Q_OBJECT
public:
    TfrmCustomer(TMainData &data, kzo::Session &session, QWidget *parent = nullptr);
    ~TfrmCustomer() override;

    void Initialize() override;
    void ConnectionRestored() override;
    // A pending parameter edit is stored before the tab closes; when it
    // cannot be, the tab stays open with the edit.
    void TabSheetClosing(QObject *sender, bool &allowChange) override;

    // The screen's own datasets: the regions and the focused region's parameter row.
    kzo::db::Query *Regions;
    kzo::db::Query *Parameters;

public Q_SLOTS:
    void cxGrid1DBTableView1FocusedRecordChanged();
    // Puts the picture of a file into a picture line; a file that is no
    // picture is refused with a message.
    bool loadPictureFile(const QString &line, const QString &path);
    void CustomerDetailsExit();
    void btnAddCustomerClick();
    // Escape in the parameter grid.
    void dropTyping();

private:
    QLabel *lblHeading;
    kzo::PropertyGrid *CustomerDetails; // the parameter grid
    QTableView *cxGrid1;                // the region grid
    kzo::ThemedButton *btnAddCustomer;
    kzo::ThemedButton *btnAddRegion;

    void buildParameterGrid();
    void buildRegionGrid();
    void layOutWithButtons();
    // Whether the region grid may move to `row`: a pending edit is stored
    // first; a refused one keeps the highlight on its region.
    bool mayShowRegionAt(int row);
    bool saveParameters();
    void loadPicture(const QString &line);

    TMainData &m_data;
    kzo::Session &m_session;
    kzo::db::DatasetModel *m_regionModel = nullptr;
    kzo::RecordBinding *m_details = nullptr; // the parameter grid over Parameters
    int m_shownRegion = -1;
    bool m_returning = false;        // the regions go back to the shown region
    bool m_refusalJustShown = false; // by the event being handled, as the focus left the grid
};
