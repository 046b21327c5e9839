#pragma once

#include "ordering/orderactions.h"
#include "platform/dateedit.h"
#include "shell/kzoframe.h"
#include "shell/session.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;
class TMainData;
namespace kzo::db {
class Connection;
class Query;
} // namespace kzo::db

// The conditions of the order list (added to TMainData::qryOrders as its
// FilterSQL) and the date ranges of its buttons. No widgets here.
namespace orderfilters {

// Who is looking and where.
struct Viewer
{
    int region = 0;      // the selected region: 0 all, -1 several, > 0 one
    QString moreCountry; // the account's further regions ("0" for none)
    int userId = 0;
    bool limitedShopper = false;
};

// The filter fields of the screen.
struct Fields
{
    QString orderText;   // "Filter by Order details :" as typed
    QString addressText; // "Filter by Address :" as typed
    QDateTime from;      // null: empty
    QDateTime until;     // null: empty
    bool pending = false;
};

// The account's further regions as the id list of "country_id in (...)":
// the whole numbers of the stored comma list, "0" when it holds none.
// (Only numbers reach the statement, whatever the column holds.)
QString regionList(const QString &moreCountry);

// The condition Initialize sets ("country_id=  2", the region list, the
// Limited Shopper's own orders).
QString initialCondition(const Viewer &v);

// The condition of the filter builder. Typed texts reach it only as quoted
// LIKE patterns (Connection::quoteLike).
//
// Our rule for the dates: From includes its whole first day and
// "Until (incl.)" its whole last day, whatever time of day the fields hold:
// cdate >= From's midnight, cdate <= Until's 23:59:59.
QString filterCondition(const kzo::db::Connection &c, const Fields &f, const Viewer &v);

// The region and Limited Shopper part that "Pending" and "Clear Filters"
// start from ("Country_id = '  2'" ...), plus "order_status = 'P'" when
// `pending`.
QString pendingCondition(const Viewer &v, bool pending);

// The stored Unix seconds (local wall clock counted as UTC) of a moment.
qint64 unixSeconds(const QDateTime &localWallClock);

struct Range
{
    QDateTime from;
    QDateTime until;
};
// Weeks run from Saturday to Friday: "This week" is the Saturday before the
// Monday of today's ISO week up to the Friday after it.
Range thisWeek(const QDate &today);
Range lastWeek(const QDate &today);
Range thisMonth(const QDate &today);
// Our rule: the calendar month before today's, on every day of the month.
Range lastMonth(const QDate &today);

} // namespace orderfilters

// A date field that holds a date-time or nothing: empty shows no text, a
// typed or picked date stands for its midnight, Delete empties the field.
class TDateFilterEdit : public kzo::DateEdit
{
    Q_OBJECT
public:
    explicit TDateFilterEdit(QWidget *parent = nullptr);

    QDateTime value() const { return m_value; }
    // A null value empties the field.
    void setValue(const QDateTime &value);
    void clearValue() { setValue(QDateTime()); }
    bool isEmptyValue() const { return !m_value.isValid(); }

Q_SIGNALS:
    // The value changed, typed, picked or set.
    void valueChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;

private:
    void userChangedDate(const QDate &date);
    // An empty field that the user starts to type in or step shows today's
    // date first, so its sections can be edited (the "no date" text has none).
    void startFromToday(bool typing = false);
    QDateTime m_value;
    bool m_setting = false;
};

// The order list: every order of the regions the user may see, newest
// first, with its lines; filters, the status actions and the documents.
class TfrmOrders : public TfrmKZOFrame
{
    Q_OBJECT
public:
    TfrmOrders(TMainData &data, kzo::Session &session, QWidget *parent = nullptr);
    ~TfrmOrders() override;

    void Initialize() override;
    void ConnectionRestored() override;
    TMainData &data() const { return m_data; }

    OrderGridModel *ordersModel() const { return m_orders; }
    OrderGridModel *linesModel() const { return m_lines; }

    // Who is looking, from the logged-in user and the main window's region.
    orderfilters::Viewer viewer() const;
    // The filter fields as they stand.
    orderfilters::Fields fields() const;

public Q_SLOTS:
    void AddressFilterChange();
    void FromFilterPropertiesEditValueChanged();
    void UntilFilterPropertiesEditValueChanged();
    void OrderDetailFilterChange();
    void btnThisWeekClick();
    void btnLastWeekClick();
    void btnThisMonthClick();
    void btnLastMonthClick();
    void btnPendingClick();
    void btnClearFiltersClick();
    void cxButton1Click();
    void cxButton2Click();

    void OrderviewFocusedRecordChanged();
    void btnShipClick();
    void btnCancelClick();
    void btnXMLClick();
    void btnXMLresendClick();
    void btnOrderDetailsClick();

    void btnOrderConfirmationClick();
    void btnDeliveryNoteClick();
    void btnPalletNoteClick();
    void btnExcelClick();

private:
    // Filters
    QLineEdit *OrderDetailFilter;
    QLineEdit *AddressFilter;
    TDateFilterEdit *FromFilter;
    TDateFilterEdit *UntilFilter;
    QLabel *PendingFilter; // invisible: the pending condition or empty
    kzo::ThemedButton *btnPending;
    kzo::ThemedButton *btnClearFilters;
    QTimer *TimerSlowSearch;

    // Grids
    QTableView *Orderview;
    kzo::ThemedButton *cxButton1; // "Prior"
    kzo::ThemedButton *cxButton2; // "Next"

    // Actions
    kzo::ThemedButton *btnOrderDetails;
    kzo::ThemedButton *btnShip;
    kzo::ThemedButton *btnCancel;
    kzo::ThemedButton *btnXML;
    kzo::ThemedButton *btnXMLresend;
    kzo::ThemedButton *btnOrderConfirmation;
    kzo::ThemedButton *btnDeliveryNote;
    kzo::ThemedButton *btnPalletNote;
    kzo::ThemedButton *btnExcel;

    // Widgets reached by their object names only
    kzo::ThemedButton *btnThisWeek;
    kzo::ThemedButton *btnLastWeek;
    kzo::ThemedButton *btnThisMonth;
    kzo::ThemedButton *btnLastMonth;
    QTableView *OrderLinesView;

    QString role() const;
    // The constructor's parts
    QGridLayout *buildFilters();
    void buildOrderList();
    QHBoxLayout *buildActions();
    void buildOrderLines();
    void wire();
    QString edition() const;
    int focusedOrderId() const;
    // Sets the list's condition; database errors are shown, not thrown.
    void applyCondition(const QString &condition, bool readAgain = false);
    void setRange(const orderfilters::Range &r);
    void setXmlColumnsShown(bool shown);
    void setRefColumnShown(bool shown);
    void rebuildColumns();
    // Re-reads the list and its details after an action, staying on the order.
    void reloadOrder(int orderId);
    // What reloadOrder reads when the order stays where it is: sent with
    // the action's last exchange, so that the re-read costs none of its own.
    QStringList reloadReads() const;
    void syncViewToDataset();
    // Widens the text columns to what the rows in view hold.
    void fitTextColumns();

    TMainData &m_data;
    kzo::Session &m_session;
    OrderGridModel *m_orders;
    OrderGridModel *m_lines;
    bool m_showRef = true;
    QList<int> m_columnWidths; // each column's width before fitting it to its texts
    bool m_showXml = false;
    bool m_syncing = false;
    QHash<qint64, QString> m_userNames;
    QHash<QString, QString> m_countryNames;
    bool m_userNamesValid = false;
    bool m_countryNamesValid = false;
};
