#pragma once
// What wakes the flash timer at a time on the monotonic clock, one file per
// platform: a timerfd on Linux (wakeup_linux.cpp), a waitable timer on
// Windows (wakeup_windows.cpp), a precise QTimer elsewhere and wherever
// neither can be had (wakeup.cpp).
#include <QObject>
#include <QString>

class WakeUp : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WakeUp() override = default;

    // Wakes once at `atNs` (Clock_Now's clock), or at once when that has
    // passed; a new time replaces the one armed.
    virtual void Arm(qint64 atNs) = 0;
    virtual void Disarm() = 0;
    // The flash timer runs, or has stopped: where the system's timers keep
    // to a coarse tick unless asked (Windows without high-resolution
    // timers), they are asked for 1 ms while it runs.
    virtual void Running(bool running) { Q_UNUSED(running); }
    // "timerfd", "waitable timer, high resolution", "waitable timer" or
    // "QTimer".
    virtual QString Name() const = 0;

signals:
    void Woken();
};

// The best wake-up this platform has.
WakeUp* WakeUp_Make(QObject* parent);
// A precise QTimer, re-armed for each wake-up: works everywhere.
WakeUp* WakeUp_Precise(QObject* parent);
