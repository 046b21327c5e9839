#pragma once

// The threads of a race test. They are joined when the test leaves the
// scope, also when an assertion failed and returned early, so one failing
// race reports its failure instead of ending the whole test program; an
// exception a thread lets through is kept and reported as a failure.

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testrace {

class Threads
{
public:
    // `release` runs before the threads are joined at an early exit: it frees
    // what the threads may be waiting for (a row lock held by the test).
    explicit Threads(std::function<void()> release = {}) : m_release(std::move(release)) { }
    Threads(const Threads &) = delete;
    Threads &operator=(const Threads &) = delete;
    ~Threads()
    {
        if (!m_joined && m_release)
            m_release();
        join();
    }

    template <class F> void start(F &&body)
    {
        m_threads.emplace_back([this, body = std::forward<F>(body)]() mutable {
            try {
                body();
            } catch (const std::exception &e) {
                note(QString::fromLocal8Bit(e.what()));
            } catch (...) {
                note(QStringLiteral("unknown exception"));
            }
        });
    }

    // Waits for every thread; the texts of exceptions the threads let through.
    QStringList join()
    {
        for (std::thread &t : m_threads)
            if (t.joinable())
                t.join();
        m_joined = true;
        std::lock_guard lock(m_mutex);
        return m_escaped;
    }

private:
    void note(const QString &text)
    {
        std::lock_guard lock(m_mutex);
        m_escaped << text;
    }

    std::function<void()> m_release;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    QStringList m_escaped;
    bool m_joined = false;
};

} // namespace testrace
