#pragma once

#include <memory>

#include <QDateTime>

namespace core {

// The local clock, replaceable in tests ("today", time stamps, the server-clock check).
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }

    static const Clock& instance();
    // Replaces the clock; nullptr restores the real one.
    static void setInstance(std::shared_ptr<const Clock> clock);
};

// A clock that stands still at a given moment.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime moment) : m_moment(std::move(moment)) {}
    QDateTime now() const override { return m_moment; }

private:
    QDateTime m_moment;
};

// Installs a clock for its lifetime and restores the real one afterwards.
class ScopedClock {
public:
    explicit ScopedClock(QDateTime moment) {
        Clock::setInstance(std::make_shared<FixedClock>(std::move(moment)));
    }
    ~ScopedClock() { Clock::setInstance(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace core
