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

PlaylistGate::PlaylistGate(std::function<void()> left, std::function<void()> freed)
    : m_leftCallback(std::move(left)), m_freedCallback(std::move(freed))
{ }

PlaylistGate::Pass PlaylistGate::tryEnter()
{
    const Qt::HANDLE self = QThread::currentThreadId();
    QMutexLocker locker(&m_mutex);
    if (m_owner && m_owner != self)
        return Pass();
    m_owner = self;
    ++m_passes;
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

bool PlaylistGate::isFree() const
{
    QMutexLocker locker(&m_mutex);
    return m_owner == nullptr;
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
    {
        QMutexLocker locker(&m_mutex);
        m_owner = nullptr;
    }
    if (m_freedCallback)
        m_freedCallback();
}
