/*
 * Builds media files and playlists for tests in one folder (m_dir). Clips are encoded by running
 * the ffmpeg command through runFfmpeg, and playlists are written as text through write. The
 * larger helpers combine both into HLS ladders, masters of variants and playlists a reader must
 * refuse. Each maker returns the path made, or an empty string or list when any step fails, so a
 * test checks one value. Every ffmpeg run gets WaitBound::ms() to start and again to finish.
 */
#include "mediafixtures.h"

#include "waitbound.h"

#include "core/nestedplaylists.h"
#include "core/playlistreader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

MediaFixtures::MediaFixtures() = default;

bool MediaFixtures::isValid() const
{
    return m_dir.isValid();
}

QString MediaFixtures::path(const QString &fileName) const
{
    return m_dir.filePath(fileName);
}

QString MediaFixtures::make(const QString &fileName, const Clip &clip)
{
    // 25 frames at 25 fps give 1 s, passed with six decimals as 1.000000; both sources run exactly
    // that long.
    const double seconds = double(clip.frames) / clip.fps;
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-y")};
    if (clip.video) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                        .arg(clip.size.width())
                        .arg(clip.size.height())
                        .arg(clip.fps)
                        .arg(seconds, 0, 'f', 6);
    }
    if (clip.audioChannels > 0) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2")
                        .arg(clip.sampleRate)
                        .arg(seconds, 0, 'f', 6);
    }
    if (clip.video) {
        // The source's duration sets the length: a frame limit would end the
        // file before all of its audio is written.
        args << QStringLiteral("-c:v") << clip.videoCodec << QStringLiteral("-pix_fmt")
             << QStringLiteral("yuv420p");
        // x264 gets the fastest preset and three or no B-frames; b-adapt=0 turns off its adaptive
        // B-frame decision, so the B-frames are used as asked.
        if (clip.videoCodec == QLatin1String("libx264")) {
            args << QStringLiteral("-preset") << QStringLiteral("ultrafast")
                 << QStringLiteral("-bf")
                 << (clip.bFrames ? QStringLiteral("3") : QStringLiteral("0"));
            if (clip.bFrames)
                args << QStringLiteral("-x264-params") << QStringLiteral("b-adapt=0");
        } else if (clip.bFrames) {
            // Other encoders get two B-frames when asked, else their own default.
            args << QStringLiteral("-bf") << QStringLiteral("2");
        }
        // A gop of zero or less leaves the encoder's keyframe interval alone.
        if (clip.gop > 0)
            args << QStringLiteral("-g") << QString::number(clip.gop);
    }
    if (clip.audioChannels > 0) {
        args << QStringLiteral("-ac") << QString::number(clip.audioChannels);
        // An empty audio codec leaves the choice to ffmpeg.
        if (!clip.audioCodec.isEmpty())
            args << QStringLiteral("-c:a") << clip.audioCodec;
    }

    // ffmpeg writes a display matrix only when copying streams, so a rotated
    // clip is encoded first and then remuxed with the rotation.
    const bool remux = clip.rotation != 0;
    const QString target = path(fileName);
    // The first pass writes to a side file only when a remux follows.
    const QString encoded = remux ? path(QStringLiteral("unrotated-") + fileName) : target;
    bool ok;
    // With a streamed format, ffmpeg writes to its standard output ("-") and runFfmpeg sends that
    // to the file; when remuxing, only the second pass streams.
    if (!clip.streamedFormat.isEmpty() && !remux) {
        args << QStringLiteral("-f") << clip.streamedFormat << QStringLiteral("-");
        ok = runFfmpeg(args, encoded);
    } else {
        args << encoded;
        ok = runFfmpeg(args);
    }
    if (!ok)
        return QString();

    if (remux) {
        const bool matrix = fileName.endsWith(QLatin1String(".mp4"))
                || fileName.endsWith(QLatin1String(".mov"));
        // ffmpeg turns "rotate" into a display matrix, counter-clockwise; the
        // upper-case key stays a plain tag.
        const QString key = matrix ? QStringLiteral("rotate") : QStringLiteral("ROTATE");
        // The display matrix turns counter-clockwise, so the angle is mirrored: 90 is written as
        // 270 and 270 as 90. Other containers carry the rotation as given.
        const int angle = matrix ? (360 - clip.rotation) % 360 : clip.rotation;
        QStringList copy{QStringLiteral("-hide_banner"),
                         QStringLiteral("-loglevel"),
                         QStringLiteral("error"),
                         QStringLiteral("-y"),
                         QStringLiteral("-i"),
                         encoded,
                         QStringLiteral("-c"),
                         QStringLiteral("copy"),
                         QStringLiteral("-metadata:s:v:0"),
                         key + QLatin1Char('=') + QString::number(angle)};
        if (!clip.streamedFormat.isEmpty()) {
            copy << QStringLiteral("-f") << clip.streamedFormat << QStringLiteral("-");
            ok = runFfmpeg(copy, target);
        } else {
            copy << target;
            ok = runFfmpeg(copy);
        }
        // The side file is removed whether or not the remux succeeded.
        QFile::remove(encoded);
        if (!ok)
            return QString();
    }
    return target;
}

QString MediaFixtures::makeWith(const QString &fileName, const QStringList &arguments)
{
    const QString target = path(fileName);
    // The same quiet, overwriting flags as make, with the target last as ffmpeg's output.
    const QStringList args = QStringList{QStringLiteral("-hide_banner"),
                                         QStringLiteral("-loglevel"), QStringLiteral("error"),
                                         QStringLiteral("-y")}
            + arguments + QStringList{target};
    return runFfmpeg(args) ? target : QString();
}

QString MediaFixtures::write(const QString &fileName, const QByteArray &content)
{
    QFile file(path(fileName));
    // A failed open or a short write gives an empty path, though the file may be left partly
    // written.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return file.fileName();
}

QList<MediaFixtures::RefusedPlaylist> MediaFixtures::makeRefusedPlaylists()
{
    // A master with one stream entry, bandwidth 1000, per given name, in order.
    const auto master = [](const QByteArrayList &variants) {
        QByteArray text = "#EXTM3U\n";
        for (const QByteArray &variant : variants)
            text += "#EXT-X-STREAM-INF:BANDWIDTH=1000\n" + variant + '\n';
        return text;
    };
    QByteArrayList eightfold;
    // Eight entries, each naming the playlist itself.
    for (int i = 0; i < 8; ++i)
        eightfold << "loop-eightfold.m3u8";
    // FFmpeg ends a line at a NUL as at an LF.
    const QByteArray nul(1, '\0');
    // A live media playlist with one zero-length segment; the mixed cases add a variant or
    // rendition line after it, past a NUL or with LFs alone.
    const QByteArray segmentThen
            = "#EXTM3U\n#EXT-X-TARGETDURATION:0\n#EXTINF:0,\nloop-segment.ts\n";
    const QByteArray variant = "#EXT-X-STREAM-INF:\nnowhere.m3u8\n";
    const QByteArray rendition = "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"a\","
                                 "URI=\"nowhere.m3u8\"\n";
    const QByteArray ended = "#EXT-X-ENDLIST\n";
    // 3000 variant entries, each line ended by a NUL, all naming the file they are written to.
    const QByteArray selfNamed = "#EXTM3U" + nul
            + QByteArray("#EXT-X-STREAM-INF:BANDWIDTH=1" + nul + "loop-nul.mp4\n").repeated(3000);

    Clip segment;
    segment.frames = 25;
    // Prerequisites: a segment and an ended media playlist for the looping second variant, the
    // other half of the mutual pair, and a symbolic link loop-link.m3u8 to loop-linked.m3u8, made
    // before its target is written below.
    const bool made = !make(QStringLiteral("loop-segment.ts"), segment).isEmpty()
            && !write(QStringLiteral("loop-variant.m3u8"),
                      "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nloop-segment.ts\n"
                      "#EXT-X-ENDLIST\n")
                        .isEmpty()
            && !write(QStringLiteral("loop-mutual-b.m3u8"), master({"loop-mutual-a.m3u8"})).isEmpty()
            && QFile::link(path(QStringLiteral("loop-linked.m3u8")),
                           path(QStringLiteral("loop-link.m3u8")));
    const QString loop = QStringLiteral("the playlist refers to itself");
    const QString mix = QStringLiteral("the playlist mixes segments and playlists");
    // Each entry holds the case's name, the path written and the reason expected; a failed write
    // leaves its path empty.
    const QList<RefusedPlaylist> refused{
            {QStringLiteral("master naming itself"),
             write(QStringLiteral("loop-self.m3u8"), master({"loop-self.m3u8"})), loop},
            {QStringLiteral("master naming itself, as .mp4"),
             write(QStringLiteral("loop-self.mp4"), master({"loop-self.mp4"})), loop},
            {QStringLiteral("master naming a link to itself"),
             write(QStringLiteral("loop-linked.m3u8"), master({"loop-link.m3u8"})), loop},
            {QStringLiteral("masters naming each other"),
             write(QStringLiteral("loop-mutual-a.m3u8"), master({"loop-mutual-b.m3u8"})), loop},
            {QStringLiteral("master naming itself eight times"),
             write(QStringLiteral("loop-eightfold.m3u8"), master(eightfold)), loop},
            {QStringLiteral("master whose second variant loops"),
             write(QStringLiteral("loop-second.m3u8"),
                   master({"loop-variant.m3u8", "loop-second.m3u8"})),
             loop},
            {QStringLiteral("master naming itself in 3000 NUL-ended lines"),
             write(QStringLiteral("loop-nul.mp4"), selfNamed), loop},
            {QStringLiteral("segment, NUL, variant; live"),
             write(QStringLiteral("mixed-variant.mp4"), segmentThen + nul + variant), mix},
            {QStringLiteral("segment, NUL, variant; ended"),
             write(QStringLiteral("mixed-variant-ended.mp4"), segmentThen + nul + variant + ended),
             mix},
            {QStringLiteral("segment, NUL, rendition; live"),
             write(QStringLiteral("mixed-rendition.mp4"), segmentThen + nul + rendition), mix},
            {QStringLiteral("segment, NUL, rendition; ended"),
             write(QStringLiteral("mixed-rendition-ended.mp4"),
                   segmentThen + nul + rendition + ended),
             mix},
            {QStringLiteral("segment, variant; live, LFs alone"),
             write(QStringLiteral("mixed-lf.mp4"), segmentThen + variant), mix},
            {QStringLiteral("live playlist whose segment is not there"),
             write(QStringLiteral("notyet.m3u8"),
                   "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nnotyet.ts\n"),
             QStringLiteral("the file does not exist (notyet.ts, which it names)")}};
    // Anything but a full success, prerequisites included, gives an empty list.
    const bool written = std::all_of(refused.cbegin(), refused.cend(),
                                     [](const RefusedPlaylist &playlist) {
                                         return !playlist.path.isEmpty();
                                     });
    return made && written ? refused : QList<RefusedPlaylist>();
}

bool MediaFixtures::runFfmpeg(const QStringList &arguments, const QString &outputFile)
{
    QProcess ffmpeg;
    // Only with an output file is ffmpeg's standard output sent to a file.
    if (!outputFile.isEmpty())
        ffmpeg.setStandardOutputFile(outputFile);
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForStarted(WaitBound::ms()) || !ffmpeg.waitForFinished(WaitBound::ms())) {
        qWarning() << "ffmpeg did not run:" << ffmpeg.errorString();
        return false;
    }
    // A crash or a non-zero exit fails, with ffmpeg's error output logged.
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        qWarning().noquote() << "ffmpeg failed:" << ffmpeg.readAllStandardError();
        return false;
    }
    return true;
}

QString MediaFixtures::makeThreeVariantMaster()
{
    QByteArray master = "#EXTM3U\n";
    // Three 1 s renditions with stereo sound, each with its own ended media playlist and a master
    // entry whose bandwidth is its width times 1000: 640000, 1280000 and 1920000.
    for (const QSize &size : {QSize(640, 360), QSize(1280, 720), QSize(1920, 1080)}) {
        Clip clip;
        clip.size = size;
        clip.frames = 25;
        clip.audioChannels = 2;
        const QByteArray name = "variant" + QByteArray::number(size.height());
        if (make(QString::fromUtf8(name + ".ts"), clip).isEmpty()
            || write(QString::fromUtf8(name + ".m3u8"),
                     "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + name
                             + ".ts\n#EXT-X-ENDLIST\n")
                       .isEmpty())
            return QString();
        master += "#EXT-X-STREAM-INF:BANDWIDTH=" + QByteArray::number(size.width() * 1000) + '\n'
                + name + ".m3u8\n";
    }
    return write(QStringLiteral("three-variants.m3u8"), master);
}

QString MediaFixtures::makeLiveLadder(const QString &folder, int variants, int window)
{
    return makeLadder(folder, variants, window, true, false);
}

QString MediaFixtures::makeSoundLadder(const QString &folder, int variants, int seconds, bool live)
{
    return makeLadder(folder, variants, seconds, live, true);
}

QString MediaFixtures::makeLadder(const QString &folder, int variants, int seconds, bool live,
                                  bool sound)
{
    // The ladder's folder is made inside the fixtures' folder first.
    if (!QDir().mkpath(path(folder)))
        return QString();
    // A live writer has deleted two seconds before the window.
    const int written = live ? seconds + 2 : seconds;
    // One test pattern is split into one branch per variant.
    QString graph = QStringLiteral("[0:v]split=%1").arg(variants);
    QStringList inputs{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc2=size=256x64:rate=25:duration=%1").arg(written)};
    QStringList outputs;
    QStringList streamMap;
    for (int i = 0; i < variants; ++i) {
        graph += QStringLiteral("[s%1]").arg(i);
        // Variant i takes its scaled branch at (i + 1) * 100 kbit/s: 100k, 200k and 300k for
        // three.
        outputs << QStringLiteral("-map") << QStringLiteral("[v%1]").arg(i)
                << QStringLiteral("-b:v:%1").arg(i) << QStringLiteral("%1k").arg((i + 1) * 100);
        streamMap << QStringLiteral("v:%1").arg(i);
        if (sound) {
            // With sound, variant i gets its own tone, input i + 1, at 200 * (i + 1) Hz: 200, 400
            // and 600 Hz for three.
            inputs << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                   << QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2")
                              .arg(200 * (i + 1))
                              .arg(written);
            outputs << QStringLiteral("-map") << QStringLiteral("%1:a").arg(i + 1);
            // Pairs video and audio per variant, as "v:0,a:0 v:1,a:1" for two.
            streamMap.last() += QStringLiteral(",a:%1").arg(i);
        }
    }
    for (int i = 0; i < variants; ++i)
        graph += QStringLiteral(";[s%1]scale=%2:64[v%1]").arg(i).arg(96 + 32 * i);
    // A keyframe every 25 frames at 25 fps, with scene-cut keyframes off, starts each 1 s fMP4
    // segment. Live lists only the last seconds segments, deletes older ones and leaves out the
    // end tag; otherwise the playlists are VOD.
    const QStringList arguments = inputs + QStringList{QStringLiteral("-filter_complex"), graph}
            + outputs
            + QStringLiteral("-c:v libx264 -g 25 -sc_threshold 0 -c:a aac -f hls -hls_time 1 "
                             "-hls_segment_type fmp4 -hls_fmp4_init_filename init.mp4 "
                             "-master_pl_name master.m3u8")
                      .split(QLatin1Char(' '))
            + (live ? QStringList{QStringLiteral("-hls_flags"),
                                  QStringLiteral("delete_segments+omit_endlist"),
                                  QStringLiteral("-hls_list_size"), QString::number(seconds)}
                    : QStringList{QStringLiteral("-hls_playlist_type"), QStringLiteral("vod")})
            + QStringList{QStringLiteral("-hls_segment_filename"),
                          path(folder + QStringLiteral("/v%v-%d.m4s")),
                          QStringLiteral("-var_stream_map"), streamMap.join(QLatin1Char(' '))};
    // Each variant's playlist is v%v.m3u8 in the folder; ffmpeg writes master.m3u8 beside them,
    // and its path is returned only if that file exists.
    if (makeWith(folder + QStringLiteral("/v%v.m3u8"), arguments).isEmpty())
        return QString();
    const QString master = path(folder + QStringLiteral("/master.m3u8"));
    return QFileInfo::exists(master) ? master : QString();
}

QStringList MediaFixtures::makeMastersOfOnePlaylist(const QString &prefix, int count,
                                                    const QString &segment, double seconds,
                                                    double share)
{
    constexpr int Variants = 60;
    // The bytes counted per segment record: the reader's fixed RecordBytes plus the segment path
    // as encoded.
    const qint64 record = PlaylistReader::RecordBytes + QFile::encodeName(segment).size();
    // Records per media playlist such that the 60 variants reading it together come to share of
    // NestedPlaylists::MostSegmentBytes, truncated toward zero.
    const int records = int(double(NestedPlaylists::MostSegmentBytes) * share / (Variants * record));
    // Each record names the segment by its file name alone, lasting seconds.
    const QByteArray entry = "#EXTINF:" + QByteArray::number(seconds) + ",\n"
            + QFile::encodeName(QFileInfo(segment).fileName()) + '\n';
    if (write(QStringLiteral("records.m3u8"),
              "#EXTM3U\n#EXT-X-TARGETDURATION:1\n" + entry.repeated(records) + "#EXT-X-ENDLIST\n")
                .isEmpty())
        return {};
    // Each master names the same records.m3u8 sixty times, and all count masters have the same
    // text.
    const QByteArray master = "#EXTM3U\n"
            + QByteArray("#EXT-X-STREAM-INF:BANDWIDTH=1000\nrecords.m3u8\n").repeated(Variants);
    QStringList masters;
    // Masters are named prefix0.m3u8, prefix1.m3u8 and so on; the first failed write empties the
    // result.
    for (int i = 0; i < count; ++i) {
        masters << write(prefix + QString::number(i) + QStringLiteral(".m3u8"), master);
        if (masters.last().isEmpty())
            return {};
    }
    return masters;
}

MediaFixtures::TurningPlaylist MediaFixtures::makeTurningPlaylist()
{
    Clip clip;
    clip.frames = 150; // 6 s: past the 5 s FFmpeg reads for the streams' information
    clip.audioChannels = 2;
    // With the end tag this is the VOD playlist; without it, the live one.
    const QByteArray segment = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6.0,\nturning.ts\n";
    TurningPlaylist made;
    // If the clip or the VOD playlist fails, both paths stay empty; a later failed write leaves
    // only its own path empty.
    if (make(QStringLiteral("turning.ts"), clip).isEmpty()
        || write(QStringLiteral("turning-vod.m3u8"), segment + "#EXT-X-ENDLIST\n").isEmpty())
        return made;
    made.live = write(QStringLiteral("turning.m3u8"), segment);
    // The master's one variant is the VOD playlist.
    made.master = write(QStringLiteral("turning-master.m3u8"),
                        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nturning-vod.m3u8\n");
    return made;
}
