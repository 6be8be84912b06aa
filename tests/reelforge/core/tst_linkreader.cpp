/*
 * Checks how LinkReader, reading the link's messages from a QDataStream, ends on hand-built and
 * hostile payloads, and that tasks written with operator<< read back intact or clamped.
 * payloads_data builds each payload with RawPayload and names the stream status it must end in;
 * payloads hands it to readMessage, which reads the leading code and then calls the reader method
 * the receiver of that code would. overlaysCrossWhole sends two PipObject property maps through a
 * TranscodingInfo and compares what returns, meta types included. taskNumbersAreClamped writes
 * extreme numbers and checks the bounds the reader puts on them. initTestCase calls
 * registerSettingsMetaTypes before any row is read.
 */
#include "core/linkmessages.h"
#include "core/linkreader.h"
#include "core/transcodinginfo.h"
#include "datamodel/pip/pipobject.h"
#include "shared/settingsprovider.h"

#include <rawpayload.h>

#include <QBrush>
#include <QDataStream>
#include <QImage>
#include <QTransform>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// 2^28 = 268435456 elements, far more than the few padding bytes after it can hold; a reader
// taking the count at its word must run out of bytes or refuse the count.
const quint32 countBomb = 1u << 28;

// Reads a payload as the receiver of its code does and returns the stream's
// status afterwards.
QDataStream::Status readMessage(const QByteArray &payload)
{
    QDataStream in(payload);
    LinkReader reader(in);
    qint32 code = 0;
    // The code is read first; every later read goes on the same stream, so the status returned
    // covers the whole message.
    reader.readCode(code);
    // Codes not listed read nothing more, so their status is only that of reading the code.
    switch (code) {
    case LinkMessages::AddItem: {
        TranscodingInfo task;
        reader.readTask(task);
        break;
    }
    case LinkMessages::ItemState: {
        QUuid uid;
        qint32 state = 0;
        QVariant data;
        reader.readItemState(uid, state, data);
        break;
    }
    case LinkMessages::AbortItems:
    case LinkMessages::PauseItems:
    case LinkMessages::ResumeItems: {
        QList<QUuid> uids;
        reader.readUuidList(uids);
        break;
    }
    case LinkMessages::CrashReporterParams: {
        QStringList strings;
        reader.readStringList(strings);
        break;
    }
    default:
        break;
    }
    return in.status();
}

// A task whose only overlay property is the given one, followed by an empty
// subtitles map when the value is complete.
RawPayload overlayTask()
{
    // After the task head come the video record count, the audio record count and the overlay
    // property count, as the count rows below show: no records and one property, whose key and
    // value the caller appends.
    return std::move(RawPayload(LinkMessages::AddItem).taskHead(QUuid::createUuid())
                     << 0u << 0u << 1u);
}

// The keys become plain ints, the form the watermark and subtitles maps of TranscodingInfo hold.
QMap<int, QVariant> wireMap(const PipObject &overlay)
{
    QMap<int, QVariant> map;
    const PipObject::PropertyMap properties = overlay.properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        map.insert(int(it.key()), it.value());
    return map;
}

} // namespace

class tst_LinkReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void payloads_data();
    void payloads();
    void overlaysCrossWhole();
    void taskNumbersAreClamped();
};

void tst_LinkReader::initTestCase()
{
    registerSettingsMetaTypes();
}

void tst_LinkReader::payloads_data()
{
    QTest::addColumn<QByteArray>("payload");
    // Kept as an int so that one column can hold every QDataStream::Status value.
    QTest::addColumn<int>("status");

    const QUuid uid = QUuid::createUuid();
    const auto text = qint32(PipObject::Property::Text);
    const auto brush = qint32(PipObject::Property::ForegroundBrush);

    // The count of 2 is backed by exactly two uids, so the stream ends Ok.
    QTest::newRow("identifiers that fit")
            << (RawPayload(LinkMessages::AbortItems) << 2u << uid << uid).bytes
            << int(QDataStream::Ok);
    QTest::newRow("identifier count beyond the payload")
            << (RawPayload(LinkMessages::PauseItems) << countBomb).pad(5).bytes
            << int(QDataStream::ReadPastEnd);
    // 4 bytes of code, 4 of the count 0x7fffffff and 4 of padding make the 12 bytes.
    QTest::newRow("abort of 12 bytes")
            << (RawPayload(LinkMessages::AbortItems) << quint32(0x7fffffff)).pad(4).bytes
            << int(QDataStream::ReadPastEnd);
    QTest::newRow("strings that fit")
            << (RawPayload(LinkMessages::CrashReporterParams) << 1u << QStringLiteral("m")).bytes
            << int(QDataStream::Ok);
    QTest::newRow("string count beyond the payload")
            << (RawPayload(LinkMessages::CrashReporterParams) << countBomb).pad(5).bytes
            << int(QDataStream::ReadPastEnd);

    QTest::newRow("video record count")
            << (RawPayload(LinkMessages::AddItem).taskHead(uid) << countBomb).pad(40).bytes
            << int(QDataStream::ReadPastEnd);
    QTest::newRow("audio record count")
            << (RawPayload(LinkMessages::AddItem).taskHead(uid) << 0u << countBomb).pad(20).bytes
            << int(QDataStream::ReadPastEnd);
    QTest::newRow("overlay property count")
            << (RawPayload(LinkMessages::AddItem).taskHead(uid) << 0u << 0u << countBomb).pad(20).bytes
            << int(QDataStream::ReadPastEnd);
    // A whole QBrush value, followed by the empty subtitles map count, must read Ok.
    QTest::newRow("overlay solid brush")
            << (overlayTask() << brush << QVariant(QBrush(QColor(1, 2, 3, 4))) << 0u).bytes
            << int(QDataStream::Ok);
    // A brush as QDataStream writes it: style, colour (spec, alpha, three
    // channels, padding), transform.
    const auto brushOfSpec = [brush](qint8 spec) {
        return (overlayTask() << brush << quint32(QMetaType::QBrush) << qint8(0)
                              << quint8(Qt::SolidPattern) << spec << quint16(0x3c00)
                              << quint16(0x3c00) << quint16(0) << quint16(0) << quint16(0)
                              << QTransform() << 0u)
                .bytes;
    };
    // ExtendedRgb is the highest spec accepted; one past it and -1 must both be refused as corrupt
    // rather than read on.
    QTest::newRow("overlay brush of an extended colour")
            << brushOfSpec(qint8(QColor::ExtendedRgb)) << int(QDataStream::Ok);
    QTest::newRow("overlay brush colour of a spec past the last")
            << brushOfSpec(qint8(QColor::ExtendedRgb + 1)) << int(QDataStream::ReadCorruptData);
    QTest::newRow("overlay brush colour of a negative spec")
            << brushOfSpec(qint8(-1)) << int(QDataStream::ReadCorruptData);
    // A variant is its type id, a null flag, then the value; here the value is a list whose count
    // is countBomb.
    QTest::newRow("overlay list value")
            << (overlayTask() << text << quint32(QMetaType::QVariantList) << qint8(0) << countBomb)
                       .pad(5)
                       .bytes
            << int(QDataStream::ReadCorruptData);
    // Complete values of these types are still refused: only some variant types are taken as
    // overlay values.
    QTest::newRow("overlay string list value")
            << (overlayTask() << text << QVariant(QStringList{"a"}) << 0u).bytes
            << int(QDataStream::ReadCorruptData);
    QTest::newRow("overlay image value")
            << (overlayTask() << text << QVariant(QImage(2, 2, QImage::Format_ARGB32)) << 0u).bytes
            << int(QDataStream::ReadCorruptData);
    // A linear gradient brush whose stop count is countBomb.
    QTest::newRow("overlay gradient stops")
            << (overlayTask() << brush << quint32(QMetaType::QBrush) << qint8(0)
                              << quint8(Qt::LinearGradientPattern) << QColor(Qt::red)
                              << qint32(QGradient::LinearGradient) << qint32(QGradient::PadSpread)
                              << qint32(QGradient::LogicalMode)
                              << qint32(QGradient::ColorInterpolation) << countBomb)
                       .pad(5)
                       .bytes
            << int(QDataStream::ReadCorruptData);
    QTest::newRow("overlay texture brush")
            << (overlayTask() << brush << QVariant(QBrush(QImage(2, 2, QImage::Format_ARGB32)))
                              << 0u)
                       .bytes
            << int(QDataStream::ReadCorruptData);
    // A user type travels by name; a name the reader does not accept is corrupt even though its
    // bytes are all there.
    QTest::newRow("overlay value of a foreign type")
            << (overlayTask() << text << quint32(QMetaType::User) << qint8(0)
                              << QByteArray("Enums::PostAction") << qint32(1) << 0u)
                       .bytes
            << int(QDataStream::ReadCorruptData);
    // A 1 GiB name length with a few bytes behind it ends in ReadCorruptData, not ReadPastEnd: the
    // length is refused before any read of the name.
    QTest::newRow("overlay type name of 1 GB")
            << (overlayTask() << text << quint32(QMetaType::User) << qint8(0) << quint32(1u << 30))
                       .pad(5)
                       .bytes
            << int(QDataStream::ReadCorruptData);
    // 99 names no PipObject property, so the key is corrupt whatever value follows.
    QTest::newRow("overlay property unknown")
            << (overlayTask() << qint32(99) << QVariant(1) << 0u).bytes
            << int(QDataStream::ReadCorruptData);

    const auto report = [&uid] {
        // An item state message: uid, then state 2; each row appends the data variant.
        return std::move(RawPayload(LinkMessages::ItemState) << uid << qint32(2));
    };
    // A number as data and a null variant are accepted; the list and map rows below are refused.
    QTest::newRow("state with progress")
            << (report() << QVariant(qlonglong(500))).bytes << int(QDataStream::Ok);
    QTest::newRow("state without data") << (report() << QVariant()).bytes << int(QDataStream::Ok);
    QTest::newRow("state data list")
            << (report() << quint32(QMetaType::QVariantList) << qint8(0) << countBomb).pad(5).bytes
            << int(QDataStream::ReadCorruptData);
    QTest::newRow("state data map") << (report() << QVariant(QVariantMap{{"a", 1}})).bytes
                                    << int(QDataStream::ReadCorruptData);
    // 4 bytes of code and 7 of the uid's 16: the stream runs out inside the uid.
    QTest::newRow("state cut in its uid") << LinkMessages::itemState(uid, 2, QVariant()).left(4 + 7)
                                          << int(QDataStream::ReadPastEnd);
}

void tst_LinkReader::payloads()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, status);
    QCOMPARE(int(readMessage(payload)), status);
}

// What the overlay objects store crosses the link unchanged, enumerations
// and brushes included.
void tst_LinkReader::overlaysCrossWhole()
{
    PipObject image;
    image.setType(PipObject::ImageWatermark);
    image.setFilePath(QStringLiteral("/tmp/mark.png"));
    image.setSize(0.25);
    image.setOpacity(0.5);
    image.setLocation(PipObject::Tile);
    image.setAngle(-30);
    image.setCenterPoint(QPointF(0.2, 0.8));
    // A property set to a null variant must cross as well.
    image.setProperty(PipObject::Property::Text, QVariant());
    PipObject subtitles;
    subtitles.setType(PipObject::Subtitles);
    subtitles.setFilePath(QStringLiteral("/tmp/cues.srt"));
    subtitles.setFontFamily(QStringLiteral("DejaVu Sans"));
    subtitles.setLocation(PipObject::Aligned);
    subtitles.setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    subtitles.setForegroundBrush(QBrush(Qt::yellow));
    subtitles.setBackgroundBrush(QBrush(QColor(0, 0, 0, 128)));
    subtitles.setText(QStringLiteral("unused"));

    TranscodingInfo sent;
    sent.uid = QUuid::createUuid();
    sent.watermark = wireMap(image);
    sent.subtitles = wireMap(subtitles);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << sent;
    }
    QDataStream in(bytes);
    TranscodingInfo read;
    QVERIFY(LinkReader(in).readTask(read));
    QCOMPARE(read.watermark, sent.watermark);
    QCOMPARE(read.subtitles, sent.subtitles);
    // Enumerations must arrive as their own meta types, not as plain ints, or the maps would
    // compare unequal.
    const auto alignment = read.subtitles.value(int(PipObject::Property::Alignment));
    QCOMPARE(alignment.userType(), qMetaTypeId<Qt::Alignment>());
    QCOMPARE(read.watermark.value(int(PipObject::Property::Location)).userType(),
             qMetaTypeId<PipObject::Location>());
}

void tst_LinkReader::taskNumbersAreClamped()
{
    constexpr qint32 intMax = std::numeric_limits<qint32>::max();
    constexpr qint32 intMin = std::numeric_limits<qint32>::min();
    TranscodingInfo sent;
    // The extremes of qint64, qint32 and a NaN frame rate test each bound the reader applies.
    sent.trimStart = std::numeric_limits<qint64>::min();
    sent.trimEnd = std::numeric_limits<qint64>::max();
    VideoCodecInfo video;
    video.bitrate = intMin;
    video.quality = intMax;
    video.resolution = QSize(intMax, intMin);
    video.framerate = std::nan("");
    sent.video = {video};
    sent.audio = {AudioCodecInfo{QStringLiteral("aac"), intMax, intMax, intMin}};
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << sent;
    }

    QDataStream in(bytes);
    TranscodingInfo read;
    QVERIFY(LinkReader(in).readTask(read));
    // A century either way in 100-ns units.
    const qint64 century = qint64(100) * 365 * 24 * 3600 * 10000000;
    QCOMPARE(read.trimStart, -century);
    QCOMPARE(read.trimEnd, century);
    // INT_MIN bit rate reads as 0, INT_MAX quality as 1000, a width of INT_MAX as 16384 and a
    // height of INT_MIN as -1; NaN becomes 0.0.
    QCOMPARE(read.video.first().bitrate, 0);
    QCOMPARE(read.video.first().quality, 1000);
    QCOMPARE(read.video.first().resolution, QSize(16384, -1));
    QCOMPARE(read.video.first().framerate, 0.0);
    // Kilobits per second: a thousand times it still fits an int.
    QCOMPARE(read.audio.first(), (AudioCodecInfo{QStringLiteral("aac"), 100000, 768000, 0}));
}

QTEST_GUILESS_MAIN(tst_LinkReader)

#include "tst_linkreader.moc"
