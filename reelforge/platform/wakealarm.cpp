/*
 * Creates the wake alarm's timerfd on the first arm() and sets it as a one-shot relative timer,
 * turning any failed call into an error text.
 */
#include "platform/wakealarm.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool fail(const char *call, int error, QString *errorText)
{
    if (!errorText)
        return false;
    *errorText = QStringLiteral("%1: %2").arg(QLatin1String(call), qt_error_string(error));
    // The capability hint is added only for EPERM, the refusal the kernel gives to a process
    // without it.
    if (error == EPERM)
        *errorText += QLatin1String(" (a wake-up alarm needs CAP_WAKE_ALARM)");
    return false;
}

} // namespace

WakeAlarm::WakeAlarm() = default;

WakeAlarm::~WakeAlarm()
{
    if (m_fd != -1)
        ::close(m_fd);
}

bool WakeAlarm::arm(std::chrono::seconds after, QString *errorText)
{
    if (m_fd == -1) {
        // Close-on-exec: a worker started later must not hold the alarm.
        m_fd = timerfd_create(CLOCK_BOOTTIME_ALARM, TFD_CLOEXEC);
        // m_fd stays -1 after a failure, so the next arm() tries again to create the descriptor.
        if (m_fd == -1)
            return fail("timerfd_create(CLOCK_BOOTTIME_ALARM)", errno, errorText);
    }
    itimerspec due{};
    due.it_value.tv_sec = after.count();
    // Relative (no TFD_TIMER_ABSTIME), once (no interval).
    if (timerfd_settime(m_fd, 0, &due, nullptr) == -1)
        return fail("timerfd_settime", errno, errorText);
    return true;
}
