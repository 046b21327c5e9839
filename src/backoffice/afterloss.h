#pragma once

// A write that a lost connection cut short is read back, and what it left
// told, once the connection is open again (the main window opens it at the
// user's next action). The dialog that wrote holds one of these.

#include <QObject>

#include <functional>

class QTimer;
namespace kzo::db {
class Connection;
}

namespace backoffice {

// The server's own words under a message that says in the user's words what
// a refused write left: a detail on a line of its own.
QString serverSaid(const QString &text);

class AfterLoss : public QObject
{
public:
    AfterLoss(kzo::db::Connection &c, QObject *parent);

    // Runs `tell` once the connection is open again (at once if it is).
    void wait(std::function<void()> tell);
    // Runs what waits when the connection is open; true when nothing waits
    // any more.
    bool settle();
    bool waiting() const { return bool(m_tell); }

private:
    kzo::db::Connection &m_c;
    QTimer *m_check;
    std::function<void()> m_tell;
};

} // namespace backoffice
