/*
 * Checks the connected shop database for every table and column that the program names in its
 * statements, and builds the start-up message for whatever is absent. A fixed table lists, for
 * each table, its needed columns as one space-separated string. missing() walks that table in
 * order against conn.schema(), and missingText() turns the result into the text shown before the
 * application closes.
 */
#include "shell/schemacheck.h"

#include "db/connection.h"

#include <QList>
#include <QPair>

namespace schemacheck {

namespace {

// One entry per table; the columns are a single string so that long lists can be written as
// adjacent literals.
struct Needed
{
    const char *table;
    const char *columns; // space-separated
};

// The columns the program names in its statements, per table.
const Needed kNeeded[] = {
    {"jos_users",
     "id name username email password usertype block function params opties "
     "country_id more_country"},
    {"jos_country", "country_id country_name country_email external_stock"},
    {"jos_vm_country", "country_id country_name country_3_code"},
    {"jos_kzo_parameters",
     "ID Logo ReportNaam ReportLine1 ReportLine2 ReportLine3 ToonCustomerRef "
     "OrderButtonPicture ProductsButtonPicture ShopButtonPicture OrdersButtonPicture "
     "ExitButtonPicture HelpButtonPicture OptionsButtonPicture PrinterButtonPicture "
     "QuickListButtonPicture AddressButtonPicture CategoriesButtonPicture "
     "UserButtonPicture HotProductsButton HotShopButton HotOrdersButton HotExitButton "
     "HotHelpButton HotOptionsButton HotPrinterButton HotQuickListButton "
     "HotAddressButton HotCategoriesButton HotUserButton"},
    {"jos_vm_product",
     "product_id vendor_id product_sku country_id product_name product_s_desc "
     "product_publish product_in_stock cdate mdate active startseason ordered"},
    {"jos_vm_product_price", "product_price_id product_id product_price cdate mdate"},
    {"jos_vm_category",
     "category_id vendor_id category_name category_description category_publish "
     "list_order country_id"},
    {"jos_vm_product_category_xref", "category_id product_id"},
    {"jos_kzo_pictures", "sku picture"},
    {"jos_kzo_shoppingcart", "user_id sku description quantity item_price line_price"},
    {"jos_kzo_quicklists", "id user_id description permanent"},
    {"jos_kzo_quicklists_items", "id line sku description quantity"},
    {"jos_vm_user_info",
     "user_info_id user_id address_type address_type_name company title last_name "
     "first_name middle_name phone_1 phone_2 fax address_1 address_2 city state "
     "country zip user_email extra_field_1 extra_field_2 extra_field_3 extra_field_4 "
     "extra_field_5 cdate mdate display country_id kontakt sendercomment"},
    {"jos_vm_orders",
     "order_id user_id vendor_id order_number user_info_id order_total order_subtotal "
     "order_tax order_tax_details order_shipping order_shipping_tax coupon_discount "
     "order_discount order_currency order_status cdate mdate ship_method_id "
     "customer_note ip_address country_id customerref deliveryinstr personalmsg "
     "sendercomment emailversturen xmlverstuurd xmldate transport"},
    {"jos_vm_order_item",
     "order_item_id order_id user_info_id vendor_id product_id order_item_sku "
     "order_item_name product_quantity product_item_price product_final_price "
     "order_item_currency order_status cdate mdate"},
    {"jos_vm_order_history", "order_id order_status_code date_added customer_notified comments"},
    {"jos_vm_order_user_info",
     "order_id user_id address_type address_type_name company title last_name "
     "first_name middle_name phone_1 phone_2 fax address_1 address_2 city state "
     "country zip user_email extra_field_1 extra_field_2 extra_field_3 extra_field_4 "
     "extra_field_5"},
    {"jos_kzo_reservations", "id product_sku country_id quantity date user_id"},
    {"jos_kzo_ewsnavitrans", "product_sku"},
    {"jos_kzo_productrequests", "id product_sku product_name"},
};

} // namespace

QStringList missing(kzo::db::Connection &conn)
{
    QStringList out;
    // The result follows the table's order, and within a table the order of its column list.
    for (const Needed &n : kNeeded) {
        const QString table = QString::fromLatin1(n.table);
        // A missing table is reported once by its name alone, and its columns are not checked.
        if (!conn.schema().hasTable(table)) {
            out.append(table);
            continue;
        }
        const kzo::db::TableInfo &info = conn.schema().tableInfo(table);
        // SkipEmptyParts drops the empty pieces that doubled spaces would otherwise leave, so they
        // are never looked up as column names.
        for (const QString &c : QString::fromLatin1(n.columns).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (!info.hasColumn(c))
                out.append(table + QLatin1Char('.') + c);
    }
    return out;
}

QString missingText(const QStringList &missing)
{
    // The lines are separated by "\r" and the names by ", ". For example, ["jos_kzo_pictures",
    // "jos_users.opties"] yields a line "jos_kzo_pictures, jos_users.opties" after the first
    // sentence.
    return QStringLiteral("The shop database lacks tables or columns that this program uses:\r")
        + missing.join(QStringLiteral(", "))
        + QStringLiteral("\r\rPlease ask your IT department to add them.\r\r"
                         "Application closing.");
}

} // namespace schemacheck
