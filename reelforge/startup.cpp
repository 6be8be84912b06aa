/*
 * Answers two startup questions: whether the crash reporter runs without its dialog, which holds
 * only before a fixed cutoff day, and whether stored settings consent to metrics.
 */
#include "startup.h"

#include "shared/applogging.h"

#include <metrics/metricsender.h>

#include <QDate>
#include <QDebug>
#include <QSettings>

bool Startup::crashReporterWithoutDialog(const QDate &today)
{
    return today < QDate(2023, 7, 2);
}

bool Startup::metricsConsent(const QSettings &store)
{
    const QString key = MetricSender::settingsKey();
    if (!store.contains(key)) {
        qCWarning(lcApp) << "send metrics not registry";
        return false;
    }
    // Only a value that converts to the integer 1 counts as consent.
    bool converted = false;
    const int value = store.value(key).toInt(&converted);
    return converted && value == 1;
}
