/*
 * Unit tests for VideoItem, the per-file record of a conversion job: target naming and output
 * paths, encoder defaults per format, preset fitting, trim and compression rules, progress timing,
 * overlays and the JSON form. Every test runs between init and cleanup, which inject a fake
 * millisecond clock through VideoItem::setClock and point appServices().formatTables at a
 * FormatTables member, then undo both. Time-based expectations come from advancing m_now by hand,
 * so results are exact. Files land in one QTemporaryDir shared by all test functions and data
 * rows, so a file created by one test stays for the next.
 */
#include "core/appservices.h"
#include "core/transcodinginfo.h"
#include "core/workertaskitem.h"
#include "datamodel/codecinfo.h"
#include "datamodel/presetinfo.h"
#include "datamodel/videoitem.h"
#include "shared/formattables.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Milliseconds, the unit of the injected clock and of remainingTime.
constexpr qint64 Second = 1000;
// Item durations and trim points use 100-ns ticks, so 10^8 ticks x 100 ns = 10 s.
constexpr qint64 TenSeconds = 100000000; // 100-ns units

// Creates or truncates an empty file so that output-name lookups treat that path as taken.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Every change signal of an item, to prove that something emitted nothing.
struct AllSignals
{
    // Spies on ten item signals and on two signals of the target CodecInfo, so a change made
    // through either object shows up in total().
    explicit AllSignals(VideoItem *item)
    {
        spies.append(new QSignalSpy(item, &VideoItem::stateChanged));
        spies.append(new QSignalSpy(item, &VideoItem::thumbnailChanged));
        spies.append(new QSignalSpy(item, &VideoItem::targetNameChanged));
        spies.append(new QSignalSpy(item, &VideoItem::trimChanged));
        spies.append(new QSignalSpy(item, &VideoItem::subtitlesChanged));
        spies.append(new QSignalSpy(item, &VideoItem::watermarkChanged));
        spies.append(new QSignalSpy(item, &VideoItem::progressChanged));
        spies.append(new QSignalSpy(item, &VideoItem::pausedChanged));
        spies.append(new QSignalSpy(item, &VideoItem::useAudioChanged));
        spies.append(new QSignalSpy(item, &VideoItem::supportAudioChanged));
        spies.append(new QSignalSpy(item->targetCodecInfo().data(), &CodecInfo::formatChanged));
        spies.append(new QSignalSpy(item->targetCodecInfo().data(), &CodecInfo::bitrateChanged));
    }
    // The spies are owned by raw pointers in the list and deleted here.
    ~AllSignals() { qDeleteAll(spies); }
    // Sums the hits of every spy; 0 means the item and its target codec emitted nothing since
    // construction.
    int total() const
    {
        int sum = 0;
        for (const QSignalSpy *spy : spies)
            sum += spy->count();
        return sum;
    }
    QList<QSignalSpy *> spies;
};

} // namespace

// Test fixture; m_now feeds the clock lambda set in init, so tests move time by changing it.
class tst_VideoItem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaults();
    void metaTypes();
    void targetNameCleaning_data();
    void targetNameCleaning();
    void freeOutputNameIsChosenOnce();
    void targetFolders_data();
    void targetFolders();
    void startedItemKeepsItsOutputPath_data();
    void startedItemKeepsItsOutputPath();
    void formatHookSetsDefaultEncoders();
    void taskKeepsTheContainersChannels_data();
    void taskKeepsTheContainersChannels();
    void presetFitsTheSource_data();
    void presetFitsTheSource();
    void trimRules_data();
    void trimRules();
    void durationFillsAnUnsetTrim();
    void compressionLevel_data();
    void compressionLevel();
    void importedResetsProgress();
    void conversionTiming();
    void estimatesNeedProgress();
    void overlaysStoreOnlyChanges();
    void hasVideo_data();
    void hasVideo();
    void writesVideo_data();
    void writesVideo();
    void jsonRoundTrip();
    void jsonMissingKey_data();
    void jsonMissingKey();
    void jsonNotAnObject();

private:
    // Created once with the fixture and valid for the whole run, so paths built from it are the
    // same in every test.
    QTemporaryDir m_dir;
    qint64 m_now = 0;
    FormatTables m_tables;
};

void tst_VideoItem::init()
{
    QVERIFY(m_dir.isValid());
    // A fixed start instant; only differences from it matter to the timing tests.
    m_now = 1700000000000;
    // The lambda captures this, so it must be reset in cleanup before the fixture goes away.
    VideoItem::setClock([this] { return m_now; });
    // VideoItem reads its format data through the application services, so tests without this
    // would see no format tables.
    appServices().formatTables = &m_tables;
}

void tst_VideoItem::cleanup()
{
    // An empty function restores the item's default clock.
    VideoItem::setClock({});
    appServices().formatTables = nullptr;
}

void tst_VideoItem::defaults()
{
    // The name has two dots, to show that only the last suffix is dropped from the default target
    // name.
    VideoItem item(QFileInfo(m_dir.filePath("holiday.part1.avi")));
    QCOMPARE(item.state(), VideoItem::Importing);
    QCOMPARE(item.progress(), 0);
    // Level 3 is the default; compressionLevel_data maps it to quality 110 and 8 Mbit/s.
    QCOMPARE(item.compressionLevel(), 3);
    // -1 marks an unset trim start and end until a duration or an explicit trim fills them.
    QCOMPARE(item.trim(), qMakePair(qint64(-1), qint64(-1)));
    QVERIFY(item.useAudio());
    QVERIFY(!item.supportAudio());
    QVERIFY(!item.isTaskSent());
    QVERIFY(!item.isPaused());
    QCOMPARE(item.targetName(), QStringLiteral("holiday.part1"));
    QVERIFY(!item.id().isNull());
    // Source and target are separate CodecInfo objects, so changing the output settings never
    // touches the probed source data.
    QVERIFY(item.sourceCodecInfo() != item.targetCodecInfo());
    // -1 means no estimate yet.
    QCOMPARE(item.remainingTime(), qint64(-1));
}

void tst_VideoItem::metaTypes()
{
    // Must run before the lookups below, which fail for names that were never registered.
    VideoItem::registerMetaTypes();
    QVERIFY(QMetaType::type("VideoItemPtr") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("VideoItem::State") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("VideoItem::StateCountersMap") != QMetaType::UnknownType);

    // The path need not exist; only the shared pointer is wrapped.
    const VideoItemPtr item = VideoItemPtr::create(QFileInfo("a.mp4"));
    const QVariant value = QVariant::fromValue(item);
    QCOMPARE(value.value<VideoItemPtr>(), item);
    // Views and watchers take the item as a plain QObject.
    QCOMPARE(value.value<QObject *>(), static_cast<QObject *>(item.data()));
}

void tst_VideoItem::targetNameCleaning_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("emits");

    // Slash, colon and asterisk are dropped, and the remaining characters keep their order.
    QTest::newRow("forbidden removed") << "movie"
                                       << "a/b:c*"
                                       << "abc" << true;
    // The stored name already equals the cleaned one, yet the raw argument differed, so the signal
    // still fires.
    QTest::newRow("cleaned again answers again") << "abc"
                                                 << "a/b:c*"
                                                 << "abc" << true;
    // An argument that needs no cleaning and equals the stored name is the only case without a
    // signal.
    QTest::newRow("same clean name") << "abc"
                                     << "abc"
                                     << "abc" << false;
    QTest::newRow("all ten") << "movie"
                             << "^\\/<>:\"|?*x"
                             << "x" << true;
    // An empty argument restores the source file's base name, movie from movie.avi.
    QTest::newRow("empty restores source name") << "abc"
                                                << ""
                                                << "movie" << true;
    // A name that cleans to nothing is treated like an empty one.
    QTest::newRow("only forbidden falls back") << "abc"
                                               << "***"
                                               << "movie" << true;
    // Non-ASCII letters and spaces are allowed in names.
    QTest::newRow("unicode kept") << "movie"
                                  << "Übung 1"
                                  << "Übung 1" << true;
}

void tst_VideoItem::targetNameCleaning()
{
    QFETCH(QString, before);
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QFETCH(bool, emits);

    VideoItem item(QFileInfo(m_dir.filePath("movie.avi")));
    // The input folder keeps the output beside the source in the temporary directory.
    item.setTargetFolderType(Enums::InputFolder);
    item.targetCodecInfo()->setFormat("mp4");
    item.setTargetName(before);
    QSignalSpy spy(&item, &VideoItem::targetNameChanged);

    // Only this call is spied on; the setup call above may emit freely.
    item.setTargetName(argument);

    QCOMPARE(item.targetName(), expected);
    // When a signal fires, its argument is the cleaned name, not the raw argument.
    QCOMPARE(spy.count(), emits ? 1 : 0);
    if (emits)
        QCOMPARE(spy.first().first().toString(), expected);
    // The output never becomes a bare extension.
    QCOMPARE(QFileInfo(item.targetFilePath()).fileName(), expected + ".mp4");
}

void tst_VideoItem::freeOutputNameIsChosenOnce()
{
    // Two taken names, so the free-name search has to step past (1) to (2).
    touch(m_dir.filePath("clip.mp4"));
    touch(m_dir.filePath("clip (1).mp4"));
    VideoItem item(QFileInfo(m_dir.filePath("clip.mov")));
    item.setTargetFolderType(Enums::InputFolder);
    item.targetCodecInfo()->setFormat("mp4");

    // The first call picks the free name; touching that file afterwards must not move the item to
    // (3).
    const QString path = item.targetFilePath();
    QCOMPARE(path, m_dir.filePath("clip (2).mp4"));
    touch(path);
    QCOMPARE(item.targetFilePath(), path);

    // A change of the name looks for a free name again.
    item.setTargetName("clip (2)");
    // The name clip (2) is itself taken as clip (2).mp4, so the search appends its own counter:
    // clip (2) (1).mp4.
    QCOMPARE(item.targetFilePath(), m_dir.filePath("clip (2) (1).mp4"));
    item.setTargetName("clip");
    // Back at clip, both clip (1).mp4 and clip (2).mp4 now exist, so the next free counter is 3.
    QCOMPARE(item.targetFilePath(), m_dir.filePath("clip (3).mp4"));
}

void tst_VideoItem::targetFolders_data()
{
    // Expected folders are relative to the temporary directory; HOME is moved there so the desktop
    // and documents locations resolve inside it.
    QTest::addColumn<Enums::TargetFolderType>("type");
    QTest::addColumn<QString>("customFolder");
    QTest::addColumn<QString>("expectedFolder");

    QTest::newRow("input") << Enums::InputFolder << ""
                           << "in";
    QTest::newRow("subfolder") << Enums::Subfolder << ""
                               << "in/converted";
    QTest::newRow("desktop") << Enums::Desktop << ""
                             << "home/Desktop";
    QTest::newRow("documents") << Enums::Documents << ""
                               << "home/Documents";
    QTest::newRow("custom") << Enums::CustomFolder << "out/deep"
                            << "out/deep";
    // An empty custom folder falls back to the desktop folder.
    QTest::newRow("custom empty") << Enums::CustomFolder << ""
                                  << "home/Desktop";
}

void tst_VideoItem::targetFolders()
{
    QFETCH(Enums::TargetFolderType, type);
    QFETCH(QString, customFolder);
    QFETCH(QString, expectedFolder);

    // The old values are kept so the scope guard can restore them even when a comparison fails and
    // returns early.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", m_dir.filePath("home").toLocal8Bit());
    // XDG_CONFIG_HOME is moved too, so the user's own folder configuration cannot redirect the
    // desktop or documents paths.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("home/.config").toLocal8Bit());
    auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    });

    // Only the input folder is made here; every other expected folder must be created by the item
    // itself.
    QDir(m_dir.path()).mkpath("in");
    VideoItem item(QFileInfo(m_dir.filePath("in/clip.mov")));
    item.targetCodecInfo()->setFormat("mkv");
    item.setTargetFolderType(type);
    if (!customFolder.isEmpty())
        item.setTargetFolderPath(m_dir.filePath(customFolder));

    const QString path = item.targetFilePath();
    QCOMPARE(path, m_dir.filePath(expectedFolder + "/clip.mkv"));
    // targetFilePath creates the folder it returns, for example in/converted for the subfolder
    // type.
    QVERIFY(QFileInfo(m_dir.filePath(expectedFolder)).isDir());
}

void tst_VideoItem::startedItemKeepsItsOutputPath_data()
{
    // Each row is a state reached after the item has been queued, in which the output path must no
    // longer change.
    QTest::addColumn<VideoItem::State>("state");
    QTest::newRow("scheduled") << VideoItem::Scheduled;
    QTest::newRow("converting") << VideoItem::Converting;
    QTest::newRow("converted") << VideoItem::Converted;
    QTest::newRow("failed") << VideoItem::ConvertFailed;
}

void tst_VideoItem::startedItemKeepsItsOutputPath()
{
    QFETCH(VideoItem::State, state);
    QDir(m_dir.path()).mkpath("custom");
    VideoItem item(QFileInfo(m_dir.filePath("clip.mov")));
    item.targetCodecInfo()->setFormat("mp4");
    item.setTargetFolderType(Enums::CustomFolder);
    item.setTargetFolderPath(m_dir.filePath("custom"));
    // The item reaches the tested state through Imported, the state after a finished import.
    item.setState(VideoItem::Imported);
    item.setState(state);
    const QString path = item.targetFilePath();
    // The worker has written (or is writing) the output.
    touch(path);

    // A change of the default output folder reaches every item.
    item.setTargetFolderType(Enums::Subfolder);
    item.setTargetFolderPath(m_dir.filePath("other"));
    // The folder type and path changed, but a queued or finished item keeps its path, and the JSON
    // record agrees.
    QCOMPARE(item.targetFilePath(), path);
    QCOMPARE(item.toJson().toObject().value("CalcTargetName").toString(), path);
    // The subfolder setting must not even create its folder for a frozen item.
    QVERIFY(!QFileInfo::exists(m_dir.filePath("converted")));

    // Back at Imported it follows the setting again.
    item.setState(VideoItem::Imported);
    item.setTargetFolderPath(m_dir.filePath("other"));
    // Once Imported again, the next path comes from the current folder settings.
    QCOMPARE(item.targetFilePath(), m_dir.filePath("other/clip.mp4"));
}

void tst_VideoItem::formatHookSetsDefaultEncoders()
{
    VideoItem item(QFileInfo(m_dir.filePath("clip.mov")));
    item.setTargetFolderType(Enums::InputFolder);
    CodecInfo *target = item.targetCodecInfo().data();

    // Upper-case MPEG still selects encoders: mpeg2video for video and mp2 for audio.
    target->setFormat("MPEG");
    QCOMPARE(target->videoStream().name, QStringLiteral("mpeg2video"));
    QCOMPARE(target->audioStream().name, QStringLiteral("mp2"));
    // A format stored in upper case still gives the lower-case suffix.
    QCOMPARE(item.targetFilePath(), m_dir.filePath("clip.mpeg"));

    // A preset that changes the format ends with that format's encoders.
    PresetInfo preset;
    // The preset names its own encoders, but switching the format to webm replaces them with that
    // format's defaults, libvpx and libvorbis.
    preset.extension = "webm";
    preset.video.name = "h264_mf";
    preset.audio.name = "aac_mf";
    item.applyPreset(&preset);
    QCOMPARE(target->videoStream().name, QStringLiteral("libvpx"));
    QCOMPARE(target->audioStream().name, QStringLiteral("libvorbis"));
    QCOMPARE(item.targetFilePath(), m_dir.filePath("clip.webm"));

    // An unknown format clears both encoder names instead of keeping the previous ones.
    target->setFormat("xyz");
    QCOMPARE(target->videoStream().name, QString());
    QCOMPARE(target->audioStream().name, QString());
}

void tst_VideoItem::taskKeepsTheContainersChannels_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("channels");
    // The channel count that reaches the worker task; 0 is passed through unchanged as "same as
    // the source".
    QTest::addColumn<int>("sent");

    // The audio of MPEG files (mp2), MP3 and WMA carries at most two channels.
    QTest::newRow("mpeg, six channels") << "MPEG" << 6 << 2;
    QTest::newRow("mp3, six channels") << "mp3" << 6 << 2;
    // mp4 has no such limit, so six channels are sent as six.
    QTest::newRow("mp4, six channels") << "mp4" << 6 << 6;
    QTest::newRow("mpeg, as the source") << "mpeg" << 0 << 0;
}

void tst_VideoItem::taskKeepsTheContainersChannels()
{
    QFETCH(QString, format);
    QFETCH(int, channels);
    QFETCH(int, sent);

    VideoItem item(QFileInfo(m_dir.filePath("clip.mov")));
    item.targetCodecInfo()->setFormat(format);
    item.targetCodecInfo()->setChannelCount(channels);
    // The queue takes it through the interface the link's end sees.
    const TranscodingInfo task = static_cast<WorkerTaskItem &>(item).takeTask();
    QCOMPARE(task.container, format);
    // A single audio stream is expected in the task.
    QCOMPARE(task.audio.size(), 1);
    QCOMPARE(task.audio.first().channels, sent);
}

void tst_VideoItem::presetFitsTheSource_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<bool>("sourceAudio");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QSize>("presetSize");
    // Whether applyPreset returns true; on false the target format and size must stay as they
    // were.
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("size");

    const QSize hd(1280, 720);
    const QSize portrait(720, 1280);
    // A landscape source takes the preset size as given, 1280x720.
    QTest::newRow("landscape source")
            << QSize(1920, 1080) << true << "mp4" << hd << true << "mp4" << hd;
    // A portrait source swaps the preset's width and height, so 1280x720 becomes 720x1280.
    QTest::newRow("portrait source turns the size")
            << portrait << true << "mp4" << hd << true << "mp4" << portrait;
    QTest::newRow("square source keeps it")
            << QSize(720, 720) << true << "mp4" << hd << true << "mp4" << hd;
    // An empty preset size keeps the current target size, here the source's 720x1280.
    QTest::newRow("same size preset")
            << portrait << false << "mov" << QSize() << true << "mov" << portrait;
    // An empty source size means audio only, so a preset with a frame size is refused and the
    // target stays mp3.
    QTest::newRow("audio-only source refuses video")
            << QSize() << true << "mp4" << hd << false << "mp3" << QSize();
    // An audio preset with no frame size fits an audio-only source.
    QTest::newRow("audio-only source takes audio")
            << QSize() << true << "m4a" << QSize() << true << "m4a" << QSize();
}

void tst_VideoItem::presetFitsTheSource()
{
    QFETCH(QSize, source);
    QFETCH(bool, sourceAudio);
    QFETCH(QString, extension);
    QFETCH(QSize, presetSize);
    QFETCH(bool, applied);
    QFETCH(QString, format);
    QFETCH(QSize, size);

    VideoItem item(QFileInfo(m_dir.filePath("clip.mov")));
    item.sourceCodecInfo()->setResolution(source);
    if (sourceAudio) {
        // With sourceAudio set, the source gets a sample rate and two channels, so it has an audio
        // stream.
        item.sourceCodecInfo()->setSamplerate(48000);
        item.sourceCodecInfo()->setChannelCount(2);
    }
    item.targetCodecInfo()->setResolution(source);
    // Audio-only rows start from an mp3 target, video rows from mkv, so a refused preset leaves a
    // known format.
    item.targetCodecInfo()->setFormat(source.isEmpty() ? "mp3" : "mkv");

    PresetInfo preset;
    preset.extension = extension;
    preset.video.resolution = presetSize;
    QCOMPARE(item.applyPreset(&preset), applied);
    QCOMPARE(item.targetCodecInfo()->format(), format);
    QCOMPARE(item.targetCodecInfo()->resolution(), size);
}

void tst_VideoItem::trimRules_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("trimmed");

    // Tolerance is 50000 ticks, 5 ms: a start below it counts as the beginning and an end within
    // it counts as the end.
    const qint64 d = TenSeconds;
    QTest::newRow("unset") << qint64(-1) << qint64(-1) << false;
    QTest::newRow("whole") << qint64(0) << d << false;
    // 2 ms cut at each end is inside the tolerance, so the item is not trimmed.
    QTest::newRow("within tolerance") << qint64(20000) << d - 20000 << false;
    // A start of exactly 50000 ticks is trimmed, while 49999 is not.
    QTest::newRow("start at tolerance") << qint64(50000) << d << true;
    QTest::newRow("start below tolerance") << qint64(49999) << d << false;
    // An end 50000 ticks before the duration is still the end; 50001 before it counts as a trim.
    QTest::newRow("end at tolerance") << qint64(0) << d - 50000 << false;
    QTest::newRow("end beyond tolerance") << qint64(0) << d - 50001 << true;
    // A zero end is treated as unset, not as an empty range.
    QTest::newRow("end zero") << qint64(0) << qint64(0) << false;
    // A trim with an unset start counts as no trim, even though the end is set.
    QTest::newRow("start unset") << qint64(-1) << d / 2 << false;
}

void tst_VideoItem::trimRules()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(bool, trimmed);

    VideoItem item(QFileInfo("clip.mov"));
    item.setDuration(TenSeconds);
    item.setTrim(start, end);
    QCOMPARE(item.isTrimmed(), trimmed);
    // trimmedDuration is end minus start only for a real trim, otherwise the full duration, e.g.
    // 10 s for "whole".
    QCOMPARE(item.trimmedDuration(), trimmed ? end - start : TenSeconds);
}

void tst_VideoItem::durationFillsAnUnsetTrim()
{
    VideoItem item(QFileInfo("clip.mov"));
    QSignalSpy trimSpy(&item, &VideoItem::trimChanged);
    // A duration arriving while the trim is unset fills the trim with 0..duration without emitting
    // trimChanged; the count below is 1 only because of the first setTrim.
    item.setDuration(TenSeconds);
    QCOMPARE(item.trim(), qMakePair(qint64(0), TenSeconds));

    item.setTrim(100, 200);
    // Setting the same range again emits nothing.
    item.setTrim(100, 200);
    QCOMPARE(trimSpy.count(), 1);
    // A later duration leaves an explicit trim alone and emits nothing.
    item.setDuration(2 * TenSeconds);
    QCOMPARE(item.trim(), qMakePair(qint64(100), qint64(200)));
    QCOMPARE(item.duration(), 2 * TenSeconds);
    QCOMPARE(trimSpy.count(), 1);
}

void tst_VideoItem::compressionLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("bitrate");

    // Each level sets the video quality and the target bitrate; level 1 gives 4 Mbit/s, as the
    // JSON test shows.
    QTest::newRow("0") << 0 << 50 << 3000000;
    QTest::newRow("3") << 3 << 110 << 8000000;
    QTest::newRow("4") << 4 << 130 << 12000000;
}

void tst_VideoItem::compressionLevel()
{
    QFETCH(int, level);
    QFETCH(int, quality);
    QFETCH(int, bitrate);

    VideoItem item(QFileInfo("clip.mov"));
    CodecInfo *target = item.targetCodecInfo().data();
    QSignalSpy bitrateSpy(target, &CodecInfo::bitrateChanged);
    QSignalSpy qualitySpy(target, &CodecInfo::qualityChanged);

    item.setCompressionLevel(level);
    // The repeated call makes no second bitrate signal.
    item.setCompressionLevel(level);

    QCOMPARE(item.compressionLevel(), level);
    QCOMPARE(target->videoStream().quality, quality);
    QCOMPARE(target->bitrate(), bitrate);
    QCOMPARE(bitrateSpy.count(), 1);
    // The quality value changes without a qualityChanged signal.
    QCOMPARE(qualitySpy.count(), 0);
}

void tst_VideoItem::importedResetsProgress()
{
    VideoItem item(QFileInfo("clip.mov"));
    // The item reaches Imported before setProgress, since moving to Imported sets progress to 0.
    item.setState(VideoItem::Imported);
    // Progress is per mille, so 400 means 40 percent.
    item.setProgress(400);
    QSignalSpy stateSpy(&item, &VideoItem::stateChanged);
    QSignalSpy progressSpy(&item, &VideoItem::progressChanged);

    // Re-entering the current state emits no stateChanged but still resets progress to 0 with one
    // progressChanged.
    item.setState(VideoItem::Imported);
    QCOMPARE(stateSpy.count(), 0);
    QCOMPARE(progressSpy.count(), 1);
    QCOMPARE(progressSpy.first().first().toInt(), 0);

    item.setState(VideoItem::Scheduled);
    QCOMPARE(stateSpy.count(), 1);
    // stateChanged carries the new state first and the old state second.
    QCOMPARE(stateSpy.first().at(0).value<VideoItem::State>(), VideoItem::Scheduled);
    QCOMPARE(stateSpy.first().at(1).value<VideoItem::State>(), VideoItem::Imported);
    // Progress is already 0, so no signal.
    item.setProgress(0);
    QCOMPARE(progressSpy.count(), 1);
}

void tst_VideoItem::conversionTiming()
{
    VideoItem item(QFileInfo("clip.mov"));
    item.setState(VideoItem::Imported);
    // Set after Imported because entering Imported resets progress to 0.
    item.setProgress(500);

    item.setState(VideoItem::Converting);
    m_now += 4 * Second;
    // Pausing keeps the clock running: the 4 s before and the 6 s after both count, giving 10 s.
    item.setPaused(true); // a paused item stays Converting
    m_now += 6 * Second;
    // Scheduled time is not counted; the 5 s before the next Converting are excluded.
    item.setState(VideoItem::Scheduled);
    m_now += 5 * Second;
    item.setState(VideoItem::Converting);
    // Elapsed converting time is 10 + 10 = 20 s; remaining = 20 s x (1000 - 500) / 500 = 20 s.
    m_now += 10 * Second;

    // At 500 per mille the remaining time equals the elapsed time.
    QCOMPARE(item.remainingTime(), 20 * Second);
    item.setState(VideoItem::Converted);
    // After Converted the elapsed time is frozen, so a minute later the estimate is still 20 s.
    m_now += 60 * Second;
    QCOMPARE(item.remainingTime(), 20 * Second);

    // Returning to Imported drops the timing, so even at 500 per mille there is no estimate.
    item.setState(VideoItem::Imported);
    item.setProgress(500);
    QCOMPARE(item.remainingTime(), qint64(-1));
}

void tst_VideoItem::estimatesNeedProgress()
{
    VideoItem item(QFileInfo("clip.mov"));
    item.targetCodecInfo()->setResolution(QSize(1000, 500));
    item.setDuration(TenSeconds);
    item.setState(VideoItem::Converting);
    m_now += 10 * Second;

    // At 10 per mille or below there is no estimate and no rate.
    item.setProgress(10);
    QCOMPARE(item.remainingTime(), qint64(-1));
    QCOMPARE(item.processingRate(), 0.0);

    item.setProgress(11);
    const qint64 e = 10 * Second;
    // Remaining = elapsed x 1000 / progress - elapsed in integer ms: 10000 x 1000 / 11 = 909090,
    // minus 10000, gives 899090 ms.
    QCOMPARE(item.remainingTime(), 1000 * e / 11 - e);
    // 500,000 pixels x 10^8 (100 ns) x 11 / (10^4 ms x 10^9)
    QCOMPARE(item.processingRate(), 55.0);
}

void tst_VideoItem::overlaysStoreOnlyChanges()
{
    VideoItem item(QFileInfo("clip.mov"));
    QSignalSpy spy(&item, &VideoItem::watermarkChanged);

    // Clearing a watermark that is already null emits nothing.
    item.setWatermark(PipObjectPtr());
    QCOMPARE(spy.count(), 0);

    PipObjectPtr first(new PipObject);
    first->setText("one");
    item.setWatermark(first);
    QCOMPARE(spy.count(), 1);

    // An equal copy is no change; the item keeps its own object.
    item.setWatermark(first->clone());
    QCOMPARE(spy.count(), 1);
    // The item compares the new watermark with the stored one by value and keeps the stored object
    // when they are equal.
    QCOMPARE(item.watermark().data(), first.data());

    PipObjectPtr second = first->clone();
    second->setText("two");
    item.setWatermark(second);
    QCOMPARE(spy.count(), 2);
    // For a real change the signal carries the new object itself, not a copy.
    QCOMPARE(spy.last().first().value<PipObjectPtr>().data(), second.data());

    QSignalSpy subtitlesSpy(&item, &VideoItem::subtitlesChanged);
    item.setSubtitles(second);
    item.setSubtitles(PipObjectPtr());
    // Setting and clearing the subtitles both count as changes, so two signals.
    QCOMPARE(subtitlesSpy.count(), 2);
    QVERIFY(item.subtitles().isNull());
}

void tst_VideoItem::hasVideo_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<bool>("expected");

    QTest::newRow("video") << "mp4" << QSize(640, 480) << QSize(320, 240) << true;
    // The SWF check ignores case, and an SWF source never counts as video.
    QTest::newRow("swf upper case") << "SWF" << QSize(640, 480) << QSize(320, 240) << false;
    QTest::newRow("audio source") << "mp3" << QSize() << QSize(320, 240) << false;
    // A target frame with zero width counts as no video.
    QTest::newRow("empty target") << "mp4" << QSize(640, 480) << QSize(0, 240) << false;
}

void tst_VideoItem::hasVideo()
{
    QFETCH(QString, format);
    QFETCH(QSize, source);
    QFETCH(QSize, target);
    QFETCH(bool, expected);

    VideoItem item(QFileInfo("clip.mov"));
    item.sourceCodecInfo()->setFormat(format);
    item.sourceCodecInfo()->setResolution(source);
    item.targetCodecInfo()->setResolution(target);
    QCOMPARE(item.hasVideo(), expected);
    // isSourceNotSwf compares the lower-cased source format with swf.
    QCOMPARE(item.isSourceNotSwf(), format.toLower() != "swf");
}

void tst_VideoItem::writesVideo_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<bool>("expected");

    QTest::newRow("video") << "mp4" << QSize(640, 480) << QSize(320, 240) << true;
    // An audio format writes no video, whatever the frame sizes.
    QTest::newRow("audio format") << "mp3" << QSize(640, 480) << QSize(320, 240) << false;
    QTest::newRow("no frame size") << "mp4" << QSize(640, 480) << QSize() << false;
    // A video format given a size in the output settings writes sound alone.
    QTest::newRow("source without a picture") << "mp4" << QSize() << QSize(1280, 720) << false;
}

void tst_VideoItem::writesVideo()
{
    QFETCH(QString, format);
    QFETCH(QSize, source);
    QFETCH(QSize, target);
    QFETCH(bool, expected);

    // The source is named clip.wav; only the sizes and the target format set below decide the
    // result.
    VideoItem item(QFileInfo("clip.wav"));
    item.sourceCodecInfo()->setResolution(source);
    item.targetCodecInfo()->setFormat(format);
    item.targetCodecInfo()->setResolution(target);
    QCOMPARE(item.writesVideo(), expected);

    // A stored item, which the history shows, answers the same once loaded.
    VideoItem loaded{QFileInfo()};
    QVERIFY(loaded.loadFromJson(item.toJson()));
    QCOMPARE(loaded.writesVideo(), expected);
}

void tst_VideoItem::jsonRoundTrip()
{
    VideoItem item(QFileInfo(m_dir.filePath("clip.mov")));
    item.setTargetFolderType(Enums::InputFolder);
    item.sourceCodecInfo()->setFormat("mov");
    item.sourceCodecInfo()->setResolution(QSize(1920, 1080));
    item.targetCodecInfo()->setFormat("mkv");
    item.targetCodecInfo()->setResolution(QSize(1280, 720));
    item.setCompressionLevel(1);
    // A 64-bit duration larger than any 32-bit value, to check it survives the JSON round trip.
    const qint64 longDuration = Q_INT64_C(123456789012345);
    item.setDuration(longDuration);
    // Start and end lie far past the tolerance, so this is a real trim.
    item.setTrim(5000000000, longDuration - 1);
    item.setTargetName("out");
    item.setUseAudio(false);
    // Imported then Converted, so the target path is frozen before it is read.
    item.setState(VideoItem::Imported);
    item.setState(VideoItem::Converted);
    const QString path = item.targetFilePath();

    const QJsonObject json = item.toJson().toObject();
    // Twelve keys, the same ones that jsonMissingKey_data lists as required.
    QCOMPARE(json.size(), 12);
    // The id is stored as a lower-case UUID in braces.
    QVERIFY(QRegularExpression(
                    "^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$")
                    .match(json.value("ItemId").toString())
                    .hasMatch());
    // The state is stored as its integer value; Converted is expected as 7.
    QCOMPARE(json.value("ItemState").toInt(), 7);
    // Durations and trim points are stored as decimal strings, not JSON numbers.
    QCOMPARE(json.value("SourceDuration").toString(), QStringLiteral("123456789012345"));
    QCOMPARE(json.value("TrimStart").toString(), QStringLiteral("5000000000"));
    QCOMPARE(json.value("CalcTargetName").toString(), path);
    QCOMPARE(json.value("UseAudio").toBool(), false);

    VideoItem loaded{QFileInfo()};
    // The spies are attached before loading, to show loadFromJson fills the item without emitting
    // any change signal.
    AllSignals spies(&loaded);
    QVERIFY(loaded.loadFromJson(json));
    QCOMPARE(spies.total(), 0);

    QCOMPARE(loaded.id(), item.id());
    QCOMPARE(loaded.state(), VideoItem::Converted);
    QCOMPARE(loaded.sourceFileInfo().absoluteFilePath(), m_dir.filePath("clip.mov"));
    QCOMPARE(loaded.sourceCodecInfo()->resolution(), QSize(1920, 1080));
    QCOMPARE(loaded.targetCodecInfo()->format(), QStringLiteral("mkv"));
    QCOMPARE(loaded.targetCodecInfo()->resolution(), QSize(1280, 720));
    // Bitrate 4000000 comes from compression level 1, restored with the target codec.
    QCOMPARE(loaded.targetCodecInfo()->bitrate(), 4000000);
    QCOMPARE(loaded.duration(), longDuration);
    QCOMPARE(loaded.trim(), item.trim());
    QCOMPARE(loaded.targetName(), QStringLiteral("out"));
    QCOMPARE(loaded.compressionLevel(), 1);
    QVERIFY(!loaded.useAudio());
    // The frozen path from CalcTargetName is used again, not recomputed from the folder settings.
    QCOMPARE(loaded.targetFilePath(), path);
    // Serialising the loaded item gives back the identical object.
    QCOMPARE(loaded.toJson().toObject(), json);
}

void tst_VideoItem::jsonMissingKey_data()
{
    QTest::addColumn<QString>("key");
    // Each row removes one of the twelve keys written by toJson.
    for (const char *key : {"ItemId", "ItemState", "SourcePath", "SourceCodecInfo",
                            "SourceDuration", "TargetName", "CalcTargetName", "TargetCodecInfo",
                            "CompressionLevel", "TrimStart", "TrimEnd", "UseAudio"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

void tst_VideoItem::jsonMissingKey()
{
    QFETCH(QString, key);

    VideoItem item(QFileInfo(m_dir.filePath("clip.mov")));
    QJsonObject json = item.toJson().toObject();
    json.remove(key);

    VideoItem loaded{QFileInfo()};
    AllSignals spies(&loaded);
    // The critical message must name the missing key in quotes; without this expectation the
    // message would fail the test.
    QTest::ignoreMessage(QtCriticalMsg,
                         qPrintable("Can't parse json, Video object has no required key: \"" + key
                                    + "\""));
    QVERIFY(!loaded.loadFromJson(json));
    // A failed load emits nothing.
    QCOMPARE(spies.total(), 0);
    // The loaded item keeps its own id, so nothing was taken from the partial record.
    QVERIFY(loaded.id() != item.id());
}

void tst_VideoItem::jsonNotAnObject()
{
    VideoItem item{QFileInfo()};
    QTest::ignoreMessage(QtCriticalMsg, "Can't parse json, Video item must be an object");
    // A string holding braces is still a JSON string, not an object, and is rejected.
    QVERIFY(!item.loadFromJson(QJsonValue(QStringLiteral("{}"))));

    // A broken codec record rejects the item as well.
    VideoItem source(QFileInfo("clip.mov"));
    QJsonObject json = source.toJson().toObject();
    // An empty codec object lacks the CodecInfo keys, so the item is rejected even with all its
    // own keys present.
    json.insert("TargetCodecInfo", QJsonObject());
    // The pattern matches only part of the message, so the codec's exact key name need not be
    // fixed here.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("CodecInfo object has no required key"));
    QVERIFY(!item.loadFromJson(json));
}

// A GUI-less test main: the item and the signal spies need no window system.
QTEST_GUILESS_MAIN(tst_VideoItem)

#include "tst_videoitem.moc"
