/*
 * The users screen of the back office: a grid over the shared dbUsers list, a property grid over
 * dbAddressFrom for the sender address, and a tick grid over the in-memory RegionData for further
 * regions, with CountryData holding the home-region choices. UsersGridModel shows block and home
 * region as text, sends typed names and e-mails through refusal checks, and opens the role and
 * home-region columns only while m_roleEditable or m_regionEditable is set. RegionTickModel passes
 * each changed tick to regionTicked, which writes both comma lists through useraccounts and then
 * redraws the ticks from what the row holds. UpdateExtraCountries runs whenever a different
 * account becomes current: it closes both columns, enables the buttons and redraws ticks and
 * sender address, with m_shownUser keeping it from running twice for one account. Initialize must
 * run before the screen is used, as it reads the regions and the accounts.
 */
#include "backoffice/users.h"

#include "db/datasetmodel.h"
#include "db/query.h"
#include "db/typedtext.h"
#include "platform/choicedelegate.h"
#include "platform/gridstyles.h"
#include "platform/propertygrid.h"
#include "platform/theme.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/datasetview.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/passworddialog.h"
#include "shell/session.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using kzo::ThemedButton;
using kzo::db::Column;
using kzo::db::Dataset;
using kzo::db::DatasetModel;
using kzo::db::DbError;
using kzo::db::MemTable;
using kzo::db::Query;
using kzo::db::Row;
namespace ua = useraccounts;

// ---------------------------------------------------------------------------
// Models

// The user grid: the block state as "Blocked", the home region by name, the
// role and home region editable only after their buttons, a picked role
// posted together with the shop group it implies.
class UsersGridModel : public DatasetModel
{
public:
    // m_screen gives the model the screen's edit flags, session, region list and error display;
    // the screen is also the model's parent.
    UsersGridModel(TfrmUsers *screen, Dataset *users, const QList<Column> &columns)
        : DatasetModel(users, columns, screen), m_screen(screen)
    { }

    // Only the display and accessible texts of block and country_id are replaced; every other role
    // and column comes from DatasetModel unchanged.
    QVariant data(const QModelIndex &index, int role) const override
    {
        // An invalid index gets an empty field name, which matches no column below.
        const QString field = index.isValid() ? columns().at(index.column()).field : QString();
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            // The stored value is read through EditRole so the raw block flag or region id is
            // tested, not a display text.
            const QVariant v = DatasetModel::data(index, Qt::EditRole);
            // For example "0" or NULL shows an empty cell, while "1", or any other text that is
            // not "0" after trimming, shows "Blocked".
            if (field == QLatin1String("block"))
                return Dataset::toText(v).trimmed() == QLatin1String("0") || v.isNull() ? QString()
                                                                                        : QStringLiteral("Blocked");
            if (field == QLatin1String("country_id"))
                return regionName(int(Dataset::toInt(v)));
        }
        return DatasetModel::data(index, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Editing of the role and home-region columns is added here only while their flag is set;
        // the flags are set by editColumn and cleared by UpdateExtraCountries and after a role is
        // picked.
        Qt::ItemFlags f = DatasetModel::flags(index);
        if (!index.isValid())
            return f;
        const QString field = columns().at(index.column()).field;
        if ((field == QLatin1String("function") && m_screen->m_roleEditable)
            || (field == QLatin1String("country_id") && m_screen->m_regionEditable))
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Name, log-in name and e-mail go through setTyped; a role goes through ua::setRole so the
        // role and its shop group are posted together; all other columns take the plain write.
        if (!index.isValid() || role != Qt::EditRole)
            return DatasetModel::setData(index, value, role);
        const QString field = columns().at(index.column()).field;
        if (field == QLatin1String("username") || field == QLatin1String("name") || field == QLatin1String("email"))
            return setTyped(index, field, value);
        if (field != QLatin1String("function"))
            return DatasetModel::setData(index, value, role);
        // Without this check a role could be written while the column is closed.
        if (!(flags(index) & Qt::ItemIsEditable))
            return false;
        Dataset *users = dataset();
        try {
            // ua::setRole works on the current row, so the dataset is first moved to the edited
            // row.
            users->setRecNo(index.row());
            ua::setRole(*users, value.toString());
        } catch (const DbError &e) {
            // Cancelling leaves the row as stored, with no half-made edit.
            users->cancel();
            ShowDbError(m_screen, e);
        }
        // The role column closes again once a role was picked.
        m_screen->m_roleEditable = false;
        // True is returned even after a failed write: the error has been shown and the row
        // cancelled.
        return true;
    }

private:
    // A typed name or e-mail: refused where the logged-in role may not
    // change the account or another account has the log-in name; a refused
    // or conflicting value comes back in its cell to be corrected.
    bool setTyped(const QModelIndex &index, const QString &field, const QVariant &value)
    {
        Dataset *users = dataset();
        // A row outside the dataset is refused without any check.
        if (index.row() < 0 || index.row() >= users->recordCount())
            return false;
        const Row &row = users->rowAt(index.row());
        // A value equal to the stored one is accepted without a check or a write, so retyping an
        // account's own e-mail changes nothing.
        if (Dataset::toText(DatasetModel::data(index, Qt::EditRole)) == value.toString())
            return true;
        // The full name is not guarded by role; the log-in name and e-mail are, judged by the
        // logged-in role against the role stored in this row.
        if (field != QLatin1String("name")) {
            const QString why = ua::accountChangeRefusal(
                m_screen->m_session.userRole(), Dataset::toText(row.at(users->fieldIndex(QStringLiteral("function")))));
            if (!why.isEmpty()) {
                m_screen->showError(why);
                return false;
            }
        }
        // Refused before the row is touched: what the column cannot hold and
        // a log-in name nobody could log in with.
        bool refused = true;
        // refused starts true, so a check that throws before setting it counts as a refusal and
        // the typed text goes back into its cell.
        guardDb(m_screen, [&] {
            kzo::db::Connection &c = *m_screen->m_data.MyConnection;
            // The caption is taken for this edition, falling back to the field name itself.
            const QString caption =
                ua::userCaptions(m_screen->m_session.edition() == QLatin1String("qorshop")).value(field, field);
            QString why =
                kzo::db::refusal(c, QStringLiteral("jos_users"), field, value.toString(), caption, kzo::db::Lines::One);
            // The log-in name test runs only after the column check passed, and gets this row's id
            // so the account's own name is not counted as another account's.
            if (why.isEmpty() && field == QLatin1String("username"))
                why = ua::userNameRefusal(c, int(Dataset::toInt(row.at(users->fieldIndex(QStringLiteral("id"))))),
                                          value.toString());
            refused = !why.isEmpty();
            if (refused)
                m_screen->showError(why);
        });
        if (refused) {
            reopenWithTyped(m_screen->UserGrid, index, value.toString());
            return false;
        }
        // A write that fails in DatasetModel is reported through writeFailed, which the screen
        // shows as a dialog, and the typed text is reopened just as for a refusal.
        if (DatasetModel::setData(index, value, Qt::EditRole))
            return true;
        reopenWithTyped(m_screen->UserGrid, index, value.toString());
        return false;
    }

    // Ids 0 and -1 get fixed labels by edition; any other id is looked up in m_regions, and an id
    // not found there, say 7 when no region has it, shows an empty cell.
    QString regionName(int id) const
    {
        const bool qorshop = m_screen->m_session.edition() == QLatin1String("qorshop");
        if (id == 0)
            return qorshop ? QStringLiteral("All Customers") : QStringLiteral("All Regions");
        if (id == -1)
            return qorshop ? QStringLiteral("Multiple Customers") : QStringLiteral("Multiple Regions");
        for (const ua::Region &r : m_screen->m_regions)
            if (r.id == id)
                return r.name;
        return QString();
    }

    TfrmUsers *m_screen;
};

// The further regions: a changed tick goes to the screen, which writes the lists.
class RegionTickModel : public DatasetModel
{
public:
    RegionTickModel(TfrmUsers *screen, Dataset *ticks, const QList<Column> &columns)
        : DatasetModel(ticks, columns, screen), m_screen(screen)
    { }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Only tick changes are taken; any other role returns false, so the tick cells never take
        // text.
        if (!index.isValid() || role != Qt::CheckStateRole)
            return false;
        // The "Edit" field is the shop column and "View" the view-only one; RegionData itself is
        // redrawn by regionTicked from the account's stored lists.
        m_screen->regionTicked(index.row(), columns().at(index.column()).field == QLatin1String("Edit"),
                               value.toInt() == Qt::Checked);
        return true;
    }

private:
    TfrmUsers *m_screen;
};

// ---------------------------------------------------------------------------
// The screen

TfrmUsers::TfrmUsers(TMainData &data, kzo::Session &session, QWidget *parent)
    : TfrmKZOFrame(parent), m_data(data), m_session(session)
{
    setObjectName(QStringLiteral("frmUsers"));

    // CountryData holds the choices of the home-region editor: every region, then 0 and -1.
    CountryData = new MemTable(this);
    CountryData->setObjectName(QStringLiteral("CountryData"));
    CountryData->addField(QStringLiteral("country_id"), QMetaType::Int);
    CountryData->addField(QStringLiteral("country_name"), QMetaType::QString, 30);
    CountryData->addField(QStringLiteral("country_nummer"), QMetaType::Int);
    // RegionData holds one tick row per region, in the order of m_regions; showTicks and
    // regionTicked match rows and ticks by position.
    RegionData = new MemTable(this);
    RegionData->setObjectName(QStringLiteral("RegionData"));
    RegionData->addField(QStringLiteral("Region"), QMetaType::Short);
    RegionData->addField(QStringLiteral("RegionName"), QMetaType::QString, 30);
    RegionData->addField(QStringLiteral("Edit"), QMetaType::Bool);
    RegionData->addField(QStringLiteral("View"), QMetaType::Bool);

    // What is typed here is checked before it is written, and written only
    // where nobody changed it meanwhile.
    m_data.dbUsers->setTypedEdits(ua::userCaptions(m_session.edition() == QLatin1String("qorshop")));
    // The address captions are keyed by column field, the reverse of the caption-field pairs in
    // senderAddressRows.
    QHash<QString, QString> addressCaptions;
    for (const auto &[caption, field] : ua::senderAddressRows())
        addressCaptions.insert(field, caption);
    m_data.dbAddressFrom->setTypedEdits(addressCaptions);

    // layOut comes last because it places the widgets the four builders create.
    buildSearch();
    buildUserGrid();
    buildSideGrids();
    buildButtons();
    layOut();
}

TfrmUsers::~TfrmUsers() = default;

void TfrmUsers::buildSearch()
{
    lblUsers = kzo::namedLabel(QStringLiteral("lblUsers"), QStringLiteral("Users"), Panel);
    lblUsers->setFont(kzo::pixelFont(lblUsers->font(), 21, true));
    SearchEdit = new QLineEdit(Panel);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setFixedWidth(260);
    lblSearch = kzo::namedLabel(QStringLiteral("lblSearch"), QStringLiteral("Search :"), Panel, SearchEdit);
    // Each text change restarts this 300 ms single shot, so a burst of typing runs one search
    // after the pause.
    SlowSearchTimer =
        kzo::namedSingleShot(this, QStringLiteral("SlowSearchTimer"), 300, &TfrmUsers::SlowSearchTimerTimer);
    connect(SearchEdit, &QLineEdit::textChanged, this, &TfrmUsers::SearchEditChange);
}

void TfrmUsers::buildUserGrid()
{
    const bool qorshop = m_session.edition() == QLatin1String("qorshop");
    // Only block, country_id and function get special texts or editors from UsersGridModel; the
    // two date columns and id are shown as stored.
    const QList<Column> userColumns = {
        {QStringLiteral("Login name"), QStringLiteral("username"), 110, true},
        {QStringLiteral("Full Name"), QStringLiteral("name"), 140, true},
        {QStringLiteral("Status"), QStringLiteral("block"), 60},
        {qorshop ? QStringLiteral("Customer") : QStringLiteral("Default Region"), QStringLiteral("country_id"), 125},
        {QStringLiteral("email"), QStringLiteral("email"), 235, true},
        {QStringLiteral("Function"), QStringLiteral("function"), 135},
        {QStringLiteral("lastvisitDate"), QStringLiteral("lastvisitDate"), 150, false, Column::DateTime},
        {QStringLiteral("registerDate"), QStringLiteral("registerDate"), 150, false, Column::DateTime},
        {QStringLiteral("ID"), QStringLiteral("id"), 45, false, Column::Integer},
    };
    m_userModel = new UsersGridModel(this, m_data.dbUsers, userColumns);
    m_userModel->setObjectName(QStringLiteral("UserView"));
    // Failed grid writes are shown in a message dialog.
    connect(m_userModel, &DatasetModel::writeFailed, this, &TfrmUsers::showError);
    UserGrid = datasetGrid(QStringLiteral("UserGrid"), m_userModel, Panel, TypingEditTriggers);
    UserGrid->setAccessibleName(QStringLiteral("Users"));
    // The role editor offers roles() in their list order, each role as both the text shown and the
    // value written.
    UserGrid->setItemDelegateForColumn(m_userModel->columnOfField(QStringLiteral("function")),
                                       new kzo::ChoiceDelegate(
                                           [] {
                                               QList<QPair<QString, QVariant>> list;
                                               for (const QString &r : ua::roles())
                                                   list.append({r, r});
                                               return list;
                                           },
                                           UserGrid));
    // The region editor reads CountryData each time it opens, so it shows the last
    // fillRegionLists, "All" and "Multiple" entries last.
    UserGrid->setItemDelegateForColumn(
        m_userModel->columnOfField(QStringLiteral("country_id")),
        new kzo::ChoiceDelegate(
            [this] {
                QList<QPair<QString, QVariant>> list;
                const int id = CountryData->fieldIndex(QStringLiteral("country_id"));
                const int name = CountryData->fieldIndex(QStringLiteral("country_name"));
                for (int r = 0; r < CountryData->recordCount(); ++r)
                    list.append({CountryData->valueAt(r, name).toString(), CountryData->valueAt(r, id).toInt()});
                return list;
            },
            UserGrid));
    followDataset(UserGrid, m_data.dbUsers);
    // A new account is shown once it is posted (it has its id then).
    const auto followUser = [this] {
        // Not while the list is being read again (closed for a moment).
        if (m_data.dbUsers->isOpen() && !m_data.dbUsers->isEditing() && currentUserId() != m_shownUser)
            UpdateExtraCountries();
    };
    // Both signals lead to followUser; the check against m_shownUser skips a redraw when the
    // current account is the one already shown.
    connect(m_data.dbUsers, &Dataset::currentChanged, this, followUser);
    connect(m_data.dbUsers, &Dataset::rowChanged, this, followUser);
}

void TfrmUsers::buildSideGrids()
{
    const bool qorshop = m_session.edition() == QLatin1String("qorshop");
    lblAddress = kzo::namedLabel(QStringLiteral("lblAddress"), QStringLiteral("Shipped from information"), Panel);
    lblAddress->setFont(kzo::pixelFont(lblAddress->font(), 15, true));
    // The sender address: a refused or conflicting value stays in its line.
    AddressGrid = new kzo::PropertyGrid(Panel);
    AddressGrid->setObjectName(QStringLiteral("AddressGrid"));
    AddressGrid->setAccessibleName(QStringLiteral("Shipped from information"));
    AddressGrid->setHeaderWidth(120);
    AddressGrid->setFixedWidth(360);
    kzo::applyGridStyles(AddressGrid, kzo::StyleOdd | kzo::StyleSelectie | kzo::StyleHeader);
    // Each address row is named Address_ followed by its jos_vm_user_info column.
    for (const auto &[caption, field] : ua::senderAddressRows())
        AddressGrid->addRow({.name = QStringLiteral("Address_") + field, .caption = caption, .field = field});
    auto *address = new kzo::RecordBinding(AddressGrid, m_data.dbAddressFrom, true);
    // Failed address writes are shown like the grid's.
    connect(address, &kzo::RecordBinding::writeFailed, this, &TfrmUsers::showError);

    lblRegions =
        kzo::namedLabel(QStringLiteral("lblRegions"),
                        qorshop ? QStringLiteral("Additional Customers") : QStringLiteral("Additional Regions"), Panel);
    // The tick fields "Edit" and "View" are the shop and view-only columns that RegionTickModel
    // tells apart by name.
    const QList<Column> tickColumns = {
        {QStringLiteral("Shop"), QStringLiteral("Edit"), 50, true, Column::Check},
        {QStringLiteral("View Only"), QStringLiteral("View"), 70, true, Column::Check},
        {QStringLiteral("Region"), QStringLiteral("RegionName"), 200},
    };
    m_regionModel = new RegionTickModel(this, RegionData, tickColumns);
    m_regionModel->setObjectName(QStringLiteral("AddRegions"));
    RegionGrid = datasetGrid(QStringLiteral("RegionGrid"), m_regionModel, Panel);
    // The accessible name follows the label, so it reads "Customers" or "Regions" by edition.
    RegionGrid->setAccessibleName(lblRegions->text());
    RegionGrid->setFixedWidth(360);
}

void TfrmUsers::buildButtons()
{
    const bool qorshop = m_session.edition() == QLatin1String("qorshop");
    btnPassword = kzo::namedButton(QStringLiteral("btnPassword"), QStringLiteral("Change Password"), Panel);
    btnBlock = kzo::namedButton(QStringLiteral("btnBlock"), QStringLiteral("Block User (de-activate)"), Panel);
    btnAdd = kzo::namedButton(QStringLiteral("btnAdd"), QStringLiteral("Add User"), Panel);
    btnRegion = kzo::namedButton(QStringLiteral("btnRegion"),
                                 qorshop ? QStringLiteral("Change Customer") : QStringLiteral("Change Region"), Panel);
    // The region button stays disabled until Initialize enables it for administering roles;
    // UpdateExtraCountries then sets it by account and role.
    btnRegion->setEnabled(false);
    btnUserType = kzo::namedButton(QStringLiteral("btnUserType"), QStringLiteral("Change Usertype"), Panel);
    for (ThemedButton *b : {btnPassword, btnBlock, btnAdd, btnRegion, btnUserType})
        b->setMinimumSize(150, 25);
    connect(btnPassword, &QPushButton::clicked, this, &TfrmUsers::btnPasswordClick);
    connect(btnBlock, &QPushButton::clicked, this, &TfrmUsers::btnBlockClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmUsers::btnAddClick);
    connect(btnRegion, &QPushButton::clicked, this, &TfrmUsers::btnRegionClick);
    connect(btnUserType, &QPushButton::clicked, this, &TfrmUsers::btnUserTypeClick);
}

void TfrmUsers::layOut()
{
    auto *top = new QHBoxLayout;
    top->addWidget(lblUsers);
    top->addSpacing(40);
    top->addWidget(lblSearch);
    top->addWidget(SearchEdit);
    top->addStretch(1);

    auto *right = new QVBoxLayout;
    right->addWidget(lblAddress);
    right->addWidget(AddressGrid, 3);
    right->addSpacing(8);
    right->addWidget(lblRegions);
    right->addWidget(RegionGrid, 2);

    auto *middle = new QHBoxLayout;
    middle->addWidget(UserGrid, 1);
    middle->addSpacing(10);
    middle->addLayout(right);

    auto *content = contentLayout();
    content->setContentsMargins(10, 10, 10, 6);
    content->addLayout(top);
    content->addLayout(middle, 1);

    auto *buttons = bottomRow();
    buttons->setContentsMargins(10, 0, 10, 8);
    int at = 0;
    // Inserting at positions 0 to 4 puts the five buttons, in this order, before whatever the
    // bottom row already holds.
    for (ThemedButton *b : {btnPassword, btnBlock, btnAdd, btnRegion, btnUserType})
        buttons->insertWidget(at++, b);
}

void TfrmUsers::Initialize()
{
    guardDb(this, [&] {
        // The regions and all accounts in one exchange; the focused
        // account's sender address in the next.
        Query &users = *m_data.dbUsers;
        // Both statements go out in one exchange; fillRegionLists and readWith take their results
        // from `held`, which lives until the end of the lambda.
        const kzo::db::Prefetched held(*m_data.MyConnection,
                                       {ua::regionsStatement(), users.openingStatement(QString())});
        // The regions are filled before the accounts are read, so that when reading the list moves
        // to an account, followUser's tick redraw has m_regions to work with.
        fillRegionLists();
        users.readWith(QString());
    });
    SearchEdit->setFocus();
    // Roles that do not administer lose the block, add and usertype buttons, and the region button
    // stays disabled.
    if (!ua::administers(m_session.userRole())) {
        btnBlock->hide();
        btnAdd->hide();
        btnUserType->hide();
    } else {
        btnRegion->setEnabled(true);
    }
    applyTheme();
    // Starting the timer applies the search text through SlowSearchTimerTimer 300 ms later.
    SlowSearchTimer->start();
    // The account shown, unless reading the list showed it already.
    if (m_shownUser != currentUserId())
        UpdateExtraCountries();
}

void TfrmUsers::ConnectionRestored()
{
    // The regions when they could not be read, the accounts with the search
    // as it stands (an account being edited keeps what was typed), and the
    // focused account's regions and sender address.
    if (m_regions.isEmpty())
        fillRegionLists();
    // Only dbUsers is reopened here.
    Query::openClosed({m_data.dbUsers});
    UpdateExtraCountries();
}

void TfrmUsers::fillRegionLists()
{
    const bool qorshop = m_session.edition() == QLatin1String("qorshop");
    // Both tables are emptied and rebuilt from the regions read now, so a second call leaves no
    // duplicates.
    m_regions = ua::allRegions(*m_data.MyConnection);
    CountryData->emptyTable();
    RegionData->emptyTable();
    const auto addChoice = [this](int id, const QString &name, int number) {
        CountryData->append();
        CountryData->setValue(QStringLiteral("country_id"), id);
        CountryData->setValue(QStringLiteral("country_name"), name);
        CountryData->setValue(QStringLiteral("country_nummer"), number);
        CountryData->post();
    };
    for (const ua::Region &r : m_regions) {
        addChoice(r.id, r.name, r.number);
        RegionData->append();
        RegionData->setValue(QStringLiteral("Region"), r.id);
        RegionData->setValue(QStringLiteral("RegionName"), r.name);
        RegionData->setValue(QStringLiteral("Edit"), false);
        RegionData->setValue(QStringLiteral("View"), false);
        RegionData->post();
    }
    // 0 and -1 are home-region choices only, not tick rows: with three regions CountryData gets
    // five rows and RegionData three.
    addChoice(0, qorshop ? QStringLiteral("All Customers") : QStringLiteral("All Regions"), 0);
    addChoice(-1, qorshop ? QStringLiteral("Multiple Customers") : QStringLiteral("Multiple Regions"), -1);
    // RegionData is left on its first row.
    RegionData->first();
}

void TfrmUsers::applyTheme()
{
    const kzo::TTheme &t = kzo::theme();
    for (ThemedButton *b : {btnPassword, btnBlock, btnAdd, btnRegion, btnUserType, btnSluiten})
        kzo::themeButton(b, t);
    for (QWidget *w :
         {static_cast<QWidget *>(lblRegions), static_cast<QWidget *>(lblSearch), static_cast<QWidget *>(SearchEdit)})
        kzo::setFontFamily(w, t.ShopFont);
}

int TfrmUsers::currentUserId() const
{
    const Query &users = *m_data.dbUsers;
    // -1 stands for no account: the list is closed or has no current row.
    return users.isOpen() && users.recNo() >= 0 ? int(users.asInt(QStringLiteral("id"))) : -1;
}

void TfrmUsers::showTicks(const QList<ua::Tick> &ticks)
{
    // The loop stops at the shorter of the two lists, so extra ticks or extra rows are left alone.
    for (int r = 0; r < RegionData->recordCount() && r < ticks.size(); ++r) {
        RegionData->setRecNo(r);
        RegionData->edit();
        RegionData->setValue(QStringLiteral("Edit"), ticks[r].shop);
        RegionData->setValue(QStringLiteral("View"), ticks[r].view);
        RegionData->post();
    }
    // setRecNo left RegionData on the last row written, so it is moved back to the first.
    if (RegionData->recordCount() > 0)
        RegionData->first();
}

void TfrmUsers::UpdateExtraCountries()
{
    // A change of account closes the role and home-region columns that a button had opened.
    m_regionEditable = false;
    m_roleEditable = false;
    const int id = currentUserId();
    // m_shownUser is recorded before the reads below, so signals raised while they run do not
    // redraw this account again.
    m_shownUser = id;
    Query &users = *m_data.dbUsers;
    const bool hasUser = id >= 0;
    btnPassword->setEnabled(hasUser);
    btnBlock->setEnabled(hasUser);
    // Only administering roles get the region button, and only with an account current.
    btnRegion->setEnabled(hasUser && ua::administers(m_session.userRole()));
    btnUserType->setEnabled(hasUser);
    RegionGrid->setEnabled(hasUser);
    AddressGrid->setEnabled(hasUser);
    showBlockState();
    if (!hasUser) {
        // Nothing of the previous account stays on show.
        showTicks(ua::ticksFor(m_regions, QStringLiteral("0"), QStringLiteral("0")));
        // With 0, showSenderAddress sends nothing and leaves no address shown.
        guardDb(this, [&] { ua::showSenderAddress(m_data, 0); });
        return;
    }
    showTicks(ua::ticksFor(m_regions, users.value(QStringLiteral("more_country")),
                           users.value(QStringLiteral("view_country"))));
    guardDb(this, [&] { ua::showSenderAddress(m_data, id); });
}

void TfrmUsers::regionTicked(int row, bool shopColumn, bool ticked)
{
    Query &users = *m_data.dbUsers;
    // A tick with no account current or on a row outside RegionData is dropped.
    if (currentUserId() < 0 || row < 0 || row >= RegionData->recordCount())
        return;
    QList<ua::Tick> ticks;
    const int idCol = RegionData->fieldIndex(QStringLiteral("Region"));
    const int editCol = RegionData->fieldIndex(QStringLiteral("Edit"));
    const int viewCol = RegionData->fieldIndex(QStringLiteral("View"));
    // The ticks are rebuilt from RegionData as shown, and then only the clicked one is changed by
    // setTick, which also clears the other tick of its row.
    for (int r = 0; r < RegionData->recordCount(); ++r)
        ticks.append({int(Dataset::toInt(RegionData->valueAt(r, idCol))),
                      Dataset::toBool(RegionData->valueAt(r, editCol)),
                      Dataset::toBool(RegionData->valueAt(r, viewCol))});
    ua::setTick(ticks[row], shopColumn, ticked);
    try {
        // writeLists writes both comma lists into the current account and posts it.
        ua::writeLists(users, ticks);
    } catch (const kzo::db::WriteConflict &e) {
        users.cancel();
        if (e.field().isEmpty())
            ShowDbError(this, e);
        else
            showError(listConflictMessage(e));
    } catch (const DbError &e) {
        // Only a row still in edit is cancelled here.
        if (users.isEditing())
            users.cancel();
        ShowDbError(this, e);
    }
    // The ticks show what the account holds now.
    showTicks(ua::ticksFor(m_regions, users.value(QStringLiteral("more_country")),
                           users.value(QStringLiteral("view_country"))));
    // showTicks moved to the first row, so the clicked row is made current again.
    RegionData->setRecNo(row);
}

QString TfrmUsers::listConflictMessage(const kzo::db::WriteConflict &conflict) const
{
    // The regions by name, as the ticks show them.
    QStringList names;
    // storedList turns NULL into "0"; each part is matched by id to a region name, and a part with
    // no region keeps its text. For "3,9" where only 3 is a region named North, the message reads
    // "North, 9".
    for (const QString &part : ua::storedList(conflict.current()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int id = part.trimmed().toInt();
        QString name = part.trimmed();
        for (const ua::Region &r : m_regions)
            if (r.id == id)
                name = r.name;
        // "0" means none, so it adds no name; an empty list reads "no region".
        if (name != QLatin1String("0"))
            names << name;
    }
    return QStringLiteral("Someone else changed \"%1\" of this account meanwhile: it now holds %2. Nothing has been "
                          "saved; the ticks show what is stored now.")
        .arg(m_data.dbUsers->captionOf(conflict.field()),
             names.isEmpty() ? QStringLiteral("no region") : names.join(QStringLiteral(", ")));
}

void TfrmUsers::SearchEditChange()
{
    SlowSearchTimer->start();
}

void TfrmUsers::SlowSearchTimerTimer()
{
    // Stopping the timer here covers a call made while it is still pending.
    SlowSearchTimer->stop();
    // searchCondition builds the condition from the text, an empty text giving an empty condition.
    guardDb(this, [&] { m_data.dbUsers->setFilterSQL(ua::searchCondition(*m_data.MyConnection, SearchEdit->text())); });
}

void TfrmUsers::btnPasswordClick()
{
    // Without a current account the click does nothing.
    if (currentUserId() < 0)
        return;
    // The refusal compares the logged-in role with the account's stored role; the dialog opens
    // only when there is no refusal text.
    const QString why =
        ua::accountChangeRefusal(m_session.userRole(), m_data.dbUsers->asString(QStringLiteral("function")));
    if (!why.isEmpty()) {
        showError(why);
        return;
    }
    ShowChangePassword(this, m_data);
}

void TfrmUsers::btnBlockClick()
{
    if (currentUserId() < 0)
        return;
    try {
        // toggleBlock changes the current account's block flag and posts it.
        ua::toggleBlock(*m_data.dbUsers);
    } catch (const DbError &e) {
        // On failure the edit is cancelled, so the row shows the stored flag again.
        m_data.dbUsers->cancel();
        ShowDbError(this, e);
    }
    // What the account holds now, also after a refusal.
    showBlockState();
}

void TfrmUsers::showBlockState()
{
    // An account counts as blocked when its block text, trimmed, is anything but "0"; with no
    // current account the button offers to block.
    const bool blocked =
        currentUserId() >= 0 && m_data.dbUsers->asString(QStringLiteral("block")).trimmed() != QLatin1String("0");
    btnBlock->setText(blocked ? QStringLiteral("De-Block User (activate)")
                              : QStringLiteral("Block User (de-activate)"));
}

void TfrmUsers::btnAddClick()
{
    {
        // Signals are blocked while the search box is emptied, so clearing it does not restart the
        // timer, and the stop below drops a pending search; addUser clears the list's condition
        // itself.
        const QSignalBlocker quiet(SearchEdit);
        SearchEdit->clear();
    }
    SlowSearchTimer->stop();
    if (!AskYesNo(this, QStringLiteral("Are you sure you want to add a new User ?"), true))
        return;
    // When guardDb reports a failure, the password dialog is not opened.
    if (!guardDb(this, [&] { ua::addUser(m_data, m_session.region()); }))
        return;
    // The new account has no password yet, so the dialog opens on it at once, through the same
    // refusal check as the button.
    btnPasswordClick();
}

void TfrmUsers::editColumn(const QString &field, bool &editable)
{
    // With no current row nothing opens and the flag is left as it was.
    const int row = m_data.dbUsers->recNo();
    if (row < 0)
        return;
    // The flag is set before edit() so that flags() already allows editing the cell.
    editable = true;
    const QModelIndex index = m_userModel->index(row, m_userModel->columnOfField(field));
    UserGrid->setFocus();
    UserGrid->setCurrentIndex(index);
    UserGrid->edit(index);
}

void TfrmUsers::btnRegionClick()
{
    editColumn(QStringLiteral("country_id"), m_regionEditable);
}

void TfrmUsers::btnUserTypeClick()
{
    editColumn(QStringLiteral("function"), m_roleEditable);
}

void TfrmUsers::TabSheetClosing(QObject *sender, bool &allowChange)
{
    // The shared user list goes back to all accounts (the order list names
    // users through it).
    try {
        // The reset's error is dropped, so a failed re-read never stops the tab from closing; the
        // frame's own closing handling still runs.
        m_data.dbUsers->setFilterSQL(QString());
    } catch (const DbError &) { }
    TfrmKZOFrame::TabSheetClosing(sender, allowChange);
}

void TfrmUsers::showError(const QString &message)
{
    // Every refusal and error message of the screen goes through this one dialog.
    ShowMessageDialog(this, message);
}
