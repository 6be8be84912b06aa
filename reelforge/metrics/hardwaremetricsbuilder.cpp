/*
 * Gathers facts about the operating system, screens, memory and hardware as a list of metric
 * events, each a key with a text value and an empty third field. A fact that is unknown is left
 * out rather than sent empty: no primary screen drops the resolution and DPI events, and zero
 * memory drops the RAM event. The OS machine id leaves the program only as a salted MD5 hash.
 */
#include "metrics/hardwaremetricsbuilder.h"

#include "metrics/platform/batterypresence.h"
#include "metrics/platform/desktopcount.h"
#include "metrics/platform/osmachineid.h"
#include "metrics/platform/physicalmemory.h"
#include "metrics/platform/screendpi.h"
#include "metrics/platform/touchscreen.h"

#include <kellogger/kelbaselogging.h>

#include <QCryptographicHash>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <QUrl>

namespace {

const char MachineIdSalt[] = "Qv3rTzpl";

QString percentEncoded(const QString &text)
{
    // Percent-encodes the UTF-8 text, so a space in an OS string becomes %20.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

MetricEvent event(const QString &key, const QString &value)
{
    return MetricEvent{key, value, QString()};
}

MetricEvent event(const QString &key, qint64 value)
{
    return event(key, QString::number(value));
}

} // namespace

QList<MetricEvent> HardwareMetricsBuilder::build()
{
    QList<MetricEvent> events;
    // osv joins product type and version with nothing between them; osb is 1 only when the running
    // CPU is x86_64, and 0 for any other.
    events << event(QStringLiteral("osv"),
                    percentEncoded(QSysInfo::productType() + QSysInfo::productVersion()))
           << event(QStringLiteral("osk"), percentEncoded(QSysInfo::kernelVersion()))
           << event(QStringLiteral("osb"),
                    QSysInfo::currentCpuArchitecture() == QLatin1String("x86_64") ? 1 : 0);

    if (const QScreen *primary = QGuiApplication::primaryScreen()) {
        const QRect geometry = primary->geometry();
        // Geometry is in device-independent pixels, so with 2x scaling a 3840 by 2160 screen
        // reports 1920x1080.
        events << event(QStringLiteral("rs"),
                        QStringLiteral("%1x%2").arg(geometry.width()).arg(geometry.height()));
        const int dpi = screenDpi(primary);
        qCInfo(lcMetrics) << "Screen DPI:" << dpi;
        events << event(QStringLiteral("scl"), dpi);
    }
    events << event(QStringLiteral("dis"), QGuiApplication::screens().size());

    const qint64 memory = physicalMemoryMiB();
    if (memory != 0)
        events << event(QStringLiteral("sram"), memory);

    events << event(QStringLiteral("laptop"), batteryPresence())
           << event(QStringLiteral("tchd"), touchScreenPresent())
           << event(QStringLiteral("osid"), getOSMachineId())
           << event(QStringLiteral("vdt"), desktopCount());
    return events;
}

QString getOSMachineId(const QString &rootPath)
{
    // The salt is appended before hashing, and the hash is sent as 32 lowercase hex digits.
    const QString salted = osMachineId(rootPath) + QLatin1String(MachineIdSalt);
    return QString::fromLatin1(
            QCryptographicHash::hash(salted.toUtf8(), QCryptographicHash::Md5).toHex());
}
