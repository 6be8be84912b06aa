#pragma once

#include <QString>

#include <chrono>

// A timer that wakes the computer from sleep when it expires: a timerfd on
// CLOCK_BOOTTIME_ALARM, the clock that runs on while the computer sleeps.
// The kernel grants it only to a process with CAP_WAKE_ALARM. The descriptor
// is made on the first arm() and kept, armed, as long as the object lives;
// arming again moves the alarm.
class WakeAlarm
{
public:
    WakeAlarm();
    ~WakeAlarm();

    WakeAlarm(const WakeAlarm &) = delete;
    WakeAlarm &operator=(const WakeAlarm &) = delete;

    // Arms the alarm to go off once, after the given time from now.
    // errorText, when given, receives the reason of a refusal.
    bool arm(std::chrono::seconds after, QString *errorText);

private:
    int m_fd = -1;
};
