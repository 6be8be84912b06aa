/*
 * Checks the fixed catalogue held by PresetsRepo: the order of its groups and subgroups, its size,
 * the field values of chosen rows, text filtering, the recent list and icon path lookup. The find
 * and rowCount helpers walk the subgroup and preset lists returned by presets(). One repo in
 * m_repo is shared by all slots, so presetsFilter clears its recent list after each row, while
 * recentList builds its own repo. Icons are also checked to load as SVG resources, and the pointer
 * types are checked to round-trip through QVariant.
 */
#include "datamodel/presetsrepo.h"

#include <QFile>
#include <QSvgRenderer>
#include <QtTest>

// Qt Test runs each private slot as a test; a slot ending in _data supplies the table rows that
// the slot of the same name reads with QFETCH and QTEST.
class tst_PresetsRepo : public QObject
{
    Q_OBJECT

private slots:
    void groupsAndCatalogueSize();
    void rows_data();
    void rows();
    void presetsFilter_data();
    void presetsFilter();
    void recentList();
    void icons_data();
    void icons();
    void unknownGroupIcon();
    void everyIconIsAResource();
    void pointersTravelInVariants();

private:
    // Returns the first preset whose presetKey equals key, searching groups, then subgroups, then
    // presets in the order presets() yields them; returns nullptr when nothing matches.
    PresetInfoPointer find(const QString &key) const;
    // Counts presets, not subgroups: two pairs holding 3 and 4 presets give 7.
    static int rowCount(const QList<PresetsRepo::SubgroupPresets> &pairs);

    // Default-constructed once and shared by every slot, so any recent list set on it stays until
    // it is reset.
    PresetsRepo m_repo;
};

PresetInfoPointer tst_PresetsRepo::find(const QString &key) const
{
    // The empty filter makes presets() return every row of the group; a nullptr result lets rows()
    // report the missing key through QVERIFY2.
    for (const QString &group : m_repo.groups()) {
        for (const auto &pair : m_repo.presets(group, QString())) {
            for (PresetInfoPointer preset : pair.second) {
                if (PresetsRepo::presetKey(preset) == key)
                    return preset;
            }
        }
    }
    return nullptr;
}

int tst_PresetsRepo::rowCount(const QList<PresetsRepo::SubgroupPresets> &pairs)
{
    int count = 0;
    for (const auto &pair : pairs)
        count += pair.second.size();
    return count;
}

void tst_PresetsRepo::groupsAndCatalogueSize()
{
    // Recent is listed first even though a fresh repo has no recent entries.
    QCOMPARE(m_repo.groups(), (QStringList{"Recent", "Video", "Audio", "Devices"}));
    const auto video = m_repo.presets(QStringLiteral("Video"), QString());
    const auto audio = m_repo.presets(QStringLiteral("Audio"), QString());
    const auto devices = m_repo.presets(QStringLiteral("Devices"), QString());
    // Recent is left out of the total. The filter rows below give 28 for Video and 16 for Audio,
    // so Devices holds 15: 28 + 16 + 15 = 59.
    QCOMPARE(rowCount(video) + rowCount(audio) + rowCount(devices), 59);

    QStringList subgroups;
    // The subgroup names are joined across groups and compared as one list, so their order is
    // pinned as well as their membership.
    for (const auto &list : {video, audio, devices}) {
        for (const auto &pair : list)
            subgroups << pair.first;
    }
    QCOMPARE(subgroups,
             (QStringList{"MP4", "MOV", "AVI", "WEBM", "MKV", "MPEG", "MP3", "WAV", "WMA", "M4A",
                          "Apple", "Samsung", "Huawei", "Xiaomi", "LG", "Sony", "Microsoft"}));

    // First and last rows of the catalogue.
    QCOMPARE(PresetsRepo::presetKey(video.first().second.first()),
             QStringLiteral("Video-MP4-Same as source"));
    // last() on both levels reaches the final row of the last group.
    QCOMPARE(PresetsRepo::presetKey(devices.last().second.last()),
             QStringLiteral("Devices-Microsoft-Xbox"));
}

void tst_PresetsRepo::rows_data()
{
    // The integer columns are int, so rows() casts each numeric field to int before comparing with
    // QTEST.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("videoLabel");
    QTest::addColumn<QString>("videoEncoder");
    QTest::addColumn<int>("videoBitrate");
    QTest::addColumn<QSize>("resolution");
    QTest::addColumn<double>("framerate");
    QTest::addColumn<QString>("audioLabel");
    QTest::addColumn<QString>("audioEncoder");
    QTest::addColumn<int>("audioBitrate");
    QTest::addColumn<int>("samplerate");
    QTest::addColumn<int>("channels");

    const QString video = QStringLiteral(":/svg/presets/video.svg");
    const QString audio = QStringLiteral(":/svg/presets/audio.svg");
    // The middle character is not a Latin C, so these rows only pass if the catalogue stores the
    // label with that exact character; a plain "AC3" would fail them.
    const QString cyrillicAc3 = QStringLiteral("A") + QChar(0x0421) + QStringLiteral("3");

    // "Same as source" rows store zero video bitrate, a 0x0 size and a zero framerate. Most of
    // them also store zero samplerate and channels; the MPEG row keeps 2 channels.
    QTest::newRow("first") << "Video-MP4-Same as source" << video << "mp4"
                           << "H264"
                           << "h264_mf" << 0 << QSize(0, 0) << 0.0 << "AAC"
                           << "aac_mf" << 256 << 0 << 0;
    QTest::newRow("640P") << "Video-MP4-640P" << video << "mp4"
                          << "H264"
                          << "h264_mf" << 5000000 << QSize(960, 640) << 30.0 << "AAC"
                          << "aac_mf" << 128 << 48000 << 2;
    QTest::newRow("MOV 4K") << "Video-MOV-4K Video" << video << "mov"
                            << "H264"
                            << "h264_mf" << 12000000 << QSize(3840, 2160) << 30.0 << "AAC"
                            << "aac_mf" << 320 << 48000 << 2;
    QTest::newRow("AVI latin AC3") << "Video-AVI-Same as source" << video << "avi"
                                   << "H264"
                                   << "h264_mf" << 0 << QSize(0, 0) << 0.0 << "AC3"
                                   << "ac3_mf" << 256 << 0 << 0;
    QTest::newRow("AVI cyrillic AC3") << "Video-AVI-HD 1080P" << video << "avi"
                                      << "H264"
                                      << "h264_mf" << 9000000 << QSize(1920, 1080) << 30.0
                                      << cyrillicAc3 << "ac3_mf" << 256 << 48000 << 2;
    QTest::newRow("AVI SD 420P") << "Video-AVI-SD 420P" << video << "avi"
                                 << "H264"
                                 << "h264_mf" << 6000000 << QSize(1280, 720) << 30.0 << cyrillicAc3
                                 << "ac3_mf" << 128 << 48000 << 2;
    QTest::newRow("WEBM vorbis") << "Video-WEBM-Same as source" << video << "webm"
                                 << "WEBM"
                                 << "libvpx" << 0 << QSize(0, 0) << 0.0 << "VORBIS"
                                 << "vorbis" << 256 << 0 << 0;
    QTest::newRow("WEBM SD 420P") << "Video-WEBM-SD 420P" << video << "webm"
                                  << "WEBM"
                                  << "libvpx" << 6000000 << QSize(1280, 720) << 30.0 << "VORBIS"
                                  << "libvorbis" << 256 << 48000 << 2;
    QTest::newRow("MKV SD 420P") << "Video-MKV-SD 420P" << video << "mkv"
                                 << "H264"
                                 << "h264_mf" << 6000000 << QSize(1280, 720) << 30.0 << "AAC"
                                 << "aac_mf" << 256 << 48000 << 2;
    QTest::newRow("MPEG same") << "Video-MPEG-Same as source" << video << "mpeg"
                               << "MPEG"
                               << "mpeg2video" << 0 << QSize(0, 0) << 0.0 << "MP2"
                               << "mp2" << 256 << 0 << 2;
    QTest::newRow("MPEG SD 420P") << "Video-MPEG-SD 420P" << video << "mpeg"
                                  << "MPEG"
                                  << "mpeg2video" << 6000000 << QSize(1280, 720) << 25.0 << "MP2"
                                  << "mp2" << 128 << 44100 << 2;
    // Audio-only rows have empty video label and encoder and the invalid QSize() (-1 x -1), which
    // QCOMPARE tells apart from the QSize(0, 0) of the video rows.
    QTest::newRow("WAV low") << "Audio-WAV-Low Quality" << audio << "wav"
                             << ""
                             << "" << 0 << QSize() << 0.0 << "WAV"
                             << "pcm_s16le" << 0 << 11025 << 2;
    QTest::newRow("M4A same") << "Audio-M4A-Same as source" << audio << "m4a"
                              << ""
                              << "" << 0 << QSize() << 0.0 << "AAC"
                              << "aac_mf" << 320 << 0 << 0;
    // Device rows carry a device-specific icon instead of video.svg.
    QTest::newRow("iPhone 6-8") << "Devices-Apple-IPhone 6-8"
                                << ":/svg/presets/apple-iphone.svg"
                                << "mp4"
                                << "H264"
                                << "h264_mf" << 6000000 << QSize(1280, 720) << 30.0 << "AAC"
                                << "aac_mf" << 192 << 44100 << 2;
    // The name holds dashes and brackets; find compares whole keys, so these cause no mismatch.
    QTest::newRow("key with brackets")
            << "Devices-Apple-IPhone 10-14 (4K)"
            << ":/svg/presets/apple-iphone.svg"
            << "mp4"
            << "H264"
            << "h264_mf" << 12000000 << QSize(3840, 2160) << 30.0 << "AAC"
            << "aac_mf" << 320 << 48000 << 2;
    QTest::newRow("Xiaomi") << "Devices-Xiaomi-Note 8-11"
                            << ":/svg/presets/xiaomi-mobile.svg"
                            << "mp4"
                            << "H264"
                            << "h264_mf" << 9000000 << QSize(1920, 1080) << 30.0 << "AAC"
                            << "aac_mf" << 256 << 44100 << 2;
    QTest::newRow("last") << "Devices-Microsoft-Xbox"
                          << ":/svg/presets/windows-xbox.svg"
                          << "mp4"
                          << "H264"
                          << "h264_mf" << 9000000 << QSize(1920, 1080) << 30.0 << "AAC"
                          << "aac_mf" << 256 << 48000 << 2;
}

// QTEST compares each field with the column of the same name in the current row.
void tst_PresetsRepo::rows()
{
    QFETCH(QString, key);
    PresetInfoPointer preset = find(key);
    QVERIFY2(preset, qPrintable(key));
    QTEST(preset->icon, "icon");
    QTEST(preset->extension, "extension");
    QTEST(preset->videoLabel, "videoLabel");
    QTEST(preset->video.name, "videoEncoder");
    QTEST(int(preset->video.bitrate), "videoBitrate");
    QTEST(preset->video.resolution, "resolution");
    QTEST(preset->video.framerate, "framerate");
    // The quality and reserved fields are not table columns; every row must keep them at zero.
    QCOMPARE(preset->video.quality, 0);
    QCOMPARE(preset->video.reserved1, 0);
    QCOMPARE(preset->video.reserved2, 0);
    QTEST(preset->audioLabel, "audioLabel");
    QTEST(preset->audio.name, "audioEncoder");
    QTEST(int(preset->audio.bitrate), "audioBitrate");
    QTEST(int(preset->audio.samplerate), "samplerate");
    QTEST(int(preset->audio.channels), "channels");
}

void tst_PresetsRepo::presetsFilter_data()
{
    // The recent column is applied with setRecent before presets() runs, so Recent rows can be
    // tested through the same path.
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("recent");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("subgroups");

    const QStringList none;
    const QStringList videoSubgroups{"MP4", "MOV", "AVI", "WEBM", "MKV", "MPEG"};
    QTest::newRow("video, no filter") << "Video"
                                      << "" << none << 28 << videoSubgroups;
    // "hd" and "HD" both give 12 rows, so matching ignores case.
    QTest::newRow("hd lower case") << "Video"
                                   << "hd" << none << 12 << videoSubgroups;
    QTest::newRow("HD upper case") << "Video"
                                   << "HD" << none << 12 << videoSubgroups;
    QTest::newRow("1080 by name") << "Video"
                                  << "1080" << none << 6 << videoSubgroups;
    // Device names do not all contain "1080", yet 10 rows match, spread over every device
    // subgroup, so the resolution is searched as text too.
    QTest::newRow("1080 by size") << "Devices"
                                  << "1080" << none << 10
                                  << QStringList{"Apple", "Samsung", "Huawei",   "Xiaomi",
                                                 "LG",    "Sony",    "Microsoft"};
    // WEBM and MPEG drop out, so subgroups left with no matching row are left out of the result.
    QTest::newRow("encoder h264") << "Video"
                                  << "h264" << none << 20
                                  << QStringList{"MP4", "MOV", "AVI", "MKV"};
    // The extension "mp4" and the subgroup name "WMA" find nothing, so the container and subgroup
    // names are not searched.
    QTest::newRow("container not searched") << "Video"
                                            << "mp4" << none << 0 << QStringList();
    QTest::newRow("label not searched") << "Audio"
                                        << "wma" << none << 0 << QStringList();
    // All 16 audio rows match, and each has the invalid QSize() as its resolution.
    QTest::newRow("invalid size text")
            << "Audio"
            << "-1 -1" << none << 16 << QStringList{"MP3", "WAV", "WMA", "M4A"};
    // An unknown group yields an empty list, and no message is expected.
    QTest::newRow("unknown group") << "Web"
                                   << "" << none << 0 << QStringList();
    QTest::newRow("empty recent") << "Recent"
                                  << "" << none << 0 << QStringList();
    // A lower-case group name finds nothing even with a recent entry, so group names match with
    // case.
    QTest::newRow("recent, lower case group")
            << "recent"
            << "" << QStringList{"Video-MP4-HD 720P"} << 0 << QStringList();
    // Five entries give three rows: the unknown key is dropped, the repeated key is shown once,
    // and the rows follow catalogue order (MP4, MP3, LG) rather than list order.
    QTest::newRow("recent in catalogue order, once each")
            << "Recent"
            << ""
            << QStringList{"Devices-LG-TV", "Video-MP4-HD 720P", "nonsense", "Devices-LG-TV",
                           "Audio-MP3-Low Quality"}
            << 3 << QStringList{"MP4", "MP3", "LG"};
    // The text filter also narrows the Recent group.
    QTest::newRow("recent filtered")
            << "Recent"
            << "tv" << QStringList{"Devices-LG-TV", "Video-MP4-HD 720P"} << 1 << QStringList{"LG"};
}

void tst_PresetsRepo::presetsFilter()
{
    QFETCH(QString, group);
    QFETCH(QString, filter);
    QFETCH(QStringList, recent);
    QFETCH(int, rows);
    QFETCH(QStringList, subgroups);

    m_repo.setRecent(recent);
    const auto result = m_repo.presets(group, filter);
    QCOMPARE(rowCount(result), rows);
    QStringList names;
    for (const auto &pair : result) {
        names << pair.first;
        // Each preset's own subgroup field must equal the name of the pair that holds it.
        for (PresetInfoPointer preset : pair.second)
            QCOMPARE(preset->subgroup, pair.first);
    }
    QCOMPARE(names, subgroups);
    // Clears the recent list so later slots that use m_repo see an empty Recent group.
    m_repo.setRecent({});
}

void tst_PresetsRepo::recentList()
{
    // A local repo keeps these additions out of m_repo.
    PresetsRepo repo;
    const PresetInfoPointer first
            = repo.presets(QStringLiteral("Video"), QString()).first().second.first();
    const PresetInfoPointer tv = find(QStringLiteral("Devices-LG-TV"));
    QVERIFY(tv);

    // A null pointer is ignored and adds no entry.
    repo.addRecent(nullptr);
    QVERIFY(repo.recentPresets().isEmpty());

    // Eleven additions of one preset leave 10 entries, all the same key. The list keeps
    // duplicates, while the Recent group shows a single row.
    for (int i = 0; i < 11; ++i)
        repo.addRecent(first);
    QCOMPARE(repo.recentPresets().size(), 10);
    QCOMPARE(repo.recentPresets().count(PresetsRepo::presetKey(first)), 10);
    QCOMPARE(rowCount(repo.presets(QStringLiteral("Recent"), QString())), 1);

    // A new key goes to the front and the length stays at 10.
    repo.addRecent(tv);
    QCOMPARE(repo.recentPresets().size(), 10);
    QCOMPARE(repo.recentPresets().first(), QStringLiteral("Devices-LG-TV"));

    // setRecent takes the list as it is.
    const QStringList long12{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    // setRecent applies no limit: all 12 entries are kept.
    repo.setRecent(long12);
    QCOMPARE(repo.recentPresets(), long12);
}

void tst_PresetsRepo::icons_data()
{
    // An empty groupIcon means the name is not a known group, and icons() then expects a critical
    // message. brandIcon falls back to video.svg for any name it does not know.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("groupIcon");
    QTest::addColumn<QString>("brandIcon");
    QTest::newRow("Recent") << "Recent"
                            << ":/svg/presets/group-recent.svg"
                            << ":/svg/presets/video.svg";
    // Web has a group icon although groups() does not list it.
    QTest::newRow("Web") << "Web"
                         << ":/svg/presets/group-web.svg"
                         << ":/svg/presets/video.svg";
    QTest::newRow("Audio") << "Audio"
                           << ":/svg/presets/group-audio.svg"
                           << ":/svg/presets/video.svg";
    // The lower-case "mp3" still maps to audio.svg.
    for (const char *format : {"MP3", "WAV", "WMA", "M4A", "mp3"})
        QTest::newRow(format) << format << ""
                              << ":/svg/presets/audio.svg";
    // Only a whole name of an audio container is audio.
    for (const char *name : {"", "MP", "4A"})
        QTest::newRow(qPrintable(QStringLiteral("'%1'").arg(QLatin1String(name))))
                << name << ""
                << ":/svg/presets/video.svg";
    // Video container names return video.svg, the same path as the fallback.
    for (const char *format : {"MP4", "MOV", "AVI", "WEBM", "MKV", "MPEG"})
        QTest::newRow(format) << format << ""
                              << ":/svg/presets/video.svg";
    QTest::newRow("Microsoft") << "Microsoft"
                               << ""
                               << ":/svg/presets/windows.svg";
    QTest::newRow("Android") << "Android"
                             << ""
                             << ":/svg/presets/android.svg";
    // The lower-case brand name gets the fallback, so brand matching is case-sensitive.
    QTest::newRow("apple lower case") << "apple"
                                      << ""
                                      << ":/svg/presets/video.svg";
}

void tst_PresetsRepo::icons()
{
    QFETCH(QString, name);
    QFETCH(QString, groupIcon);
    QFETCH(QString, brandIcon);
    // The expected message must be registered before the call. Qt Test fails the slot if an
    // ignored message is never emitted, so this also checks that the warning appears.
    if (groupIcon.isEmpty())
        QTest::ignoreMessage(QtCriticalMsg,
                             qPrintable(QStringLiteral("Preset group icon not found \"%1\"")
                                                .arg(name)));
    QCOMPARE(PresetsRepo::groupIcon(name), groupIcon);
    QCOMPARE(PresetsRepo::brandIcon(name), brandIcon);
}

void tst_PresetsRepo::unknownGroupIcon()
{
    // Only "Video" with a capital letter is a known group, so "video" gives an empty path plus the
    // critical message.
    QTest::ignoreMessage(QtCriticalMsg, "Preset group icon not found \"video\"");
    QVERIFY(PresetsRepo::groupIcon(QStringLiteral("video")).isEmpty());
}

void tst_PresetsRepo::everyIconIsAResource()
{
    // Collects group icons, brand icons and the icon of every catalogue row; after duplicates are
    // removed, exactly 23 distinct paths remain.
    QStringList paths;
    for (const char *group : {"Recent", "Video", "Audio", "Devices", "Web"})
        paths << PresetsRepo::groupIcon(group);
    for (const char *brand :
         {"Android", "Apple", "Huawei", "LG", "Samsung", "Sony", "Microsoft", "Xiaomi", "MP3"})
        paths << PresetsRepo::brandIcon(brand);
    for (const QString &group : m_repo.groups()) {
        for (const auto &pair : m_repo.presets(group, QString())) {
            for (PresetInfoPointer preset : pair.second)
                paths << preset->icon;
        }
    }
    paths.removeDuplicates();
    QCOMPARE(paths.size(), 23);
    for (const QString &path : paths) {
        // A valid renderer shows that the resource path exists and holds SVG that parses.
        QSvgRenderer renderer(path);
        QVERIFY2(renderer.isValid(), qPrintable(path));
    }
}

void tst_PresetsRepo::pointersTravelInVariants()
{
    // Both type names must be registered with the meta-type system before the values can go into a
    // QVariant.
    QVERIFY(QMetaType::type("PresetInfoPointer") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("PresetInfoPointersVector") != QMetaType::UnknownType);
    const PresetInfoPointersVector vector
            = m_repo.presets(QStringLiteral("Audio"), QString()).first().second;
    const QVariant variant = QVariant::fromValue(vector);
    // The vector comes back equal after storing it in a QVariant.
    QCOMPARE(variant.value<PresetInfoPointersVector>(), vector);
    // Conversion to QVariantList shows the vector is also registered as a sequential container.
    QVERIFY(variant.canConvert<QVariantList>());
    QCOMPARE(QVariant::fromValue(vector.first()).value<PresetInfoPointer>(), vector.first());
}

// Runs the tests under a QCoreApplication, without a GUI application object.
QTEST_GUILESS_MAIN(tst_PresetsRepo)
#include "tst_presetsrepo.moc"
