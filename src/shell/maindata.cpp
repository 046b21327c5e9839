/*
 * Builds and owns the program's shared database objects: one connection and the queries, commands,
 * tables, stored procedures, scripts and in-memory tables that the log-in and the screens use,
 * each created with TMainData as its Qt parent. The constructor sets up the connection and routes
 * its reported errors to a queued message dialog. It then builds the objects in groups, and later
 * groups set keys on objects made by earlier ones, so their order matters. Small helpers ask the
 * server for a fresh UUID or an MD5, keep typed quantities per SKU in memory, and open the
 * temporary userselection table, reusing reads already held on the connection when an earlier
 * exchange made them.
 */
#include "shell/maindata.h"

#include "shell/dialogs.h"

#include <QApplication>

using namespace kzo::db;

// Each query gets the shared connection and TMainData as its Qt parent, so it is deleted with
// TMainData. The SQL list is stored as given; an empty list, as for qryUsers and dbQuery, leaves
// the text to be set before the query is opened.
Query *TMainData::query(const QString &name, const QStringList &sql)
{
    auto *q = new Query(MyConnection, this);
    q->setObjectName(name);
    q->setSQL(sql);
    return q;
}

// The same as query, for statements that return no rows.
Command *TMainData::command(const QString &name, const QStringList &sql)
{
    auto *c = new Command(MyConnection, this);
    c->setObjectName(name);
    c->setSQL(sql);
    return c;
}

TMainData::TMainData(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MainData"));
    // The connection's name and its object name are both "MyConnection". The port and the
    // 30-second connect timeout are fixed here, while the database and account names come from the
    // stored Latin-1 constants.
    MyConnection = new Connection(QStringLiteral("MyConnection"), this);
    MyConnection->setObjectName(QStringLiteral("MyConnection"));
    MyConnection->setPort(3306);
    MyConnection->setConnectTimeout(30);
    MyConnection->setDatabaseName(QString::fromLatin1(StoredDatabase));
    MyConnection->setUserName(QString::fromLatin1(StoredAccount));
    watchConnectionForMessages(MyConnection);
    // Errors that no screen can catch (a detail following its master inside
    // a view's handler, a page a grid asks for) are shown once the code that
    // set them off has returned, never by an exception through Qt.
    connect(
        MyConnection, &Connection::errorReported, this,
        [this](const QString &message) {
            // A lost connection is told once, by the main window.
            if (!MyConnection->isLost())
                ShowMessageDialog(QApplication::activeWindow(), message);
        },
        Qt::QueuedConnection);

    // makeAdHocStatements runs last because it sets key fields on dbShoppingCart, dbPictures and
    // dbQuickListItems, made in makeSelectionAndCart, and on dbNaviTransSKU, made in
    // makeProductsAndCategories. Run earlier, it would reach objects not yet made.
    makeSharedLists();
    makeSelectionAndCart();
    makeAddressesAndOrders();
    makeProductsAndCategories();
    makeAdHocStatements();
}

// The log-in's statements and the lists every screen shares.
void TMainData::makeSharedLists()
{
    // qryUsers has no SQL here: checkLogin gives it its statement and :username before opening it,
    // and after a successful log-in it stays on the account's row.
    qryUsers = query(QStringLiteral("qryUsers"), {});
    // The digest is computed by the server through this statement, with the text bound to
    // :password; TMainData::MD5 reads the result back.
    qryCommand = query(QStringLiteral("qryCommand"), {QStringLiteral("SELECT MD5(:password) AS RESULTAAT")});
    qryUUID = query(QStringLiteral("qryUUID"), {QStringLiteral("SELECT UUID() AS UUID")});
    MYSQLKeepAlive =
        command(QStringLiteral("MYSQLKeepAlive"), {QStringLiteral("SELECT COUNT(country_id) from jos_country")});
    dbCountry = query(QStringLiteral("dbCountry"), {QStringLiteral("SELECT * from jos_country order by country_name")});
    dbParameters = query(QStringLiteral("dbParameters"), {QStringLiteral("SELECT * from jos_kzo_parameters")});
    dbUsers = query(QStringLiteral("dbUsers"), {QStringLiteral("SELECT * FROM jos_users order by username")});
    dbShipCountry = query(QStringLiteral("dbShipCountry"),
                          {QStringLiteral("SELECT country_3_code, country_name from jos_vm_country")});
}

// The selection of typed quantities, the cart and the quick lists.
void TMainData::makeSelectionAndCart()
{
    // The temporary table exists only in this connection's session. Its primary key on sku lets
    // the fill below insert each SKU once, which the fill's GROUP BY ensures.
    MYSQLCreateSelection = command(QStringLiteral("MYSQLCreateSelection"),
                                   {QStringLiteral("CREATE TEMPORARY TABLE userselection"), QStringLiteral(" ("),
                                    QStringLiteral("    sku VARCHAR(64) NOT NULL PRIMARY KEY,"),
                                    QStringLiteral("    quantity bigint NOT NULL  )")});
    MYSQLFillSelection = command(
        QStringLiteral("MYSQLFillSelection"),
        {QStringLiteral("INSERT INTO userselection "),
         // The quantities start at 0: no stock of an arbitrary row of the group,
         // which ONLY_FULL_GROUP_BY refuses, and no zeroing statement after it.
         QStringLiteral("SELECT product_sku as sku, 0 as quantity "), QStringLiteral("FROM jos_vm_product"),
         QStringLiteral("WHERE product_publish='Y' and active = true"), QStringLiteral("GROUP BY product_sku")});
    MySQLZeroSelection =
        command(QStringLiteral("MySQLZeroSelection"), {QStringLiteral("UPDATE userselection SET Quantity = 0")});
    dbUserSelection = query(QStringLiteral("dbUserSelection"), {QStringLiteral("SELECT * FROM userselection")});
    // The table holds every published SKU of the shop, at 0 until typed:
    // only the typed rows are read back, so that the log-in costs the same
    // on a shop of any size (the cards read their quantities by the join).
    dbUserSelection->setFilterSQL(QStringLiteral("quantity <> 0"));
    // Sums every row; rows still at 0 add nothing, so the result is the sum of the typed
    // quantities alone.
    qryTotalQuantityUSerSelection = query(QStringLiteral("qryTotalQuantityUSerSelection"),
                                          {QStringLiteral("SELECT SUM(Quantity) as Total from userselection")});
    // Joins the typed quantities to the products of :region, their category links, their picture
    // and their price. No category column is selected, so a product that sits in several
    // categories yields identical rows, which DISTINCT folds into one.
    dbCartSelection =
        query(QStringLiteral("dbCartSelection"),
              {QStringLiteral(
                   "SELECT distinct jos_vm_product.product_id, product_sku, product_name, product_in_stock,quantity, "
                   "picture, product_price from jos_vm_product"),
               QStringLiteral("join userselection on(jos_vm_product.product_sku=userselection.sku)"),
               QStringLiteral("join jos_vm_product_category_xref "
                              "on(jos_vm_product.product_id=jos_vm_product_category_xref.product_id) "),
               QStringLiteral("left join jos_kzo_pictures on (jos_vm_product.product_sku=jos_kzo_pictures.sku)"),
               QStringLiteral(
                   "left join jos_vm_product_price on (jos_vm_product.product_id=jos_vm_product_price.product_id)"),
               QStringLiteral("where product_publish = 'Y' and active = true and country_id = :region"),
               QStringLiteral("order by product_sku")});
    dbShoppingCart = query(QStringLiteral("dbShoppingCart"),
                           {QStringLiteral("SELECT * FROM jos_kzo_shoppingcart where user_id = :user")});
    qryCartValue =
        query(QStringLiteral("qryCartValue"),
              {QStringLiteral("SELECT SUM(line_price) AS Totaal from jos_kzo_shoppingcart where user_id = :user")});
    dbProducts =
        query(QStringLiteral("dbProducts"),
              {QStringLiteral("SELECT product_sku, country_id, product_name, product_s_desc, product_in_stock, "
                              "product_publish, product_id from jos_vm_product where product_publish = 'Y' and "
                              "active = true"),
               QStringLiteral("order by product_sku, country_id")});
    dbProductPrice = query(QStringLiteral("dbProductPrice"),
                           {QStringLiteral("SELECT product_id, product_price from jos_vm_product_price")});
    // Links dbProductPrice to dbProducts through product_id, so the price rows go with the current
    // product row.
    dbProductPrice->setMaster(dbProducts, QStringLiteral("product_id"));
    dbPictures =
        query(QStringLiteral("dbPictures"), {QStringLiteral("SELECT * FROM jos_kzo_pictures where sku = :sku")});

    // An in-memory table with no SQL behind it. SKU and Description are sized at 64 characters;
    // Requested and Available are integers.
    OutOfStock = new MemTable(this);
    OutOfStock->setObjectName(QStringLiteral("OutOfStock"));
    OutOfStock->addField(QStringLiteral("SKU"), QMetaType::QString, 64);
    OutOfStock->addField(QStringLiteral("Requested"), QMetaType::Int);
    OutOfStock->addField(QStringLiteral("Available"), QMetaType::Int);
    OutOfStock->addField(QStringLiteral("Description"), QMetaType::QString, 64);
    dbQuickLists =
        query(QStringLiteral("dbQuickLists"),
              {QStringLiteral("SELECT * FROM jos_kzo_quicklists where user_id = :user order by description")});
    dbQuickListItems =
        query(QStringLiteral("dbQuickListItems"), {QStringLiteral("SELECT * from jos_kzo_quicklists_items")});
    // Items follow the current quick list through its id. With the key fields set later (id,
    // line), an item is written by its list's id and its line number.
    dbQuickListItems->setMaster(dbQuickLists, QStringLiteral("id"));
}

// Addresses and orders.
void TMainData::makeAddressesAndOrders()
{
    dbAddress = query(QStringLiteral("dbAddress"),
                      {QStringLiteral("SELECT * from jos_vm_user_info where country_id = :region order by company")});
    dbAddressFrom = query(QStringLiteral("dbAddressFrom"),
                          {QStringLiteral("SELECT *,concat(first_name,' ',last_name) as contact  from jos_vm_user_info "
                                          "where address_type = 'BT' and user_id = :id")});
    dbOrders =
        query(QStringLiteral("dbOrders"),
              {QStringLiteral("SELECT order_id, user_id, country_id,user_info_id, customerref from jos_vm_orders "
                              "where country_id = :region")});
    // Reads jos_vm_orders by table name, 100 rows per fetch; dbOrderLines below follows its
    // current row by order_id.
    tblOrders = new Table(MyConnection, QStringLiteral("jos_vm_orders"), this);
    tblOrders->setObjectName(QStringLiteral("tblOrders"));
    tblOrders->setFetchRows(100);
    dbOrderLines = query(QStringLiteral("dbOrderLines"), {QStringLiteral("SELECT * from jos_vm_order_item")});
    dbOrderLines->setMaster(tblOrders, QStringLiteral("order_id"));
    // orderdate turns cdate, a count of seconds, into a date-time: a cdate of 86400 gives
    // 1970-01-02 00:00:00. The shipping address (address_type 'ST') is left-joined, so an order
    // without one still appears, with NULL address columns. Rows are fetched 100 at a time, newest
    // order first.
    qryOrders = query(
        QStringLiteral("qryOrders"),
        {QStringLiteral("SELECT jos_vm_orders.order_id, order_total, jos_vm_orders.user_id, TIMESTAMP '1970-01-01 "
                        "00:00:00' + INTERVAL cdate SECOND as "
                        "orderdate,"),
         QStringLiteral(
             " company, concat(first_name,' ',middle_name,' ',last_name) as contact,city,country,emailversturen,"),
         QStringLiteral(
             "personalmsg, customerref, deliveryinstr, jos_vm_orders.sendercomment, customer_note, xmlverstuurd, "
             "xmldate, order_status, country_id"),
         QStringLiteral("  from jos_vm_orders"),
         QStringLiteral(
             "left join jos_vm_order_user_info on (jos_vm_orders.order_id=jos_vm_order_user_info.order_id and "
             "address_type='ST')"),
         QStringLiteral("order by order_id desc")});
    qryOrders->setFetchRows(100);
    QryOrderLines = query(QStringLiteral("QryOrderLines"), {QStringLiteral("SELECT * FROM jos_vm_order_item")});
    // Order lines and status history both follow qryOrders' current row through order_id.
    QryOrderLines->setMaster(qryOrders, QStringLiteral("order_id"));
    dbOrderStatus = query(QStringLiteral("dbOrderStatus"),
                          {QStringLiteral("SELECT * from jos_vm_order_history where order_id = :order_id")});
    dbOrderStatus->setMaster(qryOrders, QStringLiteral("order_id"));
    // Unlike the two queries above, this one has no master set here, so its :order_id is given by
    // whoever opens it.
    dbOrderAddress = query(QStringLiteral("dbOrderAddress"),
                           {QStringLiteral("SELECT * FROM jos_vm_order_user_info where order_id = :order_id and "
                                           "address_type = 'ST'")});
}

// Products, the back office and categories.
void TMainData::makeProductsAndCategories()
{
    // Reads one SKU's product and price columns for the given :active flag.
    dbFullProduct =
        query(QStringLiteral("dbFullProduct"),
              {QStringLiteral("SELECT * FROM jos_vm_product right join jos_vm_product_price on "
                              "(jos_vm_product.product_id=jos_vm_product_price.product_id) where product_sku = "
                              ":sku and active = :active")});
    dbMiniProduct =
        query(QStringLiteral("dbMiniProduct"),
              {QStringLiteral("SELECT distinct product_sku, product_name,active from jos_vm_product where active "
                              "= :active order by product_sku ")});

    // An in-memory table of per-country fields (stock, season start, ordered, balance to receive),
    // indexed on CountryID.
    PublishedTable = new MemTable(this);
    PublishedTable->setObjectName(QStringLiteral("PublishedTable"));
    PublishedTable->addField(QStringLiteral("CountryID"), QMetaType::Short);
    PublishedTable->addField(QStringLiteral("Check"), QMetaType::Bool);
    PublishedTable->addField(QStringLiteral("CountryName"), QMetaType::QString, 20);
    PublishedTable->addField(QStringLiteral("Stock"), QMetaType::Int);
    PublishedTable->addField(QStringLiteral("Created"), QMetaType::QDateTime);
    PublishedTable->addField(QStringLiteral("NoLongerUsed"), QMetaType::Bool);
    PublishedTable->addField(QStringLiteral("startseason"), QMetaType::QDate);
    PublishedTable->addField(QStringLiteral("Ordered"), QMetaType::Int);
    PublishedTable->addField(QStringLiteral("SaldoToReceive"), QMetaType::Int);
    PublishedTable->addField(QStringLiteral("ProductID"), QMetaType::Int);
    PublishedTable->setIndexFieldNames(QStringLiteral("CountryID"));

    // A single statement both deactivates and reactivates: :active is written to every row of the
    // SKU, whatever its country_id.
    DeActivateProduct =
        command(QStringLiteral("DeActivateProduct"),
                {QStringLiteral("update jos_vm_product set active = :active where product_sku = :sku")});

    // The procedure takes country, SKU, season start and ordered count as its four :p parameters.
    spUpdateProductSeasonOrdered = new StoredProc(MyConnection, this);
    spUpdateProductSeasonOrdered->setObjectName(QStringLiteral("spUpdateProductSeasonOrdered"));
    spUpdateProductSeasonOrdered->setSQL(
        QStringLiteral("CALL UpdateProductSeasonOrdered(:pCountryID, :pSKU, :pStartSeason, :pOrdered)"));
    // The procedure hands its output back through the session variable @Saldo. The SELECT that
    // follows returns it as a signed integer, in a column named "@Saldo".
    spQuerySaldoToReceive = new StoredProc(MyConnection, this);
    spQuerySaldoToReceive->setObjectName(QStringLiteral("spQuerySaldoToReceive"));
    spQuerySaldoToReceive->setSQL(
        QStringLiteral("CALL QuerySaldoToReceive(:pProductID, @Saldo); SELECT CAST(@Saldo AS SIGNED) AS '@Saldo'"));

    // Opened only to append log rows: one row is read, never the whole log.
    dbReservations = query(QStringLiteral("dbReservations"), {QStringLiteral("SELECT * from jos_kzo_reservations")});
    dbReservations->setFetchRows(1);
    dbNaviTransSKU = query(QStringLiteral("dbNaviTransSKU"), {QStringLiteral("select * from jos_kzo_ewsnavitrans")});
    dbProductRequests =
        query(QStringLiteral("dbProductRequests"), {QStringLiteral("select * from jos_kzo_productrequests")});
    dbCategories =
        query(QStringLiteral("dbCategories"),
              {QStringLiteral("SELECT category_name, category_description, list_order, category_id, country_id, "
                              "category_publish, vendor_id FROM jos_vm_category where country_id = :region order "
                              "by list_order")});
    // Lists one region's products by SKU; QryCatRef gives one product's category links through
    // :productid.
    QryCategories = query(QStringLiteral("QryCategories"),
                          {QStringLiteral("SELECT product_sku, product_name, product_id from jos_vm_product where "
                                          "country_id = :region"),
                           QStringLiteral("order by product_sku")});
    QryCatRef = query(QStringLiteral("QryCatRef"),
                      {QStringLiteral("SELECT * FROM jos_vm_product_category_xref where product_id = :productid")});
}

// Ad-hoc statements, repair, and the keys rows are written by.
void TMainData::makeAdHocStatements()
{
    // dbQuery and MySQLCMD carry no SQL: each use sets its own text.
    dbQuery = query(QStringLiteral("dbQuery"), {});
    MySQLCMD = command(QStringLiteral("MySQLCMD"), {});
    // Together the two scripts rebuild kontakt, trimming each part: rows with a middle name get
    // "first middle last", and rows without one get "first last". For example, " Ann ", "B" and
    // "Lee" give "Ann B Lee". A row whose middle_name is NULL meets neither condition and keeps
    // its kontakt.
    RepopulateContactScript1 = new Script(MyConnection, this);
    RepopulateContactScript1->setObjectName(QStringLiteral("RepopulateContactScript1"));
    RepopulateContactScript1->setSQL(QStringList{
        QStringLiteral("update jos_vm_user_info "), QStringLiteral("set jos_vm_user_info.kontakt ="),
        QStringLiteral("trim(concat(trim(jos_vm_user_info.first_name),' ',"),
        QStringLiteral("trim(jos_vm_user_info.middle_name),' ',"), QStringLiteral("trim(jos_vm_user_info.last_name)))"),
        QStringLiteral("where length(jos_vm_user_info.middle_name) <> 0")});
    RepopulateContactScript2 = new Script(MyConnection, this);
    RepopulateContactScript2->setObjectName(QStringLiteral("RepopulateContactScript2"));
    RepopulateContactScript2->setSQL(QStringList{QStringLiteral("update jos_vm_user_info "),
                                                 QStringLiteral("set jos_vm_user_info.kontakt ="),
                                                 QStringLiteral("trim(concat(trim(jos_vm_user_info.first_name),' ',"),
                                                 QStringLiteral("trim(jos_vm_user_info.last_name)))"),
                                                 QStringLiteral("where length(jos_vm_user_info.middle_name) = 0")});
    // The keys rows are written by, where a shop's table may lack the
    // primary key of our own schema.
    dbShoppingCart->setKeyFields({QStringLiteral("user_id"), QStringLiteral("sku")});
    dbPictures->setKeyFields({QStringLiteral("sku")});
    dbQuickListItems->setKeyFields({QStringLiteral("id"), QStringLiteral("line")});
    dbNaviTransSKU->setKeyFields({QStringLiteral("product_sku")});
    // Lists the products that have no row in jos_vm_product_price: the left join leaves the price
    // columns NULL only for those.
    qryPriceless =
        query(QStringLiteral("qryPriceless"),
              {QStringLiteral("SELECT jos_vm_product.product_id from jos_vm_product left join "
                              "jos_vm_product_price on (jos_vm_product.product_id = "
                              "jos_vm_product_price.product_id) where jos_vm_product_price.product_id is null")});
}

// Defaulted: every object made above has TMainData as its Qt parent and is deleted with it.
TMainData::~TMainData() = default;

// Each row is read as (sku, quantity), in userselection's column order. A row too short yields an
// empty SKU or 0, and a 0 is not kept.
void TypedQuantities::reset(const QList<QVariantList> &rows)
{
    m_bySku.clear();
    for (const QVariantList &row : rows)
        set(row.value(0).toString(), row.value(1).toLongLong());
}

// Keys are case-folded, so "ab-1" and "AB-1" share one entry: set("ab-1", 3) followed by
// set("AB-1", 5) leaves {"AB-1", 5}, with the spelling last set. A quantity of 0 removes the
// entry, so only non-zero quantities are ever held.
void TypedQuantities::set(const QString &sku, qint64 quantity)
{
    if (quantity == 0)
        m_bySku.remove(sku.toCaseFolded());
    else
        m_bySku.insert(sku.toCaseFolded(), {sku, quantity});
}

// Zeros are never stored, so only typed quantities count. set does not refuse negative quantities,
// and any such quantity lowers the sum.
qint64 TypedQuantities::total() const
{
    qint64 sum = 0;
    for (const QPair<QString, qint64> &typed : m_bySku)
        sum += typed.second;
    return sum;
}

// Keys use the spelling last set for each SKU rather than the folded key. Entries are already
// unique by folded key, so no two of them land on the same key here.
QHash<QString, qint64> TypedQuantities::nonZero() const
{
    QHash<QString, qint64> typed;
    for (const QPair<QString, qint64> &t : m_bySku)
        typed.insert(t.first, t.second);
    return typed;
}

// Closing and reopening runs SELECT UUID() again, so each call returns a new value made by the
// server rather than the row read last time.
QString TMainData::NewUUID()
{
    if (qryUUID->isOpen())
        qryUUID->close();
    qryUUID->open();
    return qryUUID->asString(QStringLiteral("UUID"));
}

// The query is closed first so that reopening runs it with the new :password; the digest is the
// one the server computes on the text as the connection sends it.
QString TMainData::MD5(const QString &text)
{
    qryCommand->close();
    qryCommand->setParam(QStringLiteral("password"), text);
    qryCommand->open();
    return qryCommand->asString(QStringLiteral("resultaat"));
}

QStringList userSelectionStatements(TMainData &data)
{
    // Order matters: the table is made, then filled, then the two reads run. openUserSelection
    // relies on the reads sitting at indices 2 and 3.
    return {data.MYSQLCreateSelection->statement(), data.MYSQLFillSelection->statement(),
            data.dbUserSelection->openingStatement(), data.qryTotalQuantityUSerSelection->openingStatement()};
}

void openUserSelection(TMainData &data)
{
    Connection &c = *data.MyConnection;
    const QStringList statements = userSelectionStatements(data);
    // Made, filled and read in one exchange with the server, unless the
    // connection's first exchange did it. A table the first exchange made
    // and could not fill goes first.
    const bool made = c.batches().holds(statements.at(2)) && c.batches().holds(statements.at(3));
    // Nothing is sent only when both reads are already held. If either one is missing, the drop
    // and all four statements run, so that CREATE TEMPORARY TABLE meets no table left from before.
    const kzo::db::Prefetched read(c,
                                   made ? QStringList{}
                                        : QStringList{QStringLiteral("DROP TEMPORARY TABLE IF EXISTS userselection")}
                                           + statements);
    // These opens run while `read` is still in scope, after the exchange it made.
    data.dbUserSelection->open();
    data.qryTotalQuantityUSerSelection->open();
    // The in-memory quantities start empty, matching a table whose rows were all filled at 0.
    data.typedQuantities.clear();
}
