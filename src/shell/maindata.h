#pragma once

#include "db/command.h"
#include "db/connection.h"
#include "db/query.h"

#include <QHash>
#include <QObject>
#include <QPair>

// The quantities the connection's userselection table holds, as this
// program last wrote or read them, so that their total is known without
// asking the server. SKUs compare as the table compares them, without
// regard to letter case (the table has one row per SKU).
class TypedQuantities
{
public:
    // Every quantity 0: the table made, filled or zeroed.
    void clear() { m_bySku.clear(); }
    // The quantities as read (rows of SKU and quantity), in place of what was known.
    void reset(const QList<QVariantList> &rows);
    void set(const QString &sku, qint64 quantity);
    qint64 total() const;
    // The SKUs whose quantity is not 0, with it.
    QHash<QString, qint64> nonZero() const;

private:
    QHash<QString, QPair<QString, qint64>> m_bySku; // case-folded SKU: the SKU as written, its quantity
};

// The data module: the program's one database connection and every dataset
// that more than one screen touches. It has no behaviour of its own; the
// screens set parameters, conditions and SQL text and open what they need.
// Everything is closed until the start-up routine connects.
class TMainData : public QObject
{
    Q_OBJECT
public:
    explicit TMainData(QObject *parent = nullptr);
    ~TMainData() override;

    kzo::db::Connection *MyConnection;

    // What the log-in read ahead for the account set-up, in its own exchange
    // (see checkLogin): the account the reads were written for, and their
    // results in the order of accountStatements.
    struct AccountReadsAhead
    {
        qint64 userId = -1;
        qint64 homeRegion = 0;
        QList<kzo::db::StatementResult> results;
    };
    AccountReadsAhead accountReadsAhead;

    // Log-in and shared lists
    kzo::db::Query *qryUsers;
    kzo::db::Query *qryCommand;
    kzo::db::Query *qryUUID;
    kzo::db::Command *MYSQLKeepAlive;
    kzo::db::Query *dbCountry;
    kzo::db::Query *dbParameters;
    kzo::db::Query *dbUsers;
    kzo::db::Query *dbShipCountry;

    // Selection and cart
    kzo::db::Command *MYSQLCreateSelection;
    kzo::db::Command *MYSQLFillSelection;
    kzo::db::Command *MySQLZeroSelection;
    kzo::db::Query *dbUserSelection;
    kzo::db::Query *qryTotalQuantityUSerSelection;
    TypedQuantities typedQuantities;
    kzo::db::Query *dbCartSelection;
    kzo::db::Query *dbShoppingCart;
    kzo::db::Query *qryCartValue;
    kzo::db::Query *dbProducts;
    kzo::db::Query *dbProductPrice;
    kzo::db::Query *dbPictures;
    kzo::db::MemTable *OutOfStock;

    // Quick lists
    kzo::db::Query *dbQuickLists;
    kzo::db::Query *dbQuickListItems;

    // Addresses
    kzo::db::Query *dbAddress;
    kzo::db::Query *dbAddressFrom;

    // Orders
    kzo::db::Query *dbOrders;
    kzo::db::Table *tblOrders;
    kzo::db::Query *dbOrderLines;
    kzo::db::Query *qryOrders;
    kzo::db::Query *QryOrderLines;
    kzo::db::Query *dbOrderStatus;
    kzo::db::Query *dbOrderAddress;

    // Products and back office
    kzo::db::Query *dbFullProduct;
    kzo::db::Query *dbMiniProduct;
    kzo::db::MemTable *PublishedTable;
    kzo::db::Command *DeActivateProduct;
    kzo::db::StoredProc *spUpdateProductSeasonOrdered;
    kzo::db::StoredProc *spQuerySaldoToReceive;
    kzo::db::Query *dbReservations;
    kzo::db::Query *dbNaviTransSKU;
    kzo::db::Query *dbProductRequests;

    // Categories
    kzo::db::Query *dbCategories;
    kzo::db::Query *QryCategories;
    kzo::db::Query *QryCatRef;

    // Ad-hoc statements and repair
    kzo::db::Query *dbQuery;
    kzo::db::Command *MySQLCMD;
    kzo::db::Script *RepopulateContactScript1;
    kzo::db::Script *RepopulateContactScript2;
    kzo::db::Query *qryPriceless;

    // One new server UUID (with dashes), read through qryUUID.
    QString NewUUID();
    // The server's MD5 digest of a text, read through qryCommand.
    QString MD5(const QString &text);

    // The values stored with the module, used by an edition without its own.
    static constexpr const char *StoredDatabase = "qorlog_brolto";
    static constexpr const char *StoredAccount = "qorbrolto";

private:
    void makeSharedLists();
    void makeSelectionAndCart();
    void makeAddressesAndOrders();
    void makeProductsAndCategories();
    void makeAdHocStatements();
    kzo::db::Query *query(const QString &name, const QStringList &sql);
    kzo::db::Command *command(const QString &name, const QStringList &sql);
};

// Creates the connection's selection table (every published, active SKU at
// quantity 0) and opens dbUserSelection and the selection total over it, in
// one exchange: the connection's first when it was opened with
// userSelectionStatements as its first reads (and nothing was sent since).
void openUserSelection(TMainData &data);
QStringList userSelectionStatements(TMainData &data);
