#pragma once

#include <QString>

#include <chrono>

// Puts the computer to sleep or switches it off, and arms the alarm that
// wakes it from sleep. Each request answers whether the system accepted it
// and, when not, why.
class SystemPower
{
public:
    virtual ~SystemPower();

    // errorText, when given, receives the reason of a refusal.
    virtual bool suspend(QString *errorText) = 0;
    virtual bool powerOff(QString *errorText) = 0;
    // Wakes the computer from sleep once, the given time from now; the alarm
    // stays armed as long as this object lives.
    virtual bool armWakeAlarm(std::chrono::seconds after, QString *errorText) = 0;
};
