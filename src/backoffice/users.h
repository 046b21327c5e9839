#pragma once

// The users screen (tab "Users"): the shop's accounts with their role, home
// region, further regions, block state, sender address and password. The
// rules live in backoffice/useraccounts.h; this file wires the widgets.

#include "backoffice/useraccounts.h"
#include "shell/kzoframe.h"

#include <QList>

class QLabel;
class QLineEdit;
class QTableView;
class QTimer;
class TMainData;
namespace kzo {
class PropertyGrid;
class Session;
} // namespace kzo
namespace kzo::db {
class DatasetModel;
class MemTable;
class WriteConflict;
} // namespace kzo::db

class TfrmUsers : public TfrmKZOFrame
{
    Q_OBJECT
public:
    TfrmUsers(TMainData &data, kzo::Session &session, QWidget *parent = nullptr);
    ~TfrmUsers() override;

    void Initialize() override;
    void ConnectionRestored() override;
    void TabSheetClosing(QObject *sender, bool &allowChange) override;

    // Shows the focused user's further regions and block state and makes
    // sure the user has a sender address.
    void UpdateExtraCountries();

    // The screen's in-memory lists: the home-region choices and the ticks.
    kzo::db::MemTable *CountryData;
    kzo::db::MemTable *RegionData;

public Q_SLOTS:
    void SearchEditChange();
    void SlowSearchTimerTimer();
    void btnPasswordClick();
    void btnBlockClick();
    void btnAddClick();
    void btnRegionClick();
    void btnUserTypeClick();

private:
    QLabel *lblUsers;
    QLabel *lblSearch;
    QLineEdit *SearchEdit;
    QTimer *SlowSearchTimer;
    QTableView *UserGrid;
    QLabel *lblAddress;
    kzo::PropertyGrid *AddressGrid;
    QLabel *lblRegions;
    QTableView *RegionGrid;
    kzo::ThemedButton *btnPassword;
    kzo::ThemedButton *btnBlock;
    kzo::ThemedButton *btnAdd;
    kzo::ThemedButton *btnRegion;
    kzo::ThemedButton *btnUserType;

    friend class UsersGridModel;
    friend class RegionTickModel;
    friend class SenderAddressModel;
    void buildSearch();
    void buildUserGrid();
    void buildSideGrids();
    void buildButtons();
    void layOut();
    void fillRegionLists();
    void applyTheme();
    // A tick of the further regions changed on `row`.
    void regionTicked(int row, bool shopColumn, bool ticked);
    void showTicks(const QList<useraccounts::Tick> &ticks);
    // The block button's caption for the focused account (none: "Block").
    void showBlockState();
    void showError(const QString &message);
    // A conflict on a region list, the regions named.
    QString listConflictMessage(const kzo::db::WriteConflict &conflict) const;
    int currentUserId() const;
    // Opens the cell editor of a column that only its button makes editable.
    void editColumn(const QString &field, bool &editable);

    TMainData &m_data;
    kzo::Session &m_session;
    QList<useraccounts::Region> m_regions;
    kzo::db::DatasetModel *m_userModel = nullptr;
    kzo::db::DatasetModel *m_regionModel = nullptr;
    bool m_roleEditable = false;
    bool m_regionEditable = false;
    int m_shownUser = -2; // the account the side grids show; -1 none, -2 not shown yet
};
