#include "backoffice/categories.h"

#include "backoffice/afterloss.h"
#include "db/connection.h"
#include "db/sqltext.h"
#include "db/statements.h"
#include "db/transaction.h"
#include "db/typedtext.h"

#include <QSqlQuery>

using kzo::db::Connection;
using kzo::db::fmtInt;
using kzo::db::idList;

namespace categories {

QString Text::linksLeft()
{
    return QStringLiteral(
        "The category links of these products may be partly changed: check them before trying again.");
}

QString Text::confirmDelete(const QString &name)
{
    return QStringLiteral("Are you sure you want to delete category : ") + name + QStringLiteral(" ?");
}

QString Text::renamedMeanwhile(const QString &nameNow)
{
    return QStringLiteral("Someone else renamed this category meanwhile: it is now called \"%1\". Nothing has been "
                          "saved; save again to store your name over it.")
        .arg(nameNow);
}

namespace {

QList<int> distinct(const QList<int> &ids)
{
    QList<int> out;
    for (int id : ids)
        if (!out.contains(id))
            out << id;
    return out;
}

qint64 count(Connection &c, const QString &sql)
{
    QSqlQuery q = c.exec(sql);
    return q.next() ? q.value(0).toLongLong() : 0;
}

const QString kLinks = QStringLiteral("jos_vm_product_category_xref");
const QString kCategories = QStringLiteral("jos_vm_category");

// A category of the name `name` as a look-up by name finds it: letter case
// does not count, whatever the column's collation.
QString sameNameAs(const Connection &c, const QString &name)
{
    return QStringLiteral("LOWER(category_name) = LOWER(") + c.quote(name) + QLatin1Char(')');
}

// How to put back the links that `where` (on the links as x) chooses, as
// they are now. Tables without transactions keep what a failed write did:
// for them the links are read first (one more exchange), and afterwards the
// links that were not there are deleted and the missing ones inserted again;
// a rollback does it for the others.
// The read of the links `where` selects, as they are before a write, which
// the write's undo puts back; none where the tables take part in
// transactions.
QString linksRead(Connection &c, const QString &where)
{
    if (c.schema().transactional({kLinks, QStringLiteral("jos_vm_category")}))
        return QString();
    const bool listed = c.schema().tableInfo(kLinks).hasColumn(QStringLiteral("product_list"));
    return QStringLiteral("SELECT x.category_id, x.product_id%1 FROM %2 x WHERE %3")
        .arg(listed ? QStringLiteral(", x.product_list") : QString(), kLinks, where);
}

// The links of the chosen products.
QString linksOfProducts(const QList<int> &products)
{
    return QStringLiteral("x.product_id IN (%1)").arg(idList(products));
}

QString permissionRead(int region)
{
    return QStringLiteral("SELECT CategorieEdit FROM jos_kzo_parameters WHERE ID = %1").arg(region);
}

kzo::db::Compensation linksAsTheyAre(Connection &c, const QString &where, const QString &whatIsLeft,
                                     QStringList *statements = nullptr)
{
    kzo::db::Compensation back;
    back.tables = {kLinks, QStringLiteral("jos_vm_category")};
    back.whatIsLeft = [whatIsLeft] { return whatIsLeft; };
    const QString read = linksRead(c, where);
    if (read.isEmpty())
        return back;
    const bool listed = c.schema().tableInfo(kLinks).hasColumn(QStringLiteral("product_list"));
    QStringList rows;
    // Served from the exchange that read it ahead where one did.
    const kzo::db::StatementResult links = c.batches().serve({read}).constFirst();
    for (const QVariantList &link : links.rows) {
        QString row = QStringLiteral("SELECT %1 AS category_id, %2 AS product_id")
                          .arg(link.value(0).toLongLong())
                          .arg(link.value(1).toLongLong());
        if (listed)
            row += (link.value(2).isNull() ? QStringLiteral(", NULL")
                                           : QStringLiteral(", ") + QString::number(link.value(2).toLongLong()))
                + QStringLiteral(" AS product_list");
        rows << row;
    }
    QString removeNew = QStringLiteral("DELETE x FROM %1 x WHERE %2").arg(kLinks, where);
    QStringList undo;
    if (rows.isEmpty()) {
        undo << removeNew;
    } else {
        const QString before = QLatin1Char('(') + rows.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") w");
        undo << removeNew
                + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 WHERE w.category_id = x.category_id AND "
                                 "w.product_id = x.product_id)")
                      .arg(before)
             << QStringLiteral(
                    "INSERT INTO %1 (category_id, product_id%2) SELECT w.category_id, w.product_id%3 FROM %4 "
                    "WHERE NOT EXISTS (SELECT 1 FROM %1 x WHERE x.category_id = w.category_id AND "
                    "x.product_id = w.product_id)")
                    .arg(kLinks, listed ? QStringLiteral(", product_list") : QString(),
                         listed ? QStringLiteral(", w.product_list") : QString(), before);
    }
    back.undo = [&c, undo] { c.batches().exec(undo); };
    if (statements)
        *statements = undo;
    return back;
}

} // namespace

QStringList categoryListSql()
{
    return {QStringLiteral("SELECT category_name, category_description, list_order, category_id, country_id, "
                           "category_publish, vendor_id FROM jos_vm_category where country_id = :region order by "
                           "list_order")};
}

QStringList productListSql(int categoryId)
{
    if (categoryId <= 0)
        return {QStringLiteral("SELECT product_sku, product_name, product_id from jos_vm_product where country_id = "
                               ":region order by product_sku")};
    return {QStringLiteral("SELECT product_sku, product_name, jos_vm_product.product_id from jos_vm_product join "
                           "jos_vm_product_category_xref on (jos_vm_product.product_id = "
                           "jos_vm_product_category_xref.product_id)  where country_id = :region and category_id = ")
                + fmtInt(categoryId, 3),
            QStringLiteral("order by product_sku")};
}

QString searchCondition(const Connection &c, const QString &typed, int region)
{
    const QString inRegion = QStringLiteral("country_id = ") + QString::number(region);
    if (typed.trimmed().isEmpty())
        return inRegion;
    const QString products = QStringLiteral("jos_vm_product");
    return QStringLiteral("(product_sku like ")
        + kzo::db::quoteLikeFor(c, products, QStringLiteral("product_sku"), typed)
        + QStringLiteral(" or product_name like ")
        + kzo::db::quoteLikeFor(c, products, QStringLiteral("product_name"), typed) + QStringLiteral(") and ")
        + inRegion;
}

bool assignmentAllowed(Connection &c, int region, bool allRegionsSelected)
{
    if (allRegionsSelected)
        return true;
    const kzo::db::StatementResult read = c.batches().serve({permissionRead(region)}).constFirst();
    return !(!read.rows.isEmpty() && read.rows.constFirst().value(0).toString() == QLatin1String("N"));
}

QStringList assignmentReads(Connection &c, int region, bool allRegionsSelected, const QList<int> &productIds)
{
    QStringList reads;
    if (!allRegionsSelected)
        reads << permissionRead(region);
    if (const QList<int> products = distinct(productIds); !products.isEmpty())
        if (const QString links = linksRead(c, linksOfProducts(products)); !links.isEmpty())
            reads << links;
    return reads;
}

void assignCategories(Connection &c, const QList<int> &productIds, const QList<int> &categoryIds,
                      QStringList *takeBackAfterLoss)
{
    const QList<int> products = distinct(productIds);
    const QList<int> cats = distinct(categoryIds);
    if (products.isEmpty())
        return;
    QStringList writes;
    if (!cats.isEmpty()) {
        // The wanted links as a derived table; only those not there yet are
        // inserted, so a link is never doubled (the table may have no key).
        QStringList rows;
        for (int p : products)
            for (int cat : cats)
                rows << (rows.isEmpty() ? QStringLiteral("SELECT %1 AS product_id, %2 AS category_id")
                                        : QStringLiteral("SELECT %1, %2"))
                            .arg(fmtInt(p, 6), fmtInt(cat, 6));
        writes << QStringLiteral("INSERT INTO jos_vm_product_category_xref (product_id, category_id) SELECT "
                                 "w.product_id, w.category_id FROM (")
                + rows.join(QStringLiteral(" UNION ALL "))
                + QStringLiteral(") w WHERE NOT EXISTS (SELECT 1 FROM jos_vm_product_category_xref x WHERE "
                                 "x.product_id = w.product_id AND x.category_id = w.category_id)");
    }
    QString remove =
        QStringLiteral("DELETE FROM jos_vm_product_category_xref WHERE product_id IN (%1)").arg(idList(products));
    if (!cats.isEmpty())
        remove += QStringLiteral(" AND category_id NOT IN (%1)").arg(idList(cats));
    writes << remove;
    const QString chosen = linksOfProducts(products);
    QStringList takeBack;
    const kzo::db::Compensation back = linksAsTheyAre(c, chosen, Text::linksLeft(), &takeBack);
    QList<kzo::db::StatementResult> results;
    try {
        kzo::db::writeAllOrNothing(c, writes, back, {}, results); // the transaction in one exchange with the server
    } catch (const kzo::db::DbError &e) {
        if (c.causedByLoss(e) && takeBackAfterLoss)
            *takeBackAfterLoss = takeBack;
        throw;
    }
}

QList<int> linkedCategories(Connection &c, int productId)
{
    QList<int> out;
    QSqlQuery q = c.exec(
        QStringLiteral("SELECT category_id FROM jos_vm_product_category_xref WHERE product_id = %1").arg(productId));
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

void setListOrder(Connection &c, int categoryId, int listOrder)
{
    c.execute(QStringLiteral("UPDATE jos_vm_category SET list_order = %1 WHERE category_id = %2")
                  .arg(listOrder)
                  .arg(categoryId));
}

RenameOutcome renameCategory(Connection &c, int categoryId, const QString &oldName, const QString &typed,
                             bool allRegions, QString *nameNow)
{
    const QString name = typed.trimmed();
    if (name == oldName)
        return RenameOutcome::Unchanged;
    if (name.isEmpty())
        return RenameOutcome::Empty;
    kzo::db::checkText(c, kCategories, QStringLiteral("category_name"), name, Text::NewNameCaption,
                       kzo::db::Lines::One);
    // Exactly the old name (letter case counts), of the categories as `alias`.
    const QString oldLiteral = kzo::db::quoteFor(c, kCategories, QStringLiteral("category_name"), oldName);
    const auto holdsOldName = [&oldLiteral](const QString &alias) {
        return QStringLiteral("BINARY ") + alias + QStringLiteral("category_name = BINARY ") + oldLiteral;
    };
    // The categories of exactly the old name are this category in its
    // regions: they do not stand in the way of its new name, so a change of
    // letter case only is allowed.
    if (count(c,
              QStringLiteral("SELECT COUNT(*) FROM jos_vm_category WHERE ") + sameNameAs(c, name)
                  + QStringLiteral(" AND NOT (") + holdsOldName(QString()) + QLatin1Char(')'))
        > 0)
        return RenameOutcome::NotUnique;
    // The category opened, by its id, only while it still holds the name
    // read; with all regions, in the same statement, the categories of
    // exactly that name in the other regions, joined to the opened one so
    // that none is renamed once it was renamed meanwhile. One statement:
    // nothing is left half done where the table has no transactions.
    const QString id = QString::number(categoryId);
    QString sql;
    if (allRegions)
        sql = QStringLiteral("UPDATE jos_vm_category c JOIN jos_vm_category o ON o.category_id = ") + id
            + QStringLiteral(" AND ") + holdsOldName(QStringLiteral("o.")) + QStringLiteral(" SET c.category_name = ")
            + c.quote(name) + QStringLiteral(" WHERE ") + holdsOldName(QStringLiteral("c."));
    else
        sql = QStringLiteral("UPDATE jos_vm_category SET category_name = ") + c.quote(name)
            + QStringLiteral(" WHERE category_id = ") + id + QStringLiteral(" AND ") + holdsOldName(QString());
    if (c.execute(sql) > 0)
        return RenameOutcome::Renamed;
    QSqlQuery q = c.exec(QStringLiteral("SELECT category_name FROM jos_vm_category WHERE category_id = ") + id);
    if (!q.next())
        return RenameOutcome::Gone;
    if (nameNow)
        *nameNow = q.value(0).toString();
    return RenameOutcome::RenamedMeanwhile;
}

AddOutcome addCategory(Connection &c, const QString &typed, int region, int *newId)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return AddOutcome::Empty;
    kzo::db::checkText(c, kCategories, QStringLiteral("category_name"), name, Text::AddNameCaption,
                       kzo::db::Lines::One);
    // One statement: the count it numbers from is the one it inserts after,
    // and nothing is inserted where the region's own list has the name (a
    // name that differs only in letter case is the same name to every
    // look-up by name).
    const QString literal = c.quote(name);
    const QString inRegion = QString::number(region);
    QSqlQuery q = c.exec(QStringLiteral("INSERT INTO jos_vm_category (category_name, list_order, country_id, "
                                        "category_publish, vendor_id) SELECT %1, COUNT(*) + 1, %2, 'Y', 1 FROM "
                                        "jos_vm_category WHERE country_id = %2 HAVING COALESCE(SUM(%3), 0) = 0")
                             .arg(literal, inRegion, sameNameAs(c, name)));
    if (q.numRowsAffected() < 1)
        return AddOutcome::Exists;
    if (newId)
        *newId = q.lastInsertId().toInt();
    return AddOutcome::Added;
}

void deleteCategory(Connection &c, int categoryId, int replacementId, const QStringList &thenRead)
{
    const QString both = QStringLiteral("x.category_id IN (%1, %2)").arg(categoryId).arg(replacementId);
    // A product linked to both keeps only its link to the replacement. The
    // transaction in one exchange with the server.
    const QStringList writes{
        QStringLiteral("DELETE x FROM jos_vm_product_category_xref x JOIN jos_vm_product_category_xref y ON "
                       "y.product_id = x.product_id AND y.category_id = %2 WHERE x.category_id = %1")
            .arg(categoryId)
            .arg(replacementId),
        QStringLiteral("update jos_vm_product_category_xref set category_id = %1 where category_id=%2")
            .arg(replacementId)
            .arg(categoryId),
        QStringLiteral("DELETE FROM jos_vm_category WHERE category_id = %1").arg(categoryId)};
    QList<kzo::db::StatementResult> results;
    kzo::db::writeAllOrNothing(c, writes, linksAsTheyAre(c, both, Text::linksLeft()), thenRead, results);
}

QString deletionAfterLoss(Connection &c, int categoryId, const QString &name, int replacementId,
                          const QString &replacementName, const QString &refusal)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM jos_vm_product_category_xref WHERE category_id = "
                                        "%1), (SELECT COUNT(*) FROM jos_vm_product_category_xref WHERE category_id = "
                                        "%2), (SELECT COUNT(*) FROM jos_vm_category WHERE category_id = %1)")
                             .arg(categoryId)
                             .arg(replacementId));
    q.next();
    const qint64 left = q.value(0).toLongLong();
    const qint64 moved = q.value(1).toLongLong();
    const bool there = q.value(2).toLongLong() > 0;
    const auto products = [](qint64 n) {
        return n == 1 ? QStringLiteral("1 product") : QStringLiteral("%1 products").arg(n);
    };
    const QString y = QLatin1Char('"') + name + QLatin1Char('"');
    const QString x = QLatin1Char('"') + replacementName + QLatin1Char('"');
    const bool refused = !refusal.isEmpty();
    const QString opening = refused
        ? QStringLiteral("The shop database refused the deletion of the category %1. ").arg(y)
        : QStringLiteral("The connection to the database server was lost while the category %1 was being deleted. ")
              .arg(y);
    // A refused deletion is not worth trying again as it is.
    const QString detail = refused ? backoffice::serverSaid(refusal) : QString();
    const auto again = [&](const QString &advice) { return refused ? detail : QLatin1Char(' ') + advice; };
    if (!there && left == 0)
        return opening
            + QStringLiteral("The deletion was written whole: %1 is gone and %2 now has %3.").arg(y, x, products(moved))
            + detail;
    if (!there)
        return opening
            + QStringLiteral("%1 is gone, but %2 still point to it; %3 has %4. Please tell the shop "
                             "administrator.")
                  .arg(y, products(left), x, products(moved))
            + detail;
    if (left == 0)
        return opening
            + QStringLiteral("All its products are linked to %1 now (%2); the category %3 itself is still "
                             "there, empty.")
                  .arg(x, products(moved), y)
            + again(QStringLiteral("Delete it again to remove it."));
    return opening
        + QStringLiteral("The category %1 is still there with %2 linked to it; %3 has %4.")
              .arg(y, products(left), x, products(moved))
        + again(QStringLiteral("Delete it again to move the rest and remove it."));
}

} // namespace categories
