#pragma once

// The order documents of the order list (order confirmation, delivery note,
// pallet note) and the spreadsheet export of the list.
//
// The order list calls the four actions from its buttons:
//   "Print Order-confirmation" -> PrintOrderConfirmation(this, data())
//   "Print Delivery Note"      -> PrintDeliveryNote(this, data())
//   "Print Pallet Note"        -> PrintPalletNote(this, data())
//   "Export to Excel"          -> ExportOrders(this, data(), Orderview)
// and puts the focus back on its list grid afterwards. The actions work on
// the focused order, the current row of TMainData::qryOrders, and report
// database and file errors themselves (ShowMessageDialog); nothing escapes.

#include "platform/report.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class QPagedPaintDevice;
class QTableView;
class QWidget;
class TMainData;

// An address block of a document.
struct OrderDocumentAddress
{
    QString company;
    QString contact; // sender: first and last name; ship-to: not used (the order's contact is printed)
    QString first_name;
    QString last_name;
    QString address_1;
    QString address_2;
    QString zip;
    QString city;
    QString country;
    QString phone_1;
    QString user_email;
};

struct OrderDocumentLine
{
    QString order_item_name;
    QString order_item_sku;
    QVariant product_final_price; // decimal as the database gives it; NULL prints nothing
    qint64 product_quantity = 0;
};

// Everything the documents print of one order.
struct OrderDocument
{
    // The order row of the list
    qint64 order_id = 0;
    QDateTime orderdate; // the list's shifted date
    QString contact;     // first, middle and last name of the ship-to address
    QString customerref;
    QString personalmsg;
    QString deliveryinstr;
    QString sendercomment;
    QString customer_note;
    int country_id = 0;

    QList<OrderDocumentLine> lines;
    OrderDocumentAddress shipTo; // the order's 'ST' address row; empty when missing
    OrderDocumentAddress from;   // the ordering user's 'BT' address; empty when missing
    QString country_name;        // the order's region

    // The parameter row of the selected region
    QImage Logo;
    QString ReportNaam;
    QString ReportLine1;
    QString ReportLine2;
    QString ReportLine3;

    qint64 totalQuantity() const;
};

// ---- Reading --------------------------------------------------------------

// Points the address datasets at the focused order: dbAddressFrom (parameter
// id = the order's user_id; only with `sender`) and dbOrderAddress (parameter
// order_id), each refreshed or opened. False when the list has no order.
bool prepareOrderAddresses(TMainData &data, bool sender);

// The focused order as the documents print it, read from the datasets as
// they stand: qryOrders, QryOrderLines, dbOrderAddress, dbAddressFrom (its
// current row), dbCountry (the row of the order's region) and dbParameters
// (its current row). Opens dbCountry and dbParameters when they are closed.
OrderDocument currentOrderDocument(TMainData &data);

// ---- Layouts ----------------------------------------------------------------
// One page group per order: each order starts on a new page, page numbers
// restart. The actions print one order; tests may give several.

kzo::Report orderConfirmationReport(const QList<OrderDocument> &orders);
kzo::Report deliveryNoteReport(const QList<OrderDocument> &orders);
kzo::Report palletNoteReport(const QList<OrderDocument> &orders);

// The price and quantity texts of the order confirmation in the user's locale.
QString orderPriceText(const QVariant &price);
QString orderQuantityText(qint64 quantity);

// ---- Actions of the order list ---------------------------------------------

// Prepare the addresses of the focused order and show the document in the
// print preview (kzo::showReportPreview), from which the user prints.
// A list without orders shows nothing.
void PrintOrderConfirmation(QWidget *owner, TMainData &data);
void PrintDeliveryNote(QWidget *owner, TMainData &data);
void PrintPalletNote(QWidget *owner, TMainData &data);

// "Export to Excel": proposes "Orderselection " + time stamp in a save
// dialog and writes every row of the list (all pages read) in the columns
// the grid shows at that moment, in their order, numbers as numbers and
// dates as dates, to the chosen name with the extension ".xlsx".
void ExportOrders(QWidget *owner, TMainData &data, QTableView *grid);

// "Orderselection dd-mm-yyyy hhmmss" from the program clock.
QString proposedOrderExportName();
