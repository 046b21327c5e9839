// 8. The product screen: the focus moved through 100 SKUs of the product
// table, each SKU in 10 regions whose season has started, as a Shop
// Administrator of all regions in the Brolto shop. Prints the statements
// and the time per focus change; the season figures (one stored-procedure
// call per region) are asked for in one round trip.

#include "backoffice/products.h"
#include "db/connection.h"
#include "db/query.h"
#include "platform/answers.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

using kzo::db::Connection;

namespace {

// Prints one formatted line and flushes at once, so the output appears in order even while the
// screen's own work runs.
void out(const char *fmt, auto... args)
{
    std::printf(fmt, args...);
    std::printf("\n");
    std::fflush(stdout);
}

// Takes the vector by value so that sorting leaves the caller's samples untouched; an empty list
// gives 0.
double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // With an odd count it takes the middle value (3 values give v[1]); with an even count it
    // averages the two middle ones (4 values give (v[1] + v[2]) / 2).
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

void benchProducts(TMainData &data, int runs)
{
    Connection &conn = *data.MyConnection;
    constexpr int Moves = 100;
    // Picks the first Moves + 1 (101) distinct SKUs in SKU order; the same condition sets the
    // season fields before the runs and clears them at the end.
    const QString seasonSkus =
        QStringLiteral("product_sku IN (SELECT sku FROM (SELECT DISTINCT product_sku AS sku FROM "
                       "jos_vm_product ORDER BY product_sku LIMIT %1) AS first)")
            .arg(Moves + 1);
    conn.execute(QStringLiteral("UPDATE jos_vm_product SET startseason = '2020-01-01', ordered = 500 WHERE ")
                 + seasonSkus);
    QSqlQuery countries = conn.exec(QStringLiteral("SELECT COUNT(*) FROM jos_country"));
    // Zero if the count query returns no row.
    const int regions = countries.next() ? countries.value(0).toInt() : 0;

    // The logged-in account: a Shop Administrator of all regions.
    kzo::db::Query &users = *data.qryUsers;
    users.close();
    // The users query is replaced by a single literal row, so the session sees this account
    // without reading the users table.
    users.setSQL(QStringLiteral("SELECT 1 AS id, 'bench' AS username, 'Shop Administrator' AS `function`, 0 AS "
                                "country_id, '0' AS more_country, '0' AS view_country"));
    users.open();
    kzo::Session session(data);
    session.setEdition(QStringLiteral("broltoshop"));
    QStringList messages;
    // Collects every message the program shows during the runs, for printing at the end instead of
    // blocking on a dialog.
    kzo::answers::set(kzo::answers::Message,
                      kzo::answers::seeing([&messages](const QString &text) { messages << text; }));

    out("8. product screen: focus moved through %d SKUs, each in %d regions with a season start", Moves, regions);
    std::vector<double> openMs, perMoveMs;
    std::vector<int> statements;
    int calls = 0, maxStatements = 0;
    qint64 exchanges = 0;
    // A third of the requested runs, but at least one: 5 runs give 1 and 6 give 2.
    for (int run = 0; run < std::max(1, runs / 3); ++run) {
        QElapsedTimer t;
        t.start();
        TfrmProducts screen(data, session);
        screen.resize(1400, 800);
        screen.Initialize();
        openMs.push_back(double(t.nsecsElapsed()) / 1e6);
        int sent = 0;
        // Each statement the connection sends raises `sent`, and each occurrence of the procedure
        // call inside it adds to `calls`, so a batch holding several calls counts each one.
        conn.setStatementObserver([&](const QString &sql) {
            ++sent;
            calls += int(sql.count(QStringLiteral("CALL QuerySaldoToReceive")));
        });
        for (int i = 0; i < Moves; ++i) {
            sent = 0;
            const qint64 before = conn.exchanges();
            t.restart();
            screen.NextClick();
            // Counts only the exchanges made during this focus change.
            exchanges += conn.exchanges() - before;
            perMoveMs.push_back(double(t.nsecsElapsed()) / 1e6);
            statements.push_back(sent);
            maxStatements = std::max(maxStatements, sent);
        }
        conn.setStatementObserver({});
    }
    kzo::answers::set(kzo::answers::Message, {});
    double sum = 0;
    for (int s : statements)
        sum += s;
    out("   screen opened (list of %lld SKUs, status rows): median %.1f ms",
        (long long)data.dbMiniProduct->recordCount(), medianOf(openMs));
    // Every run adds Moves entries, so the divisions and max_element never see an empty list.
    out("   per focus change: %.2f statements on average, at most %d (SKU rows, picture, one batch of %.1f procedure "
        "calls); %.2f exchanges with the server; %.2f ms median, %.2f ms worst",
        sum / double(statements.size()), maxStatements, double(calls) / double(statements.size()),
        double(exchanges) / double(statements.size()), medianOf(perMoveMs),
        *std::max_element(perMoveMs.begin(), perMoveMs.end()));
    // With 10 regions this is 2 + 2 × 10 = 22.
    out("   one procedure call and read-back per region would send %d statements per focus change", 2 + 2 * regions);
    if (!messages.isEmpty())
        out("   messages: %s", qPrintable(messages.join(QStringLiteral(" | "))));
    conn.execute(QStringLiteral("UPDATE jos_vm_product SET startseason = NULL, ordered = NULL WHERE ") + seasonSkus);
}
