/*
 * Builds the stock list screen: a report grid over one query, with a side column of region,
 * publish and stock switches, a search box, a row height box and the focused SKU's picture, and a
 * row of print, save and mail buttons. Every switch, region choice and delayed search leads to
 * rebuild, which turns the current choices into one SQL condition and hands it to applyCondition.
 * The grid reads pictures separately for the rows it needs and signals when they arrive.
 * Initialize must run before the list has rows; ConnectionRestored either reads everything again
 * or re-reads on the same SKU.
 */
#include "backoffice/stocklist.h"

#include "backoffice/reportactions.h"
#include "backoffice/reportgrid.h"
#include "backoffice/reportlogic.h"
#include "db/batch.h"
#include "db/clock.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/query.h"
#include "platform/gridstyles.h"
#include "platform/widgethelpers.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using kzo::db::DbError;
using reports::RegionItem;

namespace {

// Each toggle button's caption doubles as its state: rebuild compares the caption against these
// strings, so a changed caption text changes the filter.
const QString kInclude = QStringLiteral("Include Unpublished");
const QString kExclude = QStringLiteral("Exclude Unpublished");
const QString kHide = QStringLiteral("Hide Out-of-Stock");
const QString kShow = QStringLiteral("Show Out-of-Stock");

} // namespace

TfrmStockList::TfrmStockList(TMainData &data, kzo::Session &session, QWidget *parent)
    : TfrmKZOFrame(parent), m_data(data), m_session(session)
{
    setObjectName(QStringLiteral("frmStockList"));
    // The query is only prepared here; it is first opened in Initialize.
    dbStockList = reports::screenQuery(this, data.MyConnection, QStringLiteral("dbStockList"), reports::stockListSql());
    auto *title = reports::titleLabel(QStringLiteral("cxLabel11"), QStringLiteral("Stock List"), Panel);

    grid = new reports::ReportGrid(dbStockList, reports::stockListColumns(), true, Panel);
    grid->view()->setObjectName(QStringLiteral("StockView"));
    // The list comes without pictures: those of the rows shown or printed are read apart.
    grid->readPicturesApart(
        [conn = data.MyConnection](const QStringList &skus) { return reports::picturesOfSkus(*conn, skus); });
    // The focused row's picture shows once it has come.
    connect(grid, &reports::ReportGrid::picturesRead, this, &TfrmStockList::StockViewFocusedRecordChanged);
    grid->setStyles(kzo::StyleRows);
    // Matches RowHeightEdit's starting value of 32, so the box and the grid agree before the user
    // changes anything.
    grid->view()->verticalHeader()->setDefaultSectionSize(32);

    auto *side = new QVBoxLayout;
    side->setContentsMargins(8, 0, 8, 0);
    RegionBox = new QComboBox(Panel);
    RegionBox->setObjectName(QStringLiteral("RegionBox"));
    RegionBox->setMinimumContentsLength(18);
    side->addWidget(kzo::namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("Region :"), Panel, RegionBox));
    side->addWidget(RegionBox);
    // Starts on kInclude, which rebuild reads as "published only". This matches the
    // product_publish = 'Y' condition Initialize opens with. Clicking switches it to kExclude,
    // meaning all rows.
    btnPublished = kzo::namedButton(QStringLiteral("btnPublished"), kInclude, Panel);
    // Starts on kHide, which rebuild reads as "out-of-stock rows included". After a click it reads
    // kShow and only stocked rows are kept.
    btnOutofStock = kzo::namedButton(QStringLiteral("btnOutofStock"), kHide, Panel);
    side->addWidget(btnPublished);
    side->addWidget(btnOutofStock);
    const QStringList help{QStringLiteral("Click on the columns to sort"),
                           QStringLiteral("by that column."),
                           QStringLiteral("Click again on the same"),
                           QStringLiteral("column to reverse the"),
                           QStringLiteral("sort order"),
                           QStringLiteral("When the mousepointer is"),
                           QStringLiteral("over a column name the"),
                           QStringLiteral("grey funnel-icon can be"),
                           QStringLiteral("used to filter.")};
    side->addSpacing(8);
    // The labels are named cxLabel2 to cxLabel10, continuing after cxLabel1 for the region label.
    for (int i = 0; i < help.size(); ++i)
        side->addWidget(kzo::namedLabel(QStringLiteral("cxLabel%1").arg(i + 2), help[i], Panel));
    cxDBImage1 = reports::productPictureBox(180, Panel);
    // On a low window the picture gives way, never the fields below it.
    cxDBImage1->setMinimumHeight(60);
    // With Ignored vertically and stretch 1, the picture takes whatever height is left and may
    // shrink to its 60 pixel minimum.
    cxDBImage1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    side->addSpacing(8);
    side->addWidget(cxDBImage1, 1, Qt::AlignHCenter);
    auto *form = new QGridLayout;
    RowHeightEdit = new QSpinBox(Panel);
    RowHeightEdit->setObjectName(QStringLiteral("RowHeightEdit"));
    // The spin box limits the grid's row height to 16..400 pixels. RowHeightEditClick applies
    // every change directly.
    RowHeightEdit->setRange(16, 400);
    RowHeightEdit->setValue(32);
    auto *lblRow = kzo::namedLabel(QStringLiteral("cxLabel13"), QStringLiteral("RowHeight :"), Panel, RowHeightEdit);
    SearchEdit = new QLineEdit(Panel);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setMaxLength(64);
    auto *lblSearch = kzo::namedLabel(QStringLiteral("cxLabel12"), QStringLiteral("Search :"), Panel, SearchEdit);
    form->addWidget(lblRow, 0, 0);
    form->addWidget(RowHeightEdit, 0, 1);
    form->addWidget(lblSearch, 1, 0);
    form->addWidget(SearchEdit, 1, 1);
    side->addLayout(form);
    reports::layOutGridWithSide(contentLayout(), title, grid, side);

    cxButton1 = kzo::namedButton(QStringLiteral("cxButton1"), QStringLiteral("Print"), Panel);
    cxButton2 = kzo::namedButton(QStringLiteral("cxButton2"), QStringLiteral("Save to Excel"), Panel);
    cxButton3 = kzo::namedButton(QStringLiteral("cxButton3"), QStringLiteral("Save to PDF"), Panel);
    btnEmail = kzo::namedButton(QStringLiteral("btnEmail"), QStringLiteral("Email Excel file"), Panel);
    btnEmail2 = kzo::namedButton(QStringLiteral("btnEmail2"), QStringLiteral("Email PDF file"), Panel);
    reports::placeActionButtons(bottomRow(), {cxButton1, cxButton2, cxButton3, btnEmail, btnEmail2});

    // The layout lambda is evaluated on each action, so printing and exporting use the row height
    // at that moment, not at construction.
    actions = new reports::ReportActions(grid, this, [this] { return layout(); });

    // A single 500 ms shot. SearchEditPropertiesChange restarts it on every keystroke, so the list
    // is rebuilt once typing pauses for half a second.
    Timer1 = kzo::namedSingleShot(this, QStringLiteral("Timer1"), 500, &TfrmStockList::Timer1Timer);
    // Started here, so the first rebuild also happens 500 ms after construction, whether or not
    // anything has been typed.
    Timer1->start();

    connect(btnPublished, &QPushButton::clicked, this, &TfrmStockList::btnPublishedClick);
    connect(btnOutofStock, &QPushButton::clicked, this, &TfrmStockList::btnOutofStockClick);
    connect(RegionBox, &QComboBox::activated, this, &TfrmStockList::RegionBoxChange);
    // textChanged fires on every edit, including edits made from code; each one only restarts the
    // timer.
    connect(SearchEdit, &QLineEdit::textChanged, this, &TfrmStockList::SearchEditPropertiesChange);
    connect(grid, &reports::ReportGrid::focusedRowChanged, this, &TfrmStockList::StockViewFocusedRecordChanged);
    connect(cxDBImage1, &reports::PictureBox::clicked, this, &TfrmStockList::cxDBImage1Click);
    connect(RowHeightEdit, &QSpinBox::valueChanged, this, &TfrmStockList::RowHeightEditClick);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmStockList::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TfrmStockList::cxButton2Click);
    connect(cxButton3, &QPushButton::clicked, this, &TfrmStockList::cxButton3Click);
    connect(btnEmail, &QPushButton::clicked, this, &TfrmStockList::btnEmailClick);
    connect(btnEmail2, &QPushButton::clicked, this, &TfrmStockList::btnEmail2Click);
}

void TfrmStockList::Initialize()
{
    const kzo::TTheme &t = kzo::theme();
    // Viewer accounts see the print, save and mail buttons but cannot use them. All other users
    // get them themed.
    const bool viewer = m_session.userType() == QLatin1String("Viewer");
    for (kzo::ThemedButton *b : {cxButton1, cxButton2, cxButton3, btnEmail, btnEmail2}) {
        if (viewer)
            b->setEnabled(false);
        else
            kzo::themeButton(b, t);
    }
    for (kzo::ThemedButton *b : {btnPublished, btnOutofStock, btnSluiten})
        kzo::themeButton(b, t);
    kzo::themeFonts(this, t);
    // In web mode only the two save buttons are hidden; printing and both mail buttons remain.
    if (m_web) {
        cxButton2->hide();
        cxButton3->hide();
    }

    guardDb(this, [&] {
        // The regions and the first view (published rows of the account's
        // regions, as the list will name them when it names any) in one exchange.
        const QString expected = reports::joinConditions(
            {QStringLiteral("product_publish = 'Y'"), reports::accountRegions(m_session).filter});
        // The Prefetched object holds the results of both statements for the duration of this
        // block, so the readRegionBox and open calls below can be served from it instead of making
        // separate round trips.
        const kzo::db::Prefetched held(
            *m_data.MyConnection,
            {reports::reportRegionsStatement(m_session), dbStockList->openingStatement(expected)});
        reports::readRegionBox(RegionBox, *m_data.MyConnection, m_session, m_regions, m_region);
        // When no region could be read, MatchesNothing keeps the list empty instead of showing
        // every region's stock.
        dbStockList->setFilterSQL(
            reports::joinConditions({QStringLiteral("product_publish = 'Y'"),
                                     m_regions.items.isEmpty() ? reports::MatchesNothing : m_regions.filter}));
        dbStockList->open();
    });
    // The footers follow the rows read (the grid's own reset).
    grid->focusFirstRow();
}

void TfrmStockList::ConnectionRestored()
{
    // An empty region list means Initialize failed to read the regions. They are read again and
    // the full condition is rebuilt, search text included.
    if (m_regions.items.isEmpty()) {
        // The regions could not be read: the list follows them, as chosen.
        reports::readRegionBox(RegionBox, *m_data.MyConnection, m_session, m_regions, m_region);
        rebuild(true);
        return;
    }
    // The list with the region, switches and search as they stand, on the same SKU.
    grid->readAgain({dbStockList}, {QStringLiteral("product_sku")});
}

void TfrmStockList::applyCondition(const QString &condition)
{
    guardDb(this, [&] {
        // If an earlier open failed, the query is still closed, so setting the filter alone would
        // not read anything.
        if (!dbStockList->isOpen()) {
            dbStockList->setFilterSQL(condition);
            dbStockList->open();
        } else {
            dbStockList->setFilterSQL(condition);
        }
    });
    // Each new condition moves the focus to the first row. The picture is then set explicitly, so
    // it follows that row even when the focus signal does not fire.
    grid->focusFirstRow();
    StockViewFocusedRecordChanged();
}

void TfrmStockList::rebuild(bool withSearch)
{
    reports::StockListChoice choice;
    // The checks follow the captions, not the clicks: kInclude on btnPublished limits the list to
    // published rows, and kShow on btnOutofStock limits it to rows with stock.
    choice.publishedOnly = btnPublished->text() == kInclude;
    // pieceOf maps the chosen region (all, several, or one id) to its part of the condition.
    choice.regionPiece = m_regions.pieceOf(m_region);
    choice.inStockOnly = btnOutofStock->text() == kShow;
    if (withSearch)
        choice.search = SearchEdit->text();
    applyCondition(reports::stockListCondition(*m_data.MyConnection, choice));
}

void TfrmStockList::btnPublishedClick()
{
    // Flips the caption first, so the rebuild that follows reads the new state.
    btnPublished->setText(btnPublished->text() == kInclude ? kExclude : kInclude);
    rebuild(true);
}

void TfrmStockList::btnOutofStockClick()
{
    btnOutofStock->setText(btnOutofStock->text() == kHide ? kShow : kHide);
    rebuild(true);
}

void TfrmStockList::RegionBoxChange()
{
    // chosenRegion returns false when the choice does not change the region, and then nothing is
    // re-read.
    if (!reports::chosenRegion(RegionBox, m_regions, m_region))
        return;
    // The search text still counts: it stays in its box and in the list.
    rebuild(true);
}

void TfrmStockList::SearchEditPropertiesChange()
{
    // Stopping before starting restarts the full 500 ms even when the timer is already running.
    Timer1->stop();
    Timer1->start();
}

void TfrmStockList::Timer1Timer()
{
    // A single-shot timer is already stopped by the time it fires; stopping it again is harmless.
    Timer1->stop();
    rebuild(true);
}

void TfrmStockList::StockViewFocusedRecordChanged()
{
    // Empty until the row's picture has come (picturesRead shows it then).
    cxDBImage1->setPictureData(grid->pictureOfRow(grid->focusedDatasetRow()));
}

void TfrmStockList::cxDBImage1Click()
{
    const int row = grid->focusedDatasetRow();
    const int col = dbStockList->fieldIndex(QStringLiteral("product_sku"));
    // Both indexes are -1 when nothing is focused or the column is missing. Nothing opens in
    // either case.
    if (row >= 0 && col >= 0)
        reports::showPublishedProduct(this, m_data, m_session, dbStockList->valueAt(row, col).toString());
}

void TfrmStockList::RowHeightEditClick()
{
    grid->view()->verticalHeader()->setDefaultSectionSize(RowHeightEdit->value());
}

reports::ReportLayout TfrmStockList::layout() const
{
    reports::ReportLayout l;
    l.caption = QStringLiteral("Brolto Stock Report");
    l.creator = QStringLiteral("QORL");
    // Converts the pixel row height at 96 pixels per inch using 25.4 per inch, then scales by 0.6,
    // with a floor of 6. For example, 32 gives 32 × 25.4 / 96 × 0.6 = 5.08, which is raised to 6;
    // 100 gives 15.875.
    l.rowHeight = qMax(6.0, RowHeightEdit->value() * 25.4 / 96.0 * 0.6);
    l.sheetName = QStringLiteral("StockReport");
    return l;
}

// ---- Report actions --------------------------------------------------------------

void TfrmStockList::cxButton1Click()
{
    actions->print();
}

void TfrmStockList::cxButton2Click()
{
    // The file name is built from the local time and the region's text as shown in the box, such
    // as the name of a single region.
    actions->saveXlsx(reports::stockListSaveName(kzo::localNow(), RegionBox->currentText()));
}

void TfrmStockList::cxButton3Click()
{
    actions->savePdf(reports::stockListPdfTitle(kzo::localNow(), RegionBox->currentText()));
}

void TfrmStockList::mailReport(reports::ReportFile kind, kzo::ThemedButton *button)
{
    // The route lambda runs only when a mail is actually sent, so it uses the region and web mode
    // current at that time.
    actions->mailFrom(button, true, kind, reports::stockListMail(kind, kzo::localNow(), RegionBox->currentText()),
                      [this] { return reports::mailRoute(m_data, m_session, m_region.id, m_web, 120); });
}

void TfrmStockList::btnEmailClick()
{
    mailReport(reports::ReportFile::Xlsx, btnEmail);
}

void TfrmStockList::btnEmail2Click()
{
    mailReport(reports::ReportFile::Pdf, btnEmail2);
}
