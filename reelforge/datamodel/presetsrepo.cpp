/*
 * Builds a fixed catalogue of conversion presets from three static tables (video containers, audio
 * containers and devices) and serves it grouped by group and subgroup. The catalogue is built once
 * in the private object, and callers get pointers into it. presets() walks it in table order,
 * selects rows by group or, for Recent, by key, applies the text filter, and buckets the rows by
 * subgroup in first-seen order. The recent list holds keys made by presetKey, newest first;
 * addRecent trims it and setRecent replaces it whole. The constructor registers the icon resources
 * and the pointer metatypes.
 */
#include "datamodel/presetsrepo.h"

#include "core/containerformats.h"
#include "datamodel/datamodellogging.h"

#include <QDebug>
#include <QVector>

#include <algorithm>

// The icons live in this library's resources; a static library has to pull
// them in by hand.
static void initPresetResources()
{
    // Runs from the PresetsRepo constructor, so the ":/svg/presets/..." paths below resolve once a
    // repo exists.
    Q_INIT_RESOURCE(presets);
}

namespace {

// No catalogue row carries the Recent group: groups() adds it by hand and presets() selects its
// rows through the recent keys.
const QString RecentGroup = QStringLiteral("Recent");
const QString VideoGroup = QStringLiteral("Video");
const QString AudioGroup = QStringLiteral("Audio");
const QString DevicesGroup = QStringLiteral("Devices");
const QString WebGroup = QStringLiteral("Web");
const QString VideoIcon = QStringLiteral(":/svg/presets/video.svg");
const QString AudioIcon = QStringLiteral(":/svg/presets/audio.svg");
// Applied only by addRecent; setRecent keeps whatever length it is given.
constexpr int MaxRecent = 10;

// One row per Video-group preset. The subgroup is the container name, and buildCatalogue
// lowercases it into the extension. The "Same as source" rows leave at zero the size, framerate
// and sample-rate fields that the other rows set.
struct VideoRow
{
    const char *subgroup;
    const char *name;
    const char *videoLabel;
    const char *videoEncoder;
    qint32 videoBitrate;
    int width;
    int height;
    double framerate;
    const char *audioLabel;
    const char *audioEncoder;
    qint32 audioBitrate;
    qint32 samplerate;
    qint32 channels;
};

// "AС3" with a Cyrillic Es (U+0421) in the middle, as the catalogue spells it.
const char CyrillicAc3[] = "A\u0421"
                           "3";

const VideoRow videoRows[] = {
        {"MP4", "Same as source", "H264", "h264_mf", 0, 0, 0, 0, "AAC", "aac_mf", 256, 0, 0},
        {"MP4", "4K Video", "H264", "h264_mf", 12000000, 3840, 2160, 30, "AAC", "aac_mf", 256,
         48000, 2},
        {"MP4", "HD 1080P", "H264", "h264_mf", 9000000, 1920, 1080, 30, "AAC", "aac_mf", 256, 48000,
         2},
        {"MP4", "HD 720P", "H264", "h264_mf", 6000000, 1280, 720, 30, "AAC", "aac_mf", 256, 48000,
         2},
        {"MP4", "640P", "H264", "h264_mf", 5000000, 960, 640, 30, "AAC", "aac_mf", 128, 48000, 2},
        {"MP4", "SD 576P", "H264", "h264_mf", 5000000, 720, 576, 30, "AAC", "aac_mf", 128, 48000, 2},
        {"MP4", "SD 480P", "H264", "h264_mf", 5000000, 720, 480, 30, "AAC", "aac_mf", 128, 48000, 2},
        {"MOV", "Same as source", "H264", "h264_mf", 0, 0, 0, 0, "AAC", "aac_mf", 256, 0, 0},
        {"MOV", "4K Video", "H264", "h264_mf", 12000000, 3840, 2160, 30, "AAC", "aac_mf", 320,
         48000, 2},
        {"MOV", "HD 1080P", "H264", "h264_mf", 9000000, 1920, 1080, 30, "AAC", "aac_mf", 256, 48000,
         2},
        {"MOV", "HD 720P", "H264", "h264_mf", 6000000, 1280, 720, 30, "AAC", "aac_mf", 256, 48000,
         2},
        {"AVI", "Same as source", "H264", "h264_mf", 0, 0, 0, 0, "AC3", "ac3_mf", 256, 0, 0},
        {"AVI", "HD 1080P", "H264", "h264_mf", 9000000, 1920, 1080, 30, CyrillicAc3, "ac3_mf", 256,
         48000, 2},
        {"AVI", "HD 720P", "H264", "h264_mf", 6000000, 1280, 720, 30, CyrillicAc3, "ac3_mf", 256,
         48000, 2},
        {"AVI", "SD 420P", "H264", "h264_mf", 6000000, 1280, 720, 30, CyrillicAc3, "ac3_mf", 128,
         48000, 2},
        {"WEBM", "Same as source", "WEBM", "libvpx", 0, 0, 0, 0, "VORBIS", "vorbis", 256, 0, 0},
        {"WEBM", "HD 1080P", "WEBM", "libvpx", 9000000, 1920, 1080, 30, "VORBIS", "libvorbis", 256,
         48000, 2},
        {"WEBM", "HD 720P", "WEBM", "libvpx", 6000000, 1280, 720, 30, "VORBIS", "libvorbis", 256,
         48000, 2},
        {"WEBM", "SD 420P", "WEBM", "libvpx", 6000000, 1280, 720, 30, "VORBIS", "libvorbis", 256,
         48000, 2},
        {"MKV", "Same as source", "H264", "h264_mf", 0, 0, 0, 0, "AAC", "aac_mf", 256, 0, 0},
        {"MKV", "4K Video", "H264", "h264_mf", 12000000, 3840, 2160, 30, "AAC", "aac_mf", 320,
         48000, 2},
        {"MKV", "HD 1080P", "H264", "h264_mf", 9000000, 1920, 1080, 30, "AAC", "aac_mf", 256, 48000,
         2},
        {"MKV", "HD 720P", "H264", "h264_mf", 6000000, 1280, 720, 30, "AAC", "aac_mf", 256, 48000,
         2},
        {"MKV", "SD 420P", "H264", "h264_mf", 6000000, 1280, 720, 30, "AAC", "aac_mf", 256, 48000,
         2},
        {"MPEG", "Same as source", "MPEG", "mpeg2video", 0, 0, 0, 0, "MP2", "mp2", 256, 0, 2},
        {"MPEG", "HD 1080P", "MPEG", "mpeg2video", 9000000, 1920, 1080, 25, "MP2", "mp2", 256,
         44100, 2},
        {"MPEG", "HD 720P", "MPEG", "mpeg2video", 6000000, 1280, 720, 25, "MP2", "mp2", 256, 44100,
         2},
        {"MPEG", "SD 420P", "MPEG", "mpeg2video", 6000000, 1280, 720, 25, "MP2", "mp2", 128, 44100,
         2},
};

// Audio-group rows have no video fields; buildCatalogue gives them an empty video label and an
// empty video record.
struct AudioRow
{
    const char *subgroup;
    const char *name;
    const char *audioLabel;
    const char *audioEncoder;
    qint32 audioBitrate;
    qint32 samplerate;
    qint32 channels;
};

const AudioRow audioRows[] = {
        {"MP3", "Same as source", "MP3", "mp3_mf", 320, 0, 2},
        {"MP3", "High Quality", "MP3", "mp3_mf", 320, 48000, 2},
        {"MP3", "Medium Quality", "MP3", "mp3_mf", 256, 48000, 2},
        {"MP3", "Low Quality", "MP3", "mp3_mf", 128, 44100, 2},
        {"WAV", "Same as source", "WAV", "pcm_s16le", 0, 0, 2},
        {"WAV", "High Quality", "WAV", "pcm_s16le", 0, 48000, 2},
        {"WAV", "Medium Quality", "WAV", "pcm_s16le", 0, 44100, 2},
        {"WAV", "Low Quality", "WAV", "pcm_s16le", 0, 11025, 2},
        {"WMA", "Same as source", "WMA", "wmav2", 256, 0, 2},
        {"WMA", "High Quality", "WMA", "wmav2", 320, 48000, 2},
        {"WMA", "Medium Quality", "WMA", "wmav2", 256, 48000, 2},
        {"WMA", "Low Quality", "WMA", "wmav2", 128, 44100, 2},
        {"M4A", "Same as source", "AAC", "aac_mf", 320, 0, 0},
        {"M4A", "High Quality", "AAC", "aac_mf", 320, 48000, 2},
        {"M4A", "Medium Quality", "AAC", "aac_mf", 256, 48000, 2},
        {"M4A", "Low Quality", "AAC", "aac_mf", 128, 48000, 2},
};

// Device rows vary only in icon, bitrates, resolution, sample rate and channels. buildCatalogue
// makes every one an mp4 preset with H264 "h264_mf" at 30 fps and AAC "aac_mf".
struct DeviceRow
{
    const char *subgroup;
    const char *name;
    const char *icon;
    qint32 videoBitrate;
    int width;
    int height;
    qint32 audioBitrate;
    qint32 samplerate;
    qint32 channels;
};

const DeviceRow deviceRows[] = {
        {"Apple", "IPhone 10-14 (4K)", ":/svg/presets/apple-iphone.svg", 12000000, 3840, 2160, 320,
         48000, 2},
        {"Apple", "IPhone 10-14", ":/svg/presets/apple-iphone.svg", 9000000, 1920, 1080, 256, 48000,
         2},
        {"Apple", "IPhone 6-8", ":/svg/presets/apple-iphone.svg", 6000000, 1280, 720, 192, 44100, 2},
        {"Apple", "IPad", ":/svg/presets/apple-ipad.svg", 9000000, 1920, 1080, 256, 48000, 2},
        {"Apple", "IPad mini", ":/svg/presets/apple-ipad.svg", 6000000, 1280, 720, 256, 48000, 2},
        {"Samsung", "Galaxy S20-S23", ":/svg/presets/samsung-mobile.svg", 9000000, 1920, 1080, 320,
         48000, 2},
        {"Samsung", "Galaxy S8-S10+", ":/svg/presets/samsung-mobile.svg", 6000000, 1280, 720, 256,
         48000, 2},
        {"Samsung", "Note Series", ":/svg/presets/samsung-mobile.svg", 9000000, 1920, 1080, 256,
         48000, 2},
        {"Samsung", "TV (4K)", ":/svg/presets/tv.svg", 12000000, 3840, 2160, 320, 48000, 2},
        {"Samsung", "TV", ":/svg/presets/tv.svg", 9000000, 1920, 1080, 256, 48000, 2},
        {"Huawei", "P Series", ":/svg/presets/huawei-mobile.svg", 9000000, 1920, 1080, 320, 48000,
         2},
        {"Xiaomi", "Note 8-11", ":/svg/presets/xiaomi-mobile.svg", 9000000, 1920, 1080, 256, 44100,
         2},
        {"LG", "TV", ":/svg/presets/tv.svg", 9000000, 1920, 1080, 256, 48000, 2},
        {"Sony", "Playstation", ":/svg/presets/sony-playstation.svg", 9000000, 1920, 1080, 256,
         48000, 2},
        {"Microsoft", "Xbox", ":/svg/presets/windows-xbox.svg", 9000000, 1920, 1080, 256, 48000, 2},
};

// Copies the row's audio fields unchanged; only the encoder name is converted from UTF-8.
AudioCodecInfo audioInfo(const char *encoder, qint32 bitrate, qint32 samplerate, qint32 channels)
{
    AudioCodecInfo audio;
    audio.name = QString::fromUtf8(encoder);
    audio.bitrate = bitrate;
    audio.samplerate = samplerate;
    audio.channels = channels;
    return audio;
}

// Catalogue rows carry quality 0, unlike a default video record.
VideoCodecInfo videoInfo(const char *encoder, qint32 bitrate, const QSize &resolution,
                         double framerate)
{
    VideoCodecInfo video;
    video.name = QString::fromUtf8(encoder);
    video.bitrate = bitrate;
    video.quality = 0;
    video.resolution = resolution;
    video.framerate = framerate;
    return video;
}

// The result holds the video rows, then the audio rows, then the device rows, each in table order.
// groups() and presets() list in this order. For video and audio rows the extension is the
// lowercased subgroup, e.g. "WEBM" gives "webm".
QVector<PresetInfo> buildCatalogue()
{
    QVector<PresetInfo> rows;
    for (const VideoRow &r : videoRows) {
        const QString subgroup = QString::fromUtf8(r.subgroup);
        rows.append(
                {VideoGroup, subgroup, QString::fromUtf8(r.name), VideoIcon, subgroup.toLower(),
                 QString::fromUtf8(r.videoLabel),
                 videoInfo(r.videoEncoder, r.videoBitrate, QSize(r.width, r.height), r.framerate),
                 QString::fromUtf8(r.audioLabel),
                 audioInfo(r.audioEncoder, r.audioBitrate, r.samplerate, r.channels)});
    }
    for (const AudioRow &r : audioRows) {
        const QString subgroup = QString::fromUtf8(r.subgroup);
        // QSize() is -1 by -1, so matchesFilter's size text for these rows reads "-1 -1".
        rows.append({AudioGroup, subgroup, QString::fromUtf8(r.name), AudioIcon, subgroup.toLower(),
                     QString(), videoInfo("", 0, QSize(), 0), QString::fromUtf8(r.audioLabel),
                     audioInfo(r.audioEncoder, r.audioBitrate, r.samplerate, r.channels)});
    }
    for (const DeviceRow &r : deviceRows) {
        rows.append({DevicesGroup, QString::fromUtf8(r.subgroup), QString::fromUtf8(r.name),
                     QString::fromUtf8(r.icon), QStringLiteral("mp4"), QStringLiteral("H264"),
                     videoInfo("h264_mf", r.videoBitrate, QSize(r.width, r.height), 30),
                     QStringLiteral("AAC"),
                     audioInfo("aac_mf", r.audioBitrate, r.samplerate, r.channels)});
    }
    return rows;
}

} // namespace

class PresetsRepo::Private
{
public:
    // Built once; pointers into it are handed out, so it must never change.
    const QVector<PresetInfo> rows = buildCatalogue();
    // Keys repeat if the same preset is added twice, since addRecent never removes an earlier
    // copy; presets() uses contains(), so a row still appears only once.
    QStringList recent;
};

// The metatypes are registered by name so the pointer and vector types can travel in QVariant and
// queued signal connections.
PresetsRepo::PresetsRepo(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    initPresetResources();
    qRegisterMetaType<PresetInfoPointer>("PresetInfoPointer");
    qRegisterMetaType<PresetInfoPointersVector>("PresetInfoPointersVector");
}

PresetsRepo::~PresetsRepo() = default;

// Recent always comes first, even with no recent keys. The rest follow in first appearance in the
// catalogue, giving Recent, Video, Audio, Devices.
QStringList PresetsRepo::groups() const
{
    QStringList result{RecentGroup};
    for (const PresetInfo &row : d->rows) {
        if (!result.contains(row.group))
            result << row.group;
    }
    return result;
}

// For Recent, rows keep catalogue order, not recency order. Example: group "Video" with filter
// "1080" gives six buckets, MP4, MOV, AVI, WEBM, MKV and MPEG, each holding its "HD 1080P" row.
// The 4K rows fail the filter, because "3840 2160" does not contain "1080".
QList<PresetsRepo::SubgroupPresets> PresetsRepo::presets(const QString &group,
                                                         const QString &filter) const
{
    const bool recentGroup = group == RecentGroup;
    QList<SubgroupPresets> result;
    for (const PresetInfo &row : d->rows) {
        // A recent key that matches no row simply selects nothing.
        const bool selected = recentGroup ? d->recent.contains(presetKey(&row))
                                          : row.group == group;
        if (!selected || !matchesFilter(&row, filter))
            continue;
        // A linear search over the buckets made so far; a bucket is created the first time its
        // subgroup passes the filter.
        auto it = std::find_if(result.begin(), result.end(), [&row](const SubgroupPresets &pair) {
            return pair.first == row.subgroup;
        });
        if (it == result.end())
            result.append({row.subgroup, {&row}});
        else
            it->second.append(&row);
    }
    return result;
}

// An empty filter matches everything, even null. Otherwise null fails, and the filter must appear,
// ignoring case, in the preset name, the video encoder name and "width height" joined by spaces.
// Example: "HD 720P" at 1280x720 gives "HD 720P h264_mf 1280 720", so "H264" matches through the
// encoder name.
bool PresetsRepo::matchesFilter(PresetInfoPointer preset, const QString &filter)
{
    if (filter.isEmpty())
        return true;
    if (!preset)
        return false;
    const QString size = QStringLiteral("%1 %2")
                                 .arg(preset->video.resolution.width())
                                 .arg(preset->video.resolution.height());
    const QString text = QStringList{preset->name, preset->video.name, size}.join(QLatin1Char(' '));
    return text.contains(filter, Qt::CaseInsensitive);
}

// Exact string match on the group constants; any other group is logged and yields an empty path.
QString PresetsRepo::groupIcon(const QString &group)
{
    if (group == RecentGroup)
        return QStringLiteral(":/svg/presets/group-recent.svg");
    if (group == VideoGroup)
        return QStringLiteral(":/svg/presets/group-video.svg");
    if (group == AudioGroup)
        return QStringLiteral(":/svg/presets/group-audio.svg");
    if (group == DevicesGroup)
        return QStringLiteral(":/svg/presets/group-devices.svg");
    if (group == WebGroup)
        return QStringLiteral(":/svg/presets/group-web.svg");
    qCCritical(lcQueue) << "Preset group icon not found" << group;
    return QString();
}

// Brand names match case-sensitively against the subgroup. A subgroup with no brand entry falls
// back to ContainerFormats::isAudioOnly: audio-only containers get the audio icon, and everything
// else, including unknown names, gets the video icon.
QString PresetsRepo::brandIcon(const QString &subgroup)
{
    static const QPair<const char *, const char *> brands[] = {
            {"Android", ":/svg/presets/android.svg"},   {"Apple", ":/svg/presets/apple.svg"},
            {"Huawei", ":/svg/presets/huawei.svg"},     {"LG", ":/svg/presets/lg.svg"},
            {"Samsung", ":/svg/presets/samsung.svg"},   {"Sony", ":/svg/presets/sony.svg"},
            {"Microsoft", ":/svg/presets/windows.svg"}, {"Xiaomi", ":/svg/presets/xiaomi.svg"},
    };
    for (const auto &brand : brands) {
        if (subgroup == QLatin1String(brand.first))
            return QString::fromLatin1(brand.second);
    }
    return ContainerFormats::isAudioOnly(subgroup) ? AudioIcon : VideoIcon;
}

// Joins group, subgroup and name with hyphens, e.g. "Video-MP4-HD 720P". A null preset gives an
// empty key, which presets() would only match if an empty key were stored.
QString PresetsRepo::presetKey(PresetInfoPointer preset)
{
    if (!preset)
        return QString();
    return QStringLiteral("%1-%2-%3").arg(preset->group, preset->subgroup, preset->name);
}

// A null preset is ignored. The new key goes to the front, then the oldest keys drop off: with ten
// stored, adding one removes the tenth.
void PresetsRepo::addRecent(PresetInfoPointer preset)
{
    if (!preset)
        return;
    d->recent.prepend(presetKey(preset));
    while (d->recent.size() > MaxRecent)
        d->recent.removeLast();
}

// Returns the keys newest first; setRecent takes the same form back.
QStringList PresetsRepo::recentPresets() const
{
    return d->recent;
}

// Takes the keys as given, with no trimming to MaxRecent and no check against the catalogue.
void PresetsRepo::setRecent(const QStringList &keys)
{
    d->recent = keys;
}

#include "moc_presetsrepo.cpp"
