/*
 * Lets one thread at a time hold the gate without blocking, in ticket order. A held pass counts
 * nested entries by its owning thread; the last release runs the left callback, frees the gate and
 * picks the next admission. Tickets still to come and tickets turned away are kept in two ordered
 * sets, so the smallest of each is found at once. Admission is worked out under the lock but
 * reported after it is dropped.
 */
#include "core/playlistgate.h"

#include <QThread>

#include <utility>

// The moved-from pass is left empty, so only one of the two ever releases the gate.
PlaylistGate::Pass::Pass(Pass &&other) noexcept : m_gate(std::exchange(other.m_gate, nullptr)) { }

PlaylistGate::Pass &PlaylistGate::Pass::operator=(Pass &&other) noexcept
{
    if (this != &other) {
        // A pass assigned over gives up its own hold first.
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

void PlaylistGate::take(quint64 ticket)
{
    QMutexLocker locker(&m_mutex);
    m_toCome.insert(ticket);
}

PlaylistGate::Pass PlaylistGate::tryEnter(quint64 ticket)
{
    const Qt::HANDLE self = QThread::currentThreadId();
    QMutexLocker locker(&m_mutex);
    // Nested entries only count up; leave() frees the gate when the count is back to zero.
    if (m_owner == self) {
        ++m_passes;
        return Pass(this);
    }
    // Example: tickets 3 and 5 are taken and 5 asks first; 3 is still to come, so 5 lines up, and
    // it is admitted once 3 has entered and left.
    const bool turnedAway = m_owner || earlierAwaitedLocked(ticket);
    m_toCome.erase(ticket);
    // Turned away, an admitted ticket is admitted again when its turn next
    // comes.
    if (m_admitted == ticket)
        m_admitted.reset();
    if (turnedAway) {
        m_line.insert(ticket);
        return Pass();
    }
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
        // A ticket in neither set is unknown or has already entered: nothing moves and no one is
        // admitted.
        if (m_toCome.erase(ticket) + m_line.erase(ticket) == 0)
            return;
        if (m_admitted == ticket)
            m_admitted.reset();
        admitted = admissionLocked();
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
        admitted = admissionLocked();
    }
    admit(admitted);
}

bool PlaylistGate::earlierAwaitedLocked(quint64 ticket) const
{
    return (!m_toCome.empty() && *m_toCome.begin() < ticket)
            || (!m_line.empty() && *m_line.begin() < ticket);
}

// The free gate waits for the earliest ticket awaited: one still to come
// enters when it asks, one in the line is told.
std::optional<quint64> PlaylistGate::admissionLocked()
{
    // A ticket admitted that has not asked again is not told twice.
    if (m_owner || m_line.empty() || earlierAwaitedLocked(*m_line.begin())
        || m_admitted == *m_line.begin())
        return std::nullopt;
    m_admitted = *m_line.begin();
    return m_admitted;
}

void PlaylistGate::admit(std::optional<quint64> ticket)
{
    if (ticket && m_admittedCallback)
        m_admittedCallback(*ticket);
}
