/*
 * Holds one queued media file: its probed source data, the target codec settings, the output name
 * and folder, trim, overlays, audio choice, conversion state, progress and timing. An item starts
 * Importing; the media import asks importProbe for a path, and applyImport fills the source and
 * target codecs and moves the item to Imported, or to ImportFailed on a refused first probe.
 * Presets and setters then adjust the target, and takeTask turns the item into the worker's
 * TranscodingInfo. setState accumulates the time spent Converting, which remainingTime and
 * processingRate read together with the progress, and toJson and loadFromJson store and restore
 * the persistent fields.
 */
#include "datamodel/videoitem.h"

#include "core/containerformats.h"
#include "core/mediatime.h"
#include "core/thumbnailencoder.h"
#include "datamodel/codecinfo.h"
#include "datamodel/datamodellogging.h"
#include "datamodel/presetinfo.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QMetaEnum>
#include <QStandardPaths>
#include <QtConcurrent>

namespace {

// Keys of the stored object; loadFromJson refuses an object that lacks any one of them.
const QString ItemIdKey = QStringLiteral("ItemId");
const QString ItemStateKey = QStringLiteral("ItemState");
const QString SourcePathKey = QStringLiteral("SourcePath");
const QString SourceCodecInfoKey = QStringLiteral("SourceCodecInfo");
const QString SourceDurationKey = QStringLiteral("SourceDuration");
const QString TargetNameKey = QStringLiteral("TargetName");
const QString CalcTargetNameKey = QStringLiteral("CalcTargetName");
const QString TargetCodecInfoKey = QStringLiteral("TargetCodecInfo");
const QString CompressionLevelKey = QStringLiteral("CompressionLevel");
const QString TrimStartKey = QStringLiteral("TrimStart");
const QString TrimEndKey = QStringLiteral("TrimEnd");
const QString UseAudioKey = QStringLiteral("UseAudio");

// A trim closer than this to either end of the source is no trim.
constexpr qint64 TrimTolerance = MediaTime::ticksFromMilliseconds(5);
// Below this progress (per mille) the estimates are too rough to show.
constexpr int MinEstimateProgress = 11;

// One clock for all items; while it is empty, now() falls back to wall time.
VideoItem::Clock &currentClock()
{
    static VideoItem::Clock current;
    return current;
}

// Milliseconds, either from the clock set by setClock or since the epoch.
qint64 now()
{
    const VideoItem::Clock &c = currentClock();
    return c ? c() : QDateTime::currentMSecsSinceEpoch();
}

// Empty when the platform reports no folder for the location.
QString firstStandardLocation(QStandardPaths::StandardLocation location)
{
    const QStringList locations = QStandardPaths::standardLocations(location);
    return locations.isEmpty() ? QString() : locations.first();
}

QString cleanedFileName(QString name)
{
    // Every occurrence of each listed character is removed, so "clip:1?" becomes "clip1".
    static const QString forbidden = QStringLiteral("^\\/<>:\"|?*");
    for (const QChar c : forbidden)
        name.remove(c, Qt::CaseSensitive);
    return name;
}

// A link holds its name even when it points nowhere.
bool nameIsTaken(const QString &path)
{
    const QFileInfo file(path);
    return file.exists() || file.isSymLink();
}

bool isSwf(const QString &format)
{
    return format.compare(QLatin1String("swf"), Qt::CaseInsensitive) == 0;
}

// Keys are stored as plain ints; a null overlay gives an empty map, and so no overlay in the task.
QMap<int, QVariant> overlayMap(const PipObjectPtr &overlay)
{
    QMap<int, QVariant> map;
    if (!overlay)
        return map;
    const PipObject::PropertyMap properties = overlay->properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        map.insert(int(it.key()), it.value());
    return map;
}

// A video stream is added only when the target names a video encoder; its quality follows the
// compression level, so level 3 gives 110. Audio is added only when the item uses it, with
// channels capped by the container, so 6 channels in a container that allows 2 become 2; a
// container without a limit, or unknown, keeps them. An end that is not trimmed is sent as
// InputEnd, so the worker reads to the end of the input.
TranscodingInfo taskFor(VideoItem &item)
{
    const QSharedPointer<CodecInfo> target = item.targetCodecInfo();
    TranscodingInfo task;
    task.uid = item.id();
    task.source = item.sourceFileInfo().absoluteFilePath();
    // Computes and caches the free output path when none is cached yet.
    task.target = item.targetFilePath();
    task.container = target->format();

    if (!target->videoCodecName().isEmpty()) {
        VideoCodecInfo video;
        video.name = target->videoCodecName();
        video.bitrate = target->bitrate();
        video.quality = item.compressionLevel() * 20 + 50;
        video.resolution = target->resolution();
        video.framerate = 0.0;
        task.video.append(video);
    }
    if (item.useAudio()) {
        AudioCodecInfo audio = target->audioStream();
        const ContainerFormats::Container *container = ContainerFormats::find(task.container);
        if (container && container->maxAudioChannels > 0)
            audio.channels = qMin(audio.channels, container->maxAudioChannels);
        task.audio.append(audio);
    }

    const QPair<qint64, qint64> trim = item.trim();
    task.trimStart = trim.first;
    task.trimEnd = item.isEndTrimmed() ? trim.second : TranscodingInfo::InputEnd;
    task.watermark = overlayMap(item.watermark());
    task.subtitles = overlayMap(item.subtitles());
    return task;
}

} // namespace

class VideoItem::Private
{
public:
    // The target name starts as the source's complete base name, so "clip.final.mov" gives
    // "clip.final".
    explicit Private(const QFileInfo &source)
        : source(source), sourceCodec(QSharedPointer<CodecInfo>::create()),
          targetName(source.completeBaseName()), targetCodec(QSharedPointer<CodecInfo>::create())
    { }

    // The output of an item past import no longer follows the setting: its
    // path went to the worker, and a new free-name search would now find
    // its own output and answer "name (1)".
    bool followsOutputFolderSetting() const { return state == Importing || state == Imported; }

    // elapsed holds the closed Converting intervals; a nonzero startTime marks an open one, which
    // is added live, e.g. 4000 ms closed and a start 1500 ms ago give 5500.
    qint64 elapsedConversionTime() const
    {
        return startTime != 0 ? elapsed + (now() - startTime) : elapsed;
    }

    // A custom folder with an empty path falls back to the desktop, as does Desktop; the result is
    // empty when the platform has no desktop location.
    QString targetFolder() const
    {
        switch (targetFolderType) {
        case Enums::InputFolder:
            return source.absolutePath();
        case Enums::Subfolder:
            return source.absolutePath() + QLatin1String("/converted");
        case Enums::Documents:
            return firstStandardLocation(QStandardPaths::DocumentsLocation);
        case Enums::CustomFolder:
            if (!targetFolderPath.isEmpty())
                return targetFolderPath;
            break;
        case Enums::Desktop:
            break;
        }
        return firstStandardLocation(QStandardPaths::DesktopLocation);
    }

    // The first name of the free-name rule that neither a file nor isTaken
    // holds.
    QString freeTargetPath(const std::function<bool(const QString &)> &isTaken) const
    {
        const QDir folder(targetFolder());
        // A folder that cannot be made still gives a path; the worker reports
        // the failure to open the file.
        if (!folder.exists())
            folder.mkpath(QStringLiteral("."));

        // The format's name may be stored in upper case ("MP4"); files get
        // the usual lower-case suffix.
        const ContainerFormats::Container *container = ContainerFormats::find(targetCodec->format());
        const QString extension = container ? QLatin1String(container->name)
                                            : targetCodec->format().toLower();
        // A name counts as taken when the disk holds it or the caller's predicate claims its full
        // path.
        const auto taken = [&](const QString &fileName) {
            const QString path = folder.filePath(fileName);
            return nameIsTaken(path) || (isTaken && isTaken(path));
        };
        // With "clip.mp4" taken the search tries "clip (1).mp4", then "clip (2).mp4", until a free
        // name comes up.
        QString fileName = QStringLiteral("%1.%2").arg(targetName, extension);
        for (int n = 1; taken(fileName); ++n)
            fileName = QStringLiteral("%1 (%2).%3").arg(targetName).arg(n).arg(extension);
        return folder.filePath(fileName);
    }

    AVMediaFileInfo mediaInfo;
    QString failureReason;
    // Set by takeTask; changing it emits nothing.
    bool taskSent = false;
    int rotation = 0;
    qint64 elapsed = 0;
    // Zero while no Converting interval is open.
    qint64 startTime = 0;
    bool useAudio = true;
    bool supportAudio = false;
    QUuid id = QUuid::createUuid();
    State state = Importing;
    QFileInfo source;
    QSharedPointer<CodecInfo> sourceCodec;
    qint64 duration = 0;
    QByteArray thumbnailData;
    // The probed picture's format, restored on decoding.
    QImage::Format thumbnailFormat = QImage::Format_Invalid;
    // A stored picture, held decoded as read on the pool (its card is shown
    // then, and it was decoded off the GUI thread).
    QImage decodedThumbnail;
    // Read from this file when asked, then forgotten: a file that does not
    // load is not read again.
    QString thumbnailFile;
    // Non-null only while a file read is running, which blocks a second read.
    QFutureWatcher<QImage> *thumbnailRead = nullptr;
    QString targetName;
    // Cache of the output path; cleared when the name, the folder setting or the target format
    // changes.
    QString calculatedTargetPath;
    Enums::TargetFolderType targetFolderType = Enums::Desktop;
    QString targetFolderPath;
    QSharedPointer<CodecInfo> targetCodec;
    int compressionLevel = 3;
    // Both ends stay -1 until setDuration gives them the whole source.
    qint64 trimStart = -1;
    qint64 trimEnd = -1;
    PipObjectPtr subtitles;
    PipObjectPtr watermark;
    // Per mille: remainingTime and processingRate divide by it against 1000.
    int progress = 0;
    bool paused = false;
    FailReason failReason = NoFailure;
    QString failDetail;
};

// A new format clears the cached path, since its extension changes, and takes the encoders listed
// for the container; an unknown format clears both encoder names, so no video stream goes into the
// task.
VideoItem::VideoItem(const QFileInfo &source) : d(std::make_unique<Private>(source))
{
    registerMetaTypes();
    connect(d->targetCodec.data(), &CodecInfo::formatChanged, this, [this](const QString &format) {
        d->calculatedTargetPath.clear();
        const ContainerFormats::Container *container = ContainerFormats::find(format);
        d->targetCodec->setVideoCodecName(container ? QLatin1String(container->videoEncoder)
                                                    : QString());
        d->targetCodec->setAudioCodecName(container ? QLatin1String(container->audioEncoder)
                                                    : QString());
    });
}

VideoItem::~VideoItem() = default;

void VideoItem::registerMetaTypes()
{
    // The static initialiser runs the registrations once per process, however many items are made.
    static const bool registered = [] {
        qRegisterMetaType<VideoItem::State>("VideoItem::State");
        qRegisterMetaType<VideoItem::StateCountersMap>("VideoItem::StateCountersMap");
        // Also registers the conversion of the shared pointer to QObject*.
        qRegisterMetaType<VideoItemPtr>("VideoItemPtr");
        return true;
    }();
    Q_UNUSED(registered)
}

void VideoItem::setClock(Clock clock)
{
    currentClock() = std::move(clock);
}

QUuid VideoItem::id() const
{
    return d->id;
}

VideoItem::State VideoItem::state() const
{
    return d->state;
}

const QFileInfo &VideoItem::sourceFileInfo() const
{
    return d->source;
}

QSharedPointer<CodecInfo> VideoItem::sourceCodecInfo() const
{
    return d->sourceCodec;
}

QSharedPointer<CodecInfo> VideoItem::targetCodecInfo() const
{
    return d->targetCodec;
}

const AVMediaFileInfo &VideoItem::mediaInfo() const
{
    return d->mediaInfo;
}

qint64 VideoItem::duration() const
{
    return d->duration;
}

// A picture read from file wins; otherwise the stored bytes are decoded on each call, and an item
// with neither gives a null image.
QImage VideoItem::thumbnail() const
{
    if (!d->decodedThumbnail.isNull() || d->thumbnailData.isEmpty())
        return d->decodedThumbnail;
    return ThumbnailEncoder::decode(d->thumbnailData, d->thumbnailFormat);
}

QByteArray VideoItem::thumbnailData() const
{
    return d->thumbnailData;
}

QString VideoItem::targetName() const
{
    return d->targetName;
}

int VideoItem::compressionLevel() const
{
    return d->compressionLevel;
}

QPair<qint64, qint64> VideoItem::trim() const
{
    return {d->trimStart, d->trimEnd};
}

int VideoItem::rotation() const
{
    return d->rotation;
}

PipObjectPtr VideoItem::subtitles() const
{
    return d->subtitles;
}

PipObjectPtr VideoItem::watermark() const
{
    return d->watermark;
}

int VideoItem::progress() const
{
    return d->progress;
}

bool VideoItem::isPaused() const
{
    return d->paused;
}

bool VideoItem::isTaskSent() const
{
    return d->taskSent;
}

bool VideoItem::useAudio() const
{
    return d->useAudio;
}

bool VideoItem::supportAudio() const
{
    return d->supportAudio;
}

VideoItem::FailReason VideoItem::failReason() const
{
    return d->failReason;
}

QString VideoItem::failDetail() const
{
    return d->failDetail;
}

// The fail reason is set only for ConvertFailed and cleared for Scheduled or Imported; other
// states keep the last one. Entering Imported resets progress even when the state does not change.
// Timing starts on entering Converting, resets on Imported, and any other change closes the open
// interval into elapsed, so time outside Converting is not counted and repeated Converting spells
// add up.
void VideoItem::setState(State state, FailReason reason, const QString &detail)
{
    const State old = d->state;
    d->state = state;
    if (state == ConvertFailed) {
        d->failReason = reason;
        d->failDetail = detail;
    } else if (state == Scheduled || state == Imported) {
        d->failReason = NoFailure;
        d->failDetail.clear();
    }

    // Also when the item was Imported already: a reset item starts afresh.
    if (state == Imported && d->progress != 0) {
        d->progress = 0;
        emit progressChanged(0);
    }
    // An unchanged state emits no stateChanged and leaves the timing as it is.
    if (state == old)
        return;

    if (state == Converting) {
        if (d->startTime == 0)
            d->startTime = now();
    } else if (state == Imported) {
        d->elapsed = 0;
        d->startTime = 0;
    } else if (d->startTime >= 1) {
        d->elapsed += now() - d->startTime;
        d->startTime = 0;
    }
    emit stateChanged(state, old);
}

void VideoItem::setProgress(int progress)
{
    if (d->progress == progress)
        return;
    d->progress = progress;
    emit progressChanged(progress);
}

void VideoItem::setPaused(bool paused)
{
    if (d->paused == paused)
        return;
    d->paused = paused;
    emit pausedChanged(paused);
}

void VideoItem::setTaskSent(bool sent)
{
    d->taskSent = sent;
}

void VideoItem::setThumbnail(const QImage &thumbnail)
{
    setEncodedThumbnail(ThumbnailEncoder::encoded(thumbnail));
}

// Drops any picture read from file, so the new bytes are what thumbnail returns.
void VideoItem::setEncodedThumbnail(const ThumbnailEncoder::Encoded &thumbnail)
{
    d->thumbnailData = thumbnail.data;
    d->thumbnailFormat = thumbnail.format;
    d->decodedThumbnail = QImage();
    emit thumbnailChanged(QString());
}

void VideoItem::setThumbnailFile(const QString &path)
{
    d->thumbnailFile = path;
}

// Does nothing when a picture is already held, no file is set, or a read is still running.
void VideoItem::loadThumbnail()
{
    if (!d->thumbnailData.isEmpty() || !d->decodedThumbnail.isNull() || d->thumbnailFile.isEmpty()
        || d->thumbnailRead)
        return;
    // A child of the item: an item destroyed meanwhile hears nothing of it.
    d->thumbnailRead = new QFutureWatcher<QImage>(this);
    connect(d->thumbnailRead, &QFutureWatcherBase::finished, this, [this] {
        const QImage image = d->thumbnailRead->result();
        d->thumbnailRead->deleteLater();
        d->thumbnailRead = nullptr;
        d->thumbnailFile.clear();
        // A picture set while the read ran wins over the file's; a file that gives a null image
        // leaves the item without one.
        if (!image.isNull() && d->thumbnailData.isEmpty() && d->decodedThumbnail.isNull()) {
            d->decodedThumbnail = image;
            emit thumbnailChanged(QString());
        }
    });
    d->thumbnailRead->setFuture(
            QtConcurrent::run([path = d->thumbnailFile] { return QImage(path); }));
}

void VideoItem::setTargetName(const QString &name)
{
    QString result = cleanedFileName(name);
    // A name made only of forbidden characters would leave a bare extension.
    if (result.isEmpty())
        result = d->source.completeBaseName();

    // A cleaned argument is answered with the cleaned name, so that an editor
    // showing the argument corrects itself.
    if (d->targetName == result && result == name)
        return;
    d->targetName = result;
    d->calculatedTargetPath.clear();
    emit targetNameChanged(result);
}

// Ignored once the item is past import; no signal is emitted either way.
void VideoItem::setTargetFolderType(Enums::TargetFolderType type)
{
    if (!d->followsOutputFolderSetting())
        return;
    d->targetFolderType = type;
    d->calculatedTargetPath.clear();
}

void VideoItem::setTargetFolderPath(const QString &path)
{
    if (!d->followsOutputFolderSetting())
        return;
    d->targetFolderPath = path;
    d->calculatedTargetPath.clear();
}

void VideoItem::setTrim(qint64 start, qint64 end)
{
    if (d->trimStart == start && d->trimEnd == end)
        return;
    d->trimStart = start;
    d->trimEnd = end;
    emit trimChanged(start, end);
}

// Sets the trim to the whole source only while either end is still unset; an existing trim is
// kept. No signal is emitted.
void VideoItem::setDuration(qint64 duration)
{
    d->duration = duration;
    if (d->trimStart < 0 || d->trimEnd < 0) {
        d->trimStart = 0;
        d->trimEnd = duration;
    }
}

// Level 3 gives quality 110; the bitrate comes from CodecInfo's table for the level. No signal is
// emitted.
void VideoItem::setCompressionLevel(int level)
{
    d->compressionLevel = level;
    d->targetCodec->videoStream().quality = level * 20 + 50;
    d->targetCodec->setBitrate(int(CodecInfo::bitrateForCompressionLevel(level)));
}

void VideoItem::setSubtitles(const PipObjectPtr &subtitles)
{
    if (d->subtitles == subtitles)
        return;
    d->subtitles = subtitles;
    emit subtitlesChanged(subtitles);
}

void VideoItem::setWatermark(const PipObjectPtr &watermark)
{
    if (d->watermark == watermark)
        return;
    d->watermark = watermark;
    emit watermarkChanged(watermark);
}

void VideoItem::setUseAudio(bool useAudio)
{
    if (d->useAudio == useAudio)
        return;
    d->useAudio = useAudio;
    emit useAudioChanged(useAudio);
}

void VideoItem::setSupportAudio(bool supportAudio)
{
    if (d->supportAudio == supportAudio)
        return;
    d->supportAudio = supportAudio;
    emit supportAudioChanged(supportAudio);
}

QString VideoItem::failureReason() const
{
    return d->failureReason;
}

void VideoItem::setFailureReason(const QString &reason)
{
    d->failureReason = reason;
}

void VideoItem::setRotation(int rotation)
{
    d->rotation = rotation;
}

void VideoItem::setMediaInfo(const AVMediaFileInfo &info)
{
    d->mediaInfo = info;
}

// Returns false for a null preset or for a video preset on an audio-only source, which has no
// picture size but a sample rate and channels. A non-square preset whose orientation differs from
// the source is applied turned, so a 1920x1080 preset on a 1080x1920 source gives 1080x1920; a
// source without a size counts as landscape.
bool VideoItem::applyPreset(const PresetInfo *preset)
{
    if (!preset)
        return false;
    const QSize source = d->sourceCodec->resolution();
    const bool audioPreset = ContainerFormats::isAudioOnly(preset->extension);
    // The card offers an audio-only source only audio formats; a video
    // container would write what the card does not show.
    const bool audioOnly = source.isEmpty() && d->sourceCodec->samplerate() >= 1
            && d->sourceCodec->channelCount() >= 1;
    if (audioOnly && !audioPreset)
        return false;

    // The catalogue's sizes are landscape: a portrait source gets them
    // turned instead of a squashed picture.
    const QSize size = preset->video.resolution;
    const bool portraitSource = source.height() > source.width();
    if (!size.isEmpty() && size.width() != size.height()
        && portraitSource != (size.height() > size.width())) {
        PresetInfo turned = *preset;
        turned.video.resolution.transpose();
        d->targetCodec->applyPreset(&turned);
        return true;
    }
    d->targetCodec->applyPreset(preset);
    return true;
}

// The disk is checked only when no path is cached; freeTargetFilePath instead rechecks a cached
// path against the disk and the predicate on each call.
QString VideoItem::targetFilePath()
{
    if (d->calculatedTargetPath.isEmpty())
        d->calculatedTargetPath = d->freeTargetPath({});
    return d->calculatedTargetPath;
}

QString VideoItem::freeTargetFilePath(const std::function<bool(const QString &)> &isTaken)
{
    const QString &cached = d->calculatedTargetPath;
    if (cached.isEmpty() || nameIsTaken(cached) || (isTaken && isTaken(cached)))
        d->calculatedTargetPath = d->freeTargetPath(isTaken);
    return d->calculatedTargetPath;
}

// True only when the end is set and lies more than TrimTolerance before the duration.
bool VideoItem::isEndTrimmed() const
{
    return d->trimEnd >= 1 && d->trimEnd + TrimTolerance < d->duration;
}

// Needs both ends set, and either a start at least TrimTolerance in or an end more than
// TrimTolerance short of the duration.
bool VideoItem::isTrimmed() const
{
    return d->trimStart >= 0 && d->trimEnd >= 1
            && (d->trimStart >= TrimTolerance || d->trimEnd + TrimTolerance < d->duration);
}

qint64 VideoItem::trimmedDuration() const
{
    return isTrimmed() ? d->trimEnd - d->trimStart : d->duration;
}

bool VideoItem::hasVideo() const
{
    return isSourceNotSwf() && !d->sourceCodec->resolution().isEmpty()
            && !d->targetCodec->resolution().isEmpty();
}

bool VideoItem::isSourceNotSwf() const
{
    return !isSwf(d->sourceCodec->format());
}

// Milliseconds, or -1 when unknown; 20000 ms elapsed at 250 per mille gives 20000 * 1000 / 250 -
// 20000 = 60000.
qint64 VideoItem::remainingTime() const
{
    const qint64 elapsed = d->elapsedConversionTime();
    if (elapsed < 1 || d->progress < MinEstimateProgress)
        return -1;
    return elapsed * 1000 / d->progress - elapsed;
}

qint64 VideoItem::conversionTime() const
{
    return d->elapsedConversionTime();
}

// True only when every listed condition holds, so an audio-only container or a source without a
// picture writes no video.
bool VideoItem::writesVideo() const
{
    const QString format = d->targetCodec->format();
    return !format.isEmpty() && !d->targetCodec->videoCodecName().isEmpty()
            && !d->targetCodec->resolution().isEmpty() && !d->sourceCodec->resolution().isEmpty()
            && !ContainerFormats::isAudioOnly(format);
}

// Scales pixels per frame area and trimmed duration by the share already done, then divides by the
// elapsed time; 0.0 while the estimate is too rough.
double VideoItem::processingRate() const
{
    const qint64 elapsed = d->elapsedConversionTime();
    if (elapsed < 1 || d->progress < MinEstimateProgress)
        return 0.0;
    const QSize size = d->targetCodec->resolution();
    const qint64 pixels = qint64(size.width()) * size.height();
    return double(pixels) * double(trimmedDuration()) * d->progress
            / (double(elapsed) * 1000000000.0);
}

// Duration and trim are stored as decimal strings, which keep all 64 bits that a JSON number,
// being a double, could lose.
QJsonValue VideoItem::toJson() const
{
    return QJsonObject{
            {ItemIdKey, d->id.toString()},
            {ItemStateKey, int(d->state)},
            {SourcePathKey, d->source.absoluteFilePath()},
            {SourceCodecInfoKey, d->sourceCodec->toJson()},
            {SourceDurationKey, QString::number(d->duration)},
            {TargetNameKey, d->targetName},
            {CalcTargetNameKey, d->calculatedTargetPath},
            {TargetCodecInfoKey, d->targetCodec->toJson()},
            {CompressionLevelKey, d->compressionLevel},
            {TrimStartKey, QString::number(d->trimStart)},
            {TrimEndKey, QString::number(d->trimEnd)},
            {UseAudioKey, d->useAudio},
    };
}

// Every key must be present and the state must name a value of State; a missing or non-number
// state reads as -1. A codec that fails to load returns false after the fields before it have
// already been replaced. Rotation, thumbnail, overlays and folder settings are not restored.
bool VideoItem::loadFromJson(const QJsonValue &value)
{
    if (!value.isObject()) {
        qCCritical(lcQueue) << "Can't parse json, Video item must be an object";
        return false;
    }
    const QJsonObject object = value.toObject();
    for (const QString &key :
         {ItemIdKey, ItemStateKey, SourcePathKey, SourceCodecInfoKey, SourceDurationKey,
          TargetNameKey, CalcTargetNameKey, TargetCodecInfoKey, CompressionLevelKey, TrimStartKey,
          TrimEndKey, UseAudioKey}) {
        if (!object.contains(key)) {
            qCCritical(lcQueue) << "Can't parse json, Video object has no required key:" << key;
            return false;
        }
    }

    const int state = object.value(ItemStateKey).toInt(-1);
    if (!QMetaEnum::fromType<State>().valueToKey(state)) {
        qCCritical(lcQueue) << "Can't parse json, Video object has an unknown state:"
                            << object.value(ItemStateKey);
        return false;
    }
    d->id = QUuid(object.value(ItemIdKey).toString());
    d->state = State(state);
    d->source = QFileInfo(object.value(SourcePathKey).toString());
    if (!d->sourceCodec->loadFromJson(object.value(SourceCodecInfoKey)))
        return false;
    d->duration = object.value(SourceDurationKey).toString().toLongLong();
    d->targetName = object.value(TargetNameKey).toString();
    d->calculatedTargetPath = object.value(CalcTargetNameKey).toString();
    if (!d->targetCodec->loadFromJson(object.value(TargetCodecInfoKey)))
        return false;
    d->compressionLevel = object.value(CompressionLevelKey).toInt();
    d->trimStart = object.value(TrimStartKey).toString().toLongLong();
    d->trimEnd = object.value(TrimEndKey).toString().toLongLong();
    d->useAudio = object.value(UseAudioKey).toBool();
    return true;
}

// The item itself, so queued signals of the import run on its thread.
QObject *VideoItem::importContext()
{
    return this;
}

// The first probe reads the source; later probes read the output path, and want a thumbnail only
// when the trim starts after zero.
MediaImportItem::Probe VideoItem::importProbe()
{
    Probe probe;
    probe.firstProbe = state() == Importing;
    probe.sourcePath = sourceFileInfo().absoluteFilePath();
    probe.path = probe.firstProbe ? probe.sourcePath : targetFilePath();
    probe.thumbnailWanted = probe.firstProbe || trim().first > 0;
    return probe;
}

// A refused first probe moves the item to ImportFailed; a refused later probe changes nothing but
// the stored media info. Audio fields are filled only when the stream is present and decodable,
// and useAudio follows that. Only the first probe moves the item to Imported, and a thumbnail
// replaces the old one only when it has data.
void VideoItem::applyImport(const Probe &probe, const AVMediaFileInfo &info, bool accepted,
                            const QString &refusal, const ThumbnailEncoder::Encoded &thumbnail)
{
    setMediaInfo(info);
    if (!accepted) {
        if (probe.firstProbe) {
            setFailureReason(refusal);
            setState(ImportFailed);
            info.dumpInfo();
        }
        return;
    }

    const bool audioUsable = info.hasAudio && !info.audioDecoderMissing;

    CodecInfo &source = *sourceCodecInfo();
    if (!info.format.isEmpty())
        source.setFormat(info.format.toUpper());
    else if (!info.formatNames.isEmpty())
        source.setFormat(info.formatNames.first().toUpper());
    source.setResolution(info.resolution);
    source.setBitrate(info.bitrate);
    source.setFrameRate(info.framerate);
    if (audioUsable) {
        source.setSamplerate(info.samplerate);
        source.setChannelCount(info.channels);
    }

    setRotation(info.angle);
    setSupportAudio(audioUsable);
    setUseAudio(supportAudio());
    setDuration(info.duration);

    CodecInfo &target = *targetCodecInfo();
    target.setResolution(info.resolution);
    target.setBitrate(info.bitrate);
    target.setQuality(compressionLevel() * 20 + 50);
    if (audioUsable) {
        target.setChannelCount(source.channelCount());
        target.setSamplerate(source.samplerate());
    }

    if (probe.firstProbe)
        setState(Imported);
    if (!thumbnail.data.isEmpty())
        setEncodedThumbnail(thumbnail);
}

// Marks the item as sent before building the task.
TranscodingInfo VideoItem::takeTask()
{
    setTaskSent(true);
    return taskFor(*this);
}

#include "moc_videoitem.cpp"
