/*
 * Shows the product requests held in TMainData's dbProductRequests as a list, with a search field
 * above it and three buttons in the bottom row. The grid's model maps five columns of that
 * dataset, and followDataset ties the grid to it. ConnectionRestored reopens the dataset when it
 * has been left closed.
 */
#include "backoffice/productrequests.h"

#include "db/datasetmodel.h"
#include "platform/widgethelpers.h"
#include "shell/datasetview.h"
#include "shell/maindata.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

using kzo::db::Column;

// Lays out the search row and the grid in the content area and puts the buttons in the bottom row.
TfrmProductRequests::TfrmProductRequests(TMainData &data, QWidget *parent) : TfrmKZOFrame(parent), m_data(data)
{
    setObjectName(QStringLiteral("frmProductRequests"));
    resize(1020, 720);

    cxTextEdit1 = new QLineEdit(Panel);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxTextEdit1->setPlaceholderText(QStringLiteral("type part of a productname or sku"));
    cxTextEdit1->setToolTip(cxTextEdit1->placeholderText());
    cxTextEdit1->setFixedWidth(300);
    cxLabel1 = kzo::namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("Search :"), Panel, cxTextEdit1);

    // The list is read by the main window before the tab opens; it is not edited here.
    const QList<Column> columns = {
        {QStringLiteral("SKU"), QStringLiteral("product_sku"), 145},
        {QStringLiteral("Product Name"), QStringLiteral("product_name"), 329},
        {QStringLiteral("Requested by"), QStringLiteral("request_user"), 143},
        {QStringLiteral("Date requested"), QStringLiteral("request_date"), 121, false, Column::Date},
        {QStringLiteral("Request Status"), QStringLiteral("request_status"), 212},
    };
    // The model reads straight from the shared dataset that the main window opened; request_date
    // is shown as a date.
    auto *model = new kzo::db::DatasetModel(data.dbProductRequests, columns, this);
    model->setObjectName(QStringLiteral("ProductRequestView"));
    cxGrid1 = datasetGrid(QStringLiteral("cxGrid1"), model, Panel);
    cxGrid1->setAccessibleName(QStringLiteral("Product requests"));
    followDataset(cxGrid1, data.dbProductRequests);

    cxButton1 = kzo::namedButton(QStringLiteral("cxButton1"), QStringLiteral("Create new request"), Panel);
    cxButton2 = kzo::namedButton(QStringLiteral("cxButton2"), QStringLiteral("Edit request"), Panel);
    cxButton3 = kzo::namedButton(QStringLiteral("cxButton3"), QStringLiteral("Export Request(s)"), Panel);
    for (kzo::ThemedButton *b : {cxButton1, cxButton2, cxButton3})
        b->setMinimumSize(130, 25);

    auto *search = new QHBoxLayout;
    search->addWidget(cxLabel1);
    search->addWidget(cxTextEdit1);
    search->addStretch(1);
    auto *content = contentLayout();
    content->setContentsMargins(10, 10, 10, 6);
    content->addLayout(search);
    content->addWidget(cxGrid1, 1);
    auto *buttons = bottomRow();
    buttons->setContentsMargins(10, 0, 10, 8);
    // The buttons go in at positions 1 to 3, after the item the frame's bottom row already holds
    // at position 0.
    buttons->insertWidget(1, cxButton1);
    buttons->insertWidget(2, cxButton2);
    buttons->insertWidget(3, cxButton3);
}

void TfrmProductRequests::ConnectionRestored()
{
    // Only a dataset that is closed is opened again; an open list keeps its rows.
    kzo::db::Query::openClosed({m_data.dbProductRequests});
}
