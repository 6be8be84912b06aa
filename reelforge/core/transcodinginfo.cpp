/*
 * Carries a TranscodingInfo across the worker link and writes it to the log. Writing streams the
 * members in declaration order and reading hands the whole body to LinkReader. dumpInfo logs the
 * plain members first, then each overlay map through dumpOverlay, which names keys by
 * PipObject::Property and renders values with valueText, and then each codec record's settings
 * only when exactly one record is present.
 */
#include "core/transcodinginfo.h"

#include "core/corelogging.h"
#include "core/linkreader.h"
#include "datamodel/pip/pipobject.h"

#include <QDataStream>
#include <QDebug>
#include <QMetaEnum>

namespace {

// Renders one overlay property for the log; an alignment is shown as hex, so Qt::AlignCenter
// (AlignHCenter 0x4 | AlignVCenter 0x80) logs as "0x84".
QString valueText(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<Qt::Alignment>())
        return QString::number(int(value.value<Qt::Alignment>()), 16).prepend(QLatin1String("0x"));
    // A valid value whose string form is empty, an empty string included, falls through to
    // QDebug's rendering; an invalid variant stays empty.
    QString text = value.toString();
    // Brushes, points and enumerations have no plain string form.
    if (text.isEmpty() && value.isValid())
        QDebug(&text).nospace().noquote() << value;
    return text;
}

void dumpOverlay(const char *title, const QMap<int, QVariant> &properties)
{
    qCInfo(lcExchange).noquote() << title;
    // Keys are looked up in the Property meta-enum; valueToKey gives null for a number the enum
    // lacks, so such a key, say 7, is printed as "7".
    const QMetaEnum names = QMetaEnum::fromType<PipObject::Property>();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const char *name = names.valueToKey(it.key());
        qCInfo(lcExchange).noquote()
                << QStringLiteral("\t\"%1\" : \"%2\"")
                           .arg(name ? QLatin1String(name) : QString::number(it.key()),
                                valueText(it.value()));
    }
}

} // namespace

// The order here is the link's form, so it has to stay in step with what LinkReader reads back;
// runData is left out.
QDataStream &operator<<(QDataStream &out, const TranscodingInfo &info)
{
    return out << info.uid << info.source << info.target << info.container << info.trimStart
               << info.trimEnd << info.video << info.audio << info.watermark << info.subtitles;
}

// A body that ends early or does not parse leaves the members after the
// break at their defaults and the codec records and overlays empty, so a
// broken task fails validation.
QDataStream &operator>>(QDataStream &in, TranscodingInfo &info)
{
    LinkReader(in).readTask(info);
    return in;
}

void TranscodingInfo::dumpInfo() const
{
    qCInfo(lcExchange, "=== transcoding info ===");
    qCInfo(lcExchange).noquote() << "\tuid           :" << uid.toString();
    qCInfo(lcExchange).noquote() << "\tsource        :" << source;
    qCInfo(lcExchange).noquote() << "\ttarget        :" << target;
    qCInfo(lcExchange).noquote() << "\tcontainer     :" << container;
    qCInfo(lcExchange).noquote() << "\ttrim start    :" << trimStart;
    qCInfo(lcExchange).noquote() << "\ttrim end      :" << trimEnd;
    // True only for exactly one record, which matches the settings blocks below that print nothing
    // otherwise.
    qCInfo(lcExchange).noquote() << "\tuse video     :" << (video.size() == 1);
    qCInfo(lcExchange).noquote() << "\tuse audio     :" << (audio.size() == 1);
    dumpOverlay("\tsubtitles     :", subtitles);
    dumpOverlay("\twatermark     :", watermark);
    // A section header is logged even when no record follows it.
    qCInfo(lcExchange, "==== video settings ====");
    if (video.size() == 1) {
        const VideoCodecInfo &v = video.first();
        qCInfo(lcExchange).noquote() << "\tname        :" << v.name;
        qCInfo(lcExchange).noquote() << "\tresolution  :" << v.resolution;
        qCInfo(lcExchange).noquote() << "\tframerate   :" << v.framerate;
        qCInfo(lcExchange).noquote() << "\tbitrate     :" << v.bitrate;
        qCInfo(lcExchange).noquote() << "\tquality     :" << v.quality;
    }
    qCInfo(lcExchange, "==== audio settings ====");
    if (audio.size() == 1) {
        const AudioCodecInfo &a = audio.first();
        qCInfo(lcExchange).noquote() << "\tname        :" << a.name;
        qCInfo(lcExchange).noquote() << "\tchannels    :" << a.channels;
        qCInfo(lcExchange).noquote() << "\tsamplerate  :" << a.samplerate;
        qCInfo(lcExchange).noquote() << "\tbitrate     :" << a.bitrate;
    }
}
