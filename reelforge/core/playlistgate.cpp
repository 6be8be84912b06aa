#include "core/playlistgate.h"

#include <QThread>

#include <utility>

PlaylistGate::Pass::Pass(Pass &&other) noexcept : m_gate(std::exchange(other.m_gate, nullptr)) { }

PlaylistGate::Pass &PlaylistGate::Pass::operator=(Pass &&other) noexcept
{
    if (this != &other) {
        release();
        m_gate = std::exchange(other.m_gate, nullptr);
    }
    return *this;
}

PlaylistGate::Pass::~Pass()
{
    release();
}

bool PlaylistGate::Pass::isHeld() const
{
    return m_gate != nullptr;
}

void PlaylistGate::Pass::release()
{
    if (m_gate)
        std::exchange(m_gate, nullptr)->leave();
}

PlaylistGate::PlaylistGate(std::function<void()> left, std::function<void(quint64)> admitted)
    : m_leftCallback(std::move(left)), m_admittedCallback(std::move(admitted))
{ }

PlaylistGate::Pass PlaylistGate::tryEnter(quint64 ticket)
{
    const Qt::HANDLE self = QThread::currentThreadId();
    QMutexLocker locker(&m_mutex);
    if (m_owner == self) {
        ++m_passes;
        return Pass(this);
    }
    if (m_owner || (m_keptFor && *m_keptFor < ticket)) {
        m_line.insert(ticket);
        // Turned away, it is admitted again when the gate is next freed.
        if (m_keptFor == ticket)
            m_keptFor.reset();
        return Pass();
    }
    // An earlier ticket than the one the gate is kept for goes first; that
    // one stays first in the line.
    if (m_keptFor == ticket)
        m_keptFor.reset();
    m_line.erase(ticket);
    m_owner = self;
    m_passes = 1;
    return Pass(this);
}

PlaylistGate::Pass PlaylistGate::reenter()
{
    QMutexLocker locker(&m_mutex);
    if (m_owner != QThread::currentThreadId())
        return Pass();
    ++m_passes;
    return Pass(this);
}

void PlaylistGate::withdraw(quint64 ticket)
{
    std::optional<quint64> admitted;
    {
        QMutexLocker locker(&m_mutex);
        if (m_line.erase(ticket) == 0)
            return;
        if (m_keptFor == ticket) {
            m_keptFor.reset();
            if (!m_owner)
                admitted = keepForFirstLocked();
        }
    }
    admit(admitted);
}

void PlaylistGate::leave()
{
    {
        QMutexLocker locker(&m_mutex);
        if (--m_passes > 0)
            return;
    }
    // Still inside: what the thread gives back is gone before the next
    // thread takes its own.
    if (m_leftCallback)
        m_leftCallback();
    std::optional<quint64> admitted;
    {
        QMutexLocker locker(&m_mutex);
        m_owner = nullptr;
        admitted = keepForFirstLocked();
    }
    admit(admitted);
}

std::optional<quint64> PlaylistGate::keepForFirstLocked()
{
    if (m_line.empty() || m_keptFor == *m_line.begin())
        return std::nullopt;
    m_keptFor = *m_line.begin();
    return m_keptFor;
}

void PlaylistGate::admit(std::optional<quint64> ticket)
{
    if (ticket && m_admittedCallback)
        m_admittedCallback(*ticket);
}
