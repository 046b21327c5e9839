#pragma once

// A stand-in for the order processor that lives beside the shop database:
// it takes over the orders that the checkout hands over, sends them on
// (here: marks them sent), sends re-queued orders again, can confirm
// orders after a while and passes the reservation log on.
//
// Every write is conditional on the state that was read, inside its own
// transaction, so the processor never overwrites what the program (or
// another processor) changed in the meantime.

#include "db/connection.h"

#include <QList>
#include <functional>

namespace orderprocessor {

struct Options
{
    // An order is taken over once its ship-to address is written (the
    // checkout writes it last) or when it was placed this many seconds ago.
    int settleSeconds = 60;
    // Pending orders sent on at least this many minutes ago are confirmed
    // ('C'), with their pending lines and a history row; negative: never.
    int confirmAfterMinutes = -1;
};

struct Result
{
    QList<qint64> taken;        // handed over by the checkout, now sent
    QList<qint64> resent;       // re-queued by the order list, sent again
    QList<qint64> confirmed;    // set to 'C'
    QList<qint64> reservations; // log rows passed on
    int total() const { return int(taken.size() + resent.size() + confirmed.size() + reservations.size()); }
};

// Called after a candidate row was read and before it is written; tests
// change the row there to see that the write then leaves it alone.
using BeforeWrite = std::function<void(const char *step, qint64 id)>;

// One pass over the four steps. Throws kzo::db::DbError on database errors.
Result runOnce(kzo::db::Connection &c, const Options &options, const BeforeWrite &beforeWrite = {});

} // namespace orderprocessor
