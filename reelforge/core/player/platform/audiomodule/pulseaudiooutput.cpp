/*
 * Plays an output's queued sound through a PulseAudio playback stream on one sink, building on
 * BufferedAudioOutput's queue and clock. openWriter makes the stream with a tag unique to this
 * process and output. beginWriting connects the stream corked at the session's level and waits for
 * the server's answer. From then on, the server's write callback and sampleQueued pump queued
 * bytes in through feed, and each pump asks for timing whose latency drives followPlayHead. The
 * stream's volume is set to the session level and read back into the system's session;
 * pendingChanges holds back any read that could predate this program's own changes.
 */
#include "core/player/platform/audiomodule/pulseaudiooutput.h"

#include "core/mediatime.h"
#include "core/player/platform/audiomodule/audiologging.h"
#include "core/player/platform/audiomodule/pulseaudiosystem.h"
#include "core/player/platform/audiomodule/pulseowners.h"

#include <QCoreApplication>
#include <QDebug>

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

namespace {

// What the server holds ahead of playback; the writer's queue adds its own.
constexpr pa_usec_t TargetLatencyUs = 100 * PA_USEC_PER_MSEC;
// mediaTypes offers at most stereo, whatever the sink's channel count.
constexpr unsigned MaxChannels = 2;
// Offered when the sink's spec has no rate.
constexpr uint32_t DefaultSampleRate = 48000;

// Accepts only 16-bit integer or 32-bit float little-endian PCM, with channels, bits and rate all
// given. For example, float at 32 bits, 2 channels and 48000 Hz gives FLOAT32LE; float at 16 bits
// gives nullopt.
std::optional<pa_sample_spec> sampleSpec(const AudioMediaType &type)
{
    if (!type.channels || !type.bitsPerSample || !type.sampleRate)
        return std::nullopt;
    if (*type.bitsPerSample != (type.isFloat ? 32u : 16u))
        return std::nullopt;
    pa_sample_spec spec;
    spec.format = type.isFloat ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S16LE;
    // Clamped before the cast so that a count such as 258 cannot wrap to 2 and pass; the clamped
    // value then fails pa_sample_spec_valid.
    spec.channels = uint8_t(std::min<quint32>(*type.channels, PA_CHANNELS_MAX + 1));
    spec.rate = *type.sampleRate;
    if (!pa_sample_spec_valid(&spec))
        return std::nullopt;
    return spec;
}

} // namespace

class PulseAudioOutput::Private
{
public:
    Private(PulseAudioOutput *q, PulseAudioSystem *system, const QString &deviceName,
            const pa_sample_spec &deviceSpec)
        : q(q), system(system), deviceName(deviceName), deviceSpec(deviceSpec)
    { }

    bool isReady() const { return stream && pa_stream_get_state(stream.get()) == PA_STREAM_READY; }

    struct Level
    {
        float volume = 1.0f;
        bool mute = false;
    };
    // The level this program holds the device's streams at: the session's,
    // or, before it has one, full and not muted, as a session starts.
    Level sessionLevel() const
    {
        Level level;
        system->sessionVolume(deviceName, &level.volume, &level.mute);
        return level;
    }

    void track(pa_operation *operation);
    void silence();
    void pump();
    void readVolume();

    static void onState(pa_stream *stream, void *userdata);
    static void onWrite(pa_stream *, size_t, void *userdata);
    static void onTiming(pa_stream *stream, int success, void *userdata);
    static void onInfo(pa_context *, const pa_sink_input_info *info, int eol, void *userdata);
    static void onChanged(pa_context *, int success, void *userdata);

    PulseAudioOutput *const q;
    PulseAudioSystem *const system;
    const QString deviceName;
    const pa_sample_spec deviceSpec;

    // With the loop locked.
    std::optional<pa_sample_spec> spec;
    PulseStreamPtr stream;
    quint32 index = PA_INVALID_INDEX;
    bool everReady = false;
    // Volume changes of this program the server has not confirmed yet; a
    // state read meanwhile may predate them, so it is read again after.
    int pendingChanges = 0;
    bool readAgain = false;
    // Cancelled when the output goes, so that no callback finds it gone.
    std::vector<PulseOperationPtr> operations;
    // The stream's PulseAudioSystem::StreamTagProperty, unique on the
    // server: another process's streams are never taken for ours.
    const QByteArray tag = QByteArray::number(QCoreApplication::applicationPid()) + '.'
            + QByteArray::number(++streamsMade);
    static std::atomic<quint64> streamsMade;
};

std::atomic<quint64> PulseAudioOutput::Private::streamsMade{0};

// Keeps an operation so that silence can cancel it. Finished operations are pruned first, so the
// list does not grow with every write. A null result, from a request that could not be sent, is
// ignored.
void PulseAudioOutput::Private::track(pa_operation *operation)
{
    if (!operation)
        return;
    operations.erase(std::remove_if(operations.begin(), operations.end(),
                                    [](const PulseOperationPtr &o) {
                                        return pa_operation_get_state(o.get())
                                                != PA_OPERATION_RUNNING;
                                    }),
                     operations.end());
    operations.emplace_back(operation);
}

// No callback of the stream or of an operation for it runs from here on.
void PulseAudioOutput::Private::silence()
{
    // Running operations carry this Private as their userdata, so they are cancelled; those
    // already done are skipped.
    for (const PulseOperationPtr &operation : operations) {
        if (pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation.get());
    }
    operations.clear();
    // With the index invalid, applyVolume and readVolume do nothing from here on.
    index = PA_INVALID_INDEX;
    if (stream) {
        // The state and write callbacks are the only ones openWriter sets on the stream.
        pa_stream_set_state_callback(stream.get(), nullptr, nullptr);
        pa_stream_set_write_callback(stream.get(), nullptr, nullptr);
    }
}

// Writes as much queued sound as the server will take right now. A writable size of (size_t)-1
// means an error.
void PulseAudioOutput::Private::pump()
{
    if (!isReady())
        return;
    const size_t room = pa_stream_writable_size(stream.get());
    if (room == size_t(-1) || room == 0)
        return;
    bool pushed = false;
    // push reports either all the bytes or none; a failed write returns 0, which stops feed's
    // loop.
    q->feed(qint64(room), [this, &pushed](const char *data, qint64 size) -> qint64 {
        if (pa_stream_write(stream.get(), data, size_t(size), nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return 0;
        pushed = true;
        return size;
    });
    // Timing is requested only after a write. onTiming turns the reported latency into the ticks
    // the server still holds.
    if (pushed)
        track(pa_stream_update_timing_info(stream.get(), &Private::onTiming, this));
}

// The answer comes to onInfo. Nothing is asked until the stream is ready and has an index.
void PulseAudioOutput::Private::readVolume()
{
    if (index == PA_INVALID_INDEX)
        return;
    track(pa_context_get_sink_input_info(system->context(), index, &Private::onInfo, this));
}

void PulseAudioOutput::Private::onState(pa_stream *stream, void *userdata)
{
    auto *d = static_cast<Private *>(userdata);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY: {
        d->everReady = true;
        d->index = pa_stream_get_index(stream);
        // The sink input index exists only from READY on; the system is given it together with
        // this output.
        d->system->addStream(d->index, d->q);
        // The server is not done making the stream when it calls it ready:
        // PipeWire's session manager sets the stream's ports up about then,
        // which puts its volume back to full, and PipeWire's pulse server
        // reports a volume of 0 until it has the stream's. Neither is a
        // change made elsewhere. So the session's level is set on the stream
        // once more, and the stream's volume is read only once the server
        // has answered that (serverChanged).
        const Level level = d->sessionLevel();
        d->q->applyVolume(level.volume, level.mute);
        d->q->serverChanged();
        break;
    }
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // Removed once, and the index reset, so the destructor does not remove it a second time.
        if (d->index != PA_INVALID_INDEX) {
            d->system->removeStream(d->index);
            d->index = PA_INVALID_INDEX;
        }
        // A stream that never became ready is not marked lost; beginWriting reports that failure
        // itself.
        if (d->everReady) {
            qCWarning(lcAudioOutput)
                    << "The sound server ended the stream:"
                    << pa_strerror(pa_context_errno(pa_stream_get_context(stream)));
            d->q->markLost();
        }
        break;
    default:
        break;
    }
    // Wakes any thread waiting on the main loop, as beginWriting does through waitFor until the
    // state leaves CREATING.
    pa_threaded_mainloop_signal(d->system->mainloop(), 0);
}

void PulseAudioOutput::Private::onWrite(pa_stream *, size_t, void *userdata)
{
    static_cast<Private *>(userdata)->pump();
}

void PulseAudioOutput::Private::onTiming(pa_stream *stream, int success, void *userdata)
{
    pa_usec_t latency = 0;
    int negative = 0;
    // On failure nothing is reported, and the clock runs on wall time until the next write asks
    // again.
    if (!success || pa_stream_get_latency(stream, &latency, &negative) < 0)
        return;
    auto *d = static_cast<Private *>(userdata);
    // A negative latency is passed as 0, which followPlayHead treats as starving and ignores. For
    // example, a latency of 40000 µs becomes 400000 ticks.
    d->q->followPlayHead(negative ? 0 : MediaTime::ticksFromMicroseconds(qint64(latency)));
}

void PulseAudioOutput::Private::onInfo(pa_context *, const pa_sink_input_info *info, int eol,
                                       void *userdata)
{
    auto *d = static_cast<Private *>(userdata);
    // eol marks the end of the reply and carries no info.
    if (eol || !info)
        return;
    // A read answered while this program's own change is unconfirmed may show the old level, so it
    // is dropped and onChanged reads again later.
    if (d->pendingChanges > 0) {
        d->readAgain = true;
        return;
    }
    // pa_cvolume_max takes the loudest channel as the single session volume.
    d->system->reportSessionVolume(d->deviceName, pa_cvolume_max(&info->volume), info->mute);
}

void PulseAudioOutput::Private::onChanged(pa_context *, int success, void *userdata)
{
    auto *d = static_cast<Private *>(userdata);
    if (!success)
        qCWarning(lcAudioOutput) << "The sound server refused the stream's volume";
    // Each request applyVolume sent counts once. For example, with both volume and mute sent,
    // pendingChanges is 2; a read held back meanwhile sets readAgain, and the second confirmation
    // calls readVolume.
    if (--d->pendingChanges == 0 && std::exchange(d->readAgain, false))
        d->readVolume();
}

// ---------------------------------------------------------------------------

PulseAudioOutput::PulseAudioOutput(PulseAudioSystem *system, const QString &deviceName,
                                   const pa_sample_spec &deviceSpec)
    : d(std::make_unique<Private>(this, system, deviceName, deviceSpec))
{ }

PulseAudioOutput::~PulseAudioOutput()
{
    PulseLocker locker(d->system->mainloop());
    // Unregistered and silenced under the loop lock, so no callback on the loop thread can reach
    // this Private once it is freed.
    if (d->index != PA_INVALID_INDEX)
        d->system->removeStream(d->index);
    d->silence();
    if (!d->stream)
        return;
    switch (pa_stream_get_state(d->stream.get())) {
    case PA_STREAM_READY:
        pa_stream_disconnect(d->stream.get());
        break;
    case PA_STREAM_CREATING:
        // Not to be ended before the server answers: the system ends it then.
        d->system->adoptStream(std::move(d->stream), d->tag);
        break;
    // Unconnected, failed or terminated streams are simply released.
    default:
        break;
    }
    d->stream.reset();
}

// For example, a 6-channel, 44100 Hz sink yields integer and float types at 2 channels and 44100
// Hz.
QVector<AudioMediaType> PulseAudioOutput::mediaTypes() const
{
    const quint32 rate = d->deviceSpec.rate > 0 ? d->deviceSpec.rate : DefaultSampleRate;
    const quint32 channels = d->deviceSpec.channels > 0
            ? std::min<quint32>(d->deviceSpec.channels, MaxChannels)
            : MaxChannels;
    // Float last: the caller takes the last type the device supports.
    return {AudioMediaType::pcm(false, channels, rate), AudioMediaType::pcm(true, channels, rate)};
}

bool PulseAudioOutput::isSupported(const AudioMediaType &type) const
{
    return sampleSpec(type).has_value();
}

bool PulseAudioOutput::setCurrentType(const AudioMediaType &type)
{
    const std::optional<pa_sample_spec> spec = sampleSpec(type);
    if (!spec)
        return false;
    {
        PulseLocker locker(d->system->mainloop());
        // spec is read by code running on the loop thread, so it is set under the loop lock.
        d->spec = spec;
    }
    // Tells the queue the frame size. For example, S16LE stereo has 4 bytes per frame, so feed
    // moves sound in whole 4-byte steps.
    setFrameFormat(int(pa_frame_size(&*spec)), int(spec->rate));
    return true;
}

// Needs setCurrentType first. It makes the stream but does not connect it, and a second call keeps
// the stream already made.
bool PulseAudioOutput::openWriter()
{
    PulseLocker locker(d->system->mainloop());
    if (d->stream)
        return true;
    if (!d->spec)
        return false;
    const PulseProplistPtr properties(pa_proplist_new());
    pa_proplist_sets(properties.get(), PulseAudioSystem::StreamTagProperty, d->tag.constData());
    d->stream.reset(pa_stream_new_with_proplist(d->system->context(), "Preview", &*d->spec, nullptr,
                                                properties.get()));
    if (!d->stream) {
        qCWarning(lcAudioOutput) << "Cannot make a sound server stream:"
                                 << pa_strerror(pa_context_errno(d->system->context()));
        return false;
    }
    // The callbacks receive the Private as userdata; silence clears them before it goes away.
    pa_stream_set_state_callback(d->stream.get(), &Private::onState, d.get());
    pa_stream_set_write_callback(d->stream.get(), &Private::onWrite, d.get());
    return true;
}

bool PulseAudioOutput::beginWriting()
{
    PulseLocker locker(d->system->mainloop());
    // Already connected or connecting: the result is whether the stream is ready now. With no
    // stream at all the result is false.
    if (!d->stream || pa_stream_get_state(d->stream.get()) != PA_STREAM_UNCONNECTED)
        return d->isReady();
    pa_buffer_attr attributes;
    // A value of (uint32_t)-1 leaves a field to the server. Only tlength is set: 100 ms in the
    // chosen spec, for example 19200 bytes for 48000 Hz S16LE stereo.
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(pa_usec_to_bytes(TargetLatencyUs, &*d->spec));
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(-1);
    // Made at the session's level, so that the server has no level of its
    // own to give it (a level it restores, or full).
    const Private::Level level = d->sessionLevel();
    pa_cvolume volume;
    pa_cvolume_set(&volume, d->spec->channels, PulseAudioSystem::serverVolume(level.volume));
    // The stream starts corked, and followRunning uncorks it when the clock runs. ADJUST_LATENCY
    // asks the server to size its own buffering to tlength.
    const int flags = PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY
            | (level.mute ? PA_STREAM_START_MUTED : PA_STREAM_START_UNMUTED);
    if (pa_stream_connect_playback(d->stream.get(), d->deviceName.toUtf8().constData(), &attributes,
                                   pa_stream_flags_t(flags), &volume, nullptr)
        < 0) {
        qCWarning(lcAudioOutput) << "Cannot connect a sound server stream:"
                                 << pa_strerror(pa_context_errno(d->system->context()));
        return false;
    }
    // A server that does not make the stream in time leaves the preview
    // silent; the stream goes with the output.
    pa_stream *stream = d->stream.get();
    // onState signals the loop on every state change, and this wait ends once the state is no
    // longer CREATING or AnswerBoundMs runs out.
    const bool settled = PulseAudioSystem::waitFor(
            d->system->mainloop(), d->system->context(),
            [stream] { return pa_stream_get_state(stream) == PA_STREAM_CREATING; },
            PulseAudioSystem::AnswerBoundMs);
    if (!settled) {
        qCWarning(lcAudioOutput) << "The sound server did not make the stream in time";
        return false;
    }
    // The stream left CREATING without becoming READY, so it failed or was terminated.
    if (!d->isReady()) {
        qCWarning(lcAudioOutput) << "The sound server refused the stream:"
                                 << pa_strerror(pa_context_errno(d->system->context()));
        return false;
    }
    return true;
}

QString PulseAudioOutput::deviceName() const
{
    return d->deviceName;
}

// Sends volume and mute as two requests; each request sent adds one pending change, which
// onChanged settles. Nothing is sent before the stream has an index and a spec.
void PulseAudioOutput::applyVolume(float volume, bool mute)
{
    if (d->index == PA_INVALID_INDEX || !d->spec)
        return;
    pa_cvolume levels;
    // The same level is set on every channel of the stream's spec.
    pa_cvolume_set(&levels, d->spec->channels, PulseAudioSystem::serverVolume(volume));
    pa_context *context = d->system->context();
    for (pa_operation *operation :
         {pa_context_set_sink_input_volume(context, d->index, &levels, &Private::onChanged, d.get()),
          pa_context_set_sink_input_mute(context, d->index, mute, &Private::onChanged, d.get())}) {
        if (operation) {
            ++d->pendingChanges;
            d->track(operation);
        }
    }
}

// A change the server reports is read now, or after the last of this program's own changes is
// confirmed.
void PulseAudioOutput::serverChanged()
{
    if (d->pendingChanges > 0)
        d->readAgain = true;
    else
        d->readVolume();
}

void PulseAudioOutput::serverClosed()
{
    // The server's context is going away: callbacks are cut, and the invalid index keeps volume
    // calls off the context.
    d->silence();
}

void PulseAudioOutput::dropDeviceSound()
{
    PulseLocker locker(d->system->mainloop());
    // Only a ready stream is flushed; the server drops what it has queued, and flush has already
    // cleared the local queue.
    if (d->isReady())
        d->track(pa_stream_flush(d->stream.get(), nullptr, nullptr));
}

void PulseAudioOutput::followRunning()
{
    PulseLocker locker(d->system->mainloop());
    if (!d->isReady())
        return;
    const bool running = isRunning();
    // Corks or uncorks only on a change, so a repeated call sends nothing to the server.
    if (bool(pa_stream_is_corked(d->stream.get())) == !running)
        return;
    d->track(pa_stream_cork(d->stream.get(), running ? 0 : 1, nullptr, nullptr));
    // After uncorking, sound is written at once instead of waiting for the server's next write
    // request.
    if (running)
        d->pump();
}

void PulseAudioOutput::sampleQueued()
{
    PulseLocker locker(d->system->mainloop());
    // A newly written sample goes straight in when the server has room, without waiting for its
    // write callback.
    d->pump();
}
