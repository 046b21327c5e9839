/*
 * Builds the parameter grid's row list and drives the screen's datasets: the region list and the
 * focused region's parameter row in jos_kzo_parameters. showRegion calls save before it re-aims
 * the query, so a pending edit is posted before the row changes. save refreshes the shared
 * dbParameters after each post. regionNameRefusal checks a new name against the other regions.
 * addCustomer writes a region, its first category and its parameter row together, with a
 * compensation that deletes them by id.
 */
#include "ordering/customerdetails.h"

#include "db/connection.h"
#include "db/query.h"
#include "db/transaction.h"
#include "db/typedtext.h"
#include "shell/maindata.h"

#include <QSqlQuery>

using kzo::db::Connection;
using kzo::db::DbError;
using kzo::db::Query;

namespace customerdetails {

namespace {

// Each line is named after its field.
kzo::GridField text(const QString &caption, const QString &field, const QString &hint = {})
{
    // Designated initializers set only these members and leave every other GridField member at its
    // default. The name is the field, so each line can be found by its column name.
    return {.name = field, .caption = caption, .field = field, .hint = hint};
}

// A picture line is a text line with its kind switched and a fixed height in pixels.
kzo::GridField picture(const QString &caption, const QString &field, int height, const QString &hint = {})
{
    kzo::GridField line = text(caption, field, hint);
    line.kind = kzo::GridField::Picture;
    line.height = height;
    return line;
}

kzo::GridField choice(const QString &caption, const QString &field, const QString &hint,
                      const QList<QPair<QString, QVariant>> &choices)
{
    kzo::GridField line = text(caption, field, hint);
    line.kind = kzo::GridField::Choice;
    line.choices = choices;
    return line;
}

// Builds the list in on-screen order: the read-only ID, the text and choice lines, and then the 23
// button pictures. That gives 49 rows in all.
QList<kzo::GridField> makeRows()
{
    QList<kzo::GridField> rows;
    rows.append({.name = QStringLiteral("ID"),
                 .caption = QStringLiteral("ID"),
                 .field = QStringLiteral("ID"),
                 .editable = false});
    rows.append(text(QStringLiteral("klantNaam"), QStringLiteral("klantNaam")));
    rows.append(text(QStringLiteral("Navitrans Customer nr."), QStringLiteral("ExtNo"),
                     QStringLiteral("Klantnummer in Navitrans")));
    rows.append(text(QStringLiteral("IdNr"), QStringLiteral("IdNr")));
    rows.append(picture(QStringLiteral("Logo"), QStringLiteral("Logo"), 150,
                        QStringLiteral("Logo wat in mails en op rapporten komt")));
    rows.append(text(QStringLiteral("CompanyUserEmail"), QStringLiteral("CompanyUserEmail")));
    rows.append(text(QStringLiteral("QOROrderEmail"), QStringLiteral("QOROrderEmail"),
                     QStringLiteral("Email adres bij QOR waar copy van alle verzonden mails naar toe gaan")));
    rows.append(text(QStringLiteral("ReportNaam"), QStringLiteral("ReportNaam"),
                     QStringLiteral("Naam die boven de Rapporten in Orderscherm komen")));
    rows.append(text(QStringLiteral("ReportLine1"), QStringLiteral("ReportLine1"),
                     QStringLiteral("1e extra regel bij Rapporten in het orderscherm")));
    rows.append(text(QStringLiteral("ReportLine2"), QStringLiteral("ReportLine2"),
                     QStringLiteral("2e extra regel bij Rapporten in het orderscherm")));
    rows.append(text(QStringLiteral("ReportLine3"), QStringLiteral("ReportLine3"),
                     QStringLiteral("3e extra regel bij Rapporten in het orderscherm")));
    // Caption and field number run together: i = 3 gives "Product extra veld 3" over column
    // Vrijveld3.
    for (int i = 1; i <= 8; ++i)
        rows.append(text(QStringLiteral("Product extra veld %1").arg(i), QStringLiteral("Vrijveld%1").arg(i)));
    for (int i = 1; i <= 5; ++i)
        rows.append(text(QStringLiteral("Extra Admin veld %1").arg(i), QStringLiteral("AdminVeld%1").arg(i)));
    // The choice stores "J" or "N" in the column and shows "Ja" or "Nee".
    rows.append(choice(QStringLiteral("Toon CustomerRef"), QStringLiteral("ToonCustomerRef"),
                       QStringLiteral("Toon de Customer Ref bij de checkout en bij het order overzicht"),
                       {{QStringLiteral("Ja"), QStringLiteral("J")}, {QStringLiteral("Nee"), QStringLiteral("N")}}));
    const struct
    {
        const char *caption;
        const char *field;
    } buttons[] = {
        {"Oud plaatje Producten", "OrderButtonPicture"},
        {"Producten Knop", "ProductsButtonPicture"},
        {"Producten Knop HOT", "HotProductsButton"},
        {"Shop Knop", "ShopButtonPicture"},
        {"Shop Knop HOT", "HotShopButton"},
        {"Orders Knop", "OrdersButtonPicture"},
        {"Orders Knop HOT", "HotOrdersButton"},
        {"Exit Knop", "ExitButtonPicture"},
        {"Exit Knop HOT", "HotExitButton"},
        {"Help Knop", "HelpButtonPicture"},
        {"Help Knop HOT", "HotHelpButton"},
        {"Opties Knop", "OptionsButtonPicture"},
        {"Opties Knop HOT", "HotOptionsButton"},
        {"PrinterSetup Knop", "PrinterButtonPicture"},
        {"PrinterSetup Knop HOT", "HotPrinterButton"},
        {"QuickLists Knop", "QuickListButtonPicture"},
        {"Quicklists Knop HOT", "HotQuickListButton"},
        {"Addressen Knop", "AddressButtonPicture"},
        {"Addressen Knop HOT", "HotAddressButton"},
        {"Categorien Knop", "CategoriesButtonPicture"},
        {"Categorien Knop HOT", "HotCategoriesButton"},
        {"Users Knop", "UserButtonPicture"},
        {"Users Knop HOT", "HotUserButton"},
    };
    // n counts the button entries from 0. The first seven (n 0 to 6, "Oud plaatje Producten"
    // through "Orders Knop HOT") get height 150. The rest get 100, so n = 7, "Exit Knop", is the
    // first at 100. Only entry 0 carries a hint.
    int n = 0;
    for (const auto &b : buttons) {
        // Captions are decoded as UTF-8 and field names as Latin-1.
        rows.append(picture(QString::fromUtf8(b.caption), QString::fromLatin1(b.field), n < 7 ? 150 : 100,
                            n == 0 ? QStringLiteral("Plaatje bij producten in het hoofdscherm (OUD !)") : QString()));
        ++n;
    }
    rows.append(
        choice(QStringLiteral("Categorieen één regio"), QStringLiteral("CategorieEdit"),
               QStringLiteral("Sta het bewerken van categorieen toe als er maar één regio geselecteerd is, denk aan "
                              "shops met een regio, of qorshop met één regio per klant. Foute instelling kan "
                              "categorien beschadigen."),
               {{QStringLiteral("Toegestaan"), QStringLiteral("J")},
                {QStringLiteral("Niet toegestaan"), QStringLiteral("N")}}));
    return rows;
}

} // namespace

// The list is built once, on the first call. C++ guarantees the function-local static is
// initialised once even under concurrent first calls, and the returned reference stays valid for
// the rest of the run.
const QList<kzo::GridField> &parameterRows()
{
    static const QList<kzo::GridField> rows = makeRows();
    return rows;
}

// The regions query is closed before its condition is replaced, so the open() at the end reads
// under the condition copied from shared. The prefetch batch puts the regions' own opening
// statement first and the withIt statements after it.
void openRegions(Query &regions, const Query &shared, const QStringList &withIt)
{
    regions.setSQL(QStringLiteral("SELECT country_id, country_name, country_nummer, country_email, navitrans_region, "
                                  "external_stock FROM jos_country ORDER BY navitrans_region DESC"));
    regions.close();
    regions.setFilterSQL(shared.filterSQL());
    kzo::db::Connection &c = *regions.connection();
    c.batches().prefetch(QStringList{regions.openingStatement()} + withIt);
    regions.open();
}

namespace {

// The parameter row's query set up for the region, nothing read.
void aimAtRegion(Query &parameters, int region)
{
    parameters.setSQL(QStringLiteral("SELECT * FROM jos_kzo_parameters WHERE ID = :id"));
    // No region, no row: the grid stays empty instead of showing another region's.
    parameters.setParam(QStringLiteral("id"), region > 0 ? QVariant(region) : QVariant());
}

} // namespace

// While the row is being edited the query is left as it is, so the pending edit keeps its :id, and
// an empty text is returned. Otherwise the query is re-aimed without reading.
QString regionRowStatement(Query &parameters, int region)
{
    if (parameters.isEditing())
        return QString();
    aimAtRegion(parameters, region);
    return parameters.openingStatement();
}

// The region's own row is excluded by country_id <> id. So renaming region 5 from "Acme" to " ACME
// " is not refused. The name is quoted for the country_name column, and id goes in as a number.
QString regionNameRefusal(Connection &c, int id, const QString &name)
{
    const QString country = QStringLiteral("jos_country");
    QSqlQuery q =
        c.exec(QStringLiteral("SELECT country_id, country_name FROM jos_country WHERE LOWER(TRIM(country_name)) = "
                              "LOWER(TRIM(%1)) AND country_id <> %2 ORDER BY country_id LIMIT 1")
                   .arg(kzo::db::quoteFor(c, country, QStringLiteral("country_name"), name))
                   .arg(id));
    // No clashing row gives an empty text, which means the name may be used. With several clashes,
    // ORDER BY country_id LIMIT 1 reports the lowest id. For example, regions 3 and 8 both called
    // "acme" make region 5 see region 3.
    if (!q.next())
        return {};
    return QStringLiteral("\"country_name\": region %1 is already called \"%2\". Please choose another name; nothing "
                          "has been saved.")
        .arg(q.value(0).toInt())
        .arg(q.value(1).toString());
}

// The order matters. If posting the edit throws, the exception leaves before the query is
// re-aimed, so the edit stays with the region it belongs to.
void showRegion(TMainData &data, Query &parameters, int region)
{
    save(data, parameters);
    aimAtRegion(parameters, region);
    // An open query is refreshed under the new :id; a closed one is opened.
    parameters.isOpen() ? parameters.refresh() : parameters.open();
}

void save(TMainData &data, Query &parameters)
{
    // Without a pending edit nothing is posted and dbParameters is not read again.
    if (!parameters.isEditing())
        return;
    parameters.post();
    Query &shared = *data.dbParameters;
    // A closed dbParameters is not opened here, only an open one is read again.
    if (shared.isOpen())
        shared.refresh();
}

// id starts at 0, so a failure during the first insert makes the compensation delete nothing. Only
// rows of a region that really got an id are removed.
int addCustomer(Connection &c)
{
    int id = 0;
    // Tables without transactions keep what a failure left: the new region's
    // rows are taken out again by its id.
    const kzo::db::Compensation takeBack{
        {QStringLiteral("jos_country"), QStringLiteral("jos_vm_category"), QStringLiteral("jos_kzo_parameters")},
        [&] {
            // Deletes dependent rows first (parameters, then categories) and the jos_country row
            // last.
            if (id > 0)
                c.batches().exec({QStringLiteral("DELETE FROM jos_kzo_parameters WHERE ID = %1").arg(id),
                                  QStringLiteral("DELETE FROM jos_vm_category WHERE country_id = %1").arg(id),
                                  QStringLiteral("DELETE FROM jos_country WHERE country_id = %1").arg(id)});
        },
        [&] {
            // The warning names the id that was reached. It is 0 when the first insert never
            // returned one.
            return QStringLiteral("The new region %1 may be left half-made: check its category, parameters and "
                                  "number before adding another.")
                .arg(id);
        }};
    kzo::db::writeAllOrNothing(c, takeBack, [&](kzo::db::Transaction &t) {
        // The first insert runs on its own so that the new id is known for the three statements
        // that follow.
        id = c.batches()
                 .exec({QStringLiteral("INSERT INTO jos_country (country_name) VALUES ('New Customer name')")})
                 .first()
                 .lastInsertId.toInt();
        if (id <= 0)
            throw DbError(QStringLiteral("The new region got no id."));
        // Its category, parameters and number with the commit, in one exchange.
        QList<kzo::db::StatementResult> written;
        // Each statement carries the same id. For id 42 that means category row country_id 42,
        // parameter row ID 42, and country 42 with country_nummer 42.
        t.commit(
            {QStringLiteral("INSERT INTO jos_vm_category (country_id, category_name, category_description, "
                            "list_order) VALUES (%1, '', 'All Unspecified products', 1)")
                 .arg(id),
             QStringLiteral("INSERT INTO jos_kzo_parameters (ID, klantNaam) VALUES (%1, 'New customer name')").arg(id),
             QStringLiteral("UPDATE jos_country SET country_nummer = %1 WHERE country_id = %1").arg(id)},
            {}, written);
    });
    return id;
}

} // namespace customerdetails
