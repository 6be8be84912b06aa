/*
 * Holds the program's fixed format lists and derives encoder names and file-dialog filters from
 * them. Construction fills every list except the image formats. imageFormats() reads those from
 * the image plugins on first use, under a once-flag, so concurrent first callers coming through
 * const methods fill the list once. The history locations are static and need no object.
 */
#include "shared/formattables.h"

#include "core/containerformats.h"

#include <QDir>
#include <QImageReader>
#include <QStandardPaths>

#include <mutex>

class FormatTables::Private
{
public:
    // Called once, by the constructor.
    void initFormats();
    const QStringList &imageFormats();

    // The image reader looks at every image plugin to list its formats:
    // milliseconds the start-up need not wait for, so on first use.
    std::once_flag imageFormatsRead;
    // Empty until imageFormats() first runs, so every reader must go through that method.
    QStringList imageFormatList;
    QStringList outputVideoFormats;
    QStringList outputAudioFormats;
    QStringList inputVideoFormats;
    QStringList inputAudioFormats;
    QStringList subtitleFormats;
};

void FormatTables::Private::initFormats()
{
    outputVideoFormats = ContainerFormats::videoContainers();
    outputAudioFormats = ContainerFormats::audioContainers();
    // Extensions are lower case and have no dot, because filterOf puts "*." in front of each one.
    inputVideoFormats = QStringList{"mp4", "mov",  "avi", "webm", "mkv", "mpeg",
                                    "mpg", "m2ts", "wmv", "flv",  "f4v", "m4v",
                                    "ogv", "ts",   "mts", "vob",  "3gp"};
    inputAudioFormats = QStringList{"mp3", "m4a", "aiff", "aif"};
    subtitleFormats = QStringList{"srt"};
}

const QStringList &FormatTables::Private::imageFormats()
{
    std::call_once(imageFormatsRead, [this] {
        const QList<QByteArray> readable = QImageReader::supportedImageFormats();
        for (const QByteArray &format : readable)
            imageFormatList << QString::fromLatin1(format);
    });
    return imageFormatList;
}

namespace {

// Builds a dialog pattern list: {"mp3", "m4a"} becomes "*.mp3 *.m4a", and an empty list gives an
// empty string.
QString filterOf(const QStringList &extensions)
{
    QStringList patterns;
    patterns.reserve(extensions.size());
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    return patterns.join(QLatin1Char(' '));
}

} // namespace

FormatTables::FormatTables() : d(std::make_unique<Private>())
{
    d->initFormats();
}

FormatTables::~FormatTables() = default;

QString FormatTables::videoEncoderForFormat(const QString &format) const
{
    // find returns null for a format it doesn't know, and the encoder name is then an empty
    // string; the audio variant below does the same.
    const ContainerFormats::Container *container = ContainerFormats::find(format);
    return container ? QLatin1String(container->videoEncoder) : QString();
}

QString FormatTables::audioEncoderForFormat(const QString &format) const
{
    const ContainerFormats::Container *container = ContainerFormats::find(format);
    return container ? QLatin1String(container->audioEncoder) : QString();
}

QStringList FormatTables::outputVideoFormats() const
{
    return d->outputVideoFormats;
}

QStringList FormatTables::outputAudioFormats() const
{
    return d->outputAudioFormats;
}

QStringList FormatTables::outputFormats() const
{
    // The video containers come first, then the audio ones, in a new list.
    return d->outputVideoFormats + d->outputAudioFormats;
}

QStringList FormatTables::inputVideoFormats() const
{
    return d->inputVideoFormats;
}

QStringList FormatTables::inputAudioFormats() const
{
    return d->inputAudioFormats;
}

QStringList FormatTables::imageFormats() const
{
    // Returns a copy, after filling the list if this is its first use.
    return d->imageFormats();
}

QString FormatTables::inputVideoFilter() const
{
    return filterOf(d->inputVideoFormats);
}

QString FormatTables::inputAudioFilter() const
{
    return filterOf(d->inputAudioFormats);
}

QString FormatTables::imageFilter() const
{
    return filterOf(d->imageFormats());
}

QString FormatTables::subtitlesFilter() const
{
    return filterOf(d->subtitleFormats);
}

QList<QSize> FormatTables::standardResolutions() const
{
    // The sizes are ordered by width, then by height.
    return {{640, 480},   {1200, 800},  {1280, 720},  {1280, 1024}, {1366, 768}, {1600, 900},
            {1920, 1080}, {1920, 1200}, {2560, 1440}, {3440, 1440}, {3840, 2160}};
}

QString FormatTables::historyFilePath()
{
    return QStringLiteral("history.json");
}

QString FormatTables::historyThumbnailPath()
{
    // Creates the data folder and its history subfolder on every call. It returns the subfolder
    // ending in a slash, so a file name plus historyThumbnailSuffix() can be appended directly.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(base);
    const QString folder = QDir::toNativeSeparators(base) + QStringLiteral("/history/");
    QDir().mkpath(folder);
    return folder;
}

QString FormatTables::historyThumbnailSuffix()
{
    return QStringLiteral(".jpg");
}
