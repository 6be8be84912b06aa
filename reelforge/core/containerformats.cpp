#include "core/containerformats.h"

namespace ContainerFormats {

namespace {

// Only these read back as written: other formats are refused on reading
// ("Invalid pixel format") or read as another one.
constexpr AVPixelFormat MovRawFormats[] = {
        AV_PIX_FMT_UYVY422, AV_PIX_FMT_YUYV422, AV_PIX_FMT_RGB24, AV_PIX_FMT_BGR24, AV_PIX_FMT_ARGB,
        AV_PIX_FMT_BGRA,    AV_PIX_FMT_RGBA,    AV_PIX_FMT_ABGR,  AV_PIX_FMT_NONE,
};
constexpr AVPixelFormat MatroskaRawFormats[] = {
        AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV410P, AV_PIX_FMT_YUV411P,
        AV_PIX_FMT_UYVY422, AV_PIX_FMT_YUYV422, AV_PIX_FMT_NV12,    AV_PIX_FMT_GRAY8,
        AV_PIX_FMT_RGBA,    AV_PIX_FMT_NONE,
};
constexpr AVPixelFormat AviRawFormats[] = {
        AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV410P, AV_PIX_FMT_YUV411P,
        AV_PIX_FMT_UYVY422, AV_PIX_FMT_YUYV422, AV_PIX_FMT_NV12,    AV_PIX_FMT_GRAY8,
        AV_PIX_FMT_BGR24,   AV_PIX_FMT_BGRA,    AV_PIX_FMT_RGBA,    AV_PIX_FMT_NONE,
};

// The muxers are those FFmpeg guesses from each extension, so that the files
// stay as they were; the audio of MPEG files (mp2) and of the audio-only
// formats below carries at most two channels.
constexpr Container Containers[] = {
        {"mp4", "mp4", "h264_mf", "aac_mf", 0, nullptr},
        {"mov", "mov", "h264_mf", "aac_mf", 0, MovRawFormats},
        {"avi", "avi", "h264_mf", "ac3_mf", 0, AviRawFormats},
        {"webm", "webm", "libvpx", "libvorbis", 0, nullptr},
        {"mkv", "matroska", "h264_mf", "aac_mf", 0, MatroskaRawFormats},
        {"mpeg", "mpeg", "mpeg2video", "mp2", 2, nullptr},
        {"mp3", "mp3", "", "mp3_mf", 2, nullptr},
        {"wav", "wav", "", "pcm_s16le", 0, nullptr},
        {"m4a", "ipod", "", "aac_mf", 0, nullptr},
        {"wma", "asf", "", "wmav2", 2, nullptr},
};

QStringList namesWhere(bool audioOnly)
{
    QStringList names;
    for (const Container &container : Containers) {
        if (container.isAudioOnly() == audioOnly)
            names << QLatin1String(container.name);
    }
    return names;
}

} // namespace

const Container *find(const QString &name)
{
    for (const Container &container : Containers) {
        if (name.compare(QLatin1String(container.name), Qt::CaseInsensitive) == 0)
            return &container;
    }
    return nullptr;
}

bool isAudioOnly(const QString &name)
{
    const Container *container = find(name);
    return container && container->isAudioOnly();
}

QStringList videoContainers()
{
    return namesWhere(false);
}

QStringList audioContainers()
{
    return namesWhere(true);
}

} // namespace ContainerFormats
