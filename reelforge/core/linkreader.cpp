/*
 * Reads the messages of the link from a QDataStream and checks them before they are used. Counts
 * are weighed against the bytes left, and variant types are peeked and matched against short lists
 * before their payload is read. Overlay keys must be values of PipObject::Property, and a task's
 * numbers are clamped into ranges. Each read method returns false at the first problem, leaving
 * the reason in m_error and a non-Ok status on the stream. readTask drives readTaskBody, which
 * reads the records and then readOverlay for each overlay map; each value goes through
 * readOverlayValue, and enumerations through readEnumValue.
 */
#include "core/linkreader.h"

#include "core/mediatime.h"
#include "core/transcodinginfo.h"
#include "datamodel/pip/pipobject.h"

#include <QBrush>
#include <QColor>
#include <QDataStream>
#include <QIODevice>
#include <QMetaEnum>
#include <QPointF>
#include <QtEndian>

#include <cmath>

namespace {

// The least bytes one element of each kind takes on the link.
constexpr int UuidSize = 16;
// An empty QString is written as its 32-bit byte count alone.
constexpr int MinStringSize = 4; // the byte count of an empty string
// These are lower bounds only: readCount multiplies them by a claimed count to refuse counts that
// the remaining bytes cannot hold.
constexpr int MinVideoRecordSize = 4 + 4 + 4 + 8 + 8 + 4 + 4;
constexpr int MinAudioRecordSize = 4 + 4 + 4 + 4;
// QVariant's stream form begins with a 32-bit type id and a one-byte null flag, read here by
// peeking before the value itself.
constexpr int VariantHeaderSize = 4 + 1; // type id, null flag
constexpr int MinOverlayEntrySize = 4 + VariantHeaderSize;
// Checked in readEnumValue before the name is read, so a huge claimed length is refused before
// QByteArray's reader allocates for it.
constexpr int MaxTypeNameSize = 64;

// Beyond any medium, and far enough from the limits of qint64 that trim
// points can be subtracted and scaled: the open end of an untrimmed task.
constexpr qint64 MaxTime = TranscodingInfo::InputEnd;
// Upper bounds for readTask's clamps: a value outside them is pulled to the nearest bound rather
// than refused.
constexpr int MaxSide = 16384;
constexpr int MaxQuality = 1000;
constexpr double MaxFrameRate = 1000.0;
constexpr int MaxAudioBitrate = 100000; // kbit/s
constexpr int MaxSampleRate = 768000;
constexpr int MaxChannels = 64;

qint64 availableBytes(const QDataStream &stream)
{
    // Zero without a device, so readCount then refuses any count above zero.
    return stream.device() ? stream.device()->bytesAvailable() : 0;
}

QByteArray peek(const QDataStream &stream, int size)
{
    return stream.device() ? stream.device()->peek(size) : QByteArray();
}

quint32 peekTypeId(const QByteArray &head)
{
    // Reads the first four bytes as big-endian; callers first make sure head holds at least
    // VariantHeaderSize bytes.
    return qFromBigEndian<quint32>(head.constData());
}

// The brush styles that are a colour and a pattern, without a gradient or
// a texture image behind them.
bool isPlainBrushStyle(quint8 style)
{
    // Qt::BrushStyle lists NoBrush through DiagCrossPattern first, as values 0 to 14, and the
    // gradient and texture styles after them.
    return style <= Qt::DiagCrossPattern;
}

// Qt takes a colour's spec as it comes, and any use of the colour then
// reads an enumeration value that does not exist.
bool isColorSpec(qint8 spec)
{
    // Invalid is 0 and ExtendedRgb the last spec, so the range covers every spec, and a negative
    // byte is refused.
    return spec >= QColor::Invalid && spec <= QColor::ExtendedRgb;
}

bool isOverlayBuiltinType(quint32 typeId)
{
    // Only the types an overlay map may carry pass; any other type id is refused before its
    // payload is read.
    switch (typeId) {
    case QMetaType::UnknownType: // a property set to an invalid variant
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QPointF:
    case QMetaType::QBrush:
        return true;
    default:
        return false;
    }
}

bool isReportDataType(quint32 typeId)
{
    // Integers, strings and byte arrays, each of a fixed size or prefixed by its length.
    switch (typeId) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    default:
        return false;
    }
}

template<typename T>
T bounded(T value, T low, T high)
{
    return qBound(low, value, high);
}

} // namespace

LinkReader::LinkReader(QDataStream &stream) : m_stream(stream) { }

bool LinkReader::ok() const
{
    return m_stream.status() == QDataStream::Ok;
}

// Keeps a status that a Qt reader set already; QDataStream does the same.
bool LinkReader::refuse(int status, const QString &why)
{
    m_stream.setStatus(QDataStream::Status(status));
    // m_error takes the latest reason on every refusal.
    m_error = why;
    return false;
}

bool LinkReader::readCount(quint32 &count, int minElementSize, const char *what)
{
    count = 0;
    // Zeroed first, so a failed read leaves 0 rather than the caller's old value.
    m_stream >> count;
    if (!ok())
        return refuse(QDataStream::ReadPastEnd,
                      QStringLiteral("%1 count cut off").arg(QLatin1String(what)));
    const qint64 available = availableBytes(m_stream);
    // Widened to qint64 so the product cannot overflow. For example, a count of 1,000,000
    // identifiers needs 16,000,000 bytes, and it is refused when fewer are available.
    if (qint64(count) * minElementSize > available) {
        return refuse(QDataStream::ReadPastEnd,
                      QStringLiteral("%1 count %2 exceeds the %3 bytes left")
                              .arg(QLatin1String(what))
                              .arg(count)
                              .arg(available));
    }
    return true;
}

bool LinkReader::readCode(qint32 &code)
{
    code = 0;
    m_stream >> code;
    return ok() || refuse(QDataStream::ReadPastEnd, QStringLiteral("message code cut off"));
}

bool LinkReader::readUuid(QUuid &uid)
{
    m_stream >> uid;
    return ok() || refuse(QDataStream::ReadPastEnd, QStringLiteral("identifier cut off"));
}

bool LinkReader::readUuidList(QList<QUuid> &uids)
{
    uids.clear();
    quint32 count = 0;
    if (!readCount(count, UuidSize, "identifier"))
        return false;
    // The reservation is bounded by readCount: count is at most the bytes left divided by
    // UuidSize.
    uids.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        QUuid uid;
        if (!readUuid(uid)) {
            // Emptied on failure, so a caller never sees part of a list.
            uids.clear();
            return false;
        }
        uids.append(uid);
    }
    return true;
}

bool LinkReader::readStringList(QStringList &strings)
{
    strings.clear();
    quint32 count = 0;
    if (!readCount(count, MinStringSize, "string"))
        return false;
    strings.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        QString string;
        m_stream >> string;
        if (!ok()) {
            strings.clear();
            return refuse(QDataStream::ReadPastEnd, QStringLiteral("string cut off"));
        }
        strings.append(string);
    }
    return true;
}

bool LinkReader::readTask(TranscodingInfo &task)
{
    const bool read = readTaskBody(task);
    if (!read) {
        // A task read only in part keeps whatever its plain fields received but loses every list.
        task.video.clear();
        task.audio.clear();
        task.watermark.clear();
        task.subtitles.clear();
    }

    // The clamps run whether the read succeeded or not, so the task's numbers are in range on
    // return either way.
    task.trimStart = bounded(task.trimStart, -MaxTime, MaxTime);
    task.trimEnd = bounded(task.trimEnd, -MaxTime, MaxTime);
    for (VideoCodecInfo &video : task.video) {
        // Video bitrate only has a floor at 0; quality and size are clamped on both sides.
        video.bitrate = qMax(0, video.bitrate);
        video.quality = bounded(video.quality, 0, MaxQuality);
        // -1 is an invalid size: the source's.
        video.resolution = QSize(bounded(video.resolution.width(), -1, MaxSide),
                                 bounded(video.resolution.height(), -1, MaxSide));
        // Non-finite values are replaced first, since qBound's comparisons would not reliably
        // bring a NaN into range.
        video.framerate = std::isfinite(video.framerate)
                ? bounded(video.framerate, 0.0, MaxFrameRate)
                : 0.0;
    }
    for (AudioCodecInfo &audio : task.audio) {
        audio.bitrate = bounded(audio.bitrate, 0, MaxAudioBitrate);
        audio.samplerate = bounded(audio.samplerate, 0, MaxSampleRate);
        audio.channels = bounded(audio.channels, 0, MaxChannels);
    }
    return read;
}

bool LinkReader::readTaskBody(TranscodingInfo &task)
{
    // One status check after the whole chain catches a short read in any of these fields.
    m_stream >> task.uid >> task.source >> task.target >> task.container >> task.trimStart
            >> task.trimEnd;
    if (!ok())
        return refuse(QDataStream::ReadPastEnd, QStringLiteral("task cut off"));

    quint32 count = 0;
    if (!readCount(count, MinVideoRecordSize, "video record"))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        VideoCodecInfo video;
        m_stream >> video;
        if (!ok())
            return refuse(QDataStream::ReadPastEnd, QStringLiteral("video record cut off"));
        task.video.append(video);
    }
    if (!readCount(count, MinAudioRecordSize, "audio record"))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        AudioCodecInfo audio;
        m_stream >> audio;
        if (!ok())
            return refuse(QDataStream::ReadPastEnd, QStringLiteral("audio record cut off"));
        task.audio.append(audio);
    }
    // The watermark map is read before the subtitles map, and && stops at the first failure.
    return readOverlay(task.watermark) && readOverlay(task.subtitles);
}

bool LinkReader::readOverlay(QMap<int, QVariant> &overlay)
{
    overlay.clear();
    quint32 count = 0;
    if (!readCount(count, MinOverlayEntrySize, "overlay property"))
        return false;
    const QMetaEnum properties = QMetaEnum::fromType<PipObject::Property>();
    for (quint32 i = 0; i < count; ++i) {
        qint32 key = 0;
        m_stream >> key;
        if (!ok())
            return refuse(QDataStream::ReadPastEnd, QStringLiteral("overlay property cut off"));
        // valueToKey returns null for an integer that is not one of the enumeration's values, so
        // unknown keys are refused.
        if (!properties.valueToKey(key))
            return refuse(QDataStream::ReadCorruptData,
                          QStringLiteral("unknown overlay property %1").arg(key));
        QVariant value;
        if (!readOverlayValue(value))
            return false;
        overlay.insert(key, value);
    }
    return true;
}

bool LinkReader::readOverlayValue(QVariant &value)
{
    // A brush's style is the first byte after the variant's header, its
    // colour's spec the next.
    const QByteArray head = peek(m_stream, VariantHeaderSize + 2);
    // Only the header is required here; the two brush bytes are checked when they are present, and
    // otherwise the full read's status decides.
    if (head.size() < VariantHeaderSize)
        return refuse(QDataStream::ReadPastEnd, QStringLiteral("overlay value cut off"));
    const quint32 typeId = peekTypeId(head);
    // A variant of a registered user type carries User as its id, followed by the type's name;
    // those go to readEnumValue.
    if (typeId == QMetaType::User)
        return readEnumValue(value);
    if (!isOverlayBuiltinType(typeId))
        return refuse(QDataStream::ReadCorruptData,
                      QStringLiteral("overlay value of type %1").arg(typeId));
    if (typeId == QMetaType::QBrush && head.size() > VariantHeaderSize
        && !isPlainBrushStyle(quint8(head.at(VariantHeaderSize)))) {
        return refuse(QDataStream::ReadCorruptData,
                      QStringLiteral("overlay brush of style %1")
                              .arg(quint8(head.at(VariantHeaderSize))));
    }
    if (typeId == QMetaType::QBrush && head.size() > VariantHeaderSize + 1
        && !isColorSpec(qint8(head.at(VariantHeaderSize + 1)))) {
        return refuse(QDataStream::ReadCorruptData,
                      QStringLiteral("overlay brush colour of spec %1")
                              .arg(qint8(head.at(VariantHeaderSize + 1))));
    }
    // Each of these has a fixed size or reads no more than the payload holds.
    m_stream >> value;
    return ok() || refuse(QDataStream::ReadPastEnd, QStringLiteral("overlay value cut off"));
}

// An enumeration of the overlay object: the variant names its type, and the
// value is a 32-bit integer.
bool LinkReader::readEnumValue(QVariant &value)
{
    // The header and the name's 32-bit length are peeked together, so the length can be checked
    // before anything is read.
    const QByteArray head = peek(m_stream, VariantHeaderSize + 4);
    if (head.size() < VariantHeaderSize + 4)
        return refuse(QDataStream::ReadPastEnd, QStringLiteral("overlay value cut off"));
    const quint32 nameSize = qFromBigEndian<quint32>(head.constData() + VariantHeaderSize);
    if (nameSize > MaxTypeNameSize)
        return refuse(QDataStream::ReadCorruptData,
                      QStringLiteral("overlay type name of %1 bytes").arg(nameSize));

    quint32 typeId = 0;
    qint8 isNull = 0;
    QByteArray name;
    qint32 raw = 0;
    m_stream >> typeId >> isNull >> name >> raw;
    if (!ok())
        return refuse(QDataStream::ReadPastEnd, QStringLiteral("overlay value cut off"));

    // Built from constData, the name stops at its first zero byte.
    const QByteArray typeName(name.constData()); // written with its terminating zero
    // Only three enumeration types are accepted; any other name is refused, percent-encoded in the
    // message so its bytes stay printable.
    if (typeName == "PipObject::Type")
        value = QVariant::fromValue(PipObject::Type(raw));
    else if (typeName == "PipObject::Location")
        value = QVariant::fromValue(PipObject::Location(raw));
    else if (typeName == "Qt::Alignment")
        value = QVariant::fromValue(Qt::Alignment(QFlag(raw)));
    else
        return refuse(QDataStream::ReadCorruptData,
                      QStringLiteral("overlay value of type %1")
                              .arg(QString::fromLatin1(typeName.toPercentEncoding())));
    return true;
}

bool LinkReader::readItemState(QUuid &uid, qint32 &state, QVariant &data)
{
    // A state report is an identifier, a state code and then a variant.
    m_stream >> uid >> state;
    if (!ok())
        return refuse(QDataStream::ReadPastEnd, QStringLiteral("state report cut off"));
    const QByteArray head = peek(m_stream, VariantHeaderSize);
    if (head.size() < VariantHeaderSize)
        return refuse(QDataStream::ReadPastEnd, QStringLiteral("state data cut off"));
    const quint32 typeId = peekTypeId(head);
    // The type is checked before QVariant reads the payload.
    if (!isReportDataType(typeId))
        return refuse(QDataStream::ReadCorruptData,
                      QStringLiteral("state data of type %1").arg(typeId));
    m_stream >> data;
    return ok() || refuse(QDataStream::ReadPastEnd, QStringLiteral("state data cut off"));
}
