/*
 * Keeps the application's remembered choices in a KelSettings file, with one key constant and one
 * getter and setter per setting. Each getter hands readValue or readEnumValue a fixed default.
 * Each setter emits its own change signal, and only when writeValue returns true. Enumerations and
 * flags are registered as 32-bit types by registerSettingsMetaTypes, so the settings file check
 * and the stream operators can handle them. On top of the single values, the subtitles and
 * watermark groups are assembled into new PipObjects and stored back from them, one setter per
 * value.
 */
#include "shared/settingsprovider.h"

#include "core/int32streamoperators.h"
#include "shared/applogging.h"

#include <QDebug>
#include <QMetaType>

#include "kelapplication.h"
#include "kelsettingsfilecheck.h"

namespace {

// Each setting has its own key; its getter and setter must use the same constant.
const QString RecentPresetsKey = QStringLiteral("recentPresets");
const QString UpdateCheckerShowedVersionKey = QStringLiteral("updateCheckerShowedVersion");
const QString TargetFolderTypeKey = QStringLiteral("targetFolderType");
const QString TargetFolderPathKey = QStringLiteral("targetFolderPath");
const QString LastClickedFormatKey = QStringLiteral("lastClickedFormat");
const QString PreviewQualityKey = QStringLiteral("previewQuality");
const QString DontAskRemoveFromQueueKey = QStringLiteral("dontAskRemoveFromQueue");
const QString LastSubtitlesFolderKey = QStringLiteral("lastSubtitlesFolder");
const QString LastWatermarkFolderKey = QStringLiteral("lastWatermarkFolder");
const QString LastVolumeKey = QStringLiteral("lastVolume");
const QString LastSubtitlesAlignmentKey = QStringLiteral("lastSubtitlesAlignment");
const QString LastSubtitlesBackgroundBrushKey = QStringLiteral("lastSubtitlesBackgroundBrush");
const QString LastSubtitlesFontFamilyKey = QStringLiteral("lastSubtitlesFontFamily");
const QString LastSubtitlesFontSizeKey = QStringLiteral("lastSubtitlesFontSize");
const QString LastSubtitlesForegroundBrushKey = QStringLiteral("lastSubtitlesForegroundBrush");
const QString LastSubtitlesOpacityKey = QStringLiteral("lastSubtitlesOpacity");
const QString LastWatermarkAngleKey = QStringLiteral("lastWatermarkAngle");
const QString LastWatermarkCenterPointKey = QStringLiteral("lastWatermarkCenterPoint");
const QString LastWatermarkFontFamilyKey = QStringLiteral("lastWatermarkFontFamily");
const QString LastWatermarkForegroundBrushKey = QStringLiteral("lastWatermarkForegroundBrush");
const QString LastWatermarkOpacityKey = QStringLiteral("lastWatermarkOpacity");
const QString LastWatermarkSizeKey = QStringLiteral("lastWatermarkSize");
const QString LastWatermarkTextKey = QStringLiteral("lastWatermarkText");
const QString LastWatermarkLocationKey = QStringLiteral("lastWatermarkLocation");
const QString LastWatermarkTypeKey = QStringLiteral("lastWatermarkType");

// The default font family of both the subtitles and the watermark text.
const QString DefaultFontFamily = QStringLiteral("Arial");

// Enumerations and flags are stored as a signed 32-bit integer, which the
// settings file check must know to read them.
template<typename T>
void registerInt32SettingsType()
{
    // Declares the type id to the settings file check and registers the type's 32-bit stream
    // operators; each registered type gets both.
    KelSettingsFileCheck::declareInt32Type(qMetaTypeId<T>());
    registerInt32StreamOperators<T>();
}

} // namespace

// Registers each enumeration and flag type that the accessors below read or write, and others.
// PipObject::registerMetaTypes() runs before PipObject's own enumerations are declared as 32-bit.
void registerSettingsMetaTypes()
{
    registerInt32SettingsType<Enums::TargetFolderType>();
    registerInt32SettingsType<Enums::PostAction>();
    registerInt32SettingsType<Enums::PreviewQuality>();
    registerInt32SettingsType<Qt::Alignment>();
    PipObject::registerMetaTypes();
    registerInt32SettingsType<PipObject::Type>();
    registerInt32SettingsType<PipObject::Location>();
    registerInt32SettingsType<PipObject::Property>();
}

SettingsProvider::SettingsProvider(const QString &fileName, QSettings::Format format,
                                   QObject *parent)
    : KelSettings(fileName, format, parent)
{
    // Signals stay blocked for the whole first read, so loading the file sends no change
    // notifications to anything connected. load() is called by its qualified name, which runs this
    // class's logging version around the base read.
    qCDebug(lcApp) << "First read, block signals";
    blockSignals(true);
    SettingsProvider::load();
    blockSignals(false);
}

SettingsProvider::~SettingsProvider() = default;

SettingsProvider *SettingsProvider::instance()
{
    // Null when the global settings object is missing or is not a SettingsProvider.
    return qobject_cast<SettingsProvider *>(kelSettings());
}

void SettingsProvider::load()
{
    // Wraps the base read in debug lines that name the file; save() below does the same around the
    // base write.
    qCDebug(lcApp) << "Begin load app settings from file" << fileName();
    KelSettings::load();
    qCDebug(lcApp) << "End load app settings from file" << fileName();
}

void SettingsProvider::save()
{
    qCDebug(lcApp) << "Begin write app settings to file" << fileName();
    KelSettings::save();
    qCDebug(lcApp) << "End write app settings to file" << fileName();
}

// Each getter below passes a default of the type it returns, here an empty QString. Each setter
// passes the new value to writeValue and emits its change signal only when writeValue returns
// true.
QString SettingsProvider::recentPresets() const
{
    return readValue(RecentPresetsKey, QString());
}

void SettingsProvider::setRecentPresets(const QString &value)
{
    if (writeValue(RecentPresetsKey, value))
        emit recentPresetsChanged(value);
}

QString SettingsProvider::updateCheckerShowedVersion() const
{
    return readValue(UpdateCheckerShowedVersionKey, QString());
}

void SettingsProvider::setUpdateCheckerShowedVersion(const QString &value)
{
    if (writeValue(UpdateCheckerShowedVersionKey, value))
        emit updateCheckerShowedVersionChanged(value);
}

Enums::TargetFolderType SettingsProvider::targetFolderType() const
{
    // Enumerations are read through readEnumValue with the enumerator to fall back on, here
    // InputFolder.
    return readEnumValue(TargetFolderTypeKey, Enums::InputFolder);
}

void SettingsProvider::setTargetFolderType(Enums::TargetFolderType value)
{
    if (writeValue(TargetFolderTypeKey, value))
        emit targetFolderTypeChanged(value);
}

QString SettingsProvider::targetFolderPath() const
{
    return readValue(TargetFolderPathKey, QString());
}

void SettingsProvider::setTargetFolderPath(const QString &value)
{
    if (writeValue(TargetFolderPathKey, value))
        emit targetFolderPathChanged(value);
}

QString SettingsProvider::lastClickedFormat() const
{
    return readValue(LastClickedFormatKey, QStringLiteral("MP4"));
}

void SettingsProvider::setLastClickedFormat(const QString &value)
{
    if (writeValue(LastClickedFormatKey, value))
        emit lastClickedFormatChanged(value);
}

Enums::PreviewQuality SettingsProvider::previewQuality() const
{
    return readEnumValue(PreviewQualityKey, Enums::High);
}

void SettingsProvider::setPreviewQuality(Enums::PreviewQuality value)
{
    if (writeValue(PreviewQualityKey, value))
        emit previewQualityChanged(value);
}

bool SettingsProvider::dontAskRemoveFromQueue() const
{
    return readValue(DontAskRemoveFromQueueKey, false);
}

void SettingsProvider::setDontAskRemoveFromQueue(bool value)
{
    if (writeValue(DontAskRemoveFromQueueKey, value))
        emit dontAskRemoveFromQueueChanged(value);
}

QString SettingsProvider::lastSubtitlesFolder() const
{
    return readValue(LastSubtitlesFolderKey, QString());
}

void SettingsProvider::setLastSubtitlesFolder(const QString &value)
{
    if (writeValue(LastSubtitlesFolderKey, value))
        emit lastSubtitlesFolderChanged(value);
}

QString SettingsProvider::lastWatermarkFolder() const
{
    return readValue(LastWatermarkFolderKey, QString());
}

void SettingsProvider::setLastWatermarkFolder(const QString &value)
{
    if (writeValue(LastWatermarkFolderKey, value))
        emit lastWatermarkFolderChanged(value);
}

double SettingsProvider::lastVolume() const
{
    return readValue(LastVolumeKey, 1.0);
}

void SettingsProvider::setLastVolume(double value)
{
    if (writeValue(LastVolumeKey, value))
        emit lastVolumeChanged(value);
}

Qt::Alignment SettingsProvider::lastSubtitlesAlignment() const
{
    // Wrapping AlignBottom makes the default a Qt::Alignment, the flag type that is registered and
    // returned, instead of a bare enumerator.
    return readValue(LastSubtitlesAlignmentKey, Qt::Alignment(Qt::AlignBottom));
}

void SettingsProvider::setLastSubtitlesAlignment(Qt::Alignment value)
{
    if (writeValue(LastSubtitlesAlignmentKey, value))
        emit lastSubtitlesAlignmentChanged(value);
}

QBrush SettingsProvider::lastSubtitlesBackgroundBrush() const
{
    // A default-constructed QBrush is Qt::NoBrush, so subtitles get no background until one is
    // stored.
    return readValue(LastSubtitlesBackgroundBrushKey, QBrush());
}

void SettingsProvider::setLastSubtitlesBackgroundBrush(const QBrush &value)
{
    if (writeValue(LastSubtitlesBackgroundBrushKey, value))
        emit lastSubtitlesBackgroundBrushChanged(value);
}

QString SettingsProvider::lastSubtitlesFontFamily() const
{
    return readValue(LastSubtitlesFontFamilyKey, DefaultFontFamily);
}

void SettingsProvider::setLastSubtitlesFontFamily(const QString &value)
{
    if (writeValue(LastSubtitlesFontFamilyKey, value))
        emit lastSubtitlesFontFamilyChanged(value);
}

double SettingsProvider::lastSubtitlesFontSize() const
{
    return readValue(LastSubtitlesFontSizeKey, 0.5);
}

void SettingsProvider::setLastSubtitlesFontSize(double value)
{
    if (writeValue(LastSubtitlesFontSizeKey, value))
        emit lastSubtitlesFontSizeChanged(value);
}

QBrush SettingsProvider::lastSubtitlesForegroundBrush() const
{
    // White text by default; the watermark's foreground brush has the same default.
    return readValue(LastSubtitlesForegroundBrushKey, QBrush(Qt::white));
}

void SettingsProvider::setLastSubtitlesForegroundBrush(const QBrush &value)
{
    if (writeValue(LastSubtitlesForegroundBrushKey, value))
        emit lastSubtitlesForegroundBrushChanged(value);
}

double SettingsProvider::lastSubtitlesOpacity() const
{
    return readValue(LastSubtitlesOpacityKey, 1.0);
}

void SettingsProvider::setLastSubtitlesOpacity(double value)
{
    if (writeValue(LastSubtitlesOpacityKey, value))
        emit lastSubtitlesOpacityChanged(value);
}

int SettingsProvider::lastWatermarkAngle() const
{
    // The angle is stored and returned as a whole number.
    return readValue(LastWatermarkAngleKey, 0);
}

void SettingsProvider::setLastWatermarkAngle(int value)
{
    if (writeValue(LastWatermarkAngleKey, value))
        emit lastWatermarkAngleChanged(value);
}

QPointF SettingsProvider::lastWatermarkCenterPoint() const
{
    return readValue(LastWatermarkCenterPointKey, QPointF(0.5, 0.5));
}

void SettingsProvider::setLastWatermarkCenterPoint(const QPointF &value)
{
    if (writeValue(LastWatermarkCenterPointKey, value))
        emit lastWatermarkCenterPointChanged(value);
}

QString SettingsProvider::lastWatermarkFontFamily() const
{
    return readValue(LastWatermarkFontFamilyKey, DefaultFontFamily);
}

void SettingsProvider::setLastWatermarkFontFamily(const QString &value)
{
    if (writeValue(LastWatermarkFontFamilyKey, value))
        emit lastWatermarkFontFamilyChanged(value);
}

QBrush SettingsProvider::lastWatermarkForegroundBrush() const
{
    return readValue(LastWatermarkForegroundBrushKey, QBrush(Qt::white));
}

void SettingsProvider::setLastWatermarkForegroundBrush(const QBrush &value)
{
    if (writeValue(LastWatermarkForegroundBrushKey, value))
        emit lastWatermarkForegroundBrushChanged(value);
}

double SettingsProvider::lastWatermarkOpacity() const
{
    return readValue(LastWatermarkOpacityKey, 1.0);
}

void SettingsProvider::setLastWatermarkOpacity(double value)
{
    if (writeValue(LastWatermarkOpacityKey, value))
        emit lastWatermarkOpacityChanged(value);
}

double SettingsProvider::lastWatermarkSize() const
{
    return readValue(LastWatermarkSizeKey, 0.5);
}

void SettingsProvider::setLastWatermarkSize(double value)
{
    if (writeValue(LastWatermarkSizeKey, value))
        emit lastWatermarkSizeChanged(value);
}

QString SettingsProvider::lastWatermarkText() const
{
    return readValue(LastWatermarkTextKey, QString());
}

void SettingsProvider::setLastWatermarkText(const QString &value)
{
    if (writeValue(LastWatermarkTextKey, value))
        emit lastWatermarkTextChanged(value);
}

PipObject::Location SettingsProvider::lastWatermarkLocation() const
{
    return readEnumValue(LastWatermarkLocationKey, PipObject::Free);
}

void SettingsProvider::setLastWatermarkLocation(PipObject::Location value)
{
    if (writeValue(LastWatermarkLocationKey, value))
        emit lastWatermarkLocationChanged(value);
}

PipObject::Type SettingsProvider::lastWatermarkType() const
{
    return readEnumValue(LastWatermarkTypeKey, PipObject::ImageWatermark);
}

void SettingsProvider::setLastWatermarkType(PipObject::Type value)
{
    if (writeValue(LastWatermarkTypeKey, value))
        emit lastWatermarkTypeChanged(value);
}

PipObjectPtr SettingsProvider::lastSubtitlesPipObject() const
{
    // Builds a new object on every call, filled from the current settings. The type is always
    // Subtitles, the location always Aligned and the file path empty, which is why
    // storeLastSubtitles stores neither type nor location.
    PipObjectPtr pip(new PipObject);
    pip->setType(PipObject::Subtitles);
    pip->setFilePath(QString());
    pip->setFontFamily(lastSubtitlesFontFamily());
    pip->setSize(lastSubtitlesFontSize());
    pip->setOpacity(lastSubtitlesOpacity());
    pip->setForegroundBrush(lastSubtitlesForegroundBrush());
    pip->setBackgroundBrush(lastSubtitlesBackgroundBrush());
    pip->setLocation(PipObject::Aligned);
    pip->setAlignment(lastSubtitlesAlignment());
    return pip;
}

PipObjectPtr SettingsProvider::lastWatermarkPipObject() const
{
    // Unlike the subtitles object, this one takes its type, location, angle, text and centre from
    // the settings, and sets no background brush or alignment, matching what storeLastWatermark
    // saves.
    PipObjectPtr pip(new PipObject);
    pip->setType(lastWatermarkType());
    // No file path is kept in the settings, so the object starts without one.
    pip->setFilePath(QString());
    pip->setFontFamily(lastWatermarkFontFamily());
    pip->setSize(lastWatermarkSize());
    pip->setOpacity(lastWatermarkOpacity());
    pip->setForegroundBrush(lastWatermarkForegroundBrush());
    // The location comes from the settings here, where the subtitles object always gets Aligned.
    pip->setLocation(lastWatermarkLocation());
    pip->setAngle(lastWatermarkAngle());
    pip->setText(lastWatermarkText());
    pip->setCenterPoint(lastWatermarkCenterPoint());
    return pip;
}

void SettingsProvider::storeLastSubtitles(const PipObjectPtr &pipObject)
{
    // A null pointer leaves the settings untouched.
    if (!pipObject)
        return;
    // Each setter writes and signals on its own, so one call can emit up to six change signals,
    // one for each value that writeValue reports as written.
    setLastSubtitlesFontFamily(pipObject->fontFamily());
    setLastSubtitlesFontSize(pipObject->size());
    setLastSubtitlesOpacity(pipObject->opacity());
    setLastSubtitlesForegroundBrush(pipObject->foregroundBrush());
    setLastSubtitlesBackgroundBrush(pipObject->backgroundBrush());
    setLastSubtitlesAlignment(pipObject->alignment());
}

void SettingsProvider::storeLastWatermark(const PipObjectPtr &pipObject)
{
    if (!pipObject)
        return;
    // Up to nine change signals, sent in this order. The file path and background brush are not
    // stored.
    setLastWatermarkType(pipObject->type());
    setLastWatermarkFontFamily(pipObject->fontFamily());
    setLastWatermarkSize(pipObject->size());
    setLastWatermarkOpacity(pipObject->opacity());
    setLastWatermarkForegroundBrush(pipObject->foregroundBrush());
    setLastWatermarkLocation(pipObject->location());
    setLastWatermarkAngle(pipObject->angle());
    setLastWatermarkText(pipObject->text());
    setLastWatermarkCenterPoint(pipObject->centerPoint());
}

#include "moc_settingsprovider.cpp"
