/*
 * Builds the product ranking screen: a report grid over one parameterised query, with combo boxes
 * for sort order, period and region, a picture of the focused SKU, and three chart buttons that
 * stay disabled. The period is written into the query's begin and end parameters by setPeriod just
 * before every read. The region choice becomes the query's filter through applyCondition, while a
 * period change re-reads with the current filter. Sorting is done in the view only, with no
 * re-read. The picture of the focused SKU is fetched from the database each time the focus
 * changes.
 */
#include "backoffice/top10.h"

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

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

using kzo::db::DbError;
using reports::RegionItem;

TfrmTop10::TfrmTop10(TMainData &data, kzo::Session &session, QWidget *parent)
    : TfrmKZOFrame(parent), m_data(data), m_session(session)
{
    setObjectName(QStringLiteral("frmTop10"));
    dbTop10 = reports::screenQuery(this, data.MyConnection, QStringLiteral("dbTop10"), reports::top10Sql());
    auto *title = reports::titleLabel(QStringLiteral("cxLabel3"), QStringLiteral("Product ranking report"), Panel);

    grid = new reports::ReportGrid(dbTop10, reports::top10Columns(), false, Panel);
    grid->view()->setObjectName(QStringLiteral("Top10View"));
    // This grid gets background styling as well as row styling; the stock list uses row styling
    // only.
    grid->setStyles(kzo::StyleBackGround | kzo::StyleRows);

    auto *form = new QGridLayout;
    // The box is passed by pointer reference, so each call fills in OrderEdit, PeriodEdit or
    // RegionBox itself.
    auto addRow = [this, form](int row, const QString &labelName, const QString &caption, QComboBox *&box,
                               const QString &boxName) {
        box = new QComboBox(Panel);
        box->setObjectName(boxName);
        box->setMinimumContentsLength(16);
        form->addWidget(kzo::namedLabel(labelName, caption, Panel, box), row, 0);
        form->addWidget(box, row, 1);
    };
    addRow(0, QStringLiteral("cxLabel2"), QStringLiteral("Order products by :"), OrderEdit,
           QStringLiteral("OrderEdit"));
    addRow(1, QStringLiteral("cxLabel1"), QStringLiteral("Period :"), PeriodEdit, QStringLiteral("PeriodEdit"));
    addRow(2, QStringLiteral("cxLabel4"), QStringLiteral("Region"), RegionBox, QStringLiteral("RegionBox"));
    // Each caption must be one that rankingSort recognises. A caption it does not know leaves the
    // sort unchanged.
    OrderEdit->addItems({QStringLiteral("Quantity sold"), QStringLiteral("Number of Orders"),
                         QStringLiteral("Value sold"), QStringLiteral("Product Name"), QStringLiteral("SKU")});
    OrderEdit->setCurrentIndex(0);
    // Each caption is turned into a day count by periodDays when setPeriod runs, so changing a
    // caption here changes the period that is read.
    PeriodEdit->addItems({QStringLiteral("Last 30 days"), QStringLiteral("Last 90 days"), QStringLiteral("Last year")});
    PeriodEdit->setCurrentIndex(0);

    cxDBImage1 = reports::productPictureBox(220, Panel);

    auto *charts = kzo::namedLabel(QStringLiteral("cxLabel5"), QStringLiteral("Show top 10 products in :"), Panel);
    // The caption and the three chart buttons are shown disabled, and none of the buttons is
    // connected.
    charts->setEnabled(false);
    cxButton1 = kzo::namedButton(QStringLiteral("cxButton1"), QStringLiteral("Chart 30 days, per day"), Panel);
    cxButton2 = kzo::namedButton(QStringLiteral("cxButton2"), QStringLiteral("Chart 90 days, per week"), Panel);
    cxButton3 = kzo::namedButton(QStringLiteral("cxButton3"), QStringLiteral("Chart 365 days, per month"), Panel);

    auto *side = new QVBoxLayout;
    side->setContentsMargins(8, 0, 8, 0);
    side->addLayout(form);
    side->addSpacing(12);
    side->addWidget(cxDBImage1, 0, Qt::AlignHCenter);
    side->addSpacing(12);
    side->addWidget(charts);
    for (kzo::ThemedButton *b : {cxButton1, cxButton2, cxButton3}) {
        b->setEnabled(false);
        side->addWidget(b);
    }
    reports::layOutGridWithSide(contentLayout(), title, grid, side);

    connect(OrderEdit, &QComboBox::activated, this, &TfrmTop10::OrderEditChange);
    connect(PeriodEdit, &QComboBox::activated, this, &TfrmTop10::PeriodEditChange);
    connect(RegionBox, &QComboBox::activated, this, &TfrmTop10::RegionBoxChange);
    connect(grid, &reports::ReportGrid::focusedRowChanged, this, &TfrmTop10::Top10ViewFocusedRecordChanged);
    connect(cxDBImage1, &reports::PictureBox::clicked, this, &TfrmTop10::cxDBImage1Click);
}

void TfrmTop10::Initialize()
{
    const kzo::TTheme &t = kzo::theme();
    kzo::themeButton(btnSluiten, t);
    kzo::themeFonts(this, t);
    guardDb(this, [&] {
        // The period parameters must be set before the prefetch, so that the opening statement
        // held ahead of time carries the same bounds as the open that follows.
        setPeriod();
        // The regions and the list of the box's first entry in one exchange.
        const kzo::db::Prefetched held(
            *m_data.MyConnection,
            {reports::reportRegionsStatement(m_session),
             dbTop10->openingStatement(reports::accountRegions(m_session).firstPieceExpected())});
        reports::readRegionBox(RegionBox, *m_data.MyConnection, m_session, m_regions, m_region);
        // Limits the first read to the first entry in the box, matching what firstPieceExpected
        // was prefetched with.
        dbTop10->setFilterSQL(m_regions.pieceOf(m_region));
        dbTop10->open();
    });
    grid->focusFirstRow();
}

void TfrmTop10::ConnectionRestored()
{
    // An empty region list means Initialize failed to read the regions. They are read again and
    // the ranking is re-read with the restored choice.
    if (m_regions.items.isEmpty()) {
        reports::readRegionBox(RegionBox, *m_data.MyConnection, m_session, m_regions, m_region);
        applyCondition(m_regions.pieceOf(m_region));
        return;
    }
    // The ranking with the region and period as they stand, on the same SKU.
    grid->readAgain({dbTop10}, {QStringLiteral("order_item_sku")});
}

void TfrmTop10::setPeriod()
{
    // The period ends now, at each read: lines shipped since the tab opened count.
    dbTop10->setParam(QStringLiteral("begin"),
                      reports::periodBegin(kzo::localNow(), reports::periodDays(PeriodEdit->currentText())));
    dbTop10->setParam(QStringLiteral("end"), kzo::unixLocalNow());
}

void TfrmTop10::applyCondition(const QString &condition)
{
    guardDb(this, [&] {
        setPeriod();
        // readWith takes the condition for this read, so PeriodEditChange can pass in the current
        // filterSQL and keep the region as it is.
        dbTop10->readWith(condition);
    });
    grid->focusFirstRow();
    // With no rows, no row gets the focus, so the previous SKU's picture would otherwise stay on
    // screen.
    if (grid->proxy()->rowCount() == 0)
        cxDBImage1->setPictureData({});
}

void TfrmTop10::OrderEditChange()
{
    const auto sort = reports::rankingSort(OrderEdit->currentText());
    // rankingSort returns nothing for captions it does not know, and then the current order stays.
    if (!sort)
        return;
    // Sorting happens in the view over the rows already read. The period and region are unchanged
    // and nothing is re-read.
    grid->view()->sortByColumn(grid->columnOf(sort->field),
                               sort->descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    grid->focusFirstRow();
}

void TfrmTop10::PeriodEditChange()
{
    // Only the period changes: the region filter already in place is reused, and the bounds are
    // recomputed from now.
    applyCondition(dbTop10->filterSQL());
}

void TfrmTop10::RegionBoxChange()
{
    if (!reports::chosenRegion(RegionBox, m_regions, m_region))
        return;
    applyCondition(m_regions.pieceOf(m_region));
}

QString TfrmTop10::focusedSku() const
{
    const int row = grid->focusedDatasetRow();
    const int col = dbTop10->fieldIndex(QStringLiteral("order_item_sku"));
    // Returns an empty string when no row is focused or the column is missing. Both callers treat
    // that as "no SKU".
    return row >= 0 && col >= 0 ? dbTop10->valueAt(row, col).toString() : QString();
}

void TfrmTop10::Top10ViewFocusedRecordChanged()
{
    const QString sku = focusedSku();
    try {
        // One database read for each focus change, with no cache. On a DbError the picture is
        // cleared before the error is shown, so a stale image never stays next to a different SKU.
        cxDBImage1->setPictureData(sku.isEmpty() ? QByteArray() : reports::pictureOfSku(*m_data.MyConnection, sku));
    } catch (const DbError &e) {
        cxDBImage1->setPictureData({});
        ShowDbError(this, e);
    }
}

void TfrmTop10::cxDBImage1Click()
{
    const QString sku = focusedSku();
    if (!sku.isEmpty())
        reports::showPublishedProduct(this, m_data, m_session, sku);
}
