/*
 * Drives a Qt push-mode audio output from a high-priority thread of its own: a QObject moved to
 * that thread owns the QAudioOutput and a 10 ms timer, and every touch of them goes through
 * runOnOutputThread, which blocks the caller until the work has run there. The format set by
 * setCurrentType is kept under m_formatLock and read by openWriter, which builds the output and
 * the pump; beginWriting starts the device and the timer. Each tick applies the session gain,
 * feeds queued bytes as far as the device has room, and reports the play head from what the device
 * still holds. A stop with an error other than underrun calls markLost.
 */
#include "core/player/platform/audiomodule/qtaudiooutput.h"

#include "core/player/platform/audiomodule/audiologging.h"

#include <QAudioOutput>
#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// At 48000 Hz, stereo, 16-bit (192000 bytes a second), one period is 1920 bytes.
constexpr int PumpIntervalMs = 10;

QAudioFormat toAudioFormat(const AudioMediaType &type)
{
    QAudioFormat format;
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(type.isFloat ? QAudioFormat::Float : QAudioFormat::SignedInt);
    // Unset attributes become 0; isSupported rejects such types before any caller here gets to
    // this.
    format.setSampleSize(int(type.bitsPerSample.value_or(0)));
    format.setChannelCount(int(type.channels.value_or(0)));
    format.setSampleRate(int(type.sampleRate.value_or(0)));
    return format;
}

} // namespace

QtAudioOutput::QtAudioOutput(const QAudioDeviceInfo &device, AudioSessionGain gain)
    : m_device(device), m_gain(std::move(gain))
{
    m_thread.setObjectName(QStringLiteral("AudioOutput"));
    // No parent: it is moved to the output thread so queued calls on it run there, parents the
    // output and the timer, and is deleted only after that thread has stopped.
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start(QThread::HighPriority);
}

QtAudioOutput::~QtAudioOutput()
{
    // Torn down on the output thread, which owns these objects; disconnecting first keeps the
    // stop's state change from reaching onStateChanged.
    runOnOutputThread([this] {
        delete m_pump;
        m_pump = nullptr;
        if (m_audio) {
            QObject::disconnect(m_audio, nullptr, m_context, nullptr);
            m_audio->stop();
            delete m_audio;
            m_audio = nullptr;
        }
    });
    // The thread is stopped only after the blocking teardown has returned.
    m_thread.quit();
    m_thread.wait();
    delete m_context;
}

void QtAudioOutput::runOnOutputThread(const std::function<void()> &function) const
{
    // Runs inline on the output thread, where a blocking queued call to itself would deadlock;
    // otherwise the caller waits until the function has run, so locals captured by reference hold
    // its result on return.
    if (QThread::currentThread() == &m_thread)
        function();
    else
        QMetaObject::invokeMethod(m_context, function, Qt::BlockingQueuedConnection);
}

QVector<AudioMediaType> QtAudioOutput::mediaTypes() const
{
    const QAudioFormat preferred = m_device.preferredFormat();
    // A device preferring 6 channels and no rate is offered 2 channels at 48000 Hz.
    const int rate = preferred.sampleRate() > 0 ? preferred.sampleRate() : 48000;
    const int channels = preferred.channelCount() > 0 ? std::min(preferred.channelCount(), 2) : 2;
    // Float last: the caller takes the last type the device supports.
    return {AudioMediaType::pcm(false, quint32(channels), quint32(rate)),
            AudioMediaType::pcm(true, quint32(channels), quint32(rate))};
}

bool QtAudioOutput::isSupported(const AudioMediaType &type) const
{
    // Without these three no complete format can be built.
    if (!type.channels || !type.bitsPerSample || !type.sampleRate)
        return false;
    return m_device.isFormatSupported(toAudioFormat(type));
}

bool QtAudioOutput::setCurrentType(const AudioMediaType &type)
{
    if (!isSupported(type))
        return false;
    const QAudioFormat format = toAudioFormat(type);
    {
        // openWriter reads the format from another thread.
        QMutexLocker locker(&m_formatLock);
        m_format = format;
    }
    // For 16-bit stereo this is 4 bytes per frame.
    setFrameFormat(format.bytesPerFrame(), format.sampleRate());
    return true;
}

bool QtAudioOutput::openWriter()
{
    QAudioFormat format;
    {
        QMutexLocker locker(&m_formatLock);
        format = m_format;
    }
    // Invalid until setCurrentType has succeeded.
    if (!format.isValid())
        return false;
    runOnOutputThread([this, format] {
        // A second openWriter keeps the first output.
        if (m_audio)
            return;
        m_audio = new QAudioOutput(m_device, format, m_context);
        // m_appliedGain starts at -1, outside 0.0 to 1.0, so this first call always sets the
        // volume.
        followGain();
        QObject::connect(m_audio, &QAudioOutput::stateChanged, m_context,
                         [this](QAudio::State state) { onStateChanged(state); });
        // Created stopped; beginWriting starts it.
        m_pump = new QTimer(m_context);
        m_pump->setInterval(PumpIntervalMs);
        QObject::connect(m_pump, &QTimer::timeout, m_context, [this] { pump(); });
    });
    return true;
}

bool QtAudioOutput::beginWriting()
{
    bool started = false;
    runOnOutputThread([this, &started] {
        if (!m_audio)
            return;
        m_io = m_audio->start();
        // Both the device and the error are checked, as an open error may come with a device.
        started = m_io && m_audio->error() != QAudio::OpenError;
        if (!started)
            return;
        // Matches the device to isRunning before the first tick.
        suspendOrResume();
        m_pump->start();
    });
    return started;
}

void QtAudioOutput::dropDeviceSound()
{
    runOnOutputThread([this] {
        if (!m_audio || !m_io)
            return;
        // Stopping is the one documented way to drop what the device holds.
        m_audio->stop();
        m_io = m_audio->start();
        suspendOrResume();
    });
}

void QtAudioOutput::followRunning()
{
    runOnOutputThread([this] { suspendOrResume(); });
}

void QtAudioOutput::followGain()
{
    const float gain = m_gain ? m_gain->load() : 1.0f;
    // Runs every tick, so setVolume is called only when the shared gain has moved.
    if (gain != m_appliedGain) {
        m_audio->setVolume(qreal(gain));
        m_appliedGain = gain;
    }
}

void QtAudioOutput::suspendOrResume()
{
    if (!m_audio)
        return;
    const bool running = isRunning();
    const QAudio::State state = m_audio->state();
    // Resumes only from suspended and suspends only from active or idle; a stopped output is left
    // alone.
    if (running && state == QAudio::SuspendedState)
        m_audio->resume();
    else if (!running && (state == QAudio::ActiveState || state == QAudio::IdleState))
        m_audio->suspend();
}

void QtAudioOutput::onStateChanged(QAudio::State state)
{
    if (state != QAudio::StoppedState)
        return;
    const QAudio::Error error = m_audio->error();
    // An underrun only means the device ran dry; other errors end the stream.
    if (error == QAudio::NoError || error == QAudio::UnderrunError)
        return;
    qCWarning(lcAudioOutput) << "Audio output stopped with error" << error;
    markLost();
}

void QtAudioOutput::pump()
{
    if (!m_audio || !m_io)
        return;
    followGain();
    // Offers as many bytes as the device has free; the callback returns what the device took.
    feed(m_audio->bytesFree(),
         [this](const char *data, qint64 size) { return m_io->write(data, size); });
    // Held bytes are buffer size minus free: a 19200-byte buffer with 7680 free still holds 11520
    // unplayed bytes, passed as ticks.
    followPlayHead(bytesToTicks(m_audio->bufferSize() - m_audio->bytesFree()));
}
