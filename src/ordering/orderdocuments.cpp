/*
 * Builds the printed order documents and the order list export. currentOrderDocument gathers one
 * OrderDocument from the order, line, address, region and parameter datasets of TMainData, after
 * prepareOrderAddresses has set the address look-ups. The three report builders lay out bands
 * whose text callbacks find their document by the context's group and row in a shared read-only
 * list. The Print functions chain these steps and show a preview, ExportOrders writes the grid's
 * visible columns and all its rows to an xlsx file, and both report database and xlsx errors
 * through reportErrors.
 */
#include "ordering/orderdocuments.h"

#include "db/clock.h"
#include "db/datasetmodel.h"
#include "platform/savefile.h"
#include "platform/xlsx.h"
#include "shell/datasetview.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"

#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <memory>

using kzo::Report;
using kzo::ReportBand;
using kzo::ReportContext;
using kzo::reportFont;
using kzo::db::Dataset;
using kzo::db::DbError;
using kzo::db::Query;

namespace {

using Docs = std::shared_ptr<const QList<OrderDocument>>;

void refreshOrOpen(Query *q)
{
    if (q->isOpen())
        q->refresh();
    else
        q->open();
}

// A field the dataset lacks gives an empty string.
QString text(const Dataset *ds, int row, const QString &field)
{
    const int c = ds->fieldIndex(field);
    return c < 0 ? QString() : Dataset::toText(ds->valueAt(row, c));
}

OrderDocumentAddress addressAt(const Dataset *ds, int row)
{
    OrderDocumentAddress a;
    // A closed dataset or a row out of range gives an address whose fields are all empty.
    if (!ds->isOpen() || row < 0 || row >= ds->recordCount())
        return a;
    a.company = text(ds, row, QStringLiteral("company"));
    a.contact = text(ds, row, QStringLiteral("contact"));
    a.first_name = text(ds, row, QStringLiteral("first_name"));
    a.last_name = text(ds, row, QStringLiteral("last_name"));
    a.address_1 = text(ds, row, QStringLiteral("address_1"));
    a.address_2 = text(ds, row, QStringLiteral("address_2"));
    a.zip = text(ds, row, QStringLiteral("zip"));
    a.city = text(ds, row, QStringLiteral("city"));
    a.country = text(ds, row, QStringLiteral("country"));
    a.phone_1 = text(ds, row, QStringLiteral("phone_1"));
    a.user_email = text(ds, row, QStringLiteral("user_email"));
    return a;
}

// Field texts of the document of a band's group.
kzo::ReportText docText(const Docs &docs, std::function<QString(const OrderDocument &)> get)
{
    // The callbacks hold the shared list, so they stay valid after the builder returns; a group
    // outside the list gives an empty string.
    return [docs, get](const ReportContext &c) {
        return c.group >= 0 && c.group < docs->size() ? get(docs->at(c.group)) : QString();
    };
}

kzo::ReportText lineText(const Docs &docs, std::function<QString(const OrderDocumentLine &)> get)
{
    return [docs, get](const ReportContext &c) {
        // Both the group and the line index are checked; either out of range gives an empty
        // string.
        if (c.group < 0 || c.group >= docs->size() || c.row < 0 || c.row >= docs->at(c.group).lines.size())
            return QString();
        return get(docs->at(c.group).lines.at(c.row));
    };
}

kzo::ReportImage logo(const Docs &docs)
{
    return [docs](const ReportContext &c) {
        // A group outside the list gives a null image.
        return c.group >= 0 && c.group < docs->size() ? docs->at(c.group).Logo : QImage();
    };
}

// What every order document shares: A4, margins of 6.35 mm, one page group
// per order with its lines as rows.
Report orderReport(const Docs &docs, const QString &title)
{
    Report r;
    r.title = title;
    r.pageSize = QPageSize(QPageSize::A4);
    r.margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    // One group per document, each with as many detail rows as it has lines; the caption reads
    // "Order" and the id, e.g. "Order 1042".
    r.groups = int(docs->size());
    r.rowsIn = [docs](int g) { return int(docs->at(g).lines.size()); };
    r.newPagePerGroup = true;
    r.pagesPerGroup = true;
    r.groupCaption = [docs](int g) { return QStringLiteral("Order %1").arg(docs->at(g).order_id); };
    return r;
}

// One column caption: its left edge, its Latin-1 text and its width.
struct ColumnCaption
{
    qreal x;
    const char *text;
    qreal width;
};

// The group header over an order's lines, on every page: the column
// captions in `font` and a rule under them from `ruleX`, `ruleWidth` long
// (0: up to the right margin).
void addColumnCaptions(Report &r, const QFont &font, std::initializer_list<ColumnCaption> captions, qreal ruleX,
                       qreal ruleWidth)
{
    // Captions sit 2.0 below the band top and the rule at 8.6, inside a band 9.8 high.
    ReportBand &gh = r.groupHeader;
    gh.height = 9.8;
    gh.repeatOnEveryPage = true;
    for (const ColumnCaption &c : captions)
        gh.addLabel(c.x, 2.0, font, QString::fromLatin1(c.text), c.width);
    gh.addLine(ruleX, 8.6, ruleWidth);
}

// DbError is shown through ShowDbError and XlsxError as a message; the action stops where it
// threw, and any other exception propagates.
template <typename F> void reportErrors(QWidget *owner, F &&action)
{
    try {
        action();
    } catch (const DbError &e) {
        ShowDbError(owner, e);
    } catch (const kzo::XlsxError &e) {
        ShowMessageDialog(owner, e.message());
    }
}

} // namespace

// The sum of the lines' quantities: lines of 2 and 3 give 5, and no lines give 0.
qint64 OrderDocument::totalQuantity() const
{
    qint64 sum = 0;
    for (const OrderDocumentLine &l : lines)
        sum += l.product_quantity;
    return sum;
}

// ---- Reading ------------------------------------------------------------------

bool prepareOrderAddresses(TMainData &data, bool sender)
{
    // Returns false unless the order list is open and standing on a row; callers then do nothing.
    // With sender the sender look-up is keyed by the order's user_id, and the ship-to look-up is
    // always keyed by order_id. currentOrderDocument reads both look-ups as they stand, so this
    // must run first.
    Query *orders = data.qryOrders;
    if (!orders->isOpen() || orders->recNo() < 0)
        return false;
    if (sender) {
        data.dbAddressFrom->setParam(QStringLiteral("id"), orders->value(QStringLiteral("user_id")));
        refreshOrOpen(data.dbAddressFrom);
    }
    data.dbOrderAddress->setParam(QStringLiteral("order_id"), orders->value(QStringLiteral("order_id")));
    refreshOrOpen(data.dbOrderAddress);
    return true;
}

// Without an open order list on a row, a default document with no lines comes back.
OrderDocument currentOrderDocument(TMainData &data)
{
    OrderDocument d;
    Query *orders = data.qryOrders;
    if (!orders->isOpen() || orders->recNo() < 0)
        return d;
    // order_id is kept to match the lines, and country_id to find the region name and the
    // parameter row.
    d.order_id = orders->asInt(QStringLiteral("order_id"));
    d.orderdate = orders->asDateTime(QStringLiteral("orderdate"));
    d.contact = orders->asString(QStringLiteral("contact"));
    d.customerref = orders->asString(QStringLiteral("customerref"));
    d.personalmsg = orders->asString(QStringLiteral("personalmsg"));
    d.deliveryinstr = orders->asString(QStringLiteral("deliveryinstr"));
    d.sendercomment = orders->asString(QStringLiteral("sendercomment"));
    d.customer_note = orders->asString(QStringLiteral("customer_note"));
    d.country_id = int(orders->asInt(QStringLiteral("country_id")));

    // The lines: the detail of the focused order.
    Query *lines = data.QryOrderLines;
    // Opened if closed but not refreshed: the lines are whatever QryOrderLines holds.
    if (!lines->isOpen())
        lines->open();
    const int cName = lines->fieldIndex(QStringLiteral("order_item_name"));
    const int cSku = lines->fieldIndex(QStringLiteral("order_item_sku"));
    const int cPrice = lines->fieldIndex(QStringLiteral("product_final_price"));
    const int cQty = lines->fieldIndex(QStringLiteral("product_quantity"));
    const int cOrder = lines->fieldIndex(QStringLiteral("order_id"));
    for (int r = 0; r < lines->recordCount(); ++r) {
        // Rows of other orders are skipped; if the dataset has no order_id column every row is
        // taken. A missing name, SKU, price or quantity column gives an empty value or 0.
        if (cOrder >= 0 && Dataset::toInt(lines->valueAt(r, cOrder)) != d.order_id)
            continue;
        OrderDocumentLine l;
        l.order_item_name = cName < 0 ? QString() : Dataset::toText(lines->valueAt(r, cName));
        l.order_item_sku = cSku < 0 ? QString() : Dataset::toText(lines->valueAt(r, cSku));
        // The price stays a QVariant so orderPriceText formats the driver's value itself.
        l.product_final_price = cPrice < 0 ? QVariant() : lines->valueAt(r, cPrice);
        l.product_quantity = cQty < 0 ? 0 : Dataset::toInt(lines->valueAt(r, cQty));
        d.lines.append(l);
    }

    // The ship-to row of the order; the sender's current row.
    if (data.dbOrderAddress->isOpen() && data.dbOrderAddress->recordCount() > 0)
        d.shipTo = addressAt(data.dbOrderAddress, std::max(0, data.dbOrderAddress->recNo()));
    // The ship-to address falls back to row 0 when its look-up stands on no row; the sender's
    // address is read only when its look-up stands on one.
    if (data.dbAddressFrom->isOpen() && data.dbAddressFrom->recNo() >= 0)
        d.from = addressAt(data.dbAddressFrom, data.dbAddressFrom->recNo());

    // The order's region among the regions listed (without moving the list).
    Query *regions = data.dbCountry;
    if (!regions->isOpen())
        regions->open();
    const int cId = regions->fieldIndex(QStringLiteral("country_id"));
    // Scanned with valueAt by row index; the first match ends the scan, and no matching country_id
    // leaves country_name empty.
    for (int r = 0; cId >= 0 && r < regions->recordCount(); ++r) {
        if (Dataset::toInt(regions->valueAt(r, cId)) == d.country_id) {
            d.country_name = text(regions, r, QStringLiteral("country_name"));
            break;
        }
    }

    // The parameter row of the order's own region (whatever region is
    // selected), read by a look-up of its own.
    Query params(data.MyConnection);
    // The parameter row's ID is matched against the order's country_id.
    params.setSQL(QStringLiteral("SELECT * FROM jos_kzo_parameters WHERE ID = :id"));
    params.setParam(QStringLiteral("id"), d.country_id);
    params.open();
    // Only a found row fills the logo and report lines; empty logo bytes leave Logo null, and
    // bytes QImage cannot read give a null image too.
    if (params.recNo() >= 0) {
        const QByteArray logoBytes = params.asBytes(QStringLiteral("Logo"));
        if (!logoBytes.isEmpty())
            d.Logo = QImage::fromData(logoBytes);
        d.ReportNaam = params.asString(QStringLiteral("ReportNaam"));
        d.ReportLine1 = params.asString(QStringLiteral("ReportLine1"));
        d.ReportLine2 = params.asString(QStringLiteral("ReportLine2"));
        d.ReportLine3 = params.asString(QStringLiteral("ReportLine3"));
    }
    return d;
}

// ---- Formats ------------------------------------------------------------------

QString orderPriceText(const QVariant &price)
{
    return kzo::db::moneyText(price);
}

QString orderQuantityText(qint64 quantity)
{
    // Whole numbers in the "#,0;-#,0" pattern, whose second part serves negatives; the quantity is
    // passed to formatNumber as a double.
    return kzo::formatNumber(QStringLiteral("#,0;-#,0"), double(quantity));
}

// ---- Order confirmation -----------------------------------------------------------

namespace {

// Where an address box's lines go: from `x`, `width` wide; zip and city share
// a line, the city from `cityX`.
struct AddressColumn
{
    qreal x;
    qreal width;
    // For the From box (x 9.0, width 80.4, cityX 28.0) the zip gets 28.0 - 9.0 - 0.5 = 18.5 and
    // the city 9.0 + 80.4 - 28.0 = 61.4.
    qreal cityX;
};

// The sender's or the ship-to address in the confirmation's page header, on
// the lines both boxes share: company, `contact`, two address lines, zip and
// city in `top`; country, phone and e-mail in `bottom`.
void addHeaderAddress(ReportBand &h, const Docs &docs, OrderDocumentAddress OrderDocument::*address,
                      const kzo::ReportText &contact, const AddressColumn &c, const QFont &top, const QFont &bottom)
{
    // Each field is read through two member pointers, the address within the document and the
    // field within the address. contact comes in as its own callback because the From box shows
    // the sender's contact and the To box the order's.
    const auto text = [&docs, address](QString OrderDocumentAddress::*field) {
        return docText(docs, [address, field](const OrderDocument &d) { return d.*address.*field; });
    };
    h.addText(c.x, 34.9, c.width, 0, top, text(&OrderDocumentAddress::company));
    h.addText(c.x, 42.3, c.width, 0, top, contact);
    h.addText(c.x, 48.7, c.width, 0, top, text(&OrderDocumentAddress::address_1));
    h.addText(c.x, 54.0, c.width, 0, top, text(&OrderDocumentAddress::address_2));
    h.addText(c.x, 59.5, c.cityX - c.x - 0.5, 0, top, text(&OrderDocumentAddress::zip));
    h.addText(c.cityX, 59.5, c.x + c.width - c.cityX, 0, top, text(&OrderDocumentAddress::city));
    h.addText(c.x, 65.4, c.width, 0, bottom, text(&OrderDocumentAddress::country));
    h.addText(c.x, 71.4, c.width, 0, bottom, text(&OrderDocumentAddress::phone_1));
    h.addText(c.x, 78.6, c.width, 0, bottom, text(&OrderDocumentAddress::user_email));
}

} // namespace

// Copies the orders into a shared list that every band's callbacks read, one page group per order.
Report orderConfirmationReport(const QList<OrderDocument> &orders)
{
    const Docs docs = std::make_shared<const QList<OrderDocument>>(orders);
    Report r = orderReport(docs, QStringLiteral("Order Confirmation"));
    const QFont f11 = reportFont(11);
    const QFont f12 = reportFont(12);
    const QFont f24 = reportFont(24);
    const QFont u11 = reportFont(11, false, true);

    // Page header: logo, title, date, the sender and the ship-to address.
    ReportBand &h = r.pageHeader;
    h.height = 99.5;
    h.addPicture(6.6, 1.1, 56.6, 25.9, logo(docs));
    h.addLabel(67.2, 2.6, f24, QStringLiteral("Order Confirmation"), 100.0);
    // The order date is formatted with the "dd/mm/yyyy" pattern of formatDateTime, right-aligned
    // in a field 21.4 wide at 168.5.
    h.addText(
        168.5, 5.0, 21.4, 0, f11,
        docText(docs,
                [](const OrderDocument &d) { return kzo::formatDateTime(QStringLiteral("dd/mm/yyyy"), d.orderdate); }),
        Qt::AlignRight | Qt::AlignTop);

    h.addLabel(6.3, 27.5, f12, QStringLiteral("From :"), 40.0);
    h.addBox(6.3, 33.6, 84.1, 61.1);
    // fw runs from fx to 1.0 inside the box's right edge: 6.3 + 84.1 - 9.0 - 1.0 = 80.4.
    const qreal fx = 9.0, fw = 6.3 + 84.1 - 9.0 - 1.0;
    addHeaderAddress(h, docs, &OrderDocument::from,
                     docText(docs, [](const OrderDocument &d) { return d.from.contact; }), {fx, fw, 28.0}, f11, f11);

    h.addLabel(92.9, 27.5, f12, QStringLiteral("To :"), 40.0);
    h.addBox(92.9, 33.6, 102.1, 61.1);
    // In the same way tw is 92.9 + 102.1 - 95.8 - 1.0 = 98.2; the To box prints its top lines in
    // f12, the From box in f11.
    const qreal tx = 95.8, tw = 92.9 + 102.1 - 95.8 - 1.0;
    addHeaderAddress(h, docs, &OrderDocument::shipTo, docText(docs, [](const OrderDocument &d) { return d.contact; }),
                     {tx, tw, 122.2}, f12, f11);

    h.addLabel(7.4, 89.2, f11, QStringLiteral("Order ID :"), 17.5);
    h.addText(25.1, 89.2, 60.0, 0, f11,
              docText(docs, [](const OrderDocument &d) { return QString::number(d.order_id); }));
    h.addLabel(94.7, 89.2, f11, QStringLiteral("Customer Ref :"), 28.5);
    h.addText(123.7, 89.2, 71.2, 0, f11, docText(docs, [](const OrderDocument &d) { return d.customerref; }));

    addColumnCaptions(r, f12,
                      {{6.9, "Description", 90.0}, {104.8, "SKU", 40.0}, {146.3, "Price", 25.0}, {175.9, "Qty", 17.0}},
                      6.9, 186.3);

    // Detail: one order line.
    ReportBand &dt = r.detail;
    dt.height = 7.1;
    dt.addText(10.8, 1.0, 93.4, 0, f11, lineText(docs, [](const OrderDocumentLine &l) { return l.order_item_name; }));
    // The SKU field ends 0.5 before the price column: 149.8 - 108.2 - 0.5 = 41.1.
    dt.addText(108.2, 1.0, 149.8 - 108.2 - 0.5, 0, f11,
               lineText(docs, [](const OrderDocumentLine &l) { return l.order_item_sku; }));
    dt.addText(149.8, 1.0, 21.2, 0, f11,
               lineText(docs, [](const OrderDocumentLine &l) { return orderPriceText(l.product_final_price); }),
               Qt::AlignRight | Qt::AlignTop);
    dt.addText(175.9, 1.0, 17.2, 0, f11,
               lineText(docs, [](const OrderDocumentLine &l) { return orderQuantityText(l.product_quantity); }),
               Qt::AlignRight | Qt::AlignTop);

    // Group footer: the total quantity and the order's texts. Every text
    // takes the lines it needs; what follows moves down.
    ReportBand &gf = r.groupFooter;
    gf.height = 85.2;
    gf.addLine(0, 0.5, 0);
    gf.addLabel(6.3, 2.1, f11, QStringLiteral("Total number of good to receive"), 100.0);
    gf.addText(176.5, 2.1, 16.6, 0, f11,
               docText(docs, [](const OrderDocument &d) { return orderQuantityText(d.totalQuantity()); }),
               Qt::AlignRight | Qt::AlignTop);
    // Per block the caption's top, the text's top and the document field the text shows.
    struct Block
    {
        const char *caption;
        qreal captionTop;
        qreal textTop;
        QString OrderDocument::*field;
    };
    // "Sender Comment" captions the sender's comment, "Comment" the
    // delivery instructions (which take the room for their three lines).
    const Block blocks[] = {
        {"Personal Message", 11.4, 16.4, &OrderDocument::personalmsg},
        {"Comment", 28.3, 33.1, &OrderDocument::deliveryinstr},
        {"Sender Comment", 48.7, 54.0, &OrderDocument::sendercomment},
        {"Customer Note", 64.3, 69.8, &OrderDocument::customer_note},
    };
    for (const Block &b : blocks) {
        gf.addLabel(6.3, b.captionTop, u11, QString::fromLatin1(b.caption), 100.0);
        // The member pointer is copied so the callback, which runs after this function returns,
        // holds it by value.
        auto field = b.field;
        kzo::ReportElement &e =
            gf.addText(6.3, b.textTop, 0, 0, f11, docText(docs, [field](const OrderDocument &d) { return d.*field; }));
        e.grow = true;
    }
    return r;
}

// ---- Delivery note ----------------------------------------------------------------

Report deliveryNoteReport(const QList<OrderDocument> &orders)
{
    // Same shared-list setup as the confirmation; the page header adds ReportNaam and the three
    // report lines of the region's parameter row.
    const Docs docs = std::make_shared<const QList<OrderDocument>>(orders);
    Report r = orderReport(docs, QStringLiteral("Delivery Note"));
    const QFont f8 = reportFont(8);
    const QFont f11 = reportFont(11);
    const QFont f12 = reportFont(12);
    const QFont f24 = reportFont(24);

    // Page header: logo, title, the region's report lines, the shipping box.
    ReportBand &h = r.pageHeader;
    h.height = 80.7;
    h.addPicture(4.0, 2.9, 48.2, 29.4, logo(docs));
    h.addLine(52.9, 2.9, 110.0);
    h.addLine(52.9, 15.3, 110.0);
    h.addLabel(68.5, 5.0, f24, QStringLiteral("DELIVERY NOTE"), 110.0);
    h.addText(52.9, 15.3, 132.0, 0, f11, docText(docs, [](const OrderDocument &d) { return d.ReportNaam; }));
    h.addText(52.9, 20.4, 132.0, 0, f8, docText(docs, [](const OrderDocument &d) { return d.ReportLine1; }));
    h.addText(52.9, 24.3, 132.0, 0, f8, docText(docs, [](const OrderDocument &d) { return d.ReportLine2; }));
    h.addText(52.9, 28.6, 132.0, 0, f8, docText(docs, [](const OrderDocument &d) { return d.ReportLine3; }));

    h.addBox(4.0, 33.3, 192.1, 46.0);
    h.addLabel(6.9, 34.9, f11, QStringLiteral("Shipping"), 17.0);
    h.addLabel(6.3, 40.0, f11, QStringLiteral("Address"), 18.0);
    // aw is 112.4 - 24.9 - 1.0 = 86.5, ending before the Order ID column at 112.4; the zip gets
    // 51.3 - 24.9 - 0.5 = 25.9 and the city 24.9 + 86.5 - 51.3 = 60.1.
    const qreal ax = 24.9, aw = 112.4 - 24.9 - 1.0;
    h.addText(ax, 34.9, aw, 0, f12, docText(docs, [](const OrderDocument &d) { return d.shipTo.company; }));
    h.addText(ax, 41.3, aw, 0, f12, docText(docs, [](const OrderDocument &d) { return d.contact; }));
    h.addText(ax, 50.5, aw, 0, f12, docText(docs, [](const OrderDocument &d) { return d.shipTo.address_1; }));
    h.addText(ax, 55.8, aw, 0, f12, docText(docs, [](const OrderDocument &d) { return d.shipTo.address_2; }));
    h.addText(ax, 61.4, 51.3 - ax - 0.5, 0, f12, docText(docs, [](const OrderDocument &d) { return d.shipTo.zip; }));
    h.addText(51.3, 61.4, ax + aw - 51.3, 0, f12, docText(docs, [](const OrderDocument &d) { return d.shipTo.city; }));
    h.addText(ax, 67.2, aw, 0, f11, docText(docs, [](const OrderDocument &d) { return d.shipTo.country; }));
    h.addText(25.7, 73.6, aw, 0, f11, docText(docs, [](const OrderDocument &d) { return d.shipTo.phone_1; }));

    h.addLabel(112.4, 34.9, f11, QStringLiteral("Order ID :"), 17.5);
    h.addText(130.2, 34.9, 64.0, 0, f11,
              docText(docs, [](const OrderDocument &d) { return QString::number(d.order_id); }));
    h.addLabel(112.4, 41.5, f11, QStringLiteral("Order date"), 22.5);
    h.addText(135.2, 41.5, 59.0, 0, f11,
              docText(docs, [](const OrderDocument &d) { return kzo::db::dateTimeText(d.orderdate); }));
    // The Subgroup line shows the region name that currentOrderDocument looked up.
    h.addLabel(112.4, 49.5, f11, QStringLiteral("Subgroup"), 22.5);
    h.addText(135.2, 49.5, 59.0, 0, f11, docText(docs, [](const OrderDocument &d) { return d.country_name; }));

    addColumnCaptions(r, f12, {{6.9, "SKU", 50.0}, {61.4, "Description", 90.0}, {179.1, "Qty", 17.0}}, 6.3, 0);

    ReportBand &dt = r.detail;
    dt.height = 7.4;
    dt.addText(6.3, 1.0, 52.1, 0, f11, lineText(docs, [](const OrderDocumentLine &l) { return l.order_item_sku; }));
    dt.addText(61.4, 1.0, 93.4, 0, f11, lineText(docs, [](const OrderDocumentLine &l) { return l.order_item_name; }));
    // Quantities here are plain QString::number, without the pattern orderQuantityText uses on the
    // confirmation.
    dt.addText(179.1, 1.0, 17.0, 0, f11,
               lineText(docs, [](const OrderDocumentLine &l) { return QString::number(l.product_quantity); }));

    ReportBand &gf = r.groupFooter;
    // Each order ends with a rule; this note prints no total.
    gf.height = 5.3;
    gf.addLine(0, 1.0, 0);

    r.pageFooter.height = 1.6;
    return r;
}

// ---- Pallet note ------------------------------------------------------------------

Report palletNoteReport(const QList<OrderDocument> &orders)
{
    const Docs docs = std::make_shared<const QList<OrderDocument>>(orders);
    Report r = orderReport(docs, QStringLiteral("Pallet Note"));
    r.orientation = QPageLayout::Landscape;
    // One detail band per order whatever its line count, so each order prints its address once.
    r.rowsIn = [](int) { return 1; }; // the order itself
    const QFont big = reportFont(36);
    const QFont f12 = reportFont(12);

    r.pageHeader.height = 5.8;

    // The ship-to address in large print; every field keeps its row, also
    // when it is empty.
    ReportBand &dt = r.detail;
    dt.height = 160.9;
    // fh fixes the height of every address field; the first name gets 100.5 - 24.3 - 0.5 = 75.7
    // and the last name 24.3 + 239.4 - 100.5 = 163.2.
    const qreal x = 24.3, w = 239.4, fh = 14.6;
    dt.addText(x, 4.0, w, fh, big, docText(docs, [](const OrderDocument &d) { return d.shipTo.company; }));
    dt.addText(x, 20.6, 100.5 - x - 0.5, fh, big,
               docText(docs, [](const OrderDocument &d) { return d.shipTo.first_name; }));
    dt.addText(100.5, 20.6, x + w - 100.5, fh, big,
               docText(docs, [](const OrderDocument &d) { return d.shipTo.last_name; }));
    dt.addText(x, 36.2, w, fh, big, docText(docs, [](const OrderDocument &d) { return d.shipTo.address_1; }));
    dt.addText(x, 52.4, w, fh, big, docText(docs, [](const OrderDocument &d) { return d.shipTo.address_2; }));
    dt.addText(x, 69.3, 93.1 - x - 0.5, fh, big, docText(docs, [](const OrderDocument &d) { return d.shipTo.zip; }));
    dt.addText(93.1, 69.3, x + w - 93.1, fh, big, docText(docs, [](const OrderDocument &d) { return d.shipTo.city; }));
    dt.addText(x, 85.5, w, fh, big, docText(docs, [](const OrderDocument &d) { return d.shipTo.country; }));
    dt.addText(x, 102.1, w, fh, big, docText(docs, [](const OrderDocument &d) { return d.shipTo.phone_1; }));

    // Below: the delivery instructions and the note to the warehouse.
    dt.addLabel(26.7, 122.8, f12, QStringLiteral("Delivery note :"), 80.0);
    // These two texts start 5.0 high and grow with their text.
    dt.addText(25.7, 129.4, 0, 5.0, f12, docText(docs, [](const OrderDocument &d) { return d.deliveryinstr; })).grow =
        true;
    dt.addLabel(25.7, 139.2, f12, QStringLiteral("Customer note :"), 80.0);
    dt.addText(25.4, 147.4, 0, 5.0, f12, docText(docs, [](const OrderDocument &d) { return d.customer_note; })).grow =
        true;
    return r;
}

// ---- Actions ----------------------------------------------------------------------

void PrintOrderConfirmation(QWidget *owner, TMainData &data)
{
    // Sender look-up included; nothing is shown without a current order, and the report holds just
    // this one document.
    reportErrors(owner, [&] {
        if (!prepareOrderAddresses(data, true))
            return;
        kzo::showReportPreview(owner, orderConfirmationReport({currentOrderDocument(data)}));
    });
}

void PrintDeliveryNote(QWidget *owner, TMainData &data)
{
    reportErrors(owner, [&] {
        if (!prepareOrderAddresses(data, true))
            return;
        kzo::showReportPreview(owner, deliveryNoteReport({currentOrderDocument(data)}));
    });
}

// The pallet note prints no sender, so its look-up is not refreshed.
void PrintPalletNote(QWidget *owner, TMainData &data)
{
    reportErrors(owner, [&] {
        if (!prepareOrderAddresses(data, false))
            return;
        kzo::showReportPreview(owner, palletNoteReport({currentOrderDocument(data)}));
    });
}

// ---- Export -----------------------------------------------------------------------

QString proposedOrderExportName()
{
    // The local time as dd-MM-yyyy hhmmss keeps colons out of the proposed file name.
    return QStringLiteral("Orderselection ") + kzo::localNow().toString(QStringLiteral("dd-MM-yyyy hhmmss"));
}

void ExportOrders(QWidget *owner, TMainData &data, QTableView *grid)
{
    // Without a grid or a model nothing is asked.
    if (!grid || !grid->model())
        return;
    // The save dialog proposes the time-stamped name and offers xlsx and all files.
    const QString chosen = kzo::askSaveFile(
        owner, proposedOrderExportName(), {QStringLiteral("Excel workbook (*.xlsx)"), QStringLiteral("All files (*)")},
        QStringLiteral("XLSX"));
    // An empty choice ends the export without writing a file.
    if (chosen.isEmpty())
        return;
    const QString path = kzo::withXlsxExtension(chosen);

    reportErrors(owner, [&] {
        QAbstractItemModel *model = grid->model();
        // The grid's own model, or the table model under a proxy.
        const QAbstractItemModel *source = model;
        // Proxies are peeled off down to the base model; table is null if that model is no
        // DatasetModel.
        while (auto *proxy = qobject_cast<const QAbstractProxyModel *>(source))
            source = proxy->sourceModel();
        const auto *table = qobject_cast<const kzo::db::DatasetModel *>(source);

        // Every row of the list, not only the pages read so far.
        if (table && table->dataset())
            table->dataset()->fetchAll();
        else if (data.qryOrders->isOpen())
            data.qryOrders->fetchAll();
        // Fetching the dataset alone is not enough: the model also fetches until canFetchMore is
        // false, so its row count covers what was read.
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());

        // The columns the grid shows, in the order it shows them.
        QList<int> cols;
        QList<kzo::XlsxColumn> columns;
        QList<kzo::XlsxKind> kinds;
        const QHeaderView *header = grid->horizontalHeader();
        for (int visual = 0; visual < model->columnCount(); ++visual) {
            // logicalIndex maps each on-screen position to the model's column; without a header
            // the model's order is used.
            const int c = header ? header->logicalIndex(visual) : visual;
            if (c < 0 || grid->isColumnHidden(c))
                continue;
            // A column's kind is taken from DatasetModel only when there is no proxy, since a
            // proxy's column numbers need not match the table's; otherwise it is Auto.
            const kzo::XlsxKind kind = table && model == source && c < table->columns().size()
                ? xlsxKindOf(table->columns().at(c).kind)
                : kzo::XlsxKind::Auto;
            const kzo::XlsxColumn col =
                sheetColumn(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), kind);
            cols.append(c);
            columns.append(col);
            // kinds takes each column's kind as sheetColumn returned it.
            kinds.append(col.kind);
        }

        // The text of a cell as the grid shows it: through its delegate.
        const QLocale locale = grid->locale();
        auto shown = [grid, model, table, &locale](const QModelIndex &idx) -> QString {
            QString text = model->data(idx, Qt::DisplayRole).toString();
            // A QStyledItemDelegate on the column formats the display value with the grid's
            // locale, as on screen.
            if (auto *delegate = qobject_cast<QStyledItemDelegate *>(grid->itemDelegateForColumn(idx.column())))
                text = delegate->displayText(model->data(idx, Qt::DisplayRole), locale);
            // Check columns that show no text are written as Yes or No from their edit value, and
            // a null value stays empty; this applies only when there is no proxy.
            if (text.isEmpty() && table && model == table && idx.column() < table->columns().size()
                && table->columns().at(idx.column()).kind == kzo::db::Column::Check) {
                const QVariant v = model->data(idx, Qt::EditRole);
                if (!v.isNull())
                    text = Dataset::toBool(v) ? QStringLiteral("Yes") : QStringLiteral("No");
            }
            return text;
        };
        // Rows come from modelRows over the chosen columns, with each cell's text taken from
        // shown.
        kzo::writeXlsx(path, QStringLiteral("Orderselection"), columns, kzo::modelRows(*model, cols, kinds, shown));
    });
}
