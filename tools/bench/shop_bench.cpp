// 5. The shop screen: the time from creating the screen to its first painted
// cards, against a bare forward-only read of the card statement the screen
// sends (caught with the connection's statement observer); the pictures
// decoded for that first screen (the cards on screen only); and the resident
// memory the open screen holds. The screen is built as the program shows it
// after a log-in, on a main window built without its start-up, offscreen.

#include "db/connection.h"
#include "db/query.h"
#include "ordering/cardview.h"
#include "ordering/shoppingcart.h"
#include "platform/answers.h"
#include "shell/maindata.h"
#include "shell/mainform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>

using kzo::db::Connection;
using kzo::db::DbError;

// Resident memory of this process in KiB (VmRSS of /proc/self/status).
qint64 residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A /proc file reports size 0: read it whole rather than testing atEnd().
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toLongLong();
    return -1;
}

namespace {

constexpr double ScreenRatioTarget = 1.50;
// A user of the bench shop (tools/bench/shopdata.sql).
const QString BenchUser = QStringLiteral("user1");

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double best(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// Resident memory in KiB (VmRSS), after giving freed heap pages back.
qint64 settledResidentKiB()
{
    malloc_trim(0);
    return residentKiB();
}

// A bare forward-only query over `sql` reading every value of every row.
double bareReadMs(Connection &conn, const QString &sql, qint64 *rows, qint64 *values)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q = conn.newQuery(); // forward-only, QSql::HighPrecision
    if (!q.exec(sql))
        conn.fail(q, sql);
    const int n = q.record().count();
    qint64 count = 0, nonNull = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            nonNull += q.value(i).isNull() ? 0 : 1;
        ++count;
    }
    const double elapsed = ms(t);
    *rows = count;
    *values = nonNull;
    return elapsed;
}

// What the screen opens, closed again, so that every run opens it as the
// first visit of the tab after a log-in does.
void closeScreenData(TMainData &d)
{
    d.dbCartSelection->close();
    d.dbCategories->close();
    d.dbShoppingCart->close();
    d.qryCartValue->close();
}

// The offscreen platform warns for every window shown that it cannot pass
// size hints on; everything else is shown as usual.
QtMessageHandler previousHandler = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Rows of the card view that show on its viewport.
int cardsOnScreen(const TCardView &view)
{
    const QRect area = view.viewport()->rect();
    int n = 0;
    for (int r = 0; r < view.model()->rowCount(); ++r) {
        const QRect card = view.visualRect(view.model()->index(r, 0));
        if (card.top() >= area.bottom())
            break;
        n += card.intersects(area) ? 1 : 0;
    }
    return n;
}

struct Opened
{
    double initializedMs = 0;   // created, shown and initialized
    double paintedMs = 0;       // and painted once: the cards on screen, pictures still being read
    double picturesMs = 0;      // and the cards on screen painted with their pictures
    double cardStatementMs = 0; // from sending the card statement to the next statement
    int statements = 0;
    QString cardSql;
    int cards = 0;
    int onScreen = 0;
    int decodedAtFirstPaint = 0;
    int decoded = 0;
    int pictureBatches = 0;
    bool compact = false;
};

// Opens the shop screen, paints it, reads and paints the pictures of the
// cards on screen. The screen is left open in `screen`.
Opened openScreen(TMainData &d, kzo::Session &session, std::unique_ptr<TfrmShoppingCart> &screen, QStringList &messages)
{
    Connection &conn = *d.MyConnection;
    Opened o;
    QList<QPair<qint64, QString>> sent; // ns since the start, statement
    QElapsedTimer t;
    conn.setStatementObserver([&sent, &t](const QString &sql) { sent.append({t.nsecsElapsed(), sql}); });
    t.start();
    screen = std::make_unique<TfrmShoppingCart>(d, session);
    screen->resize(1280, 764);
    screen->show();
    screen->Initialize();
    o.initializedMs = ms(t);
    const qint64 initializedNs = t.nsecsElapsed();
    screen->grab(); // the whole screen painted: the cards, their pictures asked for
    o.paintedMs = ms(t);
    TCardModel &model = *screen->cardModel();
    o.decodedAtFirstPaint = model.picturesDecoded();
    model.fetchPendingPictures(); // what the model's zero-time timer does next
    TCardView *cards = screen->findChild<TCardView *>(QStringLiteral("SelectionView"));
    cards->viewport()->grab();
    o.picturesMs = ms(t);
    conn.setStatementObserver({});
    if (!messages.isEmpty())
        throw DbError(QStringLiteral("The shop screen reported: %1").arg(messages.join(QStringLiteral(" / "))));

    o.cardSql = d.dbCartSelection->statement();
    o.statements = int(sent.size());
    int cardAt = -1;
    for (int i = 0; i < sent.size(); ++i)
        if (sent.at(i).second == o.cardSql)
            cardAt = i;
    if (cardAt < 0)
        throw DbError(QStringLiteral("The shop screen did not send its card statement"), o.cardSql);
    const qint64 next = cardAt + 1 < sent.size() ? sent.at(cardAt + 1).first : initializedNs;
    o.cardStatementMs = double(next - sent.at(cardAt).first) / 1e6;
    o.cards = model.rowCount();
    o.onScreen = cardsOnScreen(*cards);
    o.decoded = model.picturesDecoded();
    o.pictureBatches = model.pictureBatches();
    o.compact = screen->isCompact();
    return o;
}

void closeScreen(TMainData &d, std::unique_ptr<TfrmShoppingCart> &screen)
{
    screen.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    closeScreenData(d);
}

} // namespace

bool benchShop(TMainData &data, int region, int runs)
{
    Connection &conn = *data.MyConnection;

    // Logged in: the user read as the log-in reads it, the region selected
    // on a main window built without its start-up.
    kzo::db::Query &users = *data.qryUsers;
    users.close();
    users.setSQL(QStringLiteral("SELECT * FROM jos_users WHERE username = :username"));
    users.setParam(QStringLiteral("username"), BenchUser);
    users.open();
    if (users.recordCount() == 0)
        throw DbError(QStringLiteral("The bench shop has no user %1").arg(BenchUser));
    TMainForm form(&data, {QStringLiteral("broltoshop")});
    setMainForm(&form);
    form.setEdition(QStringLiteral("broltoshop"));
    form.setRegion(region);
    QStringList messages;
    kzo::answers::set(kzo::answers::Message,
                      kzo::answers::seeing([&messages](const QString &text) { messages << text; }));
    previousHandler = qInstallMessageHandler(messageHandler);
    struct Restore
    {
        ~Restore()
        {
            qInstallMessageHandler(previousHandler);
            kzo::answers::set(kzo::answers::Message, {});
            setMainForm(nullptr);
        }
    } restore;

    std::vector<double> initMs, paintMs, picturesMs, cardStmtMs, bareMs;
    Opened last;
    qint64 bareRows = 0, bareValues = 0;
    std::unique_ptr<TfrmShoppingCart> screen;
    closeScreenData(data);
    // One untimed round first: fonts, styles and the server's caches warm up.
    for (int i = -1; i < runs; ++i) {
        last = openScreen(data, form.session(), screen, messages);
        closeScreen(data, screen);
        const double bare = bareReadMs(conn, last.cardSql, &bareRows, &bareValues);
        if (i >= 0) {
            initMs.push_back(last.initializedMs);
            paintMs.push_back(last.paintedMs);
            picturesMs.push_back(last.picturesMs);
            cardStmtMs.push_back(last.cardStatementMs);
            bareMs.push_back(bare);
        }
    }
    if (last.cards != bareRows)
        throw DbError(
            QStringLiteral("The screen showed %1 cards, the bare query read %2 rows").arg(last.cards).arg(bareRows));

    // The memory the open screen holds: everything it opened, its widgets,
    // its card rows and the pictures of the cards on screen.
    const qint64 before = settledResidentKiB();
    openScreen(data, form.session(), screen, messages);
    QCoreApplication::processEvents(); // painted once more, as on screen
    const qint64 open = settledResidentKiB();
    const int heldRows = data.dbCartSelection->recordCount();
    closeScreen(data, screen);
    const qint64 closed = settledResidentKiB();

    const double paintBest = best(paintMs), bareBest = best(bareMs);
    const double ratio = bareBest > 0 ? paintBest / bareBest : 0;
    const double ratioMedian = median(bareMs) > 0 ? median(paintMs) / median(bareMs) : 0;
    const double picturesRatio = bareBest > 0 ? best(picturesMs) / bareBest : 0;
    const bool ratioOk = ratio <= ScreenRatioTarget;
    const bool picturesOk = last.decoded > 0 && last.decoded <= last.onScreen;

    std::printf("5. shop screen, region %d (%d cards, %s layout, %d statements to open it and read its pictures): "
                "first painted cards "
                "%.1f / %.1f ms, bare card query %.1f / %.1f ms, ratio %.2f (median %.2f) (target <= %.2f) %s\n",
                region, last.cards, last.compact ? "compact" : "wide", last.statements, paintBest, median(paintMs),
                bareBest, median(bareMs), ratio, ratioMedian, ScreenRatioTarget, ratioOk ? "ok" : "MISSED");
    std::printf("   created and initialized %.1f / %.1f ms (of which the card statement to the next one %.1f / "
                "%.1f ms); with the pictures of the cards on screen %.1f / %.1f ms (ratio %.2f)\n",
                best(initMs), median(initMs), best(cardStmtMs), median(cardStmtMs), best(picturesMs),
                median(picturesMs), picturesRatio);
    std::printf("   pictures decoded: %d at the first paint, %d after reading them in %d batch(es), %d cards on "
                "screen %s\n",
                last.decodedAtFirstPaint, last.decoded, last.pictureBatches, last.onScreen,
                picturesOk ? "ok" : "MISSED");
    std::printf("   memory: %lld KiB resident before, %lld KiB with the screen open (%d card rows held): the open "
                "screen holds %lld KiB; %lld KiB after closing it\n",
                before, open, heldRows, open - before, closed);
    std::printf("   card statement (the bare read: %lld rows, %lld values not null): %s\n", bareRows, bareValues,
                qPrintable(QString(last.cardSql).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::fflush(stdout);
    return ratioOk && picturesOk;
}
