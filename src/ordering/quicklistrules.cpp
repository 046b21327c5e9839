#include "ordering/quicklistrules.h"

#include "db/command.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "db/transaction.h"
#include "db/typedtext.h"
#include "ordering/cart.h"
#include "ordering/shop.h"
#include "shell/maindata.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>

using kzo::db::Connection;
using kzo::db::Dataset;
using kzo::db::DbError;
using kzo::db::fmtInt;
using kzo::db::Query;

QString QuickListText::deleteItem(const QString &sku)
{
    return QStringLiteral("Are you sure you want to delete ") + sku + QStringLiteral(" from this Quicklist ?");
}

namespace {

// The user's list other than `exceptId` whose stored description is exactly `trimmed`.
bool descriptionInUse(const Dataset &lists, const QString &trimmed, const QVariant &exceptId)
{
    if (!lists.isOpen())
        return false;
    const int descCol = lists.fieldIndex(QStringLiteral("description"));
    const int idCol = lists.fieldIndex(QStringLiteral("id"));
    if (descCol < 0)
        return false;
    const bool except = exceptId.isValid() && !exceptId.isNull();
    for (int r = 0; r < lists.recordCount(); ++r) {
        if (except && idCol >= 0 && Dataset::toInt(lists.valueAt(r, idCol)) == Dataset::toInt(exceptId))
            continue;
        if (Dataset::toText(lists.valueAt(r, descCol)) == trimmed)
            return true;
    }
    return false;
}

// The same test against the stored rows (another copy of the program may
// have added a list since the datasets were read). Compared byte for byte,
// so letter case and blanks count as in the test above.
bool descriptionTakenInDatabase(Connection &c, qint64 user, const QString &trimmed, qint64 exceptId)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT COUNT(*) FROM jos_kzo_quicklists WHERE user_id = %1 "
                                        "AND BINARY description = BINARY %2 AND id <> %3")
                             .arg(QString::number(user), c.quote(trimmed), QString::number(exceptId)));
    return q.next() && q.value(0).toLongLong() > 0;
}

void runCommand(TMainData &data, const QString &line)
{
    data.MySQLCMD->clearSQL();
    data.MySQLCMD->addSQL(line);
    data.MySQLCMD->execute();
}

// After a failed write: the datasets show what the database holds again.
void refreshQuietly(TMainData &data, int user, bool cart)
{
    try {
        refreshQuickLists(data, user);
        if (cart && data.dbShoppingCart->isOpen())
            data.dbShoppingCart->refresh();
    } catch (const DbError &) {
        // The original failure is the one to report.
    }
}

} // namespace

void openQuickLists(TMainData &data, int user)
{
    Query *lists = data.dbQuickLists;
    if (!lists->isOpen()) {
        lists->setParam(QStringLiteral("user"), user);
        lists->open();
    }
    // The items follow the current list; without a list there is nothing to read.
    if (!data.dbQuickListItems->isOpen() && !lists->isEmpty())
        data.dbQuickListItems->open();
}

void refreshQuickLists(TMainData &data, int user)
{
    if (!data.dbQuickLists->isOpen()) {
        openQuickLists(data, user);
        return;
    }
    data.dbQuickLists->refresh();
    // The list may have kept its key, so the detail would not move by itself.
    if (data.dbQuickListItems->isOpen() || !data.dbQuickLists->isEmpty())
        data.dbQuickListItems->refresh();
}

QString quickListDescriptionProblem(const Dataset &lists, const QString &typed, const QVariant &exceptId)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return QuickListText::FillInDescription;
    if (descriptionInUse(lists, trimmed, exceptId))
        return QuickListText::DescriptionExists;
    return QString();
}

int saveCartToQuickList(TMainData &data, int user, const QString &description, bool permanent, QuickListSave mode)
{
    Connection &c = *data.MyConnection;
    Query *cart = data.dbShoppingCart;
    if (!cart->isOpen()) {
        cart->setParam(QStringLiteral("user"), user);
        cart->open();
    }
    openQuickLists(data, user);
    const QString problem = quickListDescriptionProblem(*data.dbQuickLists, description);
    if (!problem.isEmpty())
        throw DbError(problem);
    kzo::db::checkText(c, QStringLiteral("jos_kzo_quicklists"), QStringLiteral("description"), description,
                       QStringLiteral("Description"));

    const bool move = mode == QuickListSave::Move;
    const bool withQuantities = mode != QuickListSave::WithoutQuantities;
    qint64 listId = 0;
    // Where the tables keep each statement: a failure deletes the new list
    // again, and puts back cart lines a move had emptied.
    QList<cart::StoredLine> cartBefore;
    if (move && !c.schema().transactional({QStringLiteral("jos_kzo_shoppingcart")}))
        cartBefore = cart::readLines(c, user);
    kzo::db::Compensation undo;
    undo.tables = {QStringLiteral("jos_kzo_quicklists"), QStringLiteral("jos_kzo_quicklists_items"),
                   QStringLiteral("jos_kzo_shoppingcart")};
    undo.undo = [&] {
        cart::restoreLines(c, user, cartBefore);
        if (listId <= 0)
            return;
        c.exec(QStringLiteral("DELETE FROM jos_kzo_quicklists WHERE id = %1").arg(listId));
        c.exec(QStringLiteral("DELETE FROM jos_kzo_quicklists_items WHERE id = %1").arg(listId));
    };
    undo.whatIsLeft = [&] {
        return QStringLiteral("The quick list \"%1\" may have been saved in part.").arg(description);
    };
    try {
        kzo::db::writeAllOrNothing(c, undo, [&] {
            if (descriptionTakenInDatabase(c, user, description.trimmed(), 0))
                throw DbError(QuickListText::DescriptionExists);
            QSqlQuery insert = c.exec(QStringLiteral("INSERT INTO jos_kzo_quicklists (user_id, description, permanent) "
                                                     "VALUES (%1, %2, %3)")
                                          .arg(QString::number(user), c.quote(description),
                                               permanent ? QStringLiteral("'Y'") : QStringLiteral("'N'")));
            listId = insert.lastInsertId().toLongLong();
            if (listId <= 0)
                throw DbError(QStringLiteral("The new quick list could not be read back."));

            const int skuCol = cart->fieldIndex(QStringLiteral("sku"));
            const int descCol = cart->fieldIndex(QStringLiteral("description"));
            const int qtyCol = cart->fieldIndex(QStringLiteral("quantity"));
            // Every line in one statement; the texts substituted in one pass, so
            // a marker such as "%1" in a description stays text.
            QStringList rows;
            for (int r = 0; r < cart->recordCount(); ++r) {
                const qint64 quantity = withQuantities ? Dataset::toInt(cart->valueAt(r, qtyCol)) : 0;
                rows << QStringLiteral("(%1, %2, %3, %4, %5)")
                            .arg(QString::number(listId), QString::number(r + 1),
                                 c.literal(Dataset::toText(cart->valueAt(r, skuCol))),
                                 c.literal(cart->valueAt(r, descCol)), QString::number(quantity));
            }
            if (!rows.isEmpty())
                c.exec(QStringLiteral(
                           "INSERT INTO jos_kzo_quicklists_items (id, line, sku, description, quantity) VALUES ")
                       + rows.join(QStringLiteral(", ")));
            if (move)
                cart::emptyCart(c, user);
        });
    } catch (...) {
        refreshQuietly(data, user, move);
        throw;
    }

    data.dbQuickLists->refresh();
    data.dbQuickLists->locate(QStringLiteral("id"), listId);
    data.dbQuickListItems->refresh();
    if (move)
        cart->refresh();
    cart->first();
    return int(listId);
}

namespace {

// Writes the quantities of list `id`'s items into userselection, for the
// SKUs that have a card in the region (published there), in one statement.
// Where a SKU is listed twice its last line counts.
void writeListQuantities(Connection &c, qint64 id, int region)
{
    c.execute(QStringLiteral("UPDATE userselection SET quantity = coalesce((select i.quantity from "
                             "jos_kzo_quicklists_items i where i.id = %1 and i.sku = userselection.sku "
                             "order by i.line desc limit 1), 0) "
                             "where sku in (select sku from jos_kzo_quicklists_items where id = %1) "
                             "and sku in (select product_sku from jos_vm_product where product_publish = 'Y' "
                             "and country_id = %2)")
                  .arg(id)
                  .arg(region));
}

// The items of the current list whose SKU has no card, as "SKU description",
// each SKU once, in list order. SKUs compare as the database does, without
// regard to letter case.
QStringList itemsWithoutCard(const Query &items, const Query &cards)
{
    QSet<QString> shown;
    const int cardSku = cards.fieldIndex(QStringLiteral("product_sku"));
    for (int r = 0; r < cards.recordCount(); ++r)
        shown.insert(Dataset::toText(cards.valueAt(r, cardSku)).toCaseFolded());
    const int skuCol = items.fieldIndex(QStringLiteral("sku"));
    const int descCol = items.fieldIndex(QStringLiteral("description"));
    QStringList missing;
    for (int r = 0; r < items.recordCount(); ++r) {
        const QString sku = Dataset::toText(items.valueAt(r, skuCol));
        if (shown.contains(sku.toCaseFolded()))
            continue;
        shown.insert(sku.toCaseFolded());
        missing << (sku + QLatin1Char(' ') + Dataset::toText(items.valueAt(r, descCol))).trimmed();
    }
    return missing;
}

} // namespace

QString QuickListText::withoutCard(const QStringList &items)
{
    return QStringLiteral("These Quicklist items are not for sale in this region and are left out:\n")
        + items.join(QLatin1Char('\n'));
}

QuickListChoice loadQuickList(TMainData &data, int user, const QVariant &listId, int region, QStringList *withoutCard)
{
    openQuickLists(data, user);
    bool ok = false;
    const qint64 id = listId.isNull() ? 0 : listId.toLongLong(&ok);
    if (!ok || !data.dbQuickLists->locate(QStringLiteral("id"), id))
        return QuickListChoice::NotFound;

    Query *items = data.dbQuickListItems;
    items->refresh();
    if (items->isEmpty())
        return QuickListChoice::Empty;

    // The quantities first, so the cards are read once, with them.
    writeListQuantities(*data.MyConnection, id, region);
    Query *cards = data.dbCartSelection;
    cards->close();
    cards->setFilterSQL(QString());
    cards->setSQL(shop::quickListCardSql(region, int(id)));
    cards->open();
    // The cards are the rows the list's quantities were written to.
    const int skuCol = cards->fieldIndex(QStringLiteral("product_sku"));
    const int quantityCol = cards->fieldIndex(QStringLiteral("quantity"));
    for (int r = 0; r < cards->recordCount(); ++r)
        data.typedQuantities.set(Dataset::toText(cards->valueAt(r, skuCol)),
                                 Dataset::toInt(cards->valueAt(r, quantityCol)));
    if (withoutCard)
        *withoutCard = itemsWithoutCard(*items, *cards);
    return QuickListChoice::Loaded;
}

namespace {

// Deletes a list: its row first, then its items, in a transaction; where the
// tables keep each statement, a failure of the second puts the row back.
void deleteList(TMainData &data, qint64 id)
{
    Connection &c = *data.MyConnection;
    QSqlQuery q =
        c.exec(QStringLiteral("SELECT user_id, description, permanent FROM jos_kzo_quicklists WHERE id = %1").arg(id));
    if (!q.next())
        return;
    const QString restore = QStringLiteral("INSERT INTO jos_kzo_quicklists (id, user_id, description, permanent) "
                                           "VALUES (%1, %2, %3, %4)")
                                .arg(id)
                                .arg(q.value(0).toLongLong())
                                .arg(c.literal(q.value(1).toString()), c.literal(q.value(2).toString()));
    q.finish();
    bool rowDeleted = false;
    kzo::db::Compensation undo;
    undo.tables = {QStringLiteral("jos_kzo_quicklists"), QStringLiteral("jos_kzo_quicklists_items")};
    undo.undo = [&] {
        if (rowDeleted)
            c.exec(restore);
        rowDeleted = false;
    };
    undo.whatIsLeft = [&] { return QStringLiteral("The quick list %1 is deleted, its items may be left.").arg(id); };
    kzo::db::writeAllOrNothing(c, undo, [&] {
        c.exec(QStringLiteral("DELETE FROM jos_kzo_quicklists WHERE id = %1").arg(id));
        rowDeleted = true;
        runCommand(data, QStringLiteral("DELETE FROM jos_kzo_quicklists_items where id = ") + fmtInt(id, 3));
    });
}

} // namespace

bool deleteOneTimeQuickList(TMainData &data, int listId)
{
    Connection &c = *data.MyConnection;
    QSqlQuery q = c.exec(QStringLiteral("SELECT permanent FROM jos_kzo_quicklists WHERE id = %1").arg(listId));
    const bool oneTime = q.next() && q.value(0).toString() == QLatin1String("N");
    q.finish();
    if (oneTime)
        deleteList(data, listId);
    return oneTime;
}

void deleteQuickListItem(TMainData &data)
{
    Query *items = data.dbQuickListItems;
    if (!items->isOpen() || items->recNo() < 0)
        return;
    items->deleteRecord();
}

void deleteQuickList(TMainData &data, int user)
{
    Query *lists = data.dbQuickLists;
    if (!lists->isOpen() || lists->recNo() < 0)
        return;
    const qint64 id = lists->asInt(QStringLiteral("id"));
    try {
        deleteList(data, id);
    } catch (...) {
        refreshQuietly(data, user, false);
        throw;
    }
    refreshQuickLists(data, user);
}

void renameQuickList(TMainData &data, const QString &description)
{
    Query *lists = data.dbQuickLists;
    // A name left as it was (the dialog cancelled) writes nothing.
    if (!lists->isOpen() || lists->recNo() < 0 || lists->asString(QStringLiteral("description")) == description)
        return;
    // The name is taken as typed: unlike a new list's name it is not tested,
    // so an empty name or one that another list holds is stored too. It is
    // written only over the name the dialog showed: a rename by another
    // session meanwhile is not overwritten unseen.
    lists->setTypedEdits({{QStringLiteral("description"), QStringLiteral("Description")}});
    lists->edit();
    lists->setValue(QStringLiteral("description"), description);
    try {
        lists->post();
    } catch (...) {
        lists->cancel();
        throw;
    }
}
