#include "ordering/checkout.h"

#include "db/clock.h"
#include "db/connection.h"
#include "db/datasetmodel.h"
#include "db/sqltext.h"
#include "ordering/addressdialogs.h"
#include "platform/themedwidgets.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/mainform.h"
#include "shell/options.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using kzo::db::Column;
using kzo::db::Connection;
using kzo::db::DbError;
using kzo::db::fmtExp;
using kzo::db::fmtInt;

namespace checkout {

namespace {

// An attempt chosen as a deadlock victim (or timed out waiting for a lock)
// is repeated this often before the error is shown.
constexpr int MaxAttempts = 5;

bool isLockConflict(const DbError &e)
{
    return e.nativeCode() == 1213 || e.nativeCode() == 1205;
}

// ---- Money as fixed point: 1 unit = 0.00001, the scale of the price columns.

using Units = __int128;
constexpr int Scale = 5;

std::optional<Units> toUnits(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    QString s = (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        ? QString::number(v.toDouble(), 'f', Scale + 1)
        : v.toString().trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.front() == QLatin1Char('-');
        s.remove(0, 1);
    }
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? s : s.left(dot);
    QString fraction = dot < 0 ? QString() : s.mid(dot + 1);
    for (const QChar c : whole + fraction)
        if (!c.isDigit())
            return std::nullopt;
    Units u = 0;
    for (const QChar c : whole)
        u = u * 10 + c.digitValue();
    const bool roundUp = fraction.size() > Scale && fraction.at(Scale).digitValue() >= 5;
    fraction = fraction.left(Scale).leftJustified(Scale, QLatin1Char('0'));
    for (const QChar c : fraction)
        u = u * 10 + c.digitValue();
    if (roundUp)
        ++u;
    return negative ? -u : u;
}

// Rounded to `decimals` (at most Scale), halves away from zero.
Units roundTo(Units u, int decimals)
{
    Units step = 1;
    for (int i = decimals; i < Scale; ++i)
        step *= 10;
    const Units mag = u < 0 ? -u : u;
    const Units r = (mag + step / 2) / step * step;
    return u < 0 ? -r : r;
}

QString unitsText(Units u, int decimals)
{
    const bool negative = u < 0;
    Units mag = negative ? -u : u;
    for (int i = decimals; i < Scale; ++i)
        mag /= 10; // callers round first
    Units divisor = 1;
    for (int i = 0; i < decimals; ++i)
        divisor *= 10;
    Units whole = mag / divisor;
    const Units frac = mag % divisor;
    QString w;
    do {
        w.prepend(QChar(QLatin1Char('0' + int(whole % 10))));
        whole /= 10;
    } while (whole > 0);
    QString f = QString::number(qint64(frac)).rightJustified(decimals, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + w + (decimals > 0 ? QStringLiteral(".") + f : QString());
}

struct CartLine
{
    QString sku;
    QString description;
    qint64 quantity = 0;
};

struct ProductRow
{
    int id = 0;
    QString sku;
    int region = 0;
    qint64 stock = 0;
    bool sellable = false; // published and active
};

QString sqlList(Connection &conn, const QStringList &texts)
{
    QStringList quoted;
    quoted.reserve(texts.size());
    for (const QString &t : texts)
        quoted.append(conn.quote(t));
    return quoted.join(QStringLiteral(", "));
}

Result refused(Outcome outcome, const QString &message)
{
    Result r;
    r.outcome = outcome;
    r.message = message;
    return r;
}

Result attemptOrder(Connection &conn, const OrderRequest &req)
{
    if (req.userInfoId.isEmpty())
        return refused(Outcome::NoAddress, noAddressText());

    Connection::Transaction tx(conn);

    // The cart, locked: a second checkout of the same cart waits here and
    // then finds it empty.
    QList<CartLine> lines;
    {
        QSqlQuery q = conn.exec(QStringLiteral("SELECT sku, description, quantity FROM jos_kzo_shoppingcart "
                                               "WHERE user_id = %1 ORDER BY sku FOR UPDATE")
                                    .arg(req.userId));
        while (q.next())
            lines.append(CartLine{q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong()});
    }
    if (lines.isEmpty())
        return refused(Outcome::EmptyCart, emptyCartText());

    // The reference, compared exactly, with a locking read so that two
    // orders with the same reference cannot both pass.
    const QString reference = req.texts.referenceShown ? req.texts.reference.trimmed() : QString();
    if (!reference.isEmpty()) {
        const QString ref = conn.quote(reference);
        QSqlQuery q = conn.exec(QStringLiteral("SELECT order_id FROM jos_vm_orders WHERE country_id = %1 "
                                               "AND customerref = %2 AND BINARY customerref = %2 LIMIT 1 FOR UPDATE")
                                    .arg(req.region)
                                    .arg(ref));
        if (q.next())
            return refused(Outcome::ReferenceNotUnique, referenceNotUniqueText());
    }

    // The delivery address, locked: a one-time address is deleted below.
    QHash<QString, QVariant> address;
    {
        QSqlQuery q = conn.exec(QStringLiteral("SELECT * FROM jos_vm_user_info WHERE user_info_id = %1 FOR UPDATE")
                                    .arg(conn.quote(req.userInfoId)));
        if (!q.next())
            return refused(Outcome::NoAddress, noAddressText());
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            address.insert(rec.fieldName(i).toLower(), q.value(i));
    }
    const auto addr = [&address](const char *field) { return address.value(QString::fromLatin1(field)); };
    const int addressRegion = addr("country_id").toInt();
    const int warehouse = addressRegion < 0 ? -addressRegion : 0;
    const QString addressCompany = addr("company").toString();

    // The sender's own (bill-to) address: the first, or none.
    QHash<QString, QVariant> sender;
    {
        QSqlQuery q = conn.exec(
            QStringLiteral("select * from jos_vm_user_info where address_type = 'BT' and user_id = ")
            + fmtInt(req.userId, 6));
        if (q.next()) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                sender.insert(rec.fieldName(i).toLower(), q.value(i));
        }
    }
    const auto bt = [&sender](const char *field) { return sender.value(QString::fromLatin1(field)); };

    // The product rows of the cart's SKUs in the region (and the warehouse
    // region), locked in product_id order.
    QStringList skus;
    for (const CartLine &l : lines)
        skus.append(l.sku);
    QList<ProductRow> products;
    {
        const QString regions = warehouse ? QStringLiteral("%1, %2").arg(req.region).arg(warehouse)
                                          : QString::number(req.region);
        QSqlQuery q = conn.exec(QStringLiteral("SELECT product_id, product_sku, country_id, product_in_stock, "
                                               "product_publish, active FROM jos_vm_product "
                                               "WHERE country_id IN (%1) AND product_sku IN (%2) "
                                               "ORDER BY product_id FOR UPDATE")
                                    .arg(regions, sqlList(conn, skus)));
        while (q.next())
            products.append(ProductRow{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(),
                                       q.value(3).toLongLong(),
                                       q.value(4).toString() == QLatin1String("Y") && q.value(5).toInt() != 0});
    }
    // Per line the region's published, active row of exactly that SKU with
    // the lowest product_id: the row the stock is taken from and the line names.
    QHash<QString, ProductRow> rowOfSku;
    for (const ProductRow &p : products)
        if (p.region == req.region && p.sellable && !rowOfSku.contains(p.sku))
            rowOfSku.insert(p.sku, p);

    QList<stockcheck::Shortage> shortages;
    for (const CartLine &l : lines) {
        const auto it = rowOfSku.constFind(l.sku);
        const qint64 available = it == rowOfSku.constEnd() ? 0 : it->stock;
        if (l.quantity > available)
            shortages.append(stockcheck::Shortage{l.sku, l.quantity, available, l.description});
    }
    if (!shortages.isEmpty()) {
        Result r;
        r.outcome = Outcome::Shortages;
        r.shortages = shortages;
        return r; // rolled back: no lock outlives the attempt
    }

    // The current prices of the rows found: the first price row of each.
    QHash<int, QVariant> priceOf;
    if (!rowOfSku.isEmpty()) {
        QStringList ids;
        for (const ProductRow &p : std::as_const(rowOfSku))
            ids.append(QString::number(p.id));
        QSqlQuery q = conn.exec(QStringLiteral("SELECT product_id, product_price FROM jos_vm_product_price "
                                               "WHERE product_id IN (%1) ORDER BY product_price_id")
                                    .arg(ids.join(QStringLiteral(", "))));
        while (q.next())
            if (!priceOf.contains(q.value(0).toInt()))
                priceOf.insert(q.value(0).toInt(), q.value(1));
    }

    // Stock: lowered in the region, in one statement for all lines, on the
    // rows checked above; it must change each of them, never below zero.
    QMap<int, qint64> take; // product_id -> quantity, in product_id order
    for (const CartLine &l : lines) {
        const auto it = rowOfSku.constFind(l.sku);
        if (it != rowOfSku.constEnd() && l.quantity > 0)
            take[it->id] += l.quantity;
    }
    if (!take.isEmpty()) {
        QString amount = QStringLiteral("case product_id");
        QStringList ids;
        for (auto it = take.constBegin(); it != take.constEnd(); ++it) {
            amount += QStringLiteral(" when %1 then ").arg(it.key()) + fmtInt(it.value(), 6);
            ids.append(QString::number(it.key()));
        }
        amount += QStringLiteral(" end");
        const qint64 changed = conn.execute(
            QStringLiteral("update jos_vm_product set product_in_stock = product_in_stock - ") + amount
            + QStringLiteral(" where product_id in (") + ids.join(QStringLiteral(", "))
            + QStringLiteral(") and product_in_stock >= ") + amount);
        if (changed != take.size())
            throw DbError(QStringLiteral("The stock changed while the order was being written; nothing has been "
                                         "ordered."));
    }
    // For an external warehouse the stock goes up in its region, line by
    // line: each statement must change exactly the warehouse's one row.
    if (warehouse) {
        for (const CartLine &l : lines) {
            const qint64 changed = conn.execute(
                QStringLiteral("update jos_vm_product set product_in_stock = product_in_stock + ")
                + fmtInt(l.quantity, 6) + QStringLiteral(" where product_sku = ") + conn.quote(l.sku)
                + QStringLiteral(" and country_id = ") + fmtInt(warehouse, 3));
            if (changed != 1)
                return refused(Outcome::WarehouseMismatch,
                               QStringLiteral("The stock of %1 cannot be moved to %2: the warehouse region has %3 "
                                              "product rows for it instead of one. Nothing has been ordered.")
                                   .arg(l.sku, addressCompany)
                                   .arg(changed));
        }
    }

    // The lines' prices and the order total (four decimals, each sum rounded).
    struct Priced
    {
        std::optional<int> productId;
        std::optional<Units> price;
    };
    QList<Priced> priced;
    Units total = 0;
    for (const CartLine &l : lines) {
        Priced p;
        const auto it = rowOfSku.constFind(l.sku);
        if (it != rowOfSku.constEnd()) {
            p.productId = it->id;
            p.price = toUnits(priceOf.value(it->id));
            if (p.price)
                total = roundTo(total + *p.price * l.quantity, 4);
        }
        priced.append(p);
    }
    const QString totalText = unitsText(total, 4);

    // The order row, complete at once: nobody sees it before the commit.
    const QString userInfoId = conn.quote(addr("user_info_id").toString());
    const qint64 cdate = kzo::unixLocalNow();
    const qint64 mdate = kzo::unixLocalNow();
    QSqlQuery insert = conn.exec(
        QStringLiteral("INSERT INTO jos_vm_orders (user_id, order_number, country_id, cdate, mdate, customer_note, "
                       "order_status, order_currency, order_tax, order_tax_details, order_shipping, "
                       "order_shipping_tax, coupon_discount, order_discount, user_info_id, ip_address, deliveryinstr, "
                       "personalmsg, sendercomment, customerref, emailversturen, vendor_id, ship_method_id, "
                       "order_total, order_subtotal) VALUES (")
        + QStringList{QString::number(req.userId),
                      QStringLiteral("REPLACE(UUID(), '-', '')"),
                      QString::number(req.region),
                      QString::number(cdate),
                      QString::number(mdate),
                      conn.quote(req.texts.customerNote),
                      QStringLiteral("'P'"),
                      QStringLiteral("'EUR'"),
                      QStringLiteral("0"),
                      QStringLiteral("'a:0:{}'"),
                      QStringLiteral("0"),
                      QStringLiteral("0"),
                      QStringLiteral("0"),
                      QStringLiteral("0"),
                      userInfoId,
                      QStringLiteral("'unknown'"),
                      conn.quote(deliveryInstruction(req.texts)),
                      conn.quote(req.texts.personalMessage),
                      conn.quote(req.texts.senderComment),
                      conn.quote(reference),
                      QStringLiteral("1"),
                      QStringLiteral("1"),
                      QStringLiteral("''"),
                      totalText,
                      totalText}
              .join(QStringLiteral(", "))
        + QLatin1Char(')'));
    const int orderId = insert.lastInsertId().toInt();
    if (orderId <= 0)
        throw DbError(QStringLiteral("The server gave the new order no number; nothing has been ordered."));
    const QString order = QString::number(orderId);

    // The lines, in cart order, in one statement.
    QStringList rows;
    rows.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const CartLine &l = lines[i];
        const Priced &p = priced[i];
        const qint64 lineCdate = kzo::unixLocalNow();
        const qint64 lineMdate = kzo::unixLocalNow();
        rows.append(QLatin1Char('(')
                    + QStringList{order, userInfoId, QStringLiteral("1"), conn.quote(l.sku),
                                  conn.quote(l.description), QString::number(l.quantity), QStringLiteral("'EUR'"),
                                  QStringLiteral("'P'"), QString::number(lineCdate), QString::number(lineMdate),
                                  p.productId ? QString::number(*p.productId) : QStringLiteral("NULL"),
                                  p.price ? unitsText(*p.price, Scale) : QStringLiteral("NULL"),
                                  p.price ? unitsText(*p.price * l.quantity, Scale) : QStringLiteral("NULL")}
                          .join(QStringLiteral(", "))
                    + QLatin1Char(')'));
    }
    conn.execute(QStringLiteral("INSERT INTO jos_vm_order_item (order_id, user_info_id, vendor_id, order_item_sku, "
                                "order_item_name, product_quantity, order_item_currency, order_status, cdate, mdate, "
                                "product_id, product_item_price, product_final_price) VALUES ")
                 + rows.join(QStringLiteral(", ")));

    // The history row.
    conn.execute(QStringLiteral("INSERT INTO jos_vm_order_history (order_id, order_status_code, date_added, "
                                "customer_notified, comments) VALUES (%1, 'P', %2, '0', 'Shopping App')")
                     .arg(order, conn.literal(kzo::localNow())));

    // The ship-to and bill-to rows.
    QVariant company = addr("company");
    QVariant first = addr("first_name"), middle = addr("middle_name"), last = addr("last_name");
    if (company.toString().isEmpty()) {
        // The order's address copy keeps the company in 64 characters.
        company = contactCompany(first.toString(), middle.toString(), last.toString()).left(64);
        first = middle = last = QString(QLatin1String(""));
    }
    const QString blank = QStringLiteral("' '");
    const QString shipTo =
        QStringList{order, QString::number(req.userId), QStringLiteral("'ST'"), QStringLiteral("NULL"),
                    conn.literal(company), conn.literal(addr("title")), conn.literal(last), conn.literal(first),
                    conn.literal(middle), conn.literal(addr("address_1")), conn.literal(addr("address_2")),
                    conn.literal(addr("city")), conn.literal(addr("zip")), conn.literal(addr("country")),
                    conn.literal(addr("user_email")), conn.literal(addr("extra_field_1")),
                    conn.literal(addr("phone_1")), conn.literal(addr("fax")), QStringLiteral("NULL"),
                    QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL")}
            .join(QStringLiteral(", "));
    const QString billTo =
        QStringList{order, QString::number(req.userId), QStringLiteral("'BT'"), conn.literal(bt("address_type_name")),
                    conn.literal(bt("company")), conn.literal(bt("title")), conn.literal(bt("last_name")),
                    conn.literal(bt("first_name")), conn.literal(bt("middle_name")), conn.literal(bt("address_1")),
                    conn.literal(bt("address_2")), conn.literal(bt("city")), conn.literal(bt("zip")),
                    conn.literal(bt("country")), conn.quote(req.userEmail), blank, conn.literal(bt("phone_1")),
                    conn.literal(bt("fax")), blank, blank, blank, blank, blank}
            .join(QStringLiteral(", "));
    conn.execute(QStringLiteral("INSERT INTO jos_vm_order_user_info (order_id, user_id, address_type, "
                                "address_type_name, company, title, last_name, first_name, middle_name, address_1, "
                                "address_2, city, zip, country, user_email, extra_field_1, phone_1, fax, phone_2, "
                                "extra_field_2, extra_field_3, extra_field_4, extra_field_5) VALUES (")
                 + shipTo + QStringLiteral("), (") + billTo + QLatin1Char(')'));

    // A one-time address served this order only.
    if (addr("extra_field_5").toString() == QLatin1String("Y"))
        conn.execute(QStringLiteral("DELETE FROM jos_vm_user_info WHERE user_info_id = %1 AND extra_field_5 = 'Y'")
                         .arg(userInfoId));

    // The cart is empty once the order exists.
    conn.execute(QStringLiteral("DELETE FROM jos_kzo_shoppingcart where user_id = ") + fmtExp(req.userId));

    tx.commit();

    Result r;
    r.outcome = Outcome::Placed;
    r.orderId = orderId;
    r.externalWarehouse = warehouse != 0;
    r.addressCompany = addressCompany;
    return r;
}

} // namespace

QString referenceNotUniqueText()
{
    return QStringLiteral("Ref / Documentnr is not Unique, leave empty for automatic numbering.");
}

QString emptyCartText()
{
    return QStringLiteral("Your shopping cart is empty, so no order has been placed.");
}

QString noAddressText()
{
    return QStringLiteral("There is no delivery address for this order (it may have been deleted meanwhile). "
                          "Please choose a delivery address first.");
}

QString warehouseChangedText(const QString &company)
{
    return QStringLiteral("The stock for ") + company + QStringLiteral(" has been changed immediately.");
}

QString processedText(int orderId)
{
    return QStringLiteral("This order has been processed, and can now be traced in the orders screen. The QOR Order "
                          "nr = ")
        + fmtInt(orderId, 7);
}

QString deliveryInstruction(const OrderTexts &texts)
{
    return texts.delivery1 + QLatin1Char('\r') + texts.delivery2 + QLatin1Char('\r') + texts.delivery3;
}

QString contactCompany(const QString &first, const QString &middle, const QString &last)
{
    return ((first + QLatin1Char(' ') + middle).trimmed() + QLatin1Char(' ') + last).trimmed();
}

Result placeOrder(Connection &conn, const OrderRequest &request)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return attemptOrder(conn, request);
        } catch (const DbError &e) {
            if (!isLockConflict(e) || attempt >= MaxAttempts)
                throw;
        }
    }
}

Result checkOut(Connection &conn, const OrderRequest &request, const ShortageHandler &ask,
                const std::function<void()> &corrected)
{
    for (;;) {
        Result r = placeOrder(conn, request);
        if (r.outcome != Outcome::Shortages)
            return r;
        const int answer = ask ? ask(r.shortages) : stockcheck::Cancel;
        if (answer != stockcheck::DeleteShort && answer != stockcheck::LowerToAvailable) {
            Result cancelled;
            cancelled.outcome = Outcome::Cancelled;
            cancelled.shortages = r.shortages;
            return cancelled;
        }
        // The user's choice is a change of the cart like any other; the
        // next attempt checks the corrected cart against the stock again.
        Connection::Transaction tx(conn);
        stockcheck::applyAnswerToCart(conn, request.userId, r.shortages, answer);
        tx.commit();
        if (corrected)
            corrected();
    }
}

Result CheckOut(TMainData &data, QWidget *owner, const OrderRequest &request)
{
    const auto ask = [&](const QList<stockcheck::Shortage> &shortages) {
        stockcheck::fillOutOfStock(data, shortages);
        return ShowInsufficientStockDialog(owner, data);
    };
    const auto corrected = [&] {
        // The cart as the correction left it, before the next attempt.
        for (kzo::db::Query *q : {data.dbShoppingCart, data.qryCartValue})
            if (q->isOpen())
                q->refresh();
    };
    return checkOut(*data.MyConnection, request, ask, corrected);
}

} // namespace checkout

// ---------------------------------------------------------------------------
// The screen

namespace {

QLabel *boundLabel(const char *name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QLabel *caption(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

QPlainTextEdit *memo(const char *name, int maxChars, QWidget *parent)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setTabChangesFocus(true);
    m->setFixedHeight(60);
    addresses::limitLength(m, maxChars);
    return m;
}

QString cartValueText(const QVariant &total)
{
    return QStringLiteral("Total value : ")
        + QLocale().toCurrencyString(kzo::db::Dataset::toFloat(total), QStringLiteral("\u20AC"), 2);
}

} // namespace

TfrmCheckOut::TfrmCheckOut(TMainData &data, QWidget *parent) : TfrmKZOFrame(parent), m_data(data)
{
    setObjectName(QStringLiteral("frmCheckOut"));

    // ---- Delivery address block
    lblAddressee = caption(QStringLiteral("Addressee"), "lblAddressee", Panel);
    QFont bold = lblAddressee->font();
    bold.setBold(true);
    lblAddressee->setFont(bold);
    cxDBLabel8 = boundLabel("cxDBLabel8", Panel);
    cxDBLabel1 = boundLabel("cxDBLabel1", Panel);
    lblContact = boundLabel("lblContact", Panel);
    cxDBLabel3 = boundLabel("cxDBLabel3", Panel);
    cxDBLabel4 = boundLabel("cxDBLabel4", Panel);
    cxDBLabel5 = boundLabel("cxDBLabel5", Panel);
    cxDBLabel6 = boundLabel("cxDBLabel6", Panel);
    cxDBLabel7 = boundLabel("cxDBLabel7", Panel);
    cxDBLabel8->setAccessibleName(QStringLiteral("Address reference"));
    cxDBLabel1->setAccessibleName(QStringLiteral("Company"));
    lblContact->setAccessibleName(QStringLiteral("Contact"));
    cxDBLabel3->setAccessibleName(QStringLiteral("Address line 1"));
    cxDBLabel4->setAccessibleName(QStringLiteral("Address line 2"));
    cxDBLabel5->setAccessibleName(QStringLiteral("Zip"));
    cxDBLabel6->setAccessibleName(QStringLiteral("City"));
    cxDBLabel7->setAccessibleName(QStringLiteral("Country"));
    auto *addressBox = new QVBoxLayout;
    addressBox->setSpacing(2);
    addressBox->addWidget(lblAddressee);
    for (QLabel *l : {cxDBLabel8, cxDBLabel1, lblContact, cxDBLabel3, cxDBLabel4})
        addressBox->addWidget(l);
    auto *zipCity = new QHBoxLayout;
    zipCity->addWidget(cxDBLabel5);
    zipCity->addWidget(cxDBLabel6, 1);
    addressBox->addLayout(zipCity);
    addressBox->addWidget(cxDBLabel7);
    addressBox->addStretch(1);

    // ---- Cart block
    lblProducts = caption(QStringLiteral("Products to be shipped :"), "lblProducts", Panel);
    lblProducts->setFont(bold);
    m_cartModel = new kzo::db::DatasetModel(
        m_data.dbShoppingCart,
        {Column{QStringLiteral("SKU"), QStringLiteral("sku"), 140},
         Column{QStringLiteral("Description"), QStringLiteral("description"), 260},
         Column{QStringLiteral("Quantity"), QStringLiteral("quantity"), 70, false, Column::Integer},
         Column{QStringLiteral("Line Price"), QStringLiteral("line_price"), 90, false, Column::Money}},
        this);
    CartView = new QTableView(Panel);
    CartView->setObjectName(QStringLiteral("CartView"));
    CartView->setModel(m_cartModel);
    CartView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CartView->setSelectionBehavior(QAbstractItemView::SelectRows);
    CartView->verticalHeader()->hide();
    CartView->horizontalHeader()->setStretchLastSection(true);
    CartView->setAccessibleName(lblProducts->text());
    for (int c = 0; c < m_cartModel->columns().size(); ++c)
        CartView->setColumnWidth(c, m_cartModel->columns().at(c).width);
    lblValue = caption(QStringLiteral("Total Value"), "lblValue", Panel);
    auto *cartBox = new QVBoxLayout;
    cartBox->addWidget(lblProducts);
    cartBox->addWidget(CartView, 1);
    cartBox->addWidget(lblValue, 0, Qt::AlignRight);

    btnShipExtra = new kzo::ThemedButton(QStringLiteral("Ship Order"), Panel);
    btnShipExtra->setObjectName(QStringLiteral("btnShipExtra"));
    btnShipExtra->setFixedSize(121, 40);
    btnShipExtra->hide();
    connect(btnShipExtra, &QPushButton::clicked, this, &TfrmCheckOut::btnShipExtraClick);

    auto *top = new QHBoxLayout;
    top->addLayout(addressBox, 2);
    top->addLayout(cartBox, 3);
    top->addWidget(btnShipExtra, 0, Qt::AlignTop);

    // ---- Input block
    ScrollBox = new QScrollArea(Panel);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    auto *inputs = new QWidget;
    inputs->setObjectName(QStringLiteral("ScrollBoxContent"));

    auto *in = new QVBoxLayout(inputs);

    cxLabel3 = caption(QStringLiteral("Ref / Documentnr Client (code MUST be unique, leave empty for automatic number)"),
                       "cxLabel3", inputs);
    RefEdit = new QLineEdit(inputs);
    RefEdit->setObjectName(QStringLiteral("RefEdit"));
    RefEdit->setMaxLength(ReferenceLength);
    cxLabel3->setBuddy(RefEdit);

    lblCustomerNote = caption(QStringLiteral("Comment to Warehouse QOR (specific picking instruction / transport) :"),
                              "lblCustomerNote", inputs);
    customernote = memo("customernote", CustomerNoteLength, inputs);
    lblCustomerNote->setBuddy(customernote);

    lblDelivery = caption(QStringLiteral("Delivery Instruction (to add on pallet label) :"), "lblDelivery", inputs);
    DeliveryEdit1 = new QLineEdit(inputs);
    DeliveryEdit2 = new QLineEdit(inputs);
    DeliveryEdit3 = new QLineEdit(inputs);
    int n = 1;
    for (QLineEdit *e : {DeliveryEdit1, DeliveryEdit2, DeliveryEdit3}) {
        e->setObjectName(QStringLiteral("DeliveryEdit%1").arg(n));
        e->setAccessibleName(QStringLiteral("Delivery Instruction line %1").arg(n));
        e->setMaxLength(DeliveryLineLength);
        ++n;
    }
    lblDelivery->setBuddy(DeliveryEdit1);
    DeliveryEdit1->installEventFilter(this);
    DeliveryEdit2->installEventFilter(this);

    lblSenderComment = caption(QStringLiteral("Comment from sender to end customer (printed on delivery note ) :"),
                               "lblSenderComment", inputs);
    SenderComment = memo("SenderComment", SenderCommentLength, inputs);
    lblSenderComment->setBuddy(SenderComment);

    lblPersonalMSG = caption(QStringLiteral("Content Compliments card (printed on special card) :"), "lblPersonalMSG",
                             inputs);
    PersonalMSG = memo("PersonalMSG", PersonalMessageLength, inputs);
    lblPersonalMSG->setBuddy(PersonalMSG);

    for (QWidget *w : std::initializer_list<QWidget *>{cxLabel3, RefEdit, lblCustomerNote, customernote, lblDelivery,
                                                        DeliveryEdit1, DeliveryEdit2, DeliveryEdit3, lblSenderComment,
                                                        SenderComment, lblPersonalMSG, PersonalMSG})
        in->addWidget(w);
    in->addStretch(1);
    ScrollBox->setWidget(inputs);
    // The panel's gradient shows through the scroll box.
    ScrollBox->viewport()->setAutoFillBackground(false);
    inputs->setAutoFillBackground(false);

    btnShip = new kzo::ThemedButton(QStringLiteral("Ship order"), Panel);
    btnShip->setObjectName(QStringLiteral("btnShip"));
    btnShip->setFixedSize(121, 105);
    connect(btnShip, &QPushButton::clicked, this, &TfrmCheckOut::btnShipClick);

    auto *middle = new QHBoxLayout;
    middle->addWidget(ScrollBox, 1);
    middle->addWidget(btnShip, 0, Qt::AlignBottom);

    contentLayout()->setContentsMargins(12, 12, 12, 8);
    contentLayout()->addLayout(top, 2);
    contentLayout()->addLayout(middle, 3);

    // The address block follows the current row of the address list.
    kzo::db::Query *address = m_data.dbAddress;
    connect(address, &kzo::db::Dataset::currentChanged, this, &TfrmCheckOut::showAddress);
    connect(address, &kzo::db::Dataset::rowChanged, this, &TfrmCheckOut::showAddress);
    connect(address, &kzo::db::Dataset::reset, this, &TfrmCheckOut::showAddress);
    connect(address, &kzo::db::Dataset::closed, this, &TfrmCheckOut::showAddress);
    connect(qApp, &QApplication::focusChanged, this, &TfrmCheckOut::focusChanged);
}

TfrmCheckOut::~TfrmCheckOut() = default;

void TfrmCheckOut::Initialize()
{
    // 1. Small screens get the second ship button at the top.
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s && s->size().height() < 720)
        btnShipExtra->show();

    // 2. The reference field, unless the region's parameters hide it.
    int region = MainForm() ? MainForm()->Region() : 0;
    QString showRef;
    kzo::db::Query &params = *m_data.dbParameters;
    if (params.isOpen() && params.locate(QStringLiteral("ID"), region))
        showRef = params.asString(QStringLiteral("ToonCustomerRef"));
    m_referenceShown = showRef != QLatin1String("N");
    cxLabel3->setVisible(m_referenceShown);
    RefEdit->setVisible(m_referenceShown);

    // 3. Theme.
    const kzo::TTheme &t = kzo::theme();
    kzo::themeButton(btnShip, t);
    kzo::themeButton(btnShipExtra, t);
    kzo::themeFonts(this, t);

    // The cart the order is made of (normally already open from the shop).
    kzo::db::Query &cart = *m_data.dbShoppingCart;
    kzo::db::Query &user = *m_data.qryUsers;
    if (!cart.isOpen() && user.isOpen() && user.recNo() >= 0) {
        cart.setParam(QStringLiteral("user"), user.value(QStringLiteral("id")));
        cart.open();
    }

    // 4. The address's own sender comment is offered.
    showAddress();
    const kzo::db::Query &address = *m_data.dbAddress;
    if (address.isOpen() && address.recNo() >= 0)
        SenderComment->setPlainText(address.asString(QStringLiteral("sendercomment")));

    // 5. Prices.
    showCartValue();
    FrameEnter();

    if (m_referenceShown)
        RefEdit->setFocus();
    else
        customernote->setFocus();
}

void TfrmCheckOut::showCartValue()
{
    const kzo::db::Query &user = *m_data.qryUsers;
    const QString opties =
        normalizedOptions(user.isOpen() && user.recNo() >= 0 ? user.value(QStringLiteral("opties")) : QVariant());
    const bool hidePrices = optionChecked(opties, options::HidePrice);
    lblValue->setVisible(!hidePrices);
    CartView->setColumnHidden(m_cartModel->columnOfField(QStringLiteral("line_price")), hidePrices);
    if (hidePrices)
        return;
    kzo::db::Query &value = *m_data.qryCartValue;
    if (!value.isOpen())
        return;
    value.refresh();
    if (!value.isNull(QStringLiteral("Totaal")))
        lblValue->setText(cartValueText(value.value(QStringLiteral("Totaal"))));
}

void TfrmCheckOut::showAddress()
{
    const kzo::db::Query &a = *m_data.dbAddress;
    const bool has = a.isOpen() && a.recNo() >= 0;
    const auto v = [&](const char *field) { return has ? a.asString(QString::fromLatin1(field)) : QString(); };
    cxDBLabel8->setText(v("address_type_name"));
    cxDBLabel1->setText(v("company"));
    cxDBLabel3->setText(v("address_1"));
    cxDBLabel4->setText(v("address_2"));
    cxDBLabel5->setText(v("zip"));
    cxDBLabel6->setText(v("city"));
    cxDBLabel7->setText(v("country"));
}

void TfrmCheckOut::FrameEnter()
{
    const kzo::db::Query &a = *m_data.dbAddress;
    if (!a.isOpen() || a.recNo() < 0) {
        lblContact->clear();
        return;
    }
    const auto v = [&](const char *field) { return a.asString(QString::fromLatin1(field)); };
    lblContact->setText(v("title").trimmed() + QLatin1Char(' ') + v("first_name") + QLatin1Char(' ')
                        + v("middle_name").trimmed() + QLatin1Char(' ') + v("last_name").trimmed());
}

void TfrmCheckOut::focusChanged(QWidget *old, QWidget *now)
{
    if (now && isAncestorOf(now) && !(old && isAncestorOf(old)))
        FrameEnter();
}

bool TfrmCheckOut::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == DeliveryEdit1) {
                DeliveryEdit2->setFocus();
                return true;
            }
            if (watched == DeliveryEdit2) {
                DeliveryEdit3->setFocus();
                return true;
            }
        }
    }
    return TfrmKZOFrame::eventFilter(watched, event);
}

checkout::OrderRequest TfrmCheckOut::request() const
{
    checkout::OrderRequest r;
    const kzo::db::Query &user = *m_data.qryUsers;
    if (user.isOpen() && user.recNo() >= 0) {
        r.userId = int(user.asInt(QStringLiteral("id")));
        r.userEmail = user.asString(QStringLiteral("email"));
    }
    r.region = MainForm() ? MainForm()->Region() : 0;
    const kzo::db::Query &address = *m_data.dbAddress;
    if (address.isOpen() && address.recNo() >= 0)
        r.userInfoId = address.asString(QStringLiteral("user_info_id"));
    r.texts.referenceShown = m_referenceShown;
    r.texts.reference = m_referenceShown ? RefEdit->text() : QString();
    r.texts.customerNote = customernote->toPlainText();
    r.texts.delivery1 = DeliveryEdit1->text();
    r.texts.delivery2 = DeliveryEdit2->text();
    r.texts.delivery3 = DeliveryEdit3->text();
    r.texts.senderComment = SenderComment->toPlainText();
    r.texts.personalMessage = PersonalMSG->toPlainText();
    return r;
}

void TfrmCheckOut::setShipEnabled(bool enabled)
{
    btnShip->setEnabled(enabled);
    btnShipExtra->setEnabled(enabled);
}

void TfrmCheckOut::btnShipClick()
{
    if (m_busy)
        return;
    const checkout::OrderRequest req = request();
    m_busy = true;
    setShipEnabled(false);
    auto notice = std::make_unique<TdlgProcessing>(this);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    checkout::Result r;
    try {
        r = checkout::CheckOut(m_data, this, req);
    } catch (const DbError &e) {
        // Rolled back: no stock taken, no order row, the cart as it was.
        notice.reset();
        setShipEnabled(true);
        m_busy = false;
        m_last = checkout::Result{};
        m_last.message = e.message();
        ShowMessageDialog(this, e.message());
        return;
    }
    notice.reset();
    setShipEnabled(true);
    m_busy = false;
    m_last = r;

    switch (r.outcome) {
    case checkout::Outcome::Placed: {
        try {
            for (kzo::db::Query *q : {m_data.dbShoppingCart, m_data.dbCartSelection, m_data.qryCartValue,
                                      m_data.dbAddress})
                if (q->isOpen())
                    q->refresh();
        } catch (const DbError &e) {
            ShowMessageDialog(this, e.message()); // the order itself is stored
        }
        if (r.externalWarehouse)
            ShowMessageDialog(this, checkout::warehouseChangedText(r.addressCompany));
        ShowMessageDialog(this, checkout::processedText(r.orderId));
        // The checkout, address and shop tabs close.
        if (QWidget *host = parentWidget()) {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::postEvent(host->window(), new kzo::CloseTabEvent);
        }
        break;
    }
    case checkout::Outcome::Cancelled:
        break;
    case checkout::Outcome::EmptyCart:
        try {
            if (m_data.dbShoppingCart->isOpen())
                m_data.dbShoppingCart->refresh();
        } catch (const DbError &) {
        }
        ShowMessageDialog(this, r.message);
        break;
    default:
        ShowMessageDialog(this, r.message);
        break;
    }
}
