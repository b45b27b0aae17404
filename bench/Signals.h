#pragma once
// The two signal mechanisms that notifications are measured against: a Qt signal with direct
// connections to slots, and Boost.Signals2.

#include <QObject>

namespace KvBench {

class Sender : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void fired(int value);
};

class Receiver : public QObject {
    Q_OBJECT

public:
    /// On a cache line of its own, as the other mechanisms' counters are.
    alignas(64) long long sum = 0;

public Q_SLOTS:
    void take(int value) { sum += value; }
};

} // namespace KvBench
