/*
 * Builds the order list screen: SQL conditions made from the filter fields and the viewer's region
 * and role, a date field that can stand empty, and the TfrmOrders frame with its grids and
 * actions. Typing and date changes start the 500 ms single-shot TimerSlowSearch; when it fires,
 * filterCondition turns the fields into a condition that applyCondition puts on qryOrders, opening
 * or reading it again. The orders grid shows qryOrders through OrderGridModel, and its focused row
 * follows the dataset's current row both ways, with m_syncing stopping the echo. Ship, cancel and
 * resend read or claim the order through orderactions, then reloadOrder finds the order again and
 * reads its lines. Initialize opens the datasets, sets which buttons are shown and themes the
 * widgets; ConnectionRestored reopens whatever is closed.
 */
#include "ordering/orders.h"

#include "db/batch.h"
#include "db/clock.h"
#include "db/connection.h"
#include "db/displayformats.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "db/typedtext.h"
#include "ordering/orderdocuments.h"
#include "platform/gridstyles.h"
#include "platform/widgethelpers.h"
#include "shell/datasetview.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/periods.h"
#include "shell/regions.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using kzo::namedButton;
using kzo::db::Column;
using kzo::db::DbError;
using kzo::db::fmtInt;

namespace orderfilters {

// Keeps only the comma-separated parts that parse as whole numbers and writes them back with
// QString::number, so nothing but digits and commas reaches the SQL. " 12, x,7 " gives "12,7". An
// empty or unreadable text gives "0", so "in (0)" stays valid SQL and matches no country.
QString regionList(const QString &moreCountry)
{
    QStringList ids;
    for (const QString &part : moreCountry.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids.append(QString::number(id));
    }
    return ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','));
}

namespace {

// Limits the list to the orders the viewer placed.
QString ownOrders(const Viewer &v)
{
    return QStringLiteral("jos_vm_orders.user_id = ") + fmtInt(v.userId, 4);
}

// Puts " and " only between parts, so the first part has no leading connector and an empty
// condition stays empty.
void andAppend(QString &c, const QString &part)
{
    if (!c.isEmpty())
        c += QStringLiteral(" and ");
    c += part;
}

} // namespace

// A region of -1 stands for the viewer's list of countries and one above 0 for a single country; 0
// and other negatives add no country part. A viewer with region 0 who is no limited shopper gets
// an empty condition.
QString initialCondition(const Viewer &v)
{
    QString c;
    if (v.region == -1)
        c = QStringLiteral("country_id in (") + regionList(v.moreCountry) + QLatin1Char(')');
    else if (v.region > 0)
        c = QStringLiteral("country_id=") + fmtInt(v.region, 3);
    if (v.limitedShopper)
        andAppend(c, ownOrders(v));
    return c;
}

// Reads the wall-clock date and time as if they were UTC, so no zone offset goes into the seconds:
// local midnight gives the seconds of that day's midnight in UTC. The cdate bounds below are
// written this way.
qint64 unixSeconds(const QDateTime &localWallClock)
{
    return QDateTime(localWallClock.date(), localWallClock.time(), Qt::UTC).toSecsSinceEpoch();
}

// Each filled filter adds one part, joined by "and": the order text and the address text each
// match any of their columns, the dates bound cdate, then come the region, the pending flag and
// the limited shopper's own orders. Empty fields add nothing, so with no fields and region 0 the
// condition is empty.
QString filterCondition(const kzo::db::Connection &conn, const Fields &f, const Viewer &v)
{
    QString c;
    if (!f.orderText.isEmpty()) {
        // Per column: a text a narrower column cannot hold matches nothing there.
        const auto t = [&](const char *column) {
            // The column's own name, without a table prefix, goes to quoteLikeFor:
            // "jos_vm_orders.order_id" is looked up as "order_id".
            return kzo::db::quoteLikeFor(conn, QStringLiteral("jos_vm_orders"),
                                         QString::fromLatin1(column).section('.', -1), f.orderText);
        };
        c = QStringLiteral("(customerref like ") + t("customerref");
        for (const char *column :
             {"customer_note", "deliveryinstr", "personalmsg", "jos_vm_orders.order_id", "jos_vm_orders.sendercomment"})
            c += QStringLiteral("or ") + QLatin1String(column) + QStringLiteral(" like ") + t(column);
        c += QLatin1Char(')');
    }
    // The address text is matched against the customer's address columns, each quoted for its own
    // column.
    if (!f.addressText.isEmpty()) {
        const auto a = [&](const char *column) {
            return kzo::db::quoteLikeFor(conn, QStringLiteral("jos_vm_order_user_info"), QString::fromLatin1(column),
                                         f.addressText);
        };
        QString part = QStringLiteral("(last_name like ") + a("last_name");
        for (const char *column : {"first_name", "company", "zip", "address_1", "address_2", "city"})
            part += QStringLiteral("or ") + QLatin1String(column) + QStringLiteral(" like ") + a(column);
        part += QLatin1Char(')');
        andAppend(c, part);
    }
    // TDateFilterEdit gives an invalid QDateTime when empty, so isValid is the test for a filled
    // date.
    const bool hasFrom = f.from.isValid();
    const bool hasUntil = f.until.isValid();
    if (hasFrom || hasUntil) {
        // The first second of From's day up to the last second of Until's day.
        const QString from = hasFrom ? fmtInt(unixSeconds(QDateTime(f.from.date(), QTime(0, 0))), 8) : QString();
        const QString until =
            hasUntil ? fmtInt(unixSeconds(QDateTime(f.until.date(), QTime(23, 59, 59))), 8) : QString();
        // Both dates give "between"; one date alone gives an open-ended bound on that side.
        if (hasFrom && hasUntil)
            andAppend(c, QStringLiteral("cdate between ") + from + QStringLiteral(" and ") + until);
        else if (hasFrom)
            andAppend(c, QStringLiteral("cdate >= ") + from);
        else
            andAppend(c, QStringLiteral("cdate <= ") + until);
    }
    // The same country rule as initialCondition, appended after the text and date parts.
    if (v.region > 0)
        andAppend(c, QStringLiteral("country_id = ") + fmtInt(v.region, 3));
    else if (v.region == -1)
        andAppend(c, QStringLiteral("country_id in (") + regionList(v.moreCountry) + QLatin1Char(')'));
    if (f.pending)
        andAppend(c, QStringLiteral("order_status = 'P'"));
    if (v.limitedShopper)
        andAppend(c, ownOrders(v));
    return c;
}

// The condition of the Pending and Clear Filters buttons: only region, own orders and, when asked,
// the pending status, with no text or date parts. The single country is written here as a quoted
// text.
QString pendingCondition(const Viewer &v, bool pending)
{
    QString c;
    if (v.region > 0)
        c = QStringLiteral("Country_id = '") + fmtInt(v.region, 3) + QLatin1Char('\'');
    else if (v.region == -1)
        c = QStringLiteral("country_id in (") + regionList(v.moreCountry) + QLatin1Char(')');
    if (v.limitedShopper)
        andAppend(c, ownOrders(v));
    if (pending)
        andAppend(c, QStringLiteral("order_status = 'P'"));
    return c;
}

namespace {
// Includes the milliseconds, so a date time up to the very end of the last day falls inside the
// range.
const QTime kEndOfDay(23, 59, 59, 999);

// The whole days of `days`, from the first day's midnight to the last day's end.
Range wholeDays(const kzo::DateRange &days)
{
    return {QDateTime(days.start, QTime(0, 0)), QDateTime(days.end, kEndOfDay)};
}
} // namespace

// Qt numbers Monday 1 to Sunday 7, so monday is the Monday of today's week; the range runs from
// the Saturday two days before it to the Friday four days after it. On a Wednesday (day 3), monday
// is today minus 2, and the range runs from today minus 4 to today plus 2.
Range thisWeek(const QDate &today)
{
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    return wholeDays({monday.addDays(-2), monday.addDays(6 - 2)});
}

Range lastWeek(const QDate &today)
{
    // The same Saturday-to-Friday span moved seven days back.
    const Range r = thisWeek(today);
    return {r.from.addDays(-7), r.until.addDays(-7)};
}

Range thisMonth(const QDate &today)
{
    // The month's first day from midnight to its last day's end.
    return wholeDays(kzo::thisMonth(today));
}

Range lastMonth(const QDate &today)
{
    return wholeDays(kzo::lastMonth(today));
}

} // namespace orderfilters

// ---- Date field

TDateFilterEdit::TDateFilterEdit(QWidget *parent) : kzo::DateEdit(parent)
{
    // The calendar popup lets a date be picked with the mouse; the display format follows the
    // database's date format.
    setCalendarPopup(true);
    setDisplayFormat(kzo::db::dateFormat());
    kzo::setDatePopup(calendarWidget());
    // The lowest date stands for "no date" and shows nothing.
    setMinimumDate(QDate(1900, 1, 1));
    // QDateEdit shows the special value text while the date is at the minimum, so a single space
    // makes the "no date" field look blank.
    setSpecialValueText(QStringLiteral(" "));
    // Starts empty; this runs before the connection below, so no value change is reported for it.
    setDate(minimumDate());
    setToolTip(QStringLiteral("Delete empties the date"));
    // Every change the editor makes reaches userChangedDate, which keeps m_value and reports real
    // changes.
    connect(this, &QDateEdit::dateChanged, this, &TDateFilterEdit::userChangedDate);
}

// Sets the value from code; an invalid value empties the field. m_setting keeps userChangedDate
// from handling the editor's dateChanged, and m_value takes the full date time passed in, such as
// the 23:59:59.999 that setRange gives for Until. valueChanged goes out only when the value or its
// validity differs.
void TDateFilterEdit::setValue(const QDateTime &value)
{
    const QDateTime v = value.isValid() ? value : QDateTime();
    const bool changed = v != m_value || v.isValid() != m_value.isValid();
    m_setting = true;
    setDate(v.isValid() ? v.date() : minimumDate());
    m_setting = false;
    m_value = v;
    if (changed)
        Q_EMIT valueChanged();
}

// Maps the editor's date to the field's value: the minimum or an invalid date means empty, any
// other date its midnight. Nothing is reported while code sets the date or when the value stays
// the same, so repeated calls with one date emit once.
void TDateFilterEdit::userChangedDate(const QDate &date)
{
    if (m_setting)
        return;
    const QDateTime v = date == minimumDate() || !date.isValid() ? QDateTime() : QDateTime(date, QTime(0, 0));
    if (v == m_value && v.isValid() == m_value.isValid())
        return;
    m_value = v;
    Q_EMIT valueChanged();
}

void TDateFilterEdit::startFromToday(bool typing)
{
    // Today by the application's clock, kzo::localNow.
    QDate start = kzo::localNow().date();
    // Typing fills the day first: a month of 31 days takes every day typed
    // (the month before a shorter one always has 31).
    if (typing && start.daysInMonth() < 31)
        start = start.addMonths(-1);
    // The provisional date is set without being reported; the caller reports the value once the
    // key or step has been applied.
    m_setting = true;
    setDate(start);
    m_setting = false;
    // The cursor and selection go to the first section, so the typed digit replaces it.
    setCurrentSection(sectionAt(0));
    setSelectedSection(sectionAt(0));
}

// Delete with no modifier empties the field through clearValue and is consumed, so the editor does
// not treat it as an edit of the date.
void TDateFilterEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        clearValue();
        event->accept();
        return;
    }
    // A digit typed without Control, Alt or Meta counts as typing; Shift is allowed.
    const bool typing = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        && !event->text().isEmpty() && event->text().at(0).isDigit();
    if (typing && isEmptyValue()) {
        // A date typed by hand into the empty field: the digits go into its
        // first section, the other sections start at today's.
        startFromToday(true);
        // The base editor puts the digit into the first section of today's date.
        kzo::DateEdit::keyPressEvent(event);
        // Reports the typed date even when the editor emitted no dateChanged; if it did, the value
        // is already equal and this call returns early.
        userChangedDate(date());
        return;
    }
    kzo::DateEdit::keyPressEvent(event);
}

// Arrows and wheel step from today when the field is empty; that first step only fills the field
// with today and does not move it.
void TDateFilterEdit::stepBy(int steps)
{
    // Stepping an empty field starts at today, not at the "no date" one.
    if (isEmptyValue()) {
        startFromToday();
        userChangedDate(date());
        return;
    }
    QDateEdit::stepBy(steps);
}

QAbstractSpinBox::StepEnabled TDateFilterEdit::stepEnabled() const
{
    // At the minimum date the base would disable stepping down, so an empty field allows both
    // directions.
    if (isEmptyValue())
        return StepUpEnabled | StepDownEnabled;
    return QDateEdit::stepEnabled();
}

// The base press opens the calendar first; its page is turned to today's month afterwards.
void TDateFilterEdit::mousePressEvent(QMouseEvent *event)
{
    kzo::DateEdit::mousePressEvent(event);
    // An empty field opens its calendar on today's month, not on the "no date" one.
    if (isEmptyValue() && calendarWidget()) {
        const QDate today = kzo::localNow().date();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
}

// ---- The screen

namespace {

// Shown when the order is pending but emailversturen is still set, as found by readOrderState or
// reported as NotHandedOver.
const char *kNotProcessed = "Sorry order not processed yet, please wait a few minutes and retry";
// Shown when the order is gone or no longer pending, found before the dialog or reported by the
// claim as NotPending.
const char *kNoLongerPending = "This order was changed in the meantime and is no longer pending; nothing has been "
                               "changed. The list has been refreshed.";

} // namespace

// The parts are built before wire(), which connects their widgets, and buildFilters creates
// TimerSlowSearch, which wire() needs. buildOrderList runs rebuildColumns, which needs Orderview
// and m_orders already made.
TfrmOrders::TfrmOrders(TMainData &data, kzo::Session &session, QWidget *parent)
    : TfrmKZOFrame(parent), m_data(data), m_session(session)
{
    setObjectName(QStringLiteral("frmOrders"));

    auto *filters = buildFilters();
    buildOrderList();
    auto *actions = buildActions();
    buildOrderLines();

    contentLayout()->setContentsMargins(8, 8, 8, 4);
    contentLayout()->addLayout(filters);
    contentLayout()->addWidget(Orderview, 3);
    contentLayout()->addLayout(actions);
    contentLayout()->addWidget(OrderLinesView, 1);
    placeActionsLast({cxButton1, cxButton2, btnOrderDetails, btnShip, btnCancel, btnXML, btnXMLresend,
                      btnOrderConfirmation, btnDeliveryNote, btnPalletNote, btnExcel});

    wire();
}

// Creates the filter fields, the date buttons and the switch buttons and lays them out in one grid
// row. PendingFilter is a hidden label whose text is the pending flag that fields() reads.
QGridLayout *TfrmOrders::buildFilters()
{
    // ---- Filters
    OrderDetailFilter = new QLineEdit(Panel);
    OrderDetailFilter->setObjectName(QStringLiteral("OrderDetailFilter"));
    AddressFilter = new QLineEdit(Panel);
    AddressFilter->setObjectName(QStringLiteral("AddressFilter"));
    FromFilter = new TDateFilterEdit(Panel);
    FromFilter->setObjectName(QStringLiteral("FromFilter"));
    UntilFilter = new TDateFilterEdit(Panel);
    UntilFilter->setObjectName(QStringLiteral("UntilFilter"));
    PendingFilter = new QLabel(Panel);
    PendingFilter->setTextFormat(Qt::PlainText);
    PendingFilter->setObjectName(QStringLiteral("PendingFilter"));
    PendingFilter->hide();

    btnThisWeek = namedButton("btnThisWeek", QStringLiteral("This week"), Panel);
    btnLastWeek = namedButton("btnLastWeek", QStringLiteral("Last Week"), Panel);
    btnThisMonth = namedButton("btnThisMonth", QStringLiteral("This Month"), Panel);
    btnLastMonth = namedButton("btnLastMonth", QStringLiteral("Last Month"), Panel);
    btnPending = namedButton("btnPending", QStringLiteral("Pending"), Panel);
    btnClearFilters = namedButton("btnClearFilters", QStringLiteral("Clear Filters"), Panel);

    // Single-shot after 500 ms, it runs the search; the change handlers start or restart it.
    TimerSlowSearch =
        kzo::namedSingleShot(this, QStringLiteral("TimerSlowSearch"), 500, &TfrmOrders::OrderDetailFilterChange);

    // Side by side, each filter with its caption above it: the order
    // details, the address, the dates with the buttons that set them, and
    // the two buttons that switch the list.
    auto *filters = new QGridLayout;
    filters->setHorizontalSpacing(8);
    const auto captioned = [](QLabel *caption, QWidget *field) {
        auto *box = new QVBoxLayout;
        box->setSpacing(6);
        box->addWidget(caption);
        box->addWidget(field);
        box->addStretch(1);
        return box;
    };
    filters->addLayout(
        captioned(kzo::fieldCaption(QStringLiteral("lblOrderDetailFilter"), QStringLiteral("Filter by Order details :"),
                                    Panel, OrderDetailFilter),
                  OrderDetailFilter),
        0, 0);
    filters->addLayout(captioned(kzo::fieldCaption(QStringLiteral("lblAddressFilter"),
                                                   QStringLiteral("Filter by Address :"), Panel, AddressFilter),
                                 AddressFilter),
                       0, 1);
    auto *dates = new QGridLayout;
    dates->setHorizontalSpacing(8);
    dates->setVerticalSpacing(6);
    dates->addWidget(new QLabel(QStringLiteral("Filter by Orderdate :"), Panel), 0, 0, 1, 4);
    dates->addWidget(kzo::fieldCaption(QStringLiteral("lblFromFilter"), QStringLiteral("From :"), Panel, FromFilter), 1,
                     0);
    dates->addWidget(FromFilter, 1, 1);
    dates->addWidget(
        kzo::fieldCaption(QStringLiteral("lblUntilFilter"), QStringLiteral("Until (incl.) :"), Panel, UntilFilter), 1,
        2);
    dates->addWidget(UntilFilter, 1, 3);
    auto *dateButtons = new QHBoxLayout;
    dateButtons->setSpacing(6);
    for (QWidget *b : {btnThisWeek, btnLastWeek, btnThisMonth, btnLastMonth})
        dateButtons->addWidget(b);
    dates->addLayout(dateButtons, 2, 0, 1, 4);
    filters->addLayout(dates, 0, 2);
    auto *modeButtons = new QHBoxLayout;
    modeButtons->setSpacing(6);
    modeButtons->addWidget(btnPending);
    modeButtons->addWidget(btnClearFilters);
    // On the line of the fields, under an empty caption.
    auto *modeBox = new QVBoxLayout;
    modeBox->setSpacing(6);
    modeBox->addWidget(new QLabel(Panel));
    modeBox->addLayout(modeButtons);
    modeBox->addStretch(1);
    filters->addLayout(modeBox, 0, 3);
    filters->setColumnStretch(0, 2);
    filters->setColumnStretch(1, 2);
    // Column 4 holds nothing; its stretch takes the spare width, so the filter columns stay at the
    // left.
    filters->setColumnStretch(4, 1);
    return filters;
}

// The order model starts with no columns; rebuildColumns gives it the columns the grid shows.
// Status, shopper, country and XML cells are shown through display functions.
void TfrmOrders::buildOrderList()
{
    // ---- The list
    Orderview = new QTableView(Panel);
    Orderview->setObjectName(QStringLiteral("Orderview"));
    Orderview->setAccessibleName(QStringLiteral("Orders"));
    m_orders = new OrderGridModel(m_data.qryOrders, {}, this);
    m_orders->setDisplay(QStringLiteral("order_status"),
                         [](const QVariant &v) { return orderactions::listStatusCaption(v.toString()); });
    // Pending orders carry an icon beside their status caption.
    m_orders->setDecoration(QStringLiteral("order_status"), [](const QVariant &v) {
        return v.toString() == QLatin1String("P") ? pendingIcon() : QIcon();
    });
    // Account names are read from dbUsers into m_userNames the first time a cell asks after the
    // cache was invalidated. A closed list, or one missing the id or name field, leaves the cache
    // empty, and an unknown id shows an empty text.
    m_orders->setDisplay(QStringLiteral("user_id"), [this](const QVariant &v) {
        if (!m_userNamesValid) {
            m_userNames.clear();
            kzo::db::Query &users = *m_data.dbUsers;
            if (users.isOpen() && users.hasField(QStringLiteral("id")) && users.hasField(QStringLiteral("name"))) {
                const int id = users.fieldIndex(QStringLiteral("id"));
                const int name = users.fieldIndex(QStringLiteral("name"));
                for (int r = 0; r < users.recordCount(); ++r)
                    m_userNames.insert(users.valueAt(r, id).toLongLong(), users.valueAt(r, name).toString());
            }
            m_userNamesValid = true;
        }
        return v.isNull() ? QString() : m_userNames.value(v.toLongLong());
    });
    // Country names by three-letter code from dbShipCountry, filled the same lazy way; a code that
    // appears twice keeps its first name.
    m_orders->setDisplay(QStringLiteral("country"), [this](const QVariant &v) {
        if (!m_countryNamesValid) {
            m_countryNames.clear();
            kzo::db::Query &countries = *m_data.dbShipCountry;
            if (countries.isOpen() && countries.hasField(QStringLiteral("country_3_code"))
                && countries.hasField(QStringLiteral("country_name"))) {
                const int code = countries.fieldIndex(QStringLiteral("country_3_code"));
                const int name = countries.fieldIndex(QStringLiteral("country_name"));
                for (int r = 0; r < countries.recordCount(); ++r) {
                    const QString key = countries.valueAt(r, code).toString();
                    if (!m_countryNames.contains(key)) // the first match, as a lookup finds it
                        m_countryNames.insert(key, countries.valueAt(r, name).toString());
                }
            }
            m_countryNamesValid = true;
        }
        return v.isNull() ? QString() : m_countryNames.value(v.toString());
    });
    // Null shows nothing; any other value shows Yes or No by Dataset::toBool.
    m_orders->setDisplay(QStringLiteral("xmlverstuurd"), [](const QVariant &v) {
        if (v.isNull())
            return QString();
        return kzo::db::Dataset::toBool(v) ? QStringLiteral("Yes") : QStringLiteral("No");
    });
    // Any change to the accounts or countries marks that cache stale and tells the grid that all
    // its cells changed, so the names are read again.
    for (kzo::db::Query *lookup : {m_data.dbUsers, m_data.dbShipCountry}) {
        const bool users = lookup == m_data.dbUsers;
        auto invalidate = [this, users] {
            (users ? m_userNamesValid : m_countryNamesValid) = false;
            if (m_orders->rowCount() > 0)
                Q_EMIT m_orders->dataChanged(m_orders->index(0, 0),
                                             m_orders->index(m_orders->rowCount() - 1, m_orders->columnCount() - 1));
        };
        connect(lookup, &kzo::db::Dataset::reset, this, invalidate);
        connect(lookup, &kzo::db::Dataset::rowChanged, this, invalidate);
        connect(lookup, &kzo::db::Dataset::rowInserted, this, invalidate);
        connect(lookup, &kzo::db::Dataset::rowRemoved, this, invalidate);
        connect(lookup, &kzo::db::Dataset::rowsAppended, this, invalidate);
    }
    Orderview->setModel(m_orders);
    kzo::applyGridStyles(Orderview);
    rebuildColumns();
    // Column widths are set by rebuildColumns above; the last column stretches over what is left.
    styleOrderGrid(Orderview);
    Orderview->horizontalHeader()->setStretchLastSection(true);
    // After each new read of the orders, the text columns are widened to fit what they now hold.
    connect(m_data.qryOrders, &kzo::db::Dataset::reset, this, &TfrmOrders::fitTextColumns);
}

// Widens text columns to their contents, within limits. A cell needs its text width plus 14
// pixels, and 22 more when it shows an icon. The width is capped at 260 and never falls below the
// width rebuildColumns set: a text of 300 pixels in a column set to 150 gives min(314, 260) = 260,
// a text of 80 gives 150.
void TfrmOrders::fitTextColumns()
{
    // The texts the rows in view hold, up to a limit, so a reference or a
    // company shows whole; the last column takes what is left.
    // The first rows stand for the list: measuring thousands costs more
    // than it shows.
    const QList<Column> &cols = m_orders->columns();
    const QFontMetrics cells = Orderview->fontMetrics();
    const int rows = std::min(m_orders->rowCount(), 200);
    // The last column is skipped because it stretches; the m_columnWidths bound keeps the loop
    // inside the widths rebuildColumns recorded.
    for (int c = 0; c + 1 < cols.size() && c < m_columnWidths.size(); ++c) {
        if (cols.at(c).kind != Column::Text)
            continue;
        int fitted = 0;
        for (int r = 0; r < rows; ++r) {
            const QModelIndex i = m_orders->index(r, c);
            const int icon = m_orders->data(i, Qt::DecorationRole).isNull() ? 0 : 22;
            fitted =
                std::max(fitted, cells.horizontalAdvance(m_orders->data(i, Qt::DisplayRole).toString()) + icon + 14);
        }
        Orderview->setColumnWidth(c, std::max(m_columnWidths.at(c), std::min(fitted, 260)));
    }
}

// Ship and Cancel are shown by OrderviewFocusedRecordChanged, the XML button by Initialize for two
// roles, and resend only after the XML button is clicked, so all four start hidden.
QHBoxLayout *TfrmOrders::buildActions()
{
    cxButton1 = namedButton("cxButton1", QStringLiteral("Prior"), Panel);
    cxButton2 = namedButton("cxButton2", QStringLiteral("Next"), Panel);
    btnOrderDetails = namedButton("btnOrderDetails", QStringLiteral("Order Details"), Panel);
    btnShip = namedButton("btnShip", QStringLiteral("Change status to Shipped"), Panel);
    btnCancel = namedButton("btnCancel", QStringLiteral("Cancel this order"), Panel);
    btnXML = namedButton("btnXML", QStringLiteral("QOR XML info"), Panel);
    btnXMLresend = namedButton("btnXMLresend", QStringLiteral("XML hersturen"), Panel);
    btnOrderConfirmation = namedButton("btnOrderConfirmation", QStringLiteral("Print Order-confirmation"), Panel);
    btnDeliveryNote = namedButton("btnDeliveryNote", QStringLiteral("Print Delivery Note"), Panel);
    btnPalletNote = namedButton("btnPalletNote", QStringLiteral("Print Pallet Note"), Panel);
    btnExcel = namedButton("btnExcel", QStringLiteral("Export to Excel"), Panel);
    btnShip->hide();
    btnCancel->hide();
    btnXML->hide();
    btnXMLresend->hide();

    // Navigation and order actions on the left, the stretch, then the documents and the export on
    // the right.
    auto *actions = new QHBoxLayout;
    for (QWidget *b : {cxButton1, cxButton2, btnOrderDetails, btnShip, btnCancel, btnXML, btnXMLresend})
        actions->addWidget(b);
    actions->addStretch(1);
    for (QWidget *b : {btnOrderConfirmation, btnDeliveryNote, btnPalletNote, btnExcel})
        actions->addWidget(b);
    return actions;
}

// The lines grid shows QryOrderLines with fixed columns and widths; its status uses the line
// captions and the pending icon.
void TfrmOrders::buildOrderLines()
{
    // ---- The lines of the focused order
    OrderLinesView = new QTableView(Panel);
    OrderLinesView->setObjectName(QStringLiteral("OrderLinesView"));
    OrderLinesView->setAccessibleName(QStringLiteral("Order lines"));
    m_lines = new OrderGridModel(
        m_data.QryOrderLines,
        {{QStringLiteral("Quantity"), QStringLiteral("product_quantity"), 60, false, Column::Integer},
         {QStringLiteral("SKU"), QStringLiteral("order_item_sku"), 120},
         {QStringLiteral("Description"), QStringLiteral("order_item_name"), 330},
         {QStringLiteral("Unitprice"), QStringLiteral("product_item_price"), 90, false, Column::Money},
         {QStringLiteral("Total price"), QStringLiteral("product_final_price"), 90, false, Column::Money},
         {QStringLiteral("Status"), QStringLiteral("order_status"), 90}},
        this);
    m_lines->setAlignment(QStringLiteral("product_quantity"), Qt::AlignCenter);
    m_lines->setDisplay(QStringLiteral("order_status"),
                        [](const QVariant &v) { return orderactions::lineStatusCaption(v.toString()); });
    m_lines->setDecoration(QStringLiteral("order_status"), [](const QVariant &v) {
        return v.toString() == QLatin1String("P") ? pendingIcon() : QIcon();
    });
    OrderLinesView->setModel(m_lines);
    kzo::applyGridStyles(OrderLinesView);
    styleOrderGrid(OrderLinesView);
    OrderLinesView->horizontalHeader()->setStretchLastSection(true);
    setColumnWidths(OrderLinesView, m_lines->columns());
}

// Connects every filter, button and dataset signal once the widgets exist.
void TfrmOrders::wire()
{
    // ---- Wiring
    connect(OrderDetailFilter, &QLineEdit::textChanged, this, &TfrmOrders::AddressFilterChange);
    connect(AddressFilter, &QLineEdit::textChanged, this, &TfrmOrders::AddressFilterChange);
    // The date fields start the timer only when it is idle, so a date change does not push back a
    // search already waiting.
    connect(FromFilter, &TDateFilterEdit::valueChanged, this, &TfrmOrders::FromFilterPropertiesEditValueChanged);
    connect(UntilFilter, &TDateFilterEdit::valueChanged, this, &TfrmOrders::UntilFilterPropertiesEditValueChanged);
    connect(btnThisWeek, &QPushButton::clicked, this, &TfrmOrders::btnThisWeekClick);
    connect(btnLastWeek, &QPushButton::clicked, this, &TfrmOrders::btnLastWeekClick);
    connect(btnThisMonth, &QPushButton::clicked, this, &TfrmOrders::btnThisMonthClick);
    connect(btnLastMonth, &QPushButton::clicked, this, &TfrmOrders::btnLastMonthClick);
    connect(btnPending, &QPushButton::clicked, this, &TfrmOrders::btnPendingClick);
    connect(btnClearFilters, &QPushButton::clicked, this, &TfrmOrders::btnClearFiltersClick);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmOrders::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TfrmOrders::cxButton2Click);
    connect(btnOrderDetails, &QPushButton::clicked, this, &TfrmOrders::btnOrderDetailsClick);
    connect(btnShip, &QPushButton::clicked, this, &TfrmOrders::btnShipClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOrders::btnCancelClick);
    connect(btnXML, &QPushButton::clicked, this, &TfrmOrders::btnXMLClick);
    connect(btnXMLresend, &QPushButton::clicked, this, &TfrmOrders::btnXMLresendClick);
    connect(btnOrderConfirmation, &QPushButton::clicked, this, &TfrmOrders::btnOrderConfirmationClick);
    connect(btnDeliveryNote, &QPushButton::clicked, this, &TfrmOrders::btnDeliveryNoteClick);
    connect(btnPalletNote, &QPushButton::clicked, this, &TfrmOrders::btnPalletNoteClick);
    connect(btnExcel, &QPushButton::clicked, this, &TfrmOrders::btnExcelClick);

    // The grid's focused row is the list's current row, both ways.
    connect(Orderview->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // While syncViewToDataset moves the grid's row, m_syncing is set, so the view's
                // change does not go back to the dataset.
                if (m_syncing || !current.isValid())
                    return;
                guardDb(this, [&] { m_data.qryOrders->setRecNo(current.row()); });
            });
    // A new current order moves the grid's focus and decides again whether Ship and Cancel are
    // shown.
    connect(m_data.qryOrders, &kzo::db::Dataset::currentChanged, this, [this] {
        syncViewToDataset();
        OrderviewFocusedRecordChanged();
    });
    // A change to the focused order's row, such as its status, can change whether Ship and Cancel
    // are shown.
    connect(m_data.qryOrders, &kzo::db::Dataset::rowChanged, this, [this](int row) {
        if (row == m_data.qryOrders->recNo())
            OrderviewFocusedRecordChanged();
    });
}

TfrmOrders::~TfrmOrders() = default;

// ---- Who is looking

QString TfrmOrders::role() const
{
    return m_session.userRole();
}

QString TfrmOrders::edition() const
{
    return m_session.edition();
}

// With a session user id of 0 only the region is filled; user id, country list and limited shopper
// keep their defaults. A null country list becomes "0", which regionList keeps as "0".
orderfilters::Viewer TfrmOrders::viewer() const
{
    orderfilters::Viewer v;
    v.region = m_session.region();
    if (m_session.userId() != 0) {
        v.userId = m_session.userId();
        const QVariant more = m_session.moreCountries();
        // The session's country list is read as text for regionList.
        v.moreCountry = more.isNull() ? QStringLiteral("0") : kzo::db::Dataset::toText(more);
        v.limitedShopper = m_session.userRole() == QLatin1String("Limited Shopper");
    }
    return v;
}

// Gathers what the filter widgets hold now; empty dates come out invalid.
orderfilters::Fields TfrmOrders::fields() const
{
    orderfilters::Fields f;
    f.orderText = OrderDetailFilter->text();
    f.addressText = AddressFilter->text();
    f.from = FromFilter->value();
    f.until = UntilFilter->value();
    // The pending flag is the hidden label's text, set only by the Pending button.
    f.pending = !PendingFilter->text().isEmpty();
    return f;
}

// -1 when the orders are closed or none is current; the action handlers treat any negative id as
// no order.
int TfrmOrders::focusedOrderId() const
{
    kzo::db::Query &q = *m_data.qryOrders;
    if (!q.isOpen() || q.recNo() < 0)
        return -1;
    return int(q.asInt(QStringLiteral("order_id")));
}

// ---- Set-up

void TfrmOrders::Initialize()
{
    // Every database step below runs inside guardDb.
    guardDb(this, [&] {
        kzo::db::Query &p = *m_data.dbParameters;
        // The Ref column is shown only when the region has a parameter row with a ToonCustomerRef
        // of "J".
        const bool showRef = regions::parameterRow(p, m_session.region()) >= 0
            && p.hasField(QStringLiteral("ToonCustomerRef"))
            && p.asString(QStringLiteral("ToonCustomerRef")) == QLatin1String("J");
        setRefColumnShown(showRef);

        kzo::db::Query &q = *m_data.qryOrders;
        const QString c = orderfilters::initialCondition(viewer());
        // Compared before setFilterSQL changes the filter, so a refresh happens only when the
        // condition stays what it was.
        const bool same = c.trimmed() == q.filterSQL().trimmed();
        // The orders, the accounts and the delivery countries in one
        // exchange; the focused order's lines in the next.
        QStringList reads{q.openingStatement(c)};
        // The account and country lists join the exchange only when they still need opening.
        for (kzo::db::Query *list : {m_data.dbUsers, m_data.dbShipCountry})
            if (!list->isOpen())
                reads << list->openingStatement();
        // held lives until the end of the lambda, across the opens and refreshes below.
        const kzo::db::Prefetched held(*m_data.MyConnection, reads);
        q.setFilterSQL(c);
        if (!q.isOpen())
            q.open();
        else if (same)
            q.refresh();
        // Run after the orders, so the lines follow the order the list now focuses on.
        m_data.QryOrderLines->refresh(); // opens a closed one
        if (!m_data.dbUsers->isOpen())
            m_data.dbUsers->open();
        if (!m_data.dbShipCountry->isOpen())
            m_data.dbShipCountry->open();
    });

    OrderDetailFilter->setFocus();
    PendingFilter->clear();

    // Viewer users get neither the export nor the confirmation; the delivery and pallet notes stay
    // enabled.
    const bool viewerType = m_session.userType() == QLatin1String("Viewer");
    btnExcel->setEnabled(!viewerType);
    btnOrderConfirmation->setEnabled(!viewerType);
    const QString r = role();
    // Only these two roles see the XML button; its columns and the resend button come with its
    // click.
    btnXML->setVisible(r == QLatin1String("Shop Administrator") || r == QLatin1String("QOR Management"));

    const kzo::TTheme &t = kzo::theme();
    for (kzo::ThemedButton *b :
         {btnThisWeek, btnLastWeek, btnThisMonth, btnLastMonth, btnPending, btnClearFilters, cxButton1, cxButton2,
          btnOrderDetails, btnShip, btnCancel, btnXML, btnXMLresend, btnExcel})
        kzo::themeButton(b, t);
    // The document buttons are themed only when the confirmation is enabled, that is for users who
    // are not viewers.
    if (btnOrderConfirmation->isEnabled())
        for (kzo::ThemedButton *b : {btnOrderConfirmation, btnDeliveryNote, btnPalletNote})
            kzo::themeButton(b, t);
    kzo::themeFonts(this, t);

    // The dataset's current row may have changed during the opens, so the grid and Ship and Cancel
    // are brought into line.
    syncViewToDataset();
    OrderviewFocusedRecordChanged();
}

void TfrmOrders::ConnectionRestored()
{
    // The list with the filters as they stand (also when a failed search
    // left it closed), its lines and the names it shows.
    kzo::db::Query::openClosed({m_data.qryOrders, m_data.QryOrderLines, m_data.dbUsers, m_data.dbShipCountry});
    syncViewToDataset();
    OrderviewFocusedRecordChanged();
}

// ---- Columns

void TfrmOrders::rebuildColumns()
{
    // The model holds the columns the grid shows, so an export of the grid
    // has exactly those.
    QList<Column> cols;
    cols.append({QStringLiteral("QOR Order"), QStringLiteral("order_id"), 70});
    if (m_showRef)
        cols.append({QStringLiteral("Ref"), QStringLiteral("customerref"), 90});
    cols.append({QStringLiteral("Status"), QStringLiteral("order_status"), 110});
    cols.append({QStringLiteral("order_total"), QStringLiteral("order_total"), 80, false, Column::Money});
    cols.append({QStringLiteral("Shopper"), QStringLiteral("user_id"), 120});
    cols.append({QStringLiteral("orderdate"), QStringLiteral("orderdate"), 120, false, Column::DateTime});
    cols.append({QStringLiteral("company"), QStringLiteral("company"), 150});
    cols.append({QStringLiteral("contact"), QStringLiteral("contact"), 150});
    cols.append({QStringLiteral("city"), QStringLiteral("city"), 100});
    cols.append({QStringLiteral("country"), QStringLiteral("country"), 100});
    if (m_showXml) {
        cols.append({QStringLiteral("XML Verstuurd"), QStringLiteral("xmlverstuurd"), 80});
        cols.append({QStringLiteral("XML Datum"), QStringLiteral("xmldate"), 120, false, Column::DateTime});
    }
    // Setting the columns resets the model; m_syncing keeps the grid's row change that comes with
    // it from moving the dataset.
    m_syncing = true;
    m_orders->setColumns(cols);
    m_syncing = false;
    // On the first call from buildOrderList the view already has its model, so widths are set then
    // too.
    if (Orderview && Orderview->model()) {
        // At least the design width; wide enough for the caption and for a
        // date and time or an amount as the locale writes them.
        const QFontMetrics header = Orderview->horizontalHeader()->fontMetrics();
        const QFontMetrics cells = Orderview->fontMetrics();
        // A sample with two-digit day, month, hour and minute, about as wide as a date and time
        // gets in this locale.
        const QString sampleDate = kzo::db::dateTimeText(QDateTime(QDate(2026, 12, 28), QTime(23, 58)));
        m_columnWidths.clear();
        for (int c = 0; c < cols.size(); ++c) {
            // Each column is at least its design width and its caption plus 20 pixels; date and
            // money columns also fit the sample texts plus 14.
            int width = std::max(cols.at(c).width, header.horizontalAdvance(cols.at(c).title) + 20);
            if (cols.at(c).kind == Column::DateTime)
                width = std::max(width, cells.horizontalAdvance(sampleDate) + 14);
            if (cols.at(c).kind == Column::Money)
                width = std::max(width, cells.horizontalAdvance(kzo::db::moneyText(QVariant(999999.99))) + 14);
            Orderview->setColumnWidth(c, width);
            // m_columnWidths keeps these widths as the lower bound that fitTextColumns keeps.
            m_columnWidths << width;
        }
        // The reset dropped the grid's current row, so it is put back before the text columns are
        // measured.
        syncViewToDataset();
        fitTextColumns();
    }
}

// Rebuilds only on a real change, so repeated calls from Initialize keep the grid as it is.
void TfrmOrders::setRefColumnShown(bool shown)
{
    if (shown == m_showRef)
        return;
    m_showRef = shown;
    rebuildColumns();
}

void TfrmOrders::setXmlColumnsShown(bool shown)
{
    if (shown == m_showXml)
        return;
    m_showXml = shown;
    rebuildColumns();
}

// Moves the grid's focus to the dataset's current row. It does nothing when the grid has no
// selection model, the dataset is closed, the row is outside the model or the model has no
// columns, or the row is already current.
void TfrmOrders::syncViewToDataset()
{
    QItemSelectionModel *sel = Orderview->selectionModel();
    if (!sel)
        return;
    const int row = m_data.qryOrders->isOpen() ? m_data.qryOrders->recNo() : -1;
    if (row < 0 || row >= m_orders->rowCount() || m_orders->columnCount() == 0)
        return;
    if (sel->currentIndex().row() == row)
        return;
    m_syncing = true;
    const QModelIndex idx = m_orders->index(row, 0);
    sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Orderview->scrollTo(idx);
    m_syncing = false;
}

// ---- Filters

void TfrmOrders::applyCondition(const QString &condition, bool readAgain)
{
    guardDb(this, [&] {
        kzo::db::Query &q = *m_data.qryOrders;
        // Compared before setFilterSQL replaces the filter.
        const bool same = q.isOpen() && condition.trimmed() == q.filterSQL().trimmed();
        q.setFilterSQL(condition);
        if (!q.isOpen()) // also after a failed run, so the next condition is tried
            q.open();
        else if (same && readAgain)
            q.refresh();
    });
}

void TfrmOrders::AddressFilterChange()
{
    // Stop and start, so each change pushes the search 500 ms further.
    TimerSlowSearch->stop();
    TimerSlowSearch->start();
}

void TfrmOrders::FromFilterPropertiesEditValueChanged()
{
    if (!TimerSlowSearch->isActive())
        TimerSlowSearch->start();
}

void TfrmOrders::UntilFilterPropertiesEditValueChanged()
{
    if (!TimerSlowSearch->isActive())
        TimerSlowSearch->start();
}

// Runs when TimerSlowSearch fires; stopping it first lets a direct call replace a waiting search.
void TfrmOrders::OrderDetailFilterChange()
{
    TimerSlowSearch->stop();
    applyCondition(orderfilters::filterCondition(*m_data.MyConnection, fields(), viewer()));
}

// Each field emits valueChanged only when its value changes and starts the timer, so both dates go
// into one search.
void TfrmOrders::setRange(const orderfilters::Range &r)
{
    FromFilter->setValue(r.from);
    UntilFilter->setValue(r.until);
}

void TfrmOrders::btnThisWeekClick()
{
    setRange(orderfilters::thisWeek(kzo::localNow().date()));
}

void TfrmOrders::btnLastWeekClick()
{
    setRange(orderfilters::lastWeek(kzo::localNow().date()));
}

void TfrmOrders::btnThisMonthClick()
{
    setRange(orderfilters::thisMonth(kzo::localNow().date()));
}

void TfrmOrders::btnLastMonthClick()
{
    setRange(orderfilters::lastMonth(kzo::localNow().date()));
}

// The button's caption is the mode: "Pending" means the list shows every order and a click limits
// it to pending ones; "Show All" switches back. Text and date fields are emptied first, so the
// list shows only the region and status condition.
void TfrmOrders::btnPendingClick()
{
    FromFilter->clearValue();
    UntilFilter->clearValue();
    AddressFilter->clear();
    OrderDetailFilter->clear();
    const bool switchOn = btnPending->text() == QLatin1String("Pending");
    if (switchOn) {
        btnPending->setText(QStringLiteral("Show All"));
        PendingFilter->setText(QStringLiteral("order_status = 'P'"));
    } else {
        btnPending->setText(QStringLiteral("Pending"));
        PendingFilter->clear();
    }
    // The condition is applied at once instead of through the timer.
    applyCondition(orderfilters::pendingCondition(viewer(), switchOn));
    OrderDetailFilter->setFocus();
}

// Back to every order of the viewer, with the Pending button reset to its first caption.
void TfrmOrders::btnClearFiltersClick()
{
    btnPending->setText(QStringLiteral("Pending"));
    FromFilter->clearValue();
    UntilFilter->clearValue();
    AddressFilter->clear();
    OrderDetailFilter->clear();
    PendingFilter->clear();
    // Asked for by the user, so the list is read again even when the
    // condition stays the same.
    applyCondition(orderfilters::pendingCondition(viewer(), false), true);
    OrderDetailFilter->setFocus();
}

void TfrmOrders::cxButton1Click()
{
    guardDb(this, [&] {
        if (m_data.qryOrders->isOpen())
            m_data.qryOrders->prior();
    });
}

void TfrmOrders::cxButton2Click()
{
    guardDb(this, [&] {
        // Moving the current row sends currentChanged, which moves the grid and checks Ship and
        // Cancel.
        if (m_data.qryOrders->isOpen())
            m_data.qryOrders->next(); // reads the next page at the end of the rows held
    });
}

// ---- Actions

void TfrmOrders::OrderviewFocusedRecordChanged()
{
    kzo::db::Query &q = *m_data.qryOrders;
    QString status;
    int country = 0;
    if (q.isOpen() && q.recNo() >= 0) {
        status = q.asString(QStringLiteral("order_status"));
        country = int(q.asInt(QStringLiteral("country_id")));
    }
    if (const std::optional<bool> shown = orderactions::shipCancelVisible(role(), edition(), status, country)) {
        btnShip->setVisible(*shown);
        btnCancel->setVisible(*shown);
    }
}

// The statements reloadOrder will run: the orders always, the lines and the status list only when
// open, as reloadOrder refreshes them. They go with the ship or cancel commit.
QStringList TfrmOrders::reloadReads() const
{
    QStringList reads{m_data.qryOrders->openingStatement()};
    for (const kzo::db::Query *q : {m_data.QryOrderLines, m_data.dbOrderStatus})
        if (q->isOpen())
            reads << q->openingStatement();
    return reads;
}

// Reads the orders again and puts the focus back on orderId. The refresh may hold fewer rows than
// before, so more are read only until the old row number is held again. When the order is no
// longer listed, the old row number is kept within the rows: with row 9 of a list now 9 long, the
// focus goes to row 8. An empty list sets no row.
void TfrmOrders::reloadOrder(int orderId)
{
    kzo::db::Query &q = *m_data.qryOrders;
    const int oldRow = q.recNo();
    q.refresh();
    // Back to the order, reading no further than the rows held before.
    while (q.recordCount() <= oldRow && q.canFetchMore())
        q.fetchMore();
    const int idCol = q.fieldIndex(QStringLiteral("order_id"));
    int row = -1;
    for (int r = 0; r < q.recordCount() && idCol >= 0; ++r) {
        if (q.valueAt(r, idCol).toLongLong() == orderId) {
            row = r;
            break;
        }
    }
    if (row < 0 && q.recordCount() > 0)
        row = qBound(0, oldRow, q.recordCount() - 1);
    if (row >= 0)
        q.setRecNo(row);
    // Lines and status list are read again only when open, matching reloadReads.
    if (m_data.QryOrderLines->isOpen())
        m_data.QryOrderLines->refresh();
    if (m_data.dbOrderStatus->isOpen())
        m_data.dbOrderStatus->refresh();
    // The grid and Ship and Cancel follow the row found.
    syncViewToDataset();
    OrderviewFocusedRecordChanged();
}

// Ships the focused order after checking its state afresh and asking for the shipping texts, then
// reads the list again. An order pending but still waiting for the processor, or no longer
// pending, stops before the dialog.
void TfrmOrders::btnShipClick()
{
    const int id = focusedOrderId();
    if (id < 0)
        return;
    kzo::db::Connection &c = *m_data.MyConnection;
    // What the ship reads with its commit, inside the dialog, serves the
    // list read again after it.
    const kzo::db::HeldForAction action(c);
    guardDb(this, [&] {
        // The order as it is now, not as the list last read it.
        const orderactions::OrderState s = orderactions::readOrderState(c, id);
        // Pending with emailversturen still set: the processor has not taken the order over, so
        // nothing is asked or read again.
        if (s.exists && s.status == QLatin1String("P") && s.emailPending) {
            ShowMessageDialog(this, QString::fromLatin1(kNotProcessed));
            return;
        }
        // Gone or no longer pending: the list is read again so it shows the order as it now is.
        if (!s.exists || s.status != QLatin1String("P")) {
            ShowMessageDialog(this, QString::fromLatin1(kNoLongerPending));
            reloadOrder(id);
            return;
        }
        // Shipped from the dialog: a text the database refuses keeps it open.
        std::optional<orderactions::Outcome> shipped;
        // The texts are checked and the order shipped inside the confirmation's callback; a
        // DbError thrown there reaches the dialog, which stays open for the text to be changed.
        // shipped stays empty unless shipOrder returned.
        const ShippingConfirmation answer = AskShippingConfirmation(this, [&](const ShippingConfirmation &a) {
            orderactions::checkShippingTexts(c, a.shippingText, a.comment);
            shipped =
                orderactions::shipOrder(c, id, orderactions::shippingComment(a.shippingText, a.comment), reloadReads());
        });
        // A cancelled dialog, or one closed without a completed ship, leaves the list as it is.
        if (!answer.confirmed || !shipped)
            return;
        switch (*shipped) {
        case orderactions::Outcome::Done: break;
        case orderactions::Outcome::NotHandedOver: ShowMessageDialog(this, QString::fromLatin1(kNotProcessed)); break;
        case orderactions::Outcome::NotPending: ShowMessageDialog(this, QString::fromLatin1(kNoLongerPending)); break;
        }
        // Read again for every outcome, so the list shows the order as the database now holds it.
        reloadOrder(id);
    });
}

// Cancels the focused order once the user says yes; the stock return and the claim are in
// cancelOrder. Only NotPending gets a message here, and the list is read again for every outcome.
void TfrmOrders::btnCancelClick()
{
    const int id = focusedOrderId();
    if (id < 0)
        return;
    if (!AskYesNo(this,
                  QStringLiteral("Are you sure this order needs to be cancelled, items will be return to stock ?"),
                  false))
        return;
    guardDb(this, [&] {
        if (orderactions::cancelOrder(*m_data.MyConnection, id, reloadReads()) == orderactions::Outcome::NotPending)
            ShowMessageDialog(this, QString::fromLatin1(kNoLongerPending));
        reloadOrder(id);
    });
}

// The XML columns and the resend button stay shown until the screen builds them away.
void TfrmOrders::btnXMLClick()
{
    setXmlColumnsShown(true);
    btnXMLresend->show();
}

// Asks the processor to send the focused order again after a staff confirmation, then reads the
// list again.
void TfrmOrders::btnXMLresendClick()
{
    const int id = focusedOrderId();
    if (id < 0)
        return;
    if (!AskYesNo(this, QStringLiteral("Only to be used by Staff are you very sure ?"), false))
        return;
    guardDb(this, [&] {
        orderactions::resendOrder(*m_data.MyConnection, id);
        reloadOrder(id);
    });
}

// Opens the detail dialog on the table dataset filtered to the focused order. The table is closed
// after the dialog and after a DbError, and the list is read again only when the dialog reports a
// change. An order the filtered table does not find opens no dialog.
void TfrmOrders::btnOrderDetailsClick()
{
    kzo::db::Query &q = *m_data.qryOrders;
    if (!q.isOpen() || q.isEmpty())
        return;
    const int id = focusedOrderId();
    if (id < 0)
        return;
    kzo::db::Query &t = *m_data.tblOrders;
    bool changed = false;
    try {
        t.setFilterSQL(QStringLiteral("order_id = ") + fmtInt(id, 6));
        if (!t.isOpen())
            t.open();
        if (!m_data.dbOrderStatus->isOpen())
            m_data.dbOrderStatus->open();
        if (t.locate(QStringLiteral("order_id"), id))
            changed = ShowOrderDetails(this, m_data, m_session);
        t.close();
        if (changed)
            reloadOrder(id);
    } catch (const DbError &e) {
        t.close();
        ShowDbError(this, e);
    }
}

// ---- Documents (built beside the screen in orderdocuments)

void TfrmOrders::btnOrderConfirmationClick()
{
    // The documents are built from the datasets m_data holds; focus goes back to the orders grid.
    PrintOrderConfirmation(this, m_data);
    Orderview->setFocus();
}

void TfrmOrders::btnDeliveryNoteClick()
{
    PrintDeliveryNote(this, m_data);
    Orderview->setFocus();
}

void TfrmOrders::btnPalletNoteClick()
{
    PrintPalletNote(this, m_data);
    Orderview->setFocus();
}

void TfrmOrders::btnExcelClick()
{
    // The grid is passed so the export has the columns the grid shows.
    ExportOrders(this, m_data, Orderview);
    Orderview->setFocus();
}
