#include "core/playlistgate.h"

#include <QThread>

#include <utility>

namespace {

// How long a wait goes before it asks the interrupt again.
constexpr unsigned long AskEveryMs = 50;

} // namespace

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

PlaylistGate::PlaylistGate(std::function<void()> left) : m_leftCallback(std::move(left)) { }

PlaylistGate::Pass PlaylistGate::enter(const std::function<bool()> &interrupted)
{
    const Qt::HANDLE self = QThread::currentThreadId();
    for (;;) {
        {
            QMutexLocker locker(&m_mutex);
            if (!m_owner || m_owner == self) {
                m_owner = self;
                ++m_passes;
                return Pass(this);
            }
            m_left.wait(&m_mutex, AskEveryMs);
        }
        // Asked without the lock: it is the caller's code.
        if (interrupted && interrupted())
            return Pass();
    }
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
    QMutexLocker locker(&m_mutex);
    m_owner = nullptr;
    m_left.wakeAll();
}
