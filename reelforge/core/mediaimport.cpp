#include "core/mediaimport.h"

#include "core/appservices.h"
#include "core/avptr.h"
#include "core/corelogging.h"
#include "core/decoderprivate.h"
#include "core/mediainput.h"
#include "core/mediautils.h"
#include "core/platform/heaptuning.h"
#include "core/playlistgate.h"
#include "core/thumbnailencoder.h"
#include "core/thumbnailreader.h"
#include "metrics/metricsender.h"
#include "metrics/usagestatistics.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>

namespace {

using namespace MediaInput;
using namespace MediaUtils;

constexpr int ThumbnailEdge = 320;
// Still pictures and animations are not accepted as videos.
static_assert(AV_CODEC_ID_MJPEG == 7 && AV_CODEC_ID_PNG == 61 && AV_CODEC_ID_GIF == 97,
              "codec ids of the acceptance rules");

qint64 streamDuration(const AVStream *stream)
{
    return stream->duration > 0 ? av_rescale_q(stream->duration, stream->time_base, TickTimeBase)
                                : 0;
}

int clampedBitrate(int64_t bitrate)
{
    return int(std::clamp<int64_t>(bitrate, 0, INT_MAX));
}

qint64 videoDuration(AVFormatContext *input, const AVStream *stream, const QString &path)
{
    qint64 duration = statedDuration(input, path);
    if (duration > 0)
        return duration;
    duration = streamDuration(stream);
    if (duration <= 0)
        duration = durationFromEndSeek(input, startTime(input));
    if (duration <= 0)
        duration = durationFromScan(input, path, startTime(input));
    return duration;
}

qint64 audioDuration(AVFormatContext *input, const AVStream *stream, const QString &path)
{
    const qint64 stated = statedDuration(input, path);
    if (stated > 0)
        return stated;
    const qint64 duration = streamDuration(stream);
    return duration > 0 ? duration : durationFromEndSeek(input, startTime(input));
}

bool hasDecoder(const AVStream *stream)
{
    return avcodec_find_decoder(stream->codecpar->codec_id) != nullptr;
}

void readVideoFacts(AVMediaFileInfo &info, AVFormatContext *input, const AVStream *stream,
                    const QString &path)
{
    const AVCodecParameters *parameters = stream->codecpar;
    info.hasVideo = true;
    info.frameCount = stream->nb_frames;
    info.videoCodecId = parameters->codec_id;
    info.videoCodecName = QString::fromUtf8(avcodec_get_name(parameters->codec_id));
    const AVDictionaryEntry *tag = nullptr;
    while ((tag = av_dict_get(stream->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
        info.videoMetadata.insert(QString::fromUtf8(tag->key), QString::fromUtf8(tag->value));
    const AVRational rate = stream->avg_frame_rate;
    info.framerate = rate.den != 0 ? av_q2d(rate) : 0.0;
    info.bitrate = clampedBitrate(parameters->bit_rate);
    info.angle = decoderprivate::streamRotation(stream);
    info.resolution = QSize(parameters->width, parameters->height);
    if (info.angle % 180 != 0)
        info.resolution.transpose();
    info.duration = videoDuration(input, stream, path);
}

void readAudioFacts(AVMediaFileInfo &info, AVFormatContext *input, const AVStream *stream,
                    const QString &path)
{
    const AVCodecParameters *parameters = stream->codecpar;
    info.hasAudio = true;
    info.audioCodecId = parameters->codec_id;
    info.audioCodecName = QString::fromUtf8(avcodec_get_name(parameters->codec_id));
    info.channels = parameters->ch_layout.nb_channels;
    info.samplerate = parameters->sample_rate;
    if (info.hasVideo)
        return;
    info.bitrate = clampedBitrate(parameters->bit_rate);
    info.duration = audioDuration(input, stream, path);
}

void readFormatNames(AVMediaFileInfo &info, const AVInputFormat *format, const QString &path)
{
    const char *names = format->extensions && *format->extensions ? format->extensions
                                                                  : format->name;
    info.formatNames = QString::fromUtf8(names).split(QLatin1Char(','), Qt::SkipEmptyParts);

    const QString fileName = QFileInfo(path).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    info.extension = dot > 0 ? fileName.mid(dot + 1) : QString();

    for (const QString &name : qAsConst(info.formatNames)) {
        if (name.compare(info.extension, Qt::CaseInsensitive) == 0) {
            info.format = name;
            break;
        }
    }
    if (info.format.isEmpty() && !info.formatNames.isEmpty())
        info.format = info.formatNames.first();
}

bool isStillPicture(const AVMediaFileInfo &info)
{
    return info.videoCodecId == AV_CODEC_ID_GIF || info.videoCodecId == AV_CODEC_ID_PNG
            || (info.videoCodecId == AV_CODEC_ID_MJPEG && info.frameCount == 0);
}

// A duration that could not be found is zero or an error code; neither is
// a file we can convert.
bool isAcceptable(const AVMediaFileInfo &info)
{
    if (info.duration <= 0)
        return false;
    if (info.videoCodecId == AV_CODEC_ID_NONE)
        return info.audioCodecId != AV_CODEC_ID_NONE;
    if (isStillPicture(info))
        return false;
    return !info.resolution.isEmpty();
}

// What the card tells of a file that is no media the queue takes.
QString refusalOf(const AVMediaFileInfo &info, bool opened, qint64 fileSize)
{
    if (fileSize == 0)
        return QCoreApplication::translate("MediaImport", "the file is empty");
    if (!opened)
        return QCoreApplication::translate("MediaImport", "not a media file, or damaged");
    if (isStillPicture(info))
        return QCoreApplication::translate("MediaImport", "a picture or animation, not a video");
    return QCoreApplication::translate("MediaImport", "no video or audio that can be read");
}

void sendErrorEvents(const AVMediaFileInfo &info)
{
    if (info.audioDecoderMissing)
        MetricSender::send(QStringLiteral("err4"), QString::number(info.audioCodecId),
                           info.audioCodecName);
    if (info.videoDecoderMissing)
        MetricSender::send(QStringLiteral("err5"), QString::number(info.videoCodecId),
                           info.videoCodecName);
    if (info.extension.compare(info.format, Qt::CaseInsensitive) != 0)
        MetricSender::send(QStringLiteral("err7"), QString::number(info.videoCodecId),
                           info.videoCodecName);
}

void countAccepted(UsageStatistics *usage, const AVMediaFileInfo &info, qint64 fileSize)
{
    if (!usage)
        return;
    if (!info.hasAudio)
        usage->add(QStringLiteral("imp1"));
    usage->updateMax(QStringLiteral("fsmax"), fileSize);
    usage->updateMin(QStringLiteral("fsmin"), fileSize);
    const qint64 seconds = MediaTime::secondsFromTicks(info.duration);
    usage->updateMax(QStringLiteral("fdmax"), seconds);
    usage->updateMin(QStringLiteral("fdmin"), seconds);
    if (!info.videoCodecName.isEmpty())
        usage->add(QStringLiteral("vcodec"), info.videoCodecName);
    if (!info.audioCodecName.isEmpty())
        usage->add(QStringLiteral("acodec"), info.audioCodecName);
    usage->add(QStringLiteral("imp2"));
}

} // namespace

class mediaimport::Private
{
public:
    // What the pool thread needs of an item, read on the item's thread when
    // it is handed in.
    struct Request : MediaImportItem::Probe
    {
        QSharedPointer<MediaImportItem> item;
        // Its place among the requests handed in, and its ticket at the
        // gate, taken as it is handed in: a playlist input turned away keeps
        // it in the line.
        quint64 order = 0;
        // Set when the item leaves the queue: what reads it stops.
        std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    };

    struct Result
    {
        AVMediaFileInfo info;
        bool accepted = false;
        // Encoded on the pool thread that took it: a batch's results wait
        // for the item's thread, and decoded pictures would wait with them.
        ThumbnailEncoder::Encoded thumbnail;
        // Why the file was not opened at all; empty when it was.
        QString refusal;
        // Cut short by the import's end or the item's removal: nothing of
        // it is applied.
        bool interrupted = false;
        // A playlist input that found the gate taken: nothing was read.
        bool turnedAway = false;
    };

    explicit Private(mediaimport *q) : q(q) { }

    void stop();
    void cancel(const MediaImportItem *item);
    void startTask();
    void run();
    // A playlist input's reading keeps the gate with `inside` for the
    // caller, until its result is posted.
    Result examine(const Request &request, PlaylistGate::Pass &inside);
    void lineUp(const Request &request);
    void admit(quint64 ticket);
    static void apply(const Request &request, const Result &result);
    void releaseFreedMemoryAfterResults();

    mediaimport *const q;

    // Guards the members below; held only to add or take one entry. Taken
    // before the gate's own lock.
    QMutex mutex;
    QList<Request> waiting;
    // Playlist inputs turned away at the gate, by their tickets: they hold
    // no thread while they wait, and each goes back to the pool when the
    // gate admits it. A ticket admitted before its request lined up (the
    // gate was freed meanwhile) goes back as soon as it does.
    QMap<quint64, Request> playlistLine;
    QSet<quint64> admittedEarly;
    QList<Request> underWay;
    quint64 handedIn = 0;
    QList<QFuture<void>> tasks;
    // Requests being examined, whether any was since the last trim, and
    // whether the threads keep their heap tops for the next file.
    int examining = 0;
    bool trimDue = false;
    bool keepingHeapTop = false;
    // Set when the import ends: what FFmpeg waits on then stops.
    std::atomic<bool> stopping{false};
    // The pool's threads read one playlist input at a time, in the order
    // handed in whatever the order they ask in, and what one held is given
    // back before the next is read: each thread keeps its own heap. Live
    // playlists are read as listed: no input waits inside for new segments.
    PlaylistGate playlistGate{HeapTuning::releaseFreedMemory,
                              [this](quint64 ticket) { admit(ticket); }};
};

mediaimport::mediaimport(QObject *parent) : QObject(parent), d(std::make_unique<Private>(this))
{
    HeapTuning::keepLargeBuffersInHeap();
}

mediaimport::~mediaimport()
{
    d->stop();
    QList<QFuture<void>> running;
    {
        QMutexLocker locker(&d->mutex);
        running.swap(d->tasks);
    }
    for (QFuture<void> &task : running)
        task.waitForFinished();
}

void mediaimport::loadMetaInfo(const QSharedPointer<MediaImportItem> &item)
{
    if (!item || d->stopping)
        return;
    QMutexLocker locker(&d->mutex);
    // Taken here, in the order added: the pool's threads may ask the gate
    // in any other.
    d->playlistGate.take(d->handedIn);
    d->waiting.append({item->importProbe(), item, d->handedIn++});
    d->startTask();
}

void mediaimport::cancel(const QSharedPointer<MediaImportItem> &item)
{
    d->cancel(item.data());
}

void mediaimport::stop()
{
    d->stop();
}

PlaylistGate &mediaimport::playlistGate()
{
    return d->playlistGate;
}

void mediaimport::Private::stop()
{
    stopping = true;
    QMutexLocker locker(&mutex);
    waiting.clear();
    playlistLine.clear();
    admittedEarly.clear();
}

// Every ticket of the item's requests is withdrawn, wherever the request
// stands: in the line, admitted and waiting for a thread (the gate is kept
// for it), or being read. The gate is then kept for none of them.
void mediaimport::Private::cancel(const MediaImportItem *item)
{
    const auto isOf = [item](const Request &request) { return request.item.data() == item; };
    QList<quint64> tickets;
    {
        QMutexLocker locker(&mutex);
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (isOf(*it)) {
                tickets << it->order;
                it = waiting.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = playlistLine.begin(); it != playlistLine.end();) {
            if (isOf(it.value())) {
                tickets << it.key();
                admittedEarly.remove(it.key());
                it = playlistLine.erase(it);
            } else {
                ++it;
            }
        }
        for (const Request &request : qAsConst(underWay)) {
            if (isOf(request)) {
                *request.cancelled = true;
                tickets << request.order;
            }
        }
    }
    // Outside the lock: the gate may admit the next ticket at once.
    for (const quint64 ticket : qAsConst(tickets))
        playlistGate.withdraw(ticket);
}

// Called with the mutex held.
void mediaimport::Private::startTask()
{
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                               [](const QFuture<void> &task) { return task.isFinished(); }),
                tasks.end());
    tasks.append(QtConcurrent::run([this] { run(); }));
}

// Called with the mutex held.
void mediaimport::Private::lineUp(const Request &request)
{
    if (admittedEarly.remove(request.order))
        waiting.prepend(request);
    else
        playlistLine.insert(request.order, request);
}

// The admitted request goes before every request waiting; should an earlier
// ticket have entered meanwhile, it lines up again.
void mediaimport::Private::admit(quint64 ticket)
{
    QMutexLocker locker(&mutex);
    if (stopping)
        return;
    const auto lined = playlistLine.find(ticket);
    if (lined == playlistLine.end()) {
        admittedEarly.insert(ticket);
        return;
    }
    waiting.prepend(lined.value());
    playlistLine.erase(lined);
    startTask();
}

void mediaimport::Private::run()
{
    for (;;) {
        Request request;
        {
            QMutexLocker locker(&mutex);
            if (waiting.isEmpty()) {
                if (keepingHeapTop) {
                    keepingHeapTop = false;
                    HeapTuning::keepHeapTopForFiles(false);
                }
                const bool trim = trimDue && examining == 0;
                if (trim)
                    trimDue = false;
                locker.unlock();
                if (trim)
                    releaseFreedMemoryAfterResults();
                return;
            }
            request = waiting.takeFirst();
            underWay.append(request);
            ++examining;
            trimDue = true;
            if (!keepingHeapTop) {
                keepingHeapTop = true;
                HeapTuning::keepHeapTopForFiles(true);
            }
        }
        PlaylistGate::Pass inside;
        const Result result = examine(request, inside);
        const auto isThis = [&request](const Request &other) {
            return other.cancelled == request.cancelled;
        };
        if (result.turnedAway) {
            inside = PlaylistGate::Pass();
            QMutexLocker locker(&mutex);
            --examining;
            underWay.erase(std::remove_if(underWay.begin(), underWay.end(), isThis), underWay.end());
            if (!stopping && !*request.cancelled) {
                lineUp(request);
                continue;
            }
            locker.unlock();
            playlistGate.withdraw(request.order);
            continue;
        }
        // A request that read no playlist, or was cut short, leaves the
        // line it may have been admitted from.
        playlistGate.withdraw(request.order);
        // The item's setters run on its own thread, where its readers are.
        // Posted before the request counts as done, so that the trim that
        // follows the last of a batch is posted after every result. What the
        // import's end cut short is not applied.
        if (!result.interrupted && !*request.cancelled) {
            QObject *context = request.item->importContext();
            QMetaObject::invokeMethod(
                    context, [request, result] { apply(request, result); }, Qt::QueuedConnection);
        }
        // Left once the result is posted, and before the mutex is taken (the
        // gate may admit the next): the playlists' items leave Importing in
        // the order they were read.
        inside = PlaylistGate::Pass();
        QMutexLocker locker(&mutex);
        --examining;
        underWay.erase(std::remove_if(underWay.begin(), underWay.end(), isThis), underWay.end());
    }
}

// Once the items have taken the results posted before: the pool's copies of
// the pictures are freed there.
void mediaimport::Private::releaseFreedMemoryAfterResults()
{
    QMetaObject::invokeMethod(
            q, [] { QThreadPool::globalInstance()->start(HeapTuning::releaseFreedMemory); },
            Qt::QueuedConnection);
}

mediaimport::Private::Result mediaimport::Private::examine(const Request &request,
                                                           PlaylistGate::Pass &inside)
{
    Result result;
    const qint64 fileSize = QFileInfo(request.path).size();
    const std::shared_ptr<std::atomic<bool>> cancelled = request.cancelled;
    const Interrupt interrupted = [this, cancelled] { return stopping.load() || cancelled->load(); };
    PlaylistReading reading;
    reading.gate = &playlistGate;
    reading.ticket = request.order;
    Opened opened = MediaInput::open(request.path, StreamInfo::Read, interrupted, reading);
    if (opened.gateTaken) {
        result.turnedAway = true;
        return result;
    }
    // A playlist's reading keeps the gate until its result is posted; a
    // file that could not even be probed gives up its ticket here.
    inside = playlistGate.reenter();
    playlistGate.withdraw(request.order);
    const FormatInputPtr &input = opened.input;
    if (input)
        result.info = probeInput(input.get(), request.path);
    // What was read once the import ended, or the item left the queue, may
    // be cut short: it tells nothing.
    if (interrupted()) {
        result.interrupted = true;
        return result;
    }
    // A live playlist may be refused on a reload while its duration is read:
    // what was read of it tells nothing.
    result.refusal = input ? givenUpProblem(input.get()) : opened.fileProblem;
    if (!result.refusal.isEmpty()) {
        result.info = AVMediaFileInfo();
        qCWarning(lcImport).noquote()
                << (input ? "Not read:" : "Not opened:") << request.path << "-" << result.refusal;
    }
    const AVMediaFileInfo &info = result.info;
    sendErrorEvents(info);

    UsageStatistics *usage = appServices().usageStatistics;
    if (usage)
        usage->updateMax(QStringLiteral("smax"), info.streamCount);

    result.accepted = isAcceptable(info);
    if (!result.accepted) {
        if (result.refusal.isEmpty())
            result.refusal = refusalOf(info, input != nullptr, fileSize);
        if (usage)
            usage->add(QStringLiteral("imp0"));
        MetricSender::send(QStringLiteral("err3"), QString::number(fileSize), info.videoCodecName);
        if (!request.firstProbe)
            qCCritical(lcImport).noquote()
                    << "Can't read meta from output file" << request.path << "!!!";
        return result;
    }

    countAccepted(usage, info, fileSize);
    if (!request.thumbnailWanted)
        return result;
    const QSize thumbnailSize(ThumbnailEdge, ThumbnailEdge);
    QImage picture;
    if (request.path != request.sourcePath) {
        // The probed input is done with before the source's is read; the
        // gate, if it holds it, is kept between the two.
        const PlaylistGate::Pass kept = playlistGate.reenter();
        opened.input.reset();
        Opened source = MediaInput::open(request.sourcePath, StreamInfo::Read, interrupted, reading);
        if (source.gateTaken) {
            result.turnedAway = true;
            return result;
        }
        picture = ThumbnailReader::fromInput(std::move(source.input), request.sourcePath,
                                             thumbnailSize, Qt::KeepAspectRatio);
    } else {
        // The probed file is the source: its input serves the thumbnail too.
        picture = ThumbnailReader::fromInput(std::move(opened.input), request.sourcePath,
                                             thumbnailSize, Qt::KeepAspectRatio);
    }
    result.thumbnail = ThumbnailEncoder::encoded(picture);
    return result;
}

void mediaimport::Private::apply(const Request &request, const Result &result)
{
    // Copied on the item's thread: left in the pool thread's heap, a batch's
    // pictures would lie between its decoders' buffers, and that heap would
    // grow with every file instead of being reused.
    ThumbnailEncoder::Encoded thumbnail = result.thumbnail;
    thumbnail.data = QByteArray(result.thumbnail.data.constData(), result.thumbnail.data.size());
    request.item->applyImport(request, result.info, result.accepted, result.refusal, thumbnail);
}

AVMediaFileInfo mediaimport::probe(const QString &path)
{
    const Opened opened = MediaInput::open(path, StreamInfo::Read);
    return opened.input ? probeInput(opened.input.get(), path) : AVMediaFileInfo();
}

AVMediaFileInfo mediaimport::probeInput(AVFormatContext *input, const QString &path)
{
    AVMediaFileInfo info;
    info.streamCount = int(input->nb_streams);

    // Cover art is no video.
    const int video = bestVideoStream(input);
    if (video >= 0)
        readVideoFacts(info, input, input->streams[video], path);
    // The stream search asks for no decoder, so the flag comes from looking
    // the decoder up for the stream it found.
    info.videoDecoderMissing = info.hasVideo && !hasDecoder(input->streams[video]);

    // A sound listed but not found (it starts past the longest reading for
    // it) is sound the file has: its conversion says it cannot be read.
    int audio = bestStream(input, AVMEDIA_TYPE_AUDIO);
    if (audio < 0)
        audio = unreadableStream(input, AVMEDIA_TYPE_AUDIO);
    if (audio >= 0)
        readAudioFacts(info, input, input->streams[audio], path);
    info.audioDecoderMissing = info.hasAudio && !hasDecoder(input->streams[audio]);

    readFormatNames(info, input->iformat, path);
    return info;
}

QImage mediaimport::thumbnail(const QString &path, const QSize &maxSize, Qt::AspectRatioMode mode)
{
    Opened opened = MediaInput::open(path, StreamInfo::Read);
    return ThumbnailReader::fromInput(std::move(opened.input), path, maxSize, mode);
}

#include "moc_mediaimport.cpp"
