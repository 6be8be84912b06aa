#include "core/player/platform/audiomodule/qtaudiosystem.h"

#include "core/player/platform/audiomodule/qtaudiooutput.h"

#include <QAudioDeviceInfo>

QStringList QtAudioSystem::outputDeviceNames() const
{
    QStringList names;
    const QList<QAudioDeviceInfo> devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    for (const QAudioDeviceInfo &device : devices) {
        if (!device.isNull() && !device.deviceName().isEmpty()
            && !names.contains(device.deviceName()))
            names << device.deviceName();
    }
    return names;
}

// Qt's default comes from its preferred sound system only; when that one has
// no device, the first device of another serves.
QString QtAudioSystem::defaultOutputDeviceName() const
{
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (!device.isNull() && !device.deviceName().isEmpty())
        return device.deviceName();
    return outputDeviceNames().value(0);
}

std::unique_ptr<AudioOutput> QtAudioSystem::createOutput(const QString &deviceName,
                                                         AudioSessionGain gain) const
{
    const QList<QAudioDeviceInfo> devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    for (const QAudioDeviceInfo &device : devices) {
        if (!device.isNull() && device.deviceName() == deviceName)
            return std::make_unique<QtAudioOutput>(device, std::move(gain));
    }
    return nullptr;
}

extern "C" Q_DECL_EXPORT AudioSystem *reelAudioSystem()
{
    static QtAudioSystem system;
    return &system;
}
