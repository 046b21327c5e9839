/*
 * Edits the table that pairs a product_sku with a navitrans_sku through the dbNaviTransSKU
 * dataset, shown in a grid over a RetypingModel. The constructor sets the dataset's edit rules,
 * builds the model and grid, and lays out the add, delete and save buttons. Initialize must run
 * before use: it themes the frame and opens the table through conversions::open. Each button hands
 * its work to a conversions function inside guardDb, so database failures do not escape the click
 * handlers. Write failures the model reports come through showError as a message dialog. Closing
 * the tab first saves pending edits and keeps the tab open if that save fails or throws.
 */
#include "backoffice/skuconversion.h"

#include "backoffice/conversions.h"
#include "db/datasetmodel.h"
#include "db/query.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/datasetview.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

using kzo::db::Column;
using kzo::db::DatasetModel;
using kzo::db::DbError;

TfrmSKUConversion::TfrmSKUConversion(TMainData &data, QWidget *parent) : TfrmKZOFrame(parent), m_data(data)
{
    setObjectName(QStringLiteral("frmSKUConversion"));
    resize(1020, 730);

    lblCaption = kzo::namedLabel(QStringLiteral("lblCaption"), QStringLiteral("SKU Conversion Table"), Panel);
    lblCaption->setFont(kzo::pixelFont(lblCaption->font(), 19, true));

    const QList<Column> columns = {
        {QStringLiteral("product_sku"), QStringLiteral("product_sku"), 419, true},
        {QStringLiteral("navitrans_sku"), QStringLiteral("navitrans_sku"), 500, true},
    };
    // Rows are written only where they still hold what the grid read.
    data.dbNaviTransSKU->setTypedEdits({});
    // Gives the dataset conversions::sharedSkuRefusal as the wording to use for shared keys.
    data.dbNaviTransSKU->setSharedKeyWording(&conversions::sharedSkuRefusal);
    m_model = new RetypingModel(data.dbNaviTransSKU, columns, this);
    m_model->setObjectName(QStringLiteral("GridView"));
    m_model->setRowCheck(&conversions::rowProblem);
    // Writes started from the grid report their failures through this signal rather than as
    // exceptions, so they reach the user here.
    connect(m_model, &DatasetModel::writeFailed, this, &TfrmSKUConversion::showError);
    Grid = datasetGrid(QStringLiteral("Grid"), m_model, Panel, TypingEditTriggers | QAbstractItemView::SelectedClicked);
    Grid->setAccessibleName(QStringLiteral("SKU Conversion Table"));
    // The view can only be handed over here, because the grid is built from the model on the line
    // before.
    m_model->setView(Grid);
    editInGrid(Grid, m_model);

    btnToevoegen = kzo::namedButton(QStringLiteral("btnToevoegen"), QStringLiteral("Toevoegen"), Panel);
    btnVerwijderen = kzo::namedButton(QStringLiteral("btnVerwijderen"), QStringLiteral("Verwijder"), Panel);
    btnPost = kzo::namedButton(QStringLiteral("btnPost"),
                               QStringLiteral("Opslaan (voor de zekerheid als je niet van regel wisselt)"), Panel);
    btnToevoegen->setMinimumSize(100, 25);
    btnVerwijderen->setMinimumSize(100, 25);
    btnPost->setMinimumHeight(25);
    connect(btnToevoegen, &QPushButton::clicked, this, &TfrmSKUConversion::btnToevoegenClick);
    connect(btnVerwijderen, &QPushButton::clicked, this, &TfrmSKUConversion::btnVerwijderenClick);
    connect(btnPost, &QPushButton::clicked, this, &TfrmSKUConversion::btnPostClick);

    auto *content = contentLayout();
    content->setContentsMargins(10, 10, 10, 6);
    content->addWidget(lblCaption);
    content->addWidget(Grid, 1);
    auto *buttons = bottomRow();
    buttons->setContentsMargins(10, 0, 10, 8);
    buttons->insertWidget(0, btnToevoegen);
    buttons->insertWidget(1, btnVerwijderen);
    buttons->insertWidget(2, btnPost);
}

void TfrmSKUConversion::Initialize()
{
    const kzo::TTheme &t = kzo::theme();
    for (kzo::ThemedButton *b : {btnToevoegen, btnVerwijderen, btnPost})
        kzo::themeButton(b, t);
    kzo::themeFonts(this, t);
    guardDb(this, [&] { conversions::open(m_data); });
}

void TfrmSKUConversion::ConnectionRestored()
{
    // A row being typed stays as it is (the main window read the table again
    // unless a row was being edited).
    kzo::db::Query::openClosed({m_data.dbNaviTransSKU});
}

void TfrmSKUConversion::btnToevoegenClick()
{
    bool added = false;
    // added stays false unless addRow runs to the end and reports a new row, so a refused or
    // failed add leaves the grid's focus alone.
    guardDb(this, [&] { added = conversions::addRow(*m_model); });
    if (!added)
        return;
    // Straight into the first cell of the new row.
    const QModelIndex first = m_model->index(m_data.dbNaviTransSKU->recNo(), 0);
    Grid->setFocus();
    Grid->setCurrentIndex(first);
    Grid->edit(first);
}

void TfrmSKUConversion::btnVerwijderenClick()
{
    kzo::db::Dataset &ds = *m_data.dbNaviTransSKU;
    // The question is only asked when there is a row to delete, because || stops at the first true
    // test.
    if (!conversions::hasRow(ds) || !AskYesNo(this, conversions::DeleteQuestion, true))
        return;
    guardDb(this, [&] { conversions::deleteRow(ds); });
}

void TfrmSKUConversion::btnPostClick()
{
    guardDb(this, [&] { conversions::save(*m_model); });
}

void TfrmSKUConversion::TabSheetClosing(QObject *sender, bool &allowChange)
{
    allowChange = true;
    try {
        // The tab may close only when the save reports success; a DbError skips this assignment,
        // so the catch has to set allowChange to false.
        allowChange = conversions::save(*m_model);
    } catch (const DbError &e) {
        ShowDbError(this, e);
        allowChange = false;
    }
    // The base class is only asked when the save allowed the close, and it may still refuse the
    // change through allowChange.
    if (allowChange)
        TfrmKZOFrame::TabSheetClosing(sender, allowChange);
}

void TfrmSKUConversion::showError(const QString &message)
{
    ShowMessageDialog(this, message);
}
