/*
 * Builds a report screen that lists the order lines of one chosen SKU over a date range and
 * region, with print, save and mail actions. The constructor creates the order-line and SKU-list
 * queries, lays out the controls and connects each one to a slot. Initialize then fills the SKU
 * box and the regions and reads the first SKU's lines. Every change of SKU, dates or region ends
 * in UpdateFilter, which sets the query's sku parameter and condition and records the SKU it read
 * in m_shownSku. Escape and Tab in the SKU box work against that recorded SKU, and typed dates
 * reach UpdateFilter through a 400 ms single-shot timer.
 */
#include "backoffice/productorderdetail.h"

#include "backoffice/reportactions.h"
#include "backoffice/reportgrid.h"
#include "db/batch.h"
#include "db/clock.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/displayformats.h"
#include "db/query.h"
#include "platform/dateedit.h"
#include "platform/gridstyles.h"
#include "platform/widgethelpers.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using kzo::db::DbError;
using reports::RegionItem;

namespace {

// The date editors' "no date": their minimum, shown blank.
const QDate kNoDate(1900, 1, 1);

// Makes a calendar-popup date editor whose minimum, kNoDate, stands for "no date". The special
// value text of one space shows that minimum as a blank field, and range() reads a blank editor as
// an open side of the range. The display format is the one the database layer uses for dates, so
// the report shows dates in the same form.
QDateEdit *dateEdit(const QString &name, QWidget *parent)
{
    auto *e = new kzo::DateEdit(parent);
    e->setObjectName(name);
    e->setCalendarPopup(true);
    e->setMinimumDate(kNoDate);
    e->setSpecialValueText(QStringLiteral(" "));
    e->setDisplayFormat(kzo::db::dateFormat());
    kzo::setDatePopup(e->calendarWidget());
    e->setMinimumWidth(120);
    return e;
}

} // namespace

// Creates the two queries, the widgets and the layout, and connects every control to its slot. The
// SKU list, the regions and the order lines are read later, by Initialize.
TfrmProductOrderDetail::TfrmProductOrderDetail(TMainData &data, kzo::Session &session, QWidget *parent)
    : TfrmKZOFrame(parent), m_data(data), m_session(session)
{
    setObjectName(QStringLiteral("frmProductOrderDetail"));
    dbOrderDetail =
        reports::screenQuery(this, data.MyConnection, QStringLiteral("dbOrderDetail"), reports::orderDetailSql());
    dbSkuList = reports::screenQuery(this, data.MyConnection, QStringLiteral("dbSkuList"), reports::skuListSql());
    auto *title = reports::titleLabel(QStringLiteral("cxLabel1"), QStringLiteral("Product Order Detail Report"), Panel);

    grid = new reports::ReportGrid(dbOrderDetail, reports::orderDetailColumns(), true, Panel);
    grid->view()->setObjectName(QStringLiteral("ProductView"));
    grid->setStyles(kzo::StyleRows);

    // SKU box: the SKU list with descriptions in its drop-down.
    SKUEdit = new QComboBox(Panel);
    SKUEdit->setObjectName(QStringLiteral("SKUEdit"));
    SKUEdit->setEditable(true);
    SKUEdit->setInsertPolicy(QComboBox::NoInsert);
    SKUEdit->setMinimumContentsLength(20);
    // A table view for the drop-down, so each row shows the SKU and its description side by side.
    // The 600-pixel minimum width gives room for the two column widths that fillSkuList sets (150
    // + 430).
    auto *skuView = new QTableView(SKUEdit);
    skuView->setSelectionBehavior(QAbstractItemView::SelectRows);
    skuView->verticalHeader()->hide();
    skuView->horizontalHeader()->setStretchLastSection(true);
    skuView->setMinimumWidth(600);
    // A two-column model that fillSkuList fills. The box shows and searches column 0 (the SKU);
    // nameOfSku reads the name from column 1 of the same row.
    SKUEdit->setModel(new QStandardItemModel(0, 2, SKUEdit));
    SKUEdit->setView(skuView);
    // The box itself takes the focus (its line edit only hears of it from
    // the box), so entering it is seen here; Tab and Escape in its open
    // list too.
    SKUEdit->installEventFilter(this);
    // The view gets the filter as well, because while the list is open it holds the focus, and Tab
    // and Escape go to it rather than to the box.
    skuView->installEventFilter(this);
    auto *lblSkuCaption = kzo::namedLabel(QStringLiteral("cxLabel2"), QStringLiteral("SKU"), Panel, SKUEdit);
    // Shows the name of the chosen SKU; fillSkuList and UpdateFilter set it.
    lblSKU = kzo::namedLabel(QStringLiteral("lblSKU"), QString(), Panel);

    StartDate = dateEdit(QStringLiteral("StartDate"), Panel);
    auto *lblStart = kzo::namedLabel(QStringLiteral("cxLabel3"), QStringLiteral("Start Date :"), Panel, StartDate);
    EndDate = dateEdit(QStringLiteral("EndDate"), Panel);
    auto *lblEnd = kzo::namedLabel(QStringLiteral("cxLabel4"), QStringLiteral("End Date :"), Panel, EndDate);
    // Each calendar's Show event reaches eventFilter, so that an emptied date can open its
    // calendar at today.
    for (QDateEdit *e : {StartDate, EndDate})
        e->calendarWidget()->installEventFilter(this);
    cxButton1 = kzo::namedButton(QStringLiteral("cxButton1"), QStringLiteral("This Month"), Panel);
    cxButton2 = kzo::namedButton(QStringLiteral("cxButton2"), QStringLiteral("Last Month"), Panel);
    cxButton6 = kzo::namedButton(QStringLiteral("cxButton6"), QStringLiteral("This Year"), Panel);
    cxButton7 = kzo::namedButton(QStringLiteral("cxButton7"), QStringLiteral("Last Year"), Panel);
    cxButton5 = kzo::namedButton(QStringLiteral("cxButton5"), QStringLiteral("Since start"), Panel);
    RegionBox = new QComboBox(Panel);
    RegionBox->setObjectName(QStringLiteral("RegionBox"));
    RegionBox->setMinimumContentsLength(18);
    auto *lblRegion = kzo::namedLabel(QStringLiteral("lblRegion"), QStringLiteral("Region"), Panel, RegionBox);

    auto *top = new QGridLayout;
    top->setContentsMargins(0, 4, 0, 4);
    top->addWidget(lblSkuCaption, 0, 0);
    top->addWidget(SKUEdit, 0, 1);
    // The product's name on a line of its own: a long one runs under the
    // dates, not into them.
    top->addWidget(lblSKU, 2, 1, 1, 7);
    // The range: the two dates, then the buttons that set them.
    auto *dates = new QGridLayout;
    dates->setContentsMargins(0, 0, 0, 0);
    dates->addWidget(lblStart, 0, 0);
    dates->addWidget(StartDate, 0, 1);
    dates->addWidget(lblEnd, 1, 0);
    dates->addWidget(EndDate, 1, 1);
    top->addLayout(dates, 0, 2, 2, 2);
    auto *dateButtons = new QHBoxLayout;
    for (kzo::ThemedButton *b : {cxButton1, cxButton2, cxButton6, cxButton7, cxButton5})
        dateButtons->addWidget(b);
    // The range buttons sit to the right of the dates and span both of their rows.
    top->addLayout(dateButtons, 0, 4, 2, 1);
    top->addWidget(lblRegion, 0, 5);
    top->addWidget(RegionBox, 0, 6);
    // The last column takes the spare width, so the controls stay packed to the left.
    top->setColumnStretch(7, 1);

    contentLayout()->setContentsMargins(8, 8, 8, 4);
    contentLayout()->addWidget(title);
    contentLayout()->addLayout(top);
    contentLayout()->addWidget(grid, 1);

    Print = kzo::namedButton(QStringLiteral("Print"), QStringLiteral("Print"), Panel);
    cxButton8 = kzo::namedButton(QStringLiteral("cxButton8"), QStringLiteral("Save to Excel"), Panel);
    cxButton9 = kzo::namedButton(QStringLiteral("cxButton9"), QStringLiteral("Save to PDF"), Panel);
    btnEmail = kzo::namedButton(QStringLiteral("btnEmail"), QStringLiteral("Email Excel File"), Panel);
    btnEmail2 = kzo::namedButton(QStringLiteral("btnEmail2"), QStringLiteral("Email PDF File"), Panel);
    reports::placeActionButtons(bottomRow(), {Print, cxButton8, cxButton9, btnEmail, btnEmail2});

    // ReportActions gets the caption and sheet name through this callback each time it needs them.
    actions = new reports::ReportActions(grid, this, [this] { return layout(); });

    // Typing a date changes it part by part: the list is read once it rests.
    m_dateTimer = kzo::namedSingleShot(this, QStringLiteral("dateTimer"), 400, &TfrmProductOrderDetail::UpdateFilter);
    // QTimer::start restarts a running timer. If three date parts are typed 100 ms apart, the list
    // is read once, 400 ms after the third.
    connect(StartDate, &QDateEdit::dateChanged, m_dateTimer, qOverload<>(&QTimer::start));
    connect(EndDate, &QDateEdit::dateChanged, m_dateTimer, qOverload<>(&QTimer::start));

    // activated is emitted only for a choice the user makes. fillSkuList's setCurrentIndex
    // therefore starts no read on its own.
    connect(RegionBox, &QComboBox::activated, this, &TfrmProductOrderDetail::RegionBoxChange);
    connect(SKUEdit, &QComboBox::activated, this, &TfrmProductOrderDetail::SKUEditPropertiesCloseUp);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmProductOrderDetail::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TfrmProductOrderDetail::cxButton2Click);
    connect(cxButton6, &QPushButton::clicked, this, &TfrmProductOrderDetail::cxButton6Click);
    connect(cxButton7, &QPushButton::clicked, this, &TfrmProductOrderDetail::cxButton7Click);
    connect(cxButton5, &QPushButton::clicked, this, &TfrmProductOrderDetail::cxButton5Click);
    connect(Print, &QPushButton::clicked, this, &TfrmProductOrderDetail::PrintClick);
    connect(cxButton8, &QPushButton::clicked, this, &TfrmProductOrderDetail::cxButton8Click);
    connect(cxButton9, &QPushButton::clicked, this, &TfrmProductOrderDetail::cxButton9Click);
    connect(btnEmail, &QPushButton::clicked, this, &TfrmProductOrderDetail::btnEmailClick);
    connect(btnEmail2, &QPushButton::clicked, this, &TfrmProductOrderDetail::btnEmail2Click);
}

// Themes the buttons and fonts, sets this month as the range, reads the SKU list and regions, and
// then reads the first SKU's lines.
void TfrmProductOrderDetail::Initialize()
{
    const kzo::TTheme &t = kzo::theme();
    for (kzo::ThemedButton *b : {Print, cxButton1, cxButton2, cxButton6, cxButton7, cxButton5, cxButton8, cxButton9,
                                 btnEmail, btnEmail2, btnSluiten})
        kzo::themeButton(b, t);
    kzo::themeFonts(this, t);

    // setRange blocks the editors' signals, so the first range starts no timer; the read comes
    // from the UpdateFilter call at the end.
    setRange(reports::thisMonth(kzo::localNow().date()));
    guardDb(this, [&] {
        // The SKU list and the regions in one exchange; the first SKU's lines in the next.
        const kzo::db::Prefetched held(*m_data.MyConnection,
                                       {dbSkuList->openingStatement(), reports::reportRegionsStatement(m_session)});
        // fillSkuList and readRegionBox run while `held` is in scope, so they use the results
        // fetched with it.
        fillSkuList();
        reports::readRegionBox(RegionBox, *m_data.MyConnection, m_session, m_regions, m_region);
    });
    // No date read stays pending, since UpdateFilter reads straight after.
    m_dateTimer->stop();
    UpdateFilter();
}

void TfrmProductOrderDetail::ConnectionRestored()
{
    // What could not be read before is read now; the lines with the SKU,
    // dates and region as they stand, on the same line.
    if (SKUEdit->count() == 0)
        fillSkuList();
    if (m_regions.items.isEmpty())
        reports::readRegionBox(RegionBox, *m_data.MyConnection, m_session, m_regions, m_region);
    // An open order-line query is read again through the grid, which is given order_id and
    // order_item_sku. A closed one is read afresh by UpdateFilter.
    if (dbOrderDetail->isOpen())
        grid->readAgain({dbOrderDetail}, {QStringLiteral("order_id"), QStringLiteral("order_item_sku")});
    else
        UpdateFilter();
}

// Opens the SKU list, or refreshes it when it is already open. It copies each record's SKU and
// name into the box's model, sets the view's column widths, chooses the first SKU and shows its
// name. An empty list leaves no current item and a blank label; UpdateFilter then finds an empty
// SKU and reads nothing.
void TfrmProductOrderDetail::fillSkuList()
{
    dbSkuList->isOpen() ? dbSkuList->refresh() : dbSkuList->open();
    auto *model = static_cast<QStandardItemModel *>(SKUEdit->model());
    model->setHorizontalHeaderLabels({QStringLiteral("SKU"), QStringLiteral("Description")});
    const int skuCol = dbSkuList->fieldIndex(QStringLiteral("product_sku"));
    const int nameCol = dbSkuList->fieldIndex(QStringLiteral("product_name"));
    // Sizing the model to the record count first also drops rows left over from a longer earlier
    // list.
    model->setRowCount(dbSkuList->recordCount());
    for (int r = 0; r < dbSkuList->recordCount(); ++r) {
        model->setItem(r, 0, new QStandardItem(dbSkuList->valueAt(r, skuCol).toString()));
        model->setItem(r, 1, new QStandardItem(dbSkuList->valueAt(r, nameCol).toString()));
    }
    // The widths match the view's 600-pixel minimum: 150 for the SKU and 430 for the description.
    if (auto *view = qobject_cast<QTableView *>(SKUEdit->view())) {
        view->setColumnWidth(0, 150);
        view->setColumnWidth(1, 430);
    }
    SKUEdit->setCurrentIndex(dbSkuList->recordCount() > 0 ? 0 : -1);
    lblSKU->setText(dbSkuList->recordCount() > 0 ? dbSkuList->valueAt(0, nameCol).toString() : QString());
}

// Each editor that holds kNoDate leaves its side of the range as DateRange holds it by default.
// For example, a blank start with an end of 31 March gives a range with only an end.
reports::DateRange TfrmProductOrderDetail::range() const
{
    reports::DateRange r;
    if (StartDate->date() != kNoDate)
        r.start = StartDate->date();
    if (EndDate->date() != kNoDate)
        r.end = EndDate->date();
    return r;
}

// Blocks the editors' signals so that setting both dates starts no timer; every caller runs
// UpdateFilter itself. A side that is not a valid date is written as kNoDate and shows blank.
void TfrmProductOrderDetail::setRange(const reports::DateRange &range)
{
    const QSignalBlocker a(StartDate), b(EndDate);
    StartDate->setDate(range.start.isValid() ? range.start : kNoDate);
    EndDate->setDate(range.end.isValid() ? range.end : kNoDate);
}

// Stops a pending date read, so that a direct call and a resting timer do not read twice. With an
// empty SKU nothing is read and the label keeps its text.
void TfrmProductOrderDetail::UpdateFilter()
{
    m_dateTimer->stop();
    const QString sku = SKUEdit->currentText();
    if (sku.isEmpty())
        return;
    // The label takes the name the list gives this SKU, or nothing for a SKU the list does not
    // have.
    lblSKU->setText(nameOfSku(sku));
    guardDb(this, [&] {
        dbOrderDetail->setParam(QStringLiteral("sku"), sku);
        // The condition joins the date range with the region's piece on jos_vm_orders.country_id.
        dbOrderDetail->readWith(reports::orderDetailCondition(
            range(), m_regions.pieceOf(m_region, QStringLiteral("jos_vm_orders.country_id"))));
        // Set only once the read has returned. A read that throws leaves m_shownSku at the SKU
        // whose lines are still shown.
        m_shownSku = sku;
    });
    // The footers are worked out again even when the read failed, so they match the rows the grid
    // holds.
    grid->updateFooters();
}

// Reads again only when chosenRegion returns true; otherwise the lines stay as they are.
void TfrmProductOrderDetail::RegionBoxChange()
{
    if (!reports::chosenRegion(RegionBox, m_regions, m_region))
        return;
    UpdateFilter();
}

// Handles three cases: keys in the SKU box and its list, the box gaining focus, and a calendar
// being shown. Every event then goes on to the base frame's filter, except a key that skuBoxKey
// took.
bool TfrmProductOrderDetail::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == SKUEdit || watched == SKUEdit->view()) && event->type() == QEvent::KeyPress
        && skuBoxKey(static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == SKUEdit && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Only mouse and Tab focus clear the box and open its list. Other reasons, such as the
        // list closing or the window being activated, keep the text.
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            QTimer::singleShot(0, this, &TfrmProductOrderDetail::SKUEditEnter);
    }
    auto *calendar = qobject_cast<QCalendarWidget *>(watched);
    if (calendar && event->type() == QEvent::Show) {
        // Only the two date editors' calendars have this filter, so any calendar that is not
        // StartDate's is EndDate's.
        const QDateEdit *edit = calendar == StartDate->calendarWidget() ? StartDate : EndDate;
        if (edit->date() == kNoDate) {
            // An emptied date opens its calendar at today, not at the editor's minimum.
            const QDate today = kzo::localNow().date();
            // The calendar's signals are blocked, so moving it to today does not write today into
            // the blank editor; the field stays empty until a day is picked.
            const QSignalBlocker quiet(calendar);
            calendar->setSelectedDate(today);
            calendar->setCurrentPage(today.year(), today.month());
        }
    }
    return TfrmKZOFrame::eventFilter(watched, event);
}

// Clears the typed text and opens the list, ready for a new SKU; Escape brings back m_shownSku.
void TfrmProductOrderDetail::SKUEditEnter()
{
    SKUEdit->lineEdit()->clear();
    SKUEdit->showPopup();
}

// Escape is taken only when there is something to undo: the list is open, or the text differs from
// the shown SKU. Otherwise it passes on. Tab and Backtab are taken only while the list is open and
// neither Ctrl nor Alt is held.
bool TfrmProductOrderDetail::skuBoxKey(const QKeyEvent *key)
{
    const bool listOpen = SKUEdit->view()->isVisible();
    if (key->key() == Qt::Key_Escape && (listOpen || SKUEdit->currentText() != m_shownSku)) {
        // Back to the SKU whose lines are shown.
        SKUEdit->hidePopup();
        SKUEdit->setEditText(m_shownSku);
        return true;
    }
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (!tab || !listOpen || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // Tab closes the list and goes on to the next control, choosing the
    // row the user moved to in the list; without one the box shows the SKU
    // of the lines again.
    const QModelIndex at = SKUEdit->view()->currentIndex();
    // The text of the row the user moved to is the row's SKU (column 0); no current row gives an
    // empty string.
    const QString moved = at.isValid() ? SKUEdit->itemText(at.row()) : QString();
    // The list closes before the key is sent on. The resent key therefore finds the list hidden,
    // skuBoxKey returns false for it, and the box moves the focus instead of looping back here.
    SKUEdit->hidePopup();
    // Choosing the SKU already shown reads nothing again.
    if (!moved.isEmpty() && moved != m_shownSku) {
        SKUEdit->setCurrentIndex(at.row());
        SKUEditPropertiesCloseUp();
    } else {
        SKUEdit->setEditText(m_shownSku);
    }
    // The same key with the same modifiers goes to the box, so Tab and Backtab move focus as they
    // would without the list.
    QKeyEvent onward(QEvent::KeyPress, key->key(), key->modifiers());
    QCoreApplication::sendEvent(SKUEdit, &onward);
    return true;
}

void TfrmProductOrderDetail::SKUEditPropertiesCloseUp()
{
    UpdateFilter();
}

// A case-sensitive exact match is tried first, then an exact match that ignores case. For example,
// a typed "ab-12" against a listed "AB-12" misses the first search and hits the second. The result
// is the name in column 1 of the row found.
QString TfrmProductOrderDetail::nameOfSku(const QString &sku) const
{
    // The list's own spelling first; the database compares SKUs without regard to case.
    int i = SKUEdit->findText(sku, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0)
        i = SKUEdit->findText(sku, Qt::MatchFixedString);
    return i >= 0 ? SKUEdit->model()->index(i, 1).data().toString() : QString();
}

void TfrmProductOrderDetail::cxButton1Click()
{
    // Each range button sets its range from today's local date and then reads, without waiting for
    // the date timer.
    setRange(reports::thisMonth(kzo::localNow().date()));
    UpdateFilter();
}

void TfrmProductOrderDetail::cxButton2Click()
{
    setRange(reports::lastMonth(kzo::localNow().date()));
    UpdateFilter();
}

void TfrmProductOrderDetail::cxButton6Click()
{
    setRange(reports::thisYear(kzo::localNow().date()));
    UpdateFilter();
}

void TfrmProductOrderDetail::cxButton7Click()
{
    setRange(reports::lastYear(kzo::localNow().date()));
    UpdateFilter();
}

void TfrmProductOrderDetail::cxButton5Click()
{
    // An empty range blanks both editors, so no date limits the lines.
    setRange({});
    UpdateFilter();
}

// The caption and sheet name that ReportActions uses for printing and saving.
reports::ReportLayout TfrmProductOrderDetail::layout() const
{
    reports::ReportLayout l;
    l.caption = QStringLiteral("Product Order Detail Report");
    l.sheetName = QStringLiteral("OrderDetail");
    return l;
}

void TfrmProductOrderDetail::PrintClick()
{
    actions->print();
}

void TfrmProductOrderDetail::cxButton8Click()
{
    // The file name is built from the SKU and region texts as the boxes show them.
    actions->saveXlsx(reports::orderDetailSaveName(SKUEdit->currentText(), RegionBox->currentText()));
}

void TfrmProductOrderDetail::cxButton9Click()
{
    actions->savePdf(reports::orderDetailPdfTitle(SKUEdit->currentText(), RegionBox->currentText()));
}

// The route callback reads m_region.id when it runs, so it uses the region chosen at that time.
void TfrmProductOrderDetail::mailReport(reports::ReportFile kind, kzo::ThemedButton *button)
{
    // Greyed only for a mail by SMTP: the desktop mail client returns at once.
    actions->mailFrom(button, m_web, kind,
                      reports::orderDetailMail(kind, SKUEdit->currentText(), RegionBox->currentText(), m_web),
                      [this] { return reports::mailRoute(m_data, m_session, m_region.id, m_web, 60); });
}

void TfrmProductOrderDetail::btnEmailClick()
{
    mailReport(reports::ReportFile::Xlsx, btnEmail);
}

void TfrmProductOrderDetail::btnEmail2Click()
{
    mailReport(reports::ReportFile::Pdf, btnEmail2);
}
