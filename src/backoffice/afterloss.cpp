/*
 * Keeps one waiting callback and checks the connection every 500 ms, running the callback once the
 * connection is open and not lost. A callback that waits again replaces the one just taken, and
 * settle then reports false.
 */
#include "backoffice/afterloss.h"

#include "db/connection.h"

#include <QTimer>

namespace backoffice {

QString serverSaid(const QString &text)
{
    return QStringLiteral("\r(The shop database said: %1)").arg(text);
}

AfterLoss::AfterLoss(kzo::db::Connection &c, QObject *parent) : QObject(parent), m_c(c), m_check(new QTimer(this))
{
    m_check->setObjectName(QStringLiteral("cutCheck"));
    m_check->setInterval(500);
    connect(m_check, &QTimer::timeout, this, &AfterLoss::settle);
}

void AfterLoss::wait(std::function<void()> tell)
{
    m_tell = std::move(tell);
    m_check->start();
}

bool AfterLoss::settle()
{
    if (!m_tell)
        return true;
    // Still lost or closed: the timer keeps checking.
    if (m_c.isLost() || !m_c.isOpen())
        return false;
    m_check->stop();
    // Taken first: what it runs may wait again (lost once more).
    const std::function<void()> tell = std::move(m_tell);
    m_tell = nullptr;
    tell();
    return !m_tell;
}

} // namespace backoffice
