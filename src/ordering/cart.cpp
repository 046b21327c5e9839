#include "ordering/cart.h"

#include "db/connection.h"
#include "db/productrules.h"
#include "db/sqltext.h"
#include "db/statements.h"
#include "db/transaction.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

using kzo::db::Connection;

namespace cart {

namespace {

// A decimal as an SQL number: the price as read (text at full precision) when
// it is one, 0 otherwise.
QString decimalLiteral(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QStringLiteral("0");
    static const QRegularExpression number(QStringLiteral("^-?\\d{1,20}(\\.\\d{1,20})?$"));
    const QString text = v.toString().trimmed();
    if (number.match(text).hasMatch())
        return text;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? QString::number(d, 'f', 5) : QStringLiteral("0");
}

// line_price for a quantity given as an SQL expression.
QString linePrice(const QString &quantity)
{
    return quantity + QStringLiteral(" * item_price");
}

QString deleteCartSql(const QString &userId)
{
    return QStringLiteral("DELETE FROM jos_kzo_shoppingcart where user_id = ") + userId;
}

// The statement readLines sends.
QString readLinesSql(const Connection &conn, int userId, const QStringList &skus)
{
    QStringList quoted;
    for (const QString &s : skus)
        quoted.append(conn.quote(s));
    return QStringLiteral("SELECT sku, description, quantity, item_price, line_price FROM jos_kzo_shoppingcart "
                          "WHERE user_id = %1")
               .arg(userId)
        + (quoted.isEmpty() ? QString() : QStringLiteral(" AND sku IN (%1)").arg(quoted.join(QStringLiteral(", "))));
}

// Whether the cart table has the (user, SKU) key that makes a second line of a SKU impossible.
bool keyedByUserAndSku(Connection &conn)
{
    const kzo::db::TableInfo &table = conn.schema().tableInfo(QStringLiteral("jos_kzo_shoppingcart"));
    return table.primaryKey.size() == 2 && table.primaryKey.contains(QStringLiteral("user_id"))
        && table.primaryKey.contains(QStringLiteral("sku"));
}

// The statement that sets a cart line's quantity and line price.
QString cartQuantitySql(const Connection &conn, int userId, const QString &sku, qint64 quantity)
{
    return QStringLiteral(
               "UPDATE jos_kzo_shoppingcart SET quantity = %1, line_price = %2 WHERE user_id = %3 AND sku = ")
               .arg(QString::number(quantity), linePrice(QString::number(quantity)), QString::number(userId))
        + conn.quote(sku);
}

// The cart statements of answer 1 or 4.
void correct(Connection &conn, int userId, const QList<stockcheck::Shortage> &shortages, int answer)
{
    // One exchange for all the lines.
    QStringList statements;
    for (const stockcheck::Shortage &s : shortages) {
        const qint64 left = stockcheck::quantityAfterAnswer(s, answer);
        if (left < 1)
            statements << QStringLiteral("DELETE FROM jos_kzo_shoppingcart WHERE user_id = %1 AND sku = ").arg(userId)
                    + conn.quote(s.sku);
        else
            statements << cartQuantitySql(conn, userId, s.sku, left);
    }
    if (!statements.isEmpty())
        conn.batches().exec(statements);
}

} // namespace

bool addToCart(Connection &conn, int userId, const QString &sku, const QString &description, qint64 quantity,
               const QVariant &price)
{
    const QString n = QString::number(quantity);
    const QString p = decimalLiteral(price);
    const QString user = QString::number(userId);
    const QString s = conn.quote(sku);
    const QString d = conn.quote(description.left(64));
    const QString added = linePrice(QStringLiteral("(quantity + %1)").arg(n));
    if (keyedByUserAndSku(conn)) {
        // line_price first: it reads the stored quantity whichever way the
        // server orders the assignments. One row changed: a new line.
        return conn.execute(QStringLiteral("INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, "
                                           "item_price, line_price) VALUES (%1, %2, %3, %4, %5, %4 * %5) ON DUPLICATE "
                                           "KEY UPDATE line_price = %6, quantity = quantity + %4")
                                .arg(user, s, d, n, p, added))
            == 1;
    }
    // A shop's cart table without the (user, SKU) key: add to the stored line,
    // else insert one only while none exists, in one statement (a table
    // without row locks is locked for it as a whole). A program that made the
    // line in between is seen by the next round.
    for (int round = 0; round < 3; ++round) {
        if (conn.execute(QStringLiteral("UPDATE jos_kzo_shoppingcart SET line_price = %1, quantity = quantity + %2 "
                                        "WHERE user_id = %3 AND sku = %4 LIMIT 1")
                             .arg(added, n, user, s))
            > 0)
            return false;
        if (conn.execute(
                QStringLiteral("INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, "
                               "item_price, line_price) SELECT %1, %2, %3, %4, %5, %4 * %5 FROM DUAL WHERE NOT "
                               "EXISTS (SELECT 1 FROM jos_kzo_shoppingcart WHERE user_id = %1 AND sku = %2)")
                    .arg(user, s, d, n, p))
            == 1)
            return true;
    }
    throw kzo::db::DbError(QStringLiteral("The cart line of %1 could not be written; please try again.").arg(sku));
}

void setCartQuantity(Connection &conn, int userId, const QString &sku, qint64 quantity)
{
    conn.execute(cartQuantitySql(conn, userId, sku, quantity));
}

QString emptyCartStatement(int userId)
{
    return deleteCartSql(kzo::db::fmtInt(userId, 6));
}

QString emptyCartSql(int userId)
{
    return deleteCartSql(kzo::db::fmtExp(userId));
}

void emptyCart(Connection &conn, int userId)
{
    conn.execute(emptyCartSql(userId));
}

QString lockLinesSql(int userId)
{
    return QStringLiteral("SELECT sku, description, quantity FROM jos_kzo_shoppingcart WHERE user_id = %1 "
                          "ORDER BY sku FOR UPDATE")
        .arg(userId);
}

QList<Line> linesOf(const kzo::db::StatementResult &result)
{
    QList<Line> lines;
    for (const QVariantList &row : result.rows)
        lines.append(Line{row.value(0).toString(), row.value(1).toString(), row.value(2).toLongLong()});
    return lines;
}

QString cartRequestsSql(int userId, int region)
{
    // The SKU is compared exactly (letter case counts), as a located row would be.
    return QStringLiteral("SELECT c.sku, c.quantity, c.description, (SELECT p.product_in_stock FROM jos_vm_product p "
                          "WHERE p.product_id = %1) AS available FROM jos_kzo_shoppingcart c WHERE c.user_id = %2 "
                          "ORDER BY c.sku")
        .arg(productrules::stockRowSql(QStringLiteral("c.sku"), QString::number(region)))
        .arg(userId);
}

QList<stockcheck::Request> cartRequests(Connection &conn, int userId, int region)
{
    const kzo::db::StatementResult r = kzo::db::readOnce(conn, cartRequestsSql(userId, region));
    QList<stockcheck::Request> lines;
    for (const QVariantList &row : std::as_const(r.rows))
        lines.append(stockcheck::Request{row.value(0).toString(), row.value(1).toLongLong(),
                                         row.value(3).isNull() ? 0 : row.value(3).toLongLong(),
                                         row.value(2).toString()});
    return lines;
}

void applyAnswerToCart(Connection &conn, int userId, const QList<stockcheck::Shortage> &shortages, int answer)
{
    if (answer != stockcheck::DeleteShort && answer != stockcheck::LowerToAvailable)
        return;
    // Where the cart table keeps each statement, the lines as they were are
    // read first, so that a failure half-way can put them back.
    QList<StoredLine> before;
    kzo::db::Compensation undo;
    undo.tables = {QStringLiteral("jos_kzo_shoppingcart")};
    if (!conn.schema().transactional(undo.tables) && !shortages.isEmpty()) {
        QStringList skus;
        for (const stockcheck::Shortage &s : shortages)
            skus.append(s.sku);
        before = readLines(conn, userId, skus);
    }
    undo.undo = [&] { restoreLines(conn, userId, before); };
    undo.whatIsLeft = [] { return QStringLiteral("The cart may have been corrected in part; please check it."); };
    kzo::db::writeAllOrNothing(conn, undo, [&] { correct(conn, userId, shortages, answer); });
}

QList<StoredLine> readLines(Connection &conn, int userId, const QStringList &skus)
{
    QSqlQuery q = conn.exec(readLinesSql(conn, userId, skus));
    QList<StoredLine> lines;
    while (q.next())
        lines.append(StoredLine{q.value(0).toString(), q.value(1), q.value(2).toLongLong(), q.value(3), q.value(4)});
    return lines;
}

void restoreLines(Connection &conn, int userId, const QList<StoredLine> &lines)
{
    if (lines.isEmpty())
        return;
    QStringList skus;
    for (const StoredLine &l : lines)
        skus.append(l.sku);
    QHash<QString, qint64> present; // SKU -> quantity now
    for (const StoredLine &l : readLines(conn, userId, skus))
        present.insert(l.sku, l.quantity);
    QStringList missing;
    for (const StoredLine &l : lines) {
        if (!present.contains(l.sku))
            missing.append(QStringLiteral("(%1, %2, %3, %4, %5, %6)")
                               .arg(QString::number(userId), conn.quote(l.sku), conn.literal(l.description),
                                    QString::number(l.quantity), decimalLiteral(l.itemPrice),
                                    decimalLiteral(l.linePrice)));
        else if (present.value(l.sku) != l.quantity)
            setCartQuantity(conn, userId, l.sku, l.quantity);
    }
    if (!missing.isEmpty())
        conn.execute(
            QStringLiteral("INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, item_price, "
                           "line_price) VALUES ")
            + missing.join(QStringLiteral(", ")));
}

Merge::Merge(Connection &conn, int userId, const QList<Addition> &additions)
    : m_conn(conn), m_user(userId), m_additions(additions), m_keyed(keyedByUserAndSku(conn)),
      m_keepsEachStatement(!conn.schema().transactional({QStringLiteral("jos_kzo_shoppingcart")})), m_lock(conn)
{
    // In one order whoever carts: two programs carting the same SKUs lock
    // their lines in the same order, so neither waits for the other in turn.
    std::stable_sort(m_additions.begin(), m_additions.end(),
                     [](const Addition &a, const Addition &b) { return a.sku < b.sku; });
    // Where a second line of a SKU cannot be refused by a key, or a failure
    // must be taken back by statements, no other program of ours changes the
    // cart meanwhile.
    if (!m_keyed || m_keepsEachStatement)
        m_lock.add(kzo::db::lockName(QStringLiteral("cart"), QString::number(userId)));
}

QString Merge::guard() const
{
    // With the key the cart's statements are sound without the lock, so
    // they are not made to depend on it.
    return m_keyed || m_lock.isEmpty() ? QStringLiteral("TRUE") : m_lock.heldCondition();
}

QStringList Merge::cartStatements() const
{
    const QString user = QString::number(m_user);
    QStringList rows;               // keyed: VALUES rows; otherwise SELECTs of the new lines
    QList<kzo::db::WhenThen> cases; // otherwise: each SKU with its added quantity
    QStringList skus;
    for (const Addition &a : m_additions) {
        const QString n = QString::number(a.quantity);
        const QString p = decimalLiteral(a.price);
        const QString sku = m_conn.quote(a.sku);
        const QString d = m_conn.quote(a.description.left(64));
        skus.append(sku);
        if (m_keyed) {
            rows.append(QStringLiteral("(%1, %2, %3, %4, %5, %4 * %5)").arg(user, sku, d, n, p));
        } else {
            cases.append({sku, n});
            // Each new line compared with a literal, as a single line is.
            rows.append(QStringLiteral("SELECT %1, %2, %3, %4, %5, %4 * %5 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM "
                                       "jos_kzo_shoppingcart WHERE user_id = %1 AND sku = %2) AND %6")
                            .arg(user, sku, d, n, p, guard()));
        }
    }
    const QString insert = QStringLiteral("INSERT INTO jos_kzo_shoppingcart (user_id, sku, description, quantity, "
                                          "item_price, line_price) ");
    if (m_keyed) {
        // line_price first: it reads the stored quantity whichever way the
        // server orders the assignments.
        return {insert + QStringLiteral("VALUES ") + rows.join(QStringLiteral(", "))
                + QStringLiteral(" ON DUPLICATE KEY UPDATE line_price = (quantity + VALUES(quantity)) * item_price, "
                                 "quantity = quantity + VALUES(quantity)")};
    }
    // Added to the stored lines first, then the lines still missing made; a
    // single-table UPDATE assigns from left to right, so line_price reads
    // the stored quantity.
    const QString added = kzo::db::caseOf(QStringLiteral("sku"), cases);
    return {QStringLiteral("UPDATE jos_kzo_shoppingcart SET line_price = (quantity + %1) * item_price, quantity = "
                           "quantity + %1 WHERE user_id = %2 AND sku IN (%3) AND %4")
                .arg(added, user, skus.join(QStringLiteral(", ")), guard()),
            insert + rows.join(QStringLiteral(" UNION ALL "))};
}

void Merge::run(const QStringList &more, const QStringList &reads, bool keepLock)
{
    // Results are numbered as the statements: the writes, then those after.
    QStringList writes;
    int lockAt = -1;
    int snapshotAt = -1;
    if (!m_lock.isEmpty()) {
        lockAt = 0;
        writes << m_lock.takeSql();
    }
    if (m_keepsEachStatement && !m_additions.isEmpty()) {
        QStringList skus;
        for (const Addition &a : std::as_const(m_additions))
            skus.append(a.sku);
        snapshotAt = int(writes.size());
        writes << readLinesSql(m_conn, m_user, skus);
    }
    if (!m_additions.isEmpty())
        writes << cartStatements();
    writes << more;
    QStringList after;
    int releaseAt = -1;
    if (lockAt >= 0 && !keepLock) {
        releaseAt = int(writes.size());
        after << m_lock.releaseSql();
    }
    after << reads;

    QList<kzo::db::StatementResult> results;
    bool lockTaken = false;
    const auto note = [&] {
        lockTaken = lockAt >= 0 && results.size() > lockAt && m_lock.took(results.at(lockAt));
        if (releaseAt >= 0 && results.size() > releaseAt)
            m_lock.released();
        if (snapshotAt >= 0 && results.size() > snapshotAt && !m_snapshotTaken) {
            m_snapshotTaken = true;
            for (const QVariantList &r : std::as_const(results.at(snapshotAt).rows))
                m_before.append(
                    StoredLine{r.value(0).toString(), r.value(1), r.value(2).toLongLong(), r.value(3), r.value(4)});
        }
    };
    kzo::db::Compensation c;
    c.tables = {QStringLiteral("jos_kzo_shoppingcart")};
    c.undo = [&] {
        note();
        undo();
    };
    c.whatIsLeft = [this] { return whatIsLeft(); };
    try {
        kzo::db::writeAllOrNothing(m_conn, writes, c, after, results);
    } catch (const kzo::db::DbError &) {
        note();
        throw;
    }
    note();
    // Without the lock the guarded statements wrote nothing.
    if (lockAt >= 0 && !lockTaken && !m_keyed)
        throw kzo::db::DbError(QStringLiteral("The cart is being changed by another program; nothing has been added. "
                                              "Please try again in a moment."));
}

void Merge::undo()
{
    if (!m_snapshotTaken)
        return;
    QStringList gone; // lines the merge made
    for (const Addition &a : std::as_const(m_additions)) {
        const bool stored =
            std::any_of(m_before.cbegin(), m_before.cend(), [&](const StoredLine &l) { return l.sku == a.sku; });
        if (!stored)
            gone.append(m_conn.quote(a.sku));
    }
    if (!gone.isEmpty())
        m_conn.execute(QStringLiteral("DELETE FROM jos_kzo_shoppingcart WHERE user_id = %1 AND sku IN (%2)")
                           .arg(m_user)
                           .arg(gone.join(QStringLiteral(", "))));
    restoreLines(m_conn, m_user, m_before);
}

QString Merge::whatIsLeft() const
{
    QStringList left;
    for (const Addition &a : m_additions)
        left.append(QStringLiteral("%1 x %2").arg(a.quantity).arg(a.sku));
    return QStringLiteral("These may have been added to the cart and may still be in it: ")
        + left.join(QStringLiteral(", "));
}

} // namespace cart
