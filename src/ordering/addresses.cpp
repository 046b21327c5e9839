/*
 * Builds and runs the delivery-address screen: a table bound to the address dataset dbAddress, a
 * detail panel that mirrors its current row, a delayed search that sets the dataset's filter, and
 * buttons to move through, add, edit, delete and choose an address. The constructor lays out the
 * widgets and wires the signals. Initialize must run before the screen is used: it sets the
 * dataset's SQL and parameter by role, opens the addresses and ship countries in one prefetch, and
 * themes the buttons. Every change of the dataset's row, reset or close calls showDetails, so the
 * labels follow the dataset. The two "Next" buttons start disabled, are enabled once the user
 * chooses a row, and request the CheckOut1 action from the session.
 */
#include "ordering/addresses.h"

#include "db/batch.h"
#include "db/connection.h"
#include "db/datasetmodel.h"
#include "db/query.h"
#include "db/typedtext.h"
#include "ordering/addressdialogs.h"
#include "platform/gridstyles.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/datasetview.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using kzo::db::Column;
using kzo::db::Dataset;
using kzo::db::DbError;
using kzo::db::Query;

namespace addresses {

QString searchCondition(const kzo::db::Connection &conn, const QString &typed)
{
    // An empty text gives an empty condition, the same value Initialize passes to setFilterSQL to
    // drop a search.
    if (typed.isEmpty())
        return QString();
    // Per column: a text a narrower column cannot hold matches nothing there.
    const auto pattern = [&](const char *column) {
        // The table and column are passed with the text, so each column gets its own quoted
        // pattern rather than one shared string.
        return kzo::db::quoteLikeFor(conn, QStringLiteral("jos_vm_user_info"), QString::fromLatin1(column), typed);
    };
    // The first term opens the bracket and the loop ORs the other eight columns onto it, nine
    // columns in all. For a typed text the result reads (address_type_name like P1 or company like
    // P2 ... or last_name like P9), where each P is that column's pattern. The closing bracket
    // keeps the whole search one term.
    QString condition = QStringLiteral("(address_type_name like ") + pattern("address_type_name");
    for (const char *column :
         {"company", "address_1", "address_2", "zip", "city", "first_name", "extra_field_1", "last_name"})
        condition += QStringLiteral(" or ") + QString::fromLatin1(column) + QStringLiteral(" like ") + pattern(column);
    return condition + QLatin1Char(')');
}

bool movesStock(const QString &role)
{
    // Exact, case-sensitive comparison against four fixed role names. Any other role or spelling
    // returns false, and Initialize then hides the stock-move button.
    return role == QLatin1String("QOR Employee") || role == QLatin1String("QOR Management")
        || role == QLatin1String("Shop Administrator") || role == QLatin1String("Manager");
}

bool moveStockEdition(const QString &edition)
{
    // Exact match against two edition names. Initialize enables the stock move only when this
    // holds and the cart has at least one line.
    return edition == QLatin1String("broltoshop") || edition == QLatin1String("broltoshopdemo");
}

QString countryName(const Dataset &countries, const QString &code)
{
    // A closed dataset, an empty code or a missing column returns an empty string, which shows as
    // a blank country label.
    if (!countries.isOpen() || code.isEmpty())
        return QString();
    const int codeCol = countries.fieldIndex(QStringLiteral("country_3_code"));
    const int nameCol = countries.fieldIndex(QStringLiteral("country_name"));
    if (codeCol < 0 || nameCol < 0)
        return QString();
    // Linear scan that returns the name from the first row whose code matches; with no match the
    // result is empty.
    for (int r = 0; r < countries.recordCount(); ++r)
        if (Dataset::toText(countries.valueAt(r, codeCol)) == code)
            return Dataset::toText(countries.valueAt(r, nameCol));
    return QString();
}

QString deleteQuestion(const QString &company)
{
    // The company text is inserted as given, so an empty company leaves nothing between "for" and
    // "?".
    return QStringLiteral("Are you sure you want to delete the address for ") + company + QStringLiteral(" ?");
}

QString senderAddressNotDeletedText()
{
    return QStringLiteral("This is the sender address of an account; it cannot be deleted here.");
}

QString warehouseAddressNotDeletedText()
{
    return QStringLiteral("This is the address of an external warehouse; it cannot be deleted here.");
}

} // namespace addresses

namespace {

QLabel *detail(const char *name, const QString &accessible, QWidget *parent)
{
    // Makes a read-only, mouse-selectable, plain-text label for one detail field. Plain text stops
    // address data containing "<" from being read as rich text. The accessible name names the
    // field, which matters because several details have no caption.
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setAccessibleName(accessible);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The caption of a detail, named after it.
QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent)
{
    // The caption's object name is the buddy's name plus "Caption" (lblPhone gives
    // lblPhoneCaption), so the buddy must have its object name set before this call, as detail()
    // does.
    return kzo::namedLabel(buddy->objectName() + QStringLiteral("Caption"), text, parent, buddy);
}

kzo::ThemedButton *button(const QString &text, const char *name, QWidget *parent)
{
    // Every screen button gets a 25-pixel minimum height here; the larger "Next" buttons are
    // resized after this call.
    kzo::ThemedButton *b = kzo::namedButton(QString::fromLatin1(name), text, parent);
    b->setMinimumHeight(25);
    return b;
}

} // namespace

TfrmAddresses::TfrmAddresses(TMainData &data, kzo::Session &session, QWidget *parent)
    : TfrmKZOFrame(parent), m_data(data), m_session(session)
{
    setObjectName(QStringLiteral("frmAddresses"));

    // Runs first because the arrangement below places lblSearch, SearchEdit and btnCheckoutExtra,
    // which buildSearch creates.
    buildSearch();

    // ---- The list
    m_model = new kzo::db::DatasetModel(m_data.dbAddress,
                                        {Column{QStringLiteral("Company"), QStringLiteral("company"), 204},
                                         Column{QStringLiteral("Contact"), QStringLiteral("kontakt"), 276},
                                         Column{QStringLiteral("Reference"), QStringLiteral("address_type_name"), 167}},
                                        this);
    GridDBTableView1 = new QTableView(Panel);
    GridDBTableView1->setObjectName(QStringLiteral("GridDBTableView1"));
    GridDBTableView1->setModel(m_model);
    // Editing and sorting are off, so rows keep the dataset's order, which the SQL sets by
    // company.
    GridDBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridDBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridDBTableView1->setSelectionMode(QAbstractItemView::SingleSelection);
    GridDBTableView1->setSortingEnabled(false);
    GridDBTableView1->verticalHeader()->hide();
    GridDBTableView1->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    kzo::applyGridStyles(GridDBTableView1);
    GridDBTableView1->setAccessibleName(QStringLiteral("Delivery addresses"));
    // Widths come from the Column entries (204, 276 and 167 pixels), and the last section then
    // stretches to fill the rest of the view.
    setColumnWidths(GridDBTableView1, m_model->columns());
    GridDBTableView1->horizontalHeader()->setStretchLastSection(true);

    // The list and the address dataset follow each other's current row.
    Query *address = m_data.dbAddress;
    followDataset(GridDBTableView1, address);
    // A click and an activation both go to the same slot, which only enables the two "Next"
    // buttons.
    connect(GridDBTableView1, &QAbstractItemView::clicked, this, &TfrmAddresses::GridDBTableView1CellClick);
    // By keyboard an address is chosen as by a click: the arrow keys in the
    // list, or Enter on a line. A row the program moves to chooses nothing.
    connect(GridDBTableView1, &QAbstractItemView::activated, this, &TfrmAddresses::GridDBTableView1CellClick);
    connect(GridDBTableView1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // Prior and Next take focus when pressed, so their row changes do not pass this check;
        // they enable "Next" through their own slots after a successful move.
        if (GridDBTableView1->hasFocus())
            GridDBTableView1CellClick();
    });

    // ---- List buttons
    btnNewAddress = button(QStringLiteral("New Address"), "btnNewAddress", Panel);
    cxButton1 = button(QStringLiteral("Prior"), "cxButton1", Panel);
    cxButton2 = button(QStringLiteral("Next"), "cxButton2", Panel);
    btnEditAddress = button(QStringLiteral("Edit Address"), "btnEditAddress", Panel);
    cxButton3 = button(QStringLiteral("Delete Address"), "cxButton3", Panel);
    cxButton1->setAccessibleName(QStringLiteral("Prior address"));
    cxButton2->setAccessibleName(QStringLiteral("Next address"));
    connect(btnNewAddress, &QPushButton::clicked, this, &TfrmAddresses::btnNewAddressClick);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmAddresses::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TfrmAddresses::cxButton2Click);
    connect(btnEditAddress, &QPushButton::clicked, this, &TfrmAddresses::btnEditAddressClick);
    connect(cxButton3, &QPushButton::clicked, this, &TfrmAddresses::cxButton3Click);
    auto *listButtons = new QHBoxLayout;
    for (QWidget *b :
         {static_cast<QWidget *>(btnNewAddress), static_cast<QWidget *>(cxButton1), static_cast<QWidget *>(cxButton2),
          static_cast<QWidget *>(btnEditAddress), static_cast<QWidget *>(cxButton3)})
        listButtons->addWidget(b);
    listButtons->addStretch(1);

    auto *details = buildDetails();

    // ---- Bottom: the stock move and the large "Next"
    btnMoveStock = button(QStringLiteral("Move stock to external warehouse"), "btnMoveStock", Panel);
    // Hidden and disabled until Initialize has checked the role, the edition and the cart.
    btnMoveStock->hide();
    btnMoveStock->setEnabled(false);
    connect(btnMoveStock, &QPushButton::clicked, this, &TfrmAddresses::btnMoveStockClick);
    btnCheckOut = button(QStringLiteral("Next"), "btnCheckOut", Panel);
    // Fixed at 121 by 60 pixels with a 20-pixel font. It starts disabled until enableNext or a
    // one-result search turns it on.
    btnCheckOut->setFixedSize(121, 60);
    QFont large = btnCheckOut->font();
    large.setPixelSize(20);
    btnCheckOut->setFont(large);
    btnCheckOut->setEnabled(false);
    connect(btnCheckOut, &QPushButton::clicked, this, &TfrmAddresses::btnCheckOutClick);

    // ---- Arrangement
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(lblSearch);
    searchRow->addWidget(SearchEdit, 1);
    searchRow->addStretch(1);
    // Sits at the right end of the search row, hidden unless Initialize finds a short screen.
    searchRow->addWidget(btnCheckoutExtra);

    auto *left = new QVBoxLayout;
    left->addLayout(searchRow);
    left->addWidget(GridDBTableView1, 1);
    left->addLayout(listButtons);

    auto *right = new QVBoxLayout;
    right->addLayout(details, 1);
    right->addWidget(btnMoveStock, 0, Qt::AlignRight);
    right->addWidget(btnCheckOut, 0, Qt::AlignRight);

    auto *body = new QHBoxLayout;
    // The list side takes three fifths of the width and the details two fifths (stretch 3 to 2).
    body->addLayout(left, 3);
    body->addLayout(right, 2);
    contentLayout()->setContentsMargins(12, 12, 12, 8);
    contentLayout()->addLayout(body, 1);
    placeActionsLast(
        {btnCheckoutExtra, btnNewAddress, cxButton1, cxButton2, btnEditAddress, cxButton3, btnMoveStock, btnCheckOut});

    // All four dataset signals refresh the labels. On closed they are emptied, because showDetails
    // reads nothing from a dataset that is not open.
    connect(address, &Dataset::currentChanged, this, &TfrmAddresses::showDetails);
    connect(address, &Dataset::rowChanged, this, &TfrmAddresses::showDetails);
    connect(address, &Dataset::reset, this, &TfrmAddresses::showDetails);
    connect(address, &Dataset::closed, this, &TfrmAddresses::showDetails);
    // Application-wide focus changes are watched so focus entering the panel from outside can be
    // detected; see focusChanged.
    connect(qApp, &QApplication::focusChanged, this, &TfrmAddresses::focusChanged);
}

void TfrmAddresses::buildSearch()
{
    // ---- Top: the second "Next" (small screens) and the search
    btnCheckoutExtra = button(QStringLiteral("Next"), "btnCheckoutExtra", Panel);
    // Fixed at 120 by 40 pixels. Initialize shows it on a short screen, and enableNext enables it.
    btnCheckoutExtra->setFixedSize(120, 40);
    btnCheckoutExtra->hide();
    btnCheckoutExtra->setEnabled(false);
    connect(btnCheckoutExtra, &QPushButton::clicked, this, &TfrmAddresses::btnCheckoutExtraClick);

    SearchEdit = new QLineEdit(Panel);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setClearButtonEnabled(true);
    lblSearch = kzo::namedLabel(QStringLiteral("lblSearch"), QStringLiteral("Search-filter :"), Panel, SearchEdit);
    // A single shot of 500 ms. Each text change restarts it in SearchEditChange, so the filter is
    // applied only after typing pauses for half a second.
    TimerSlowSearch =
        kzo::namedSingleShot(this, QStringLiteral("TimerSlowSearch"), 500, &TfrmAddresses::TimerSlowSearchTimer);
    connect(SearchEdit, &QLineEdit::textChanged, this, &TfrmAddresses::SearchEditChange);
}

// Captions go in column 0 and values in column 1. Contact, the second address line, zip-with-city
// and country are caption-less rows under the caption above them.
QGridLayout *TfrmAddresses::buildDetails()
{
    // ---- Details of the current address
    lblSelected = new QLabel(QStringLiteral("Currently selected Address :"), Panel);
    lblSelected->setObjectName(QStringLiteral("lblSelected"));
    QFont bold = lblSelected->font();
    bold.setBold(true);
    lblSelected->setFont(bold);
    lblCompany = detail("lblCompany", QStringLiteral("Company"), Panel);
    lblKontakt = detail("lblKontakt", QStringLiteral("Contact"), Panel);
    lblPhone = detail("lblPhone", QStringLiteral("Phone"), Panel);
    lblFax = detail("lblFax", QStringLiteral("Fax"), Panel);
    lblAddress1 = detail("lblAddress1", QStringLiteral("Address line 1"), Panel);
    lblAddress2 = detail("lblAddress2", QStringLiteral("Address line 2"), Panel);
    lblZip = detail("lblZip", QStringLiteral("Zip"), Panel);
    lblCity = detail("lblCity", QStringLiteral("City"), Panel);
    cxLabel7 = detail("cxLabel7", QStringLiteral("Country"), Panel);
    lblEmail = detail("lblEmail", QStringLiteral("Email"), Panel);
    lblRef = detail("lblRef", QStringLiteral("Reference"), Panel);
    cxDBMemo1 = new QPlainTextEdit(Panel);
    cxDBMemo1->setObjectName(QStringLiteral("cxDBMemo1"));
    cxDBMemo1->setReadOnly(true);
    cxDBMemo1->setFixedHeight(60);
    // The filter catches mouse presses on the memo's viewport; eventFilter turns them into a move
    // of focus to Edit Address.
    cxDBMemo1->viewport()->installEventFilter(this);

    auto *details = new QGridLayout;
    details->setVerticalSpacing(3);
    int row = 0;
    details->addWidget(lblSelected, row++, 0, 1, 2);
    details->addWidget(caption(QStringLiteral("Company :"), lblCompany, Panel), row, 0);
    details->addWidget(lblCompany, row++, 1);
    details->addWidget(lblKontakt, row++, 1);
    details->addWidget(caption(QStringLiteral("Phone :"), lblPhone, Panel), row, 0);
    details->addWidget(lblPhone, row++, 1);
    details->addWidget(caption(QStringLiteral("Fax :"), lblFax, Panel), row, 0);
    details->addWidget(lblFax, row++, 1);
    details->addWidget(caption(QStringLiteral("Address :"), lblAddress1, Panel), row, 0);
    details->addWidget(lblAddress1, row++, 1);
    details->addWidget(lblAddress2, row++, 1);
    auto *zipCity = new QHBoxLayout;
    zipCity->setSpacing(8);
    zipCity->addWidget(lblZip);
    zipCity->addWidget(lblCity, 1);
    details->addLayout(zipCity, row++, 1);
    details->addWidget(cxLabel7, row++, 1);
    details->addWidget(caption(QStringLiteral("Email : "), lblEmail, Panel), row, 0);
    details->addWidget(lblEmail, row++, 1);
    details->addWidget(caption(QStringLiteral("Ref :"), lblRef, Panel), row, 0);
    details->addWidget(lblRef, row++, 1);
    details->addWidget(caption(QStringLiteral("Extra text Sendercomment :"), cxDBMemo1, Panel), row++, 0, 1, 2);
    details->addWidget(cxDBMemo1, row++, 0, 1, 2);
    // The stretch on the row after the last one keeps the details packed at the top, and column 1
    // takes the spare width.
    details->setRowStretch(row, 1);
    details->setColumnStretch(1, 1);
    return details;
}

TfrmAddresses::~TfrmAddresses() = default;

int TfrmAddresses::region() const
{
    return m_session.region();
}

QString TfrmAddresses::role() const
{
    return m_session.userRole();
}

int TfrmAddresses::cartLines() const
{
    return m_data.dbShoppingCart->recordCount(); // 0 when closed
}

void TfrmAddresses::Initialize()
{
    const kzo::TTheme &t = kzo::theme();

    // 1. Small screens get the second "Next" at the top.
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s && s->size().height() < 720)
        btnCheckoutExtra->show();

    // 2. The list: the region's address book, or a Limited Shopper's own addresses.
    Query &a = *m_data.dbAddress;
    // Both branches bind the same :region parameter. For a Limited Shopper it holds the session's
    // user id, matched against user_id; for every other role it holds the region, matched against
    // country_id.
    if (role() == QLatin1String("Limited Shopper")) {
        a.setSQL(QStringLiteral("SELECT * from jos_vm_user_info where user_id = :region order by company"));
        a.setParam(QStringLiteral("region"), m_session.userId());
    } else {
        a.setSQL(QStringLiteral("SELECT * from jos_vm_user_info where country_id = :region order by company"));
        a.setParam(QStringLiteral("region"), region());
    }
    // The addresses and the delivery countries in one exchange.
    QStringList reads{a.openingStatement(QString())};
    // The countries are added to the prefetch only when closed, so an open country list is not
    // read again.
    if (!m_data.dbShipCountry->isOpen())
        reads << m_data.dbShipCountry->openingStatement();
    // held lives until Initialize returns, so the refresh and the opens below all run while it
    // exists.
    const kzo::db::Prefetched held(*m_data.MyConnection, reads);
    // A search left standing is dropped by the condition's change, which
    // reads the list; otherwise the list is read again as it stands.
    if (a.isOpen() && a.filterSQL().trimmed().isEmpty()) {
        a.refresh();
    } else {
        a.setFilterSQL(QString());
        if (!a.isOpen())
            a.open();
    }
    if (!m_data.dbShipCountry->isOpen())
        m_data.dbShipCountry->open();
    // With the countries now open, a country label left empty by an earlier call is filled,
    // because showDetails looks the name up again whenever the label is empty.
    showDetails();

    // 3. The stock move: staff only, with a filled cart, in the operator's own shop.
    btnMoveStock->setVisible(addresses::movesStock(role()));
    kzo::db::Query &cart = *m_data.dbShoppingCart;
    if (cart.isOpen()) {
        const QString edition = m_session.edition();
        if (cart.recordCount() >= 1 && addresses::moveStockEdition(edition)) {
            btnMoveStock->setEnabled(true);
            kzo::themeButton(btnMoveStock, t);
        } else {
            btnMoveStock->setEnabled(false);
        }
    }

    // 4. Theme.
    for (kzo::ThemedButton *b : {cxButton1, cxButton2, cxButton3, btnEditAddress, btnNewAddress})
        kzo::themeButton(b, t);
    kzo::themeFonts(this, t);

    // SearchEdit lies inside Panel, so if focus came from outside, this also runs PanelEnter
    // through focusChanged.
    SearchEdit->setFocus();
}

void TfrmAddresses::ConnectionRestored()
{
    // The address book with the search as it stands, on the same address.
    Query::openClosed({m_data.dbAddress, m_data.dbShipCountry});
    // Runs after the reopen so the labels show whatever row the reopened dataset stands on.
    showDetails();
}

void TfrmAddresses::showDetails()
{
    const Query &a = *m_data.dbAddress;
    // A recNo below 0 means there is no current row, for example on an empty result. Every field
    // then reads as an empty string and the labels are cleared.
    const bool has = a.isOpen() && a.recNo() >= 0;
    const auto v = [&](const char *field) { return has ? a.asString(QString::fromLatin1(field)) : QString(); };
    lblCompany->setText(v("company"));
    lblKontakt->setText(v("kontakt"));
    lblPhone->setText(v("phone_1"));
    lblFax->setText(v("fax"));
    lblAddress1->setText(v("address_1"));
    lblAddress2->setText(v("address_2"));
    lblZip->setText(v("zip"));
    lblCity->setText(v("city"));
    lblEmail->setText(v("user_email"));
    lblRef->setText(v("address_type_name"));
    const QString comment = v("sendercomment");
    // The memo is set only when its text differs, so an unchanged comment keeps its scroll
    // position and selection.
    if (cxDBMemo1->toPlainText() != comment)
        cxDBMemo1->setPlainText(comment);
    const QString code = v("country");
    // The lookup runs only for a new code or while the label is empty, so moving between rows of
    // the same country skips the scan. An unknown code leaves the label empty and is looked up
    // again on each call.
    if (code != m_countryCode || cxLabel7->text().isEmpty()) {
        m_countryCode = code;
        cxDBLookupComboBox1PropertiesChange();
    }
}

void TfrmAddresses::cxDBLookupComboBox1PropertiesChange()
{
    cxLabel7->setText(addresses::countryName(*m_data.dbShipCountry, m_countryCode));
}

void TfrmAddresses::enableNext()
{
    const kzo::TTheme &t = kzo::theme();
    // Only these four theme parts are applied, so both "Next" buttons take the enabled look while
    // their other parts stay as set before.
    const int parts = kzo::ButtonNormal | kzo::ButtonHot | kzo::ButtonFont | kzo::ButtonHotText;
    for (kzo::ThemedButton *b : {btnCheckOut, btnCheckoutExtra}) {
        b->setEnabled(true);
        kzo::themeButton(b, t, parts);
    }
}

void TfrmAddresses::GridDBTableView1CellClick()
{
    enableNext();
}

void TfrmAddresses::cxButton1Click()
{
    // The "Next" buttons are enabled only when guardDb returns true for the move, so the new row
    // counts as the user's choice.
    if (guardDb(this, [this] { m_data.dbAddress->prior(); }))
        enableNext();
}

void TfrmAddresses::cxButton2Click()
{
    if (guardDb(this, [this] { m_data.dbAddress->next(); }))
        enableNext();
}

void TfrmAddresses::btnCheckOutClick()
{
    // Both "Next" buttons and a chosen warehouse end here; what CheckOut1 does is up to the
    // session.
    m_session.requestAction(QStringLiteral("CheckOut1"));
}

void TfrmAddresses::btnCheckoutExtraClick()
{
    btnCheckOutClick();
}

void TfrmAddresses::PanelEnter()
{
    // The large "Next" is shown only when the cart has at least one line; a closed cart counts as
    // 0 and hides it. Its enabled state is not touched.
    btnCheckOut->setVisible(cartLines() >= 1);
}

void TfrmAddresses::focusChanged(QWidget *old, QWidget *now)
{
    // Runs only when focus moves into the panel from a widget outside it or from none. Moves
    // between the panel's own widgets do not count, so PanelEnter runs once per entry.
    if (now && Panel->isAncestorOf(now) && !(old && Panel->isAncestorOf(old)))
        PanelEnter();
}

void TfrmAddresses::cxDBMemo1Click()
{
    btnEditAddress->setFocus();
}

bool TfrmAddresses::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the memo's viewport is consumed, so a click does not give the read-only memo
    // focus. Every other event goes to the base class.
    if (watched == cxDBMemo1->viewport() && event->type() == QEvent::MouseButtonPress) {
        cxDBMemo1Click();
        return true;
    }
    return TfrmKZOFrame::eventFilter(watched, event);
}

void TfrmAddresses::SearchEditChange()
{
    // Stopping and then starting restarts the full 500 ms wait on every change.
    TimerSlowSearch->stop();
    TimerSlowSearch->start();
}

void TfrmAddresses::TimerSlowSearchTimer()
{
    TimerSlowSearch->stop();
    guardDb(this, [&] {
        // The filter uses the text as it stands when the timer fires, not as it was at the
        // keystroke.
        m_data.dbAddress->setFilterSQL(addresses::searchCondition(*m_data.MyConnection, SearchEdit->text()));
    });
    // After each search the large "Next" is reset to disabled, with default colours and black
    // text, so an earlier choice does not carry over. It is enabled again only with an open cart
    // of at least one line and exactly one matching address: one match with 2 cart lines enables
    // it, two matches do not.
    btnCheckOut->setEnabled(false);
    btnCheckOut->setColors(kzo::clDefault, kzo::clDefault, 0x000000, btnCheckOut->hotTextColor());
    if (m_data.dbShoppingCart->isOpen() && cartLines() >= 1 && m_data.dbAddress->recordCount() == 1)
        btnCheckOut->setEnabled(true);
}

void TfrmAddresses::btnNewAddressClick()
{
    // The final true opens the dialog for a new address; btnEditAddressClick passes false to edit
    // the current one.
    guardDb(this, [&] { EditAddress(this, m_data, m_session, region(), true); });
}

void TfrmAddresses::btnEditAddressClick()
{
    const Query &a = *m_data.dbAddress;
    // Without a current row there is nothing to edit, so the click does nothing.
    if (!a.isOpen() || a.recNo() < 0)
        return;
    guardDb(this, [&] { EditAddress(this, m_data, m_session, region(), false); });
}

void TfrmAddresses::cxButton3Click()
{
    Query &a = *m_data.dbAddress;
    if (!a.isOpen() || a.recNo() < 0)
        return;
    // Addresses of type BT and those with a negative country_id are refused with a message before
    // the user is asked anything; only the remaining ones reach the confirmation.
    if (a.asString(QStringLiteral("address_type")) == QLatin1String("BT")) {
        ShowMessageDialog(this, addresses::senderAddressNotDeletedText());
        return;
    }
    if (a.asInt(QStringLiteral("country_id")) < 0) {
        ShowMessageDialog(this, addresses::warehouseAddressNotDeletedText());
        return;
    }
    if (!AskYesNo(this, addresses::deleteQuestion(a.asString(QStringLiteral("company"))), true))
        return;
    // The dataset goes through guardAddressWrites before the delete runs inside guardDb.
    addresses::guardAddressWrites(a);
    guardDb(this, [&] { a.deleteRecord(); });
}

QString TfrmAddresses::currentAddressId() const
{
    const Query &a = *m_data.dbAddress;
    return a.isOpen() && a.recNo() >= 0 ? a.asString(QStringLiteral("user_info_id")) : QString();
}

void TfrmAddresses::btnMoveStockClick()
{
    // The current address id is taken before the dialog, so a change of current row can be seen
    // afterwards.
    const QString before = currentAddressId();
    bool chosen = false;
    const bool done = guardDb(this, [&] { chosen = ChooseExternalWarehouse(this, m_data, m_session, region()); });
    // Both guardDb and the dialog must succeed; a cancelled dialog or a failed call falls through
    // to the check below.
    if (done && chosen) {
        btnCheckOutClick(); // whether the button is enabled or not
        return;
    }
    // Back on the region's list. Where the address chosen before is not the
    // current one any more (gone meanwhile), nothing is chosen: "Next" waits
    // for the user's choice.
    if (currentAddressId() != before)
        for (kzo::ThemedButton *b : {btnCheckOut, btnCheckoutExtra})
            b->setEnabled(false);
}
