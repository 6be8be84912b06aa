#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Makes short media clips for tests with the ffmpeg command (lavfi testsrc2
// and sine sources) in a temporary folder that lives as long as the object.
class MediaFixtures
{
public:
    struct Clip
    {
        bool video = true;
        QSize size = QSize(320, 240);
        int frames = 50; // also sets the audio length: frames / fps seconds
        int fps = 25;
        QString videoCodec = QStringLiteral("libx264");
        bool bFrames = false;
        int gop = 0; // keyframe interval in frames; 0 leaves the encoder's choice
        // Clockwise degrees: a display matrix in mp4/mov, a "rotate" tag otherwise.
        int rotation = 0;
        int audioChannels = 0; // 0: no audio
        int sampleRate = 44100;
        QString audioCodec; // empty: the container's default
        // Written to a pipe with this muxer, so the file states no duration.
        QString streamedFormat;
    };

    // A playlist that no input reads, its row's name, and why, in the words
    // of the input's refusal.
    struct RefusedPlaylist
    {
        QString row;
        QString path;
        QString problem;
    };

    MediaFixtures();

    bool isValid() const;
    // Returns the path of the new file, or an empty string when ffmpeg failed.
    QString make(const QString &fileName, const Clip &clip);
    // Runs ffmpeg with the arguments (inputs and options) and the new file's
    // path after them; the path, or an empty string when ffmpeg failed.
    QString makeWith(const QString &fileName, const QStringList &arguments);
    QString path(const QString &fileName) const;
    // Writes the text into a file of the folder; its path, or an empty
    // string when it could not be written.
    QString write(const QString &fileName, const QByteArray &content);
    // Writes HLS playlists that are refused, each in files of its own, beside
    // a real segment (a second of clip); an empty list when a file could not
    // be made:
    // - loops: a master naming itself (as .m3u8, as .mp4, through a link, in
    //   3000 lines ended by NULs), two masters naming each other, a master
    //   naming itself eight times, and one whose first variant is real and
    //   whose second is the master;
    // - playlists that name the segment, and after a NUL a variant or a
    //   rendition, live and ended, and the live variant's with LFs alone;
    // - a live playlist naming a segment that is not there.
    QList<RefusedPlaylist> makeRefusedPlaylists();
    // An HLS master of three variants of rising bandwidth, 640x360, 1280x720
    // and 1920x1080 with sound, each a playlist of a one-second segment; its
    // path, empty when a file could not be made.
    QString makeThreeVariantMaster();
    // A live master as FFmpeg's HLS muxer writes one, in the folder of that
    // name: variants of fragmented MP4 one-second segments (25 frames each),
    // the i-th 96 + 32 i pixels wide, of rising bandwidth, each playlist
    // listing its last `window` segments without the end mark, the others
    // deleted. Its path, empty when a file could not be made.
    QString makeLiveLadder(const QString &folder, int variants, int window);
    // A master as makeLiveLadder writes, each variant with sound of its own
    // as well, a tone of 200 (i + 1) Hz: live, each playlist listing its
    // last `seconds` segments, or ended, listing all `seconds` of them.
    QString makeSoundLadder(const QString &folder, int variants, int seconds, bool live);
    // Masters named "<prefix>N.m3u8", each naming one ended playlist of
    // records of the segment (a file of this folder, seconds long) sixty
    // times over, so that what one master has FFmpeg read comes near the
    // given share of what one input may read; their paths in order, empty
    // when a file could not be made.
    QStringList makeMastersOfOnePlaylist(const QString &prefix, int count, const QString &segment,
                                         double seconds, double share);

    // A live playlist of one segment with sound, long enough that the
    // streams' information is read within it, and a master to put in its
    // place, naming a playlist of that segment that has ended.
    struct TurningPlaylist
    {
        QString live;
        QString master;
    };
    // Empty paths when a file could not be made.
    TurningPlaylist makeTurningPlaylist();

private:
    QString makeLadder(const QString &folder, int variants, int seconds, bool live, bool sound);
    bool runFfmpeg(const QStringList &arguments, const QString &outputFile = QString());

    QTemporaryDir m_dir;
};
