#pragma once

// The user's road through the program's own windows, on the demo shop
// (sql/demo.sql) in an edition's database: the start and the log-in, the
// shop, the cart and three orders placed, ship and cancel on the orders
// screen, the back office's writes through their screens and dialogs, and
// every other screen opened. Each action is measured from the click to the
// last answer of what the screen reads again: the statements and exchanges
// the connection counted, the wait, and (where a relay stands between) the
// turns and bytes on the wire. kzo_bench runs it behind the latency relay;
// tst_roundtrips runs it on the test server and checks the exchanges.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kzo::db {
class Connection;
}

namespace road {

// What one action cost (summed where it is measured more than once).
struct Measured
{
    qint64 statements = 0;
    qint64 exchanges = 0;
    qint64 turns = 0; // as the relay counted them
    qint64 down = 0;  // bytes from the server, as the relay counted them
    double ms = 0;
    QStringList sent;
};

// One drive of the road: action name -> what it cost.
using Run = QMap<QString, Measured>;

// The actions in the order they are printed, with the bench's targets in
// round trips (-1: none).
struct Action
{
    QString name;
    int target;
    bool onRoad; // part of the road from the start to a placed 10-line order
};
const QList<Action> &actions();

// What the wire between the program and the server has passed so far (the
// relay's count); none where nothing stands between.
struct WireCounts
{
    qint64 turns = 0, down = 0;
};
using WireCounter = std::function<WireCounts()>;

// The demo account that drives the road (password "demo"): a shop
// administrator, who shops and also ships, cancels and keeps the products.
inline constexpr char Account[] = "shopadmin";

// The installation file: every host this machine, both protocol ports
// `port`, `password` the edition's database password.
void writeInstallation(const QString &path, const QString &edition, int port, const QString &password);

// Readies the demo shop in `admin`'s database for the road: 15 more
// categories in the second region (20 in all), stock for every drive.
void prepareShop(kzo::db::Connection &admin);

// Drives the road on one main window and data module of `edition`, its
// installation file and remembered log-in in place; `admin` is a second
// connection to the same database that checks what the writes left.
class Road
{
public:
    Road(kzo::db::Connection &admin, WireCounter wire, Run &run, const QString &edition);
    ~Road();
    Road(const Road &) = delete;
    Road &operator=(const Road &) = delete;

    // The whole road, or (logInOnly) the start and the log-in alone. Throws
    // kzo::db::DbError where the program did not get where the road goes.
    void drive(bool logInOnly = false);
    // A message the program showed while the road was driven.
    void message(const QString &text);

    class Driver;

private:
    std::unique_ptr<Driver> m_driver;
};

} // namespace road
