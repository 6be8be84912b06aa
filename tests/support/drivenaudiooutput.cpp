/*
 * A hand-driven audio device for tests: DrivenAudioOutput registers itself with a shared
 * DrivenDevice, records every written sample and clock start, and feeds bytes into the device's
 * held buffer up to its Capacity. A test advances time with play(ticks), which moves held bytes to
 * the played record and asks the output to refill. holdWrites blocks write() until the hold lifts,
 * wakeWriter fires, or the wait bound expires. m_lock guards buffers and flags, and m_outputLock
 * guards which output is current.
 */
#include "drivenaudiooutput.h"

#include "waitbound.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace {

// Ticks are 100 ns units.
constexpr qint64 TicksPerSecond = 10000000;

} // namespace

qint64 DrivenDevice::bytesToTicks(qint64 bytes)
{
    // Dividing by BytesPerFrame first drops any partial frame before the conversion.
    return bytes / BytesPerFrame * TicksPerSecond / SampleRate;
}

qint64 DrivenDevice::ticksToBytes(qint64 ticks)
{
    // Frames are counted before multiplying back, so the result is whole frames, rounded down.
    return ticks * SampleRate / TicksPerSecond * BytesPerFrame;
}

void DrivenDevice::play(qint64 ticks)
{
    QMutexLocker outputLocker(&m_outputLock);
    // The wall clock advances even with no running output.
    m_wall += ticks;
    if (!m_output || !m_output->isRunning())
        return;
    {
        QMutexLocker locker(&m_lock);
        // Plays at most what is held; a shortfall just plays less.
        const int bytes = int(std::min<qint64>(m_held.size(), ticksToBytes(ticks)));
        m_played += m_held.left(bytes);
        m_held.remove(0, bytes);
    }
    // Called after m_lock is released, because refill takes m_lock itself.
    m_output->refill();
}

QByteArray DrivenDevice::played() const
{
    QMutexLocker locker(&m_lock);
    return m_played;
}

QVector<AudioSample> DrivenDevice::written() const
{
    QMutexLocker locker(&m_lock);
    return m_written;
}

QVector<qint64> DrivenDevice::clockStarts() const
{
    QMutexLocker locker(&m_lock);
    return m_starts;
}

void DrivenDevice::holdWrites(bool hold)
{
    QMutexLocker locker(&m_lock);
    m_holdWrites = hold;
    // Wakes a waiting writer so it rechecks the hold.
    m_doorOpened.wakeAll();
}

bool DrivenDevice::isWriteHeld() const
{
    QMutexLocker locker(&m_lock);
    return m_writeHeld;
}

// ---------------------------------------------------------------------------

DrivenAudioOutput::DrivenAudioOutput(std::shared_ptr<DrivenDevice> device)
    : m_device(std::move(device))
{
    QMutexLocker locker(&m_device->m_outputLock);
    // The most recently constructed output becomes the device's target.
    m_device->m_output = this;
}

DrivenAudioOutput::~DrivenAudioOutput()
{
    QMutexLocker locker(&m_device->m_outputLock);
    // Clears only if no newer output has taken over.
    if (m_device->m_output == this)
        m_device->m_output = nullptr;
}

QVector<AudioMediaType> DrivenAudioOutput::mediaTypes() const
{
    return {AudioMediaType::pcm(true, DrivenDevice::Channels, DrivenDevice::SampleRate)};
}

bool DrivenAudioOutput::isSupported(const AudioMediaType &type) const
{
    return type.isFloat && type.channels == quint32(DrivenDevice::Channels)
            && type.sampleRate == quint32(DrivenDevice::SampleRate);
}

bool DrivenAudioOutput::setCurrentType(const AudioMediaType &type)
{
    if (!isSupported(type))
        return false;
    setFrameFormat(DrivenDevice::BytesPerFrame, DrivenDevice::SampleRate);
    return true;
}

bool DrivenAudioOutput::write(const AudioSample &sample)
{
    {
        QMutexLocker locker(&m_device->m_lock);
        const QDeadlineTimer bound(WaitBound::ms());
        // The loop rechecks after each wake, so only a lifted hold, a wake or the deadline lets it
        // through.
        while (m_device->m_holdWrites && !m_device->m_writerWoken && !bound.hasExpired()) {
            m_device->m_writeHeld = true;
            m_device->m_doorOpened.wait(&m_device->m_lock, bound);
        }
        m_device->m_writeHeld = false;
        // A wake releases a single write; the next one waits again while the hold stays on.
        m_device->m_writerWoken = false;
        m_device->m_written.append(sample);
    }
    return BufferedAudioOutput::write(sample);
}

void DrivenAudioOutput::wakeWriter()
{
    {
        QMutexLocker locker(&m_device->m_lock);
        // Marks a wake only when a writer is waiting, so it cannot release a later write in
        // advance.
        if (m_device->m_writeHeld) {
            m_device->m_writerWoken = true;
            m_device->m_doorOpened.wakeAll();
        }
    }
    BufferedAudioOutput::wakeWriter();
}

bool DrivenAudioOutput::startClock(qint64 position)
{
    {
        QMutexLocker locker(&m_device->m_lock);
        m_device->m_starts.append(position);
    }
    return BufferedAudioOutput::startClock(position);
}

void DrivenAudioOutput::dropDeviceSound()
{
    QMutexLocker locker(&m_device->m_lock);
    m_device->m_held.clear();
}

qint64 DrivenAudioOutput::wallClock() const
{
    return m_device->m_wall;
}

void DrivenAudioOutput::refill()
{
    qint64 room;
    {
        QMutexLocker locker(&m_device->m_lock);
        // Room is the capacity in bytes minus what the device still holds.
        room = DrivenDevice::ticksToBytes(DrivenDevice::Capacity) - m_device->m_held.size();
    }
    feed(room, [this](const char *data, qint64 size) {
        QMutexLocker locker(&m_device->m_lock);
        m_device->m_held.append(data, int(size));
        return size;
    });
    qint64 held;
    {
        QMutexLocker locker(&m_device->m_lock);
        held = DrivenDevice::bytesToTicks(m_device->m_held.size());
    }
    // Reports the held amount in ticks so the play head can be placed behind it.
    followPlayHead(held);
}
