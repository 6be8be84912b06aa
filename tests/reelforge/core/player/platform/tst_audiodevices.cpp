#include "core/player/platform/audiodevices.h"
#include "waitbound.h"

#include <QtTest>

#include <atomic>

namespace {

// The system as the devices read it: names the test sets, a count of the
// listings, and a folder of device nodes the test makes and removes.
struct FakeSystem
{
    QStringList names{QStringLiteral("builtin")};
    QString defaultName = QStringLiteral("builtin");
    int listings = 0;

    AudioDeviceListing listing(const QString &folder)
    {
        return {[this] {
                    ++listings;
                    return names;
                },
                [this] { return defaultName; }, folder, nullptr};
    }
};

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

struct DisconnectSpy final : AudioSessionListener
{
    std::atomic<int> removals{0};

    void onVolumeMuteChanged(float, bool, const QUuid &) override { }
    void onSessionDisconnected(AudioDisconnectReason reason) override
    {
        if (reason == AudioDisconnectReason::DeviceRemoval)
            ++removals;
    }
};

bool nothingScheduled(const QObject *devices)
{
    for (const QTimer *timer : devices->findChildren<QTimer *>()) {
        if (timer->isActive())
            return false;
    }
    return true;
}

} // namespace

class TestAudioDevices : public QObject
{
    Q_OBJECT

private slots:
    void followsTheDeviceNodes();
    void noticesTheFolderMadeLater();
};

// The devices are read again when a card's nodes come or go, and not
// between: an idle preview costs nothing.
void TestAudioDevices::followsTheDeviceNodes()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath(QStringLiteral("snd"));
    QVERIFY(QDir().mkpath(folder));
    FakeSystem system;
    std::unique_ptr<AudioDevices> devices(
            AudioDevices::createListed(nullptr, system.listing(folder)));
    QSignalSpy available(devices.get(), &AudioDevices::deviceAvailable);
    QSignalSpy defaultChanged(devices.get(), &AudioDevices::defaultDeviceChanged);
    const int listedAtStart = system.listings;
    QVERIFY(nothingScheduled(devices.get()));

    system.names << QStringLiteral("usb");
    system.defaultName = QStringLiteral("usb");
    QVERIFY(touch(folder + QStringLiteral("/pcmC1D0p")));
    QVERIFY(touch(folder + QStringLiteral("/controlC1")));
    QVERIFY(available.wait(WaitBound::ms()));
    QCOMPARE(available.takeFirst().at(0).toString(), QStringLiteral("usb"));
    QCOMPARE(defaultChanged.count(), 1);
    // Both nodes of the card are read in one listing.
    QCOMPARE(system.listings, listedAtStart + 1);
    QVERIFY(nothingScheduled(devices.get()));

    AudioEndpointPtr usb = devices->deviceById(QStringLiteral("usb"));
    QVERIFY(usb);
    auto spy = std::make_shared<DisconnectSpy>();
    usb->addSessionListener(spy);
    system.names.removeAll(QStringLiteral("usb"));
    system.defaultName = QStringLiteral("builtin");
    QVERIFY(QFile::remove(folder + QStringLiteral("/pcmC1D0p")));
    QVERIFY(QFile::remove(folder + QStringLiteral("/controlC1")));
    QTRY_COMPARE_WITH_TIMEOUT(spy->removals.load(), 1, WaitBound::ms());
    QTRY_COMPARE_WITH_TIMEOUT(defaultChanged.count(), 2, WaitBound::ms());
    QVERIFY(available.isEmpty());
    usb->removeSessionListener(spy);
}

// On a machine with no sound card the folder is missing; the first card
// makes it.
void TestAudioDevices::noticesTheFolderMadeLater()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath(QStringLiteral("snd"));
    FakeSystem system;
    system.names.clear();
    system.defaultName.clear();
    std::unique_ptr<AudioDevices> devices(
            AudioDevices::createListed(nullptr, system.listing(folder)));
    QSignalSpy available(devices.get(), &AudioDevices::deviceAvailable);
    QVERIFY(!devices->defaultDevice());

    // Other entries beside the missing folder are no device.
    const int listedAtStart = system.listings;
    QVERIFY(touch(root.filePath(QStringLiteral("tty1"))));
    system.names << QStringLiteral("usb");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(available.wait(WaitBound::ms()));
    QCOMPARE(available.takeFirst().at(0).toString(), QStringLiteral("usb"));
    QCOMPARE(system.listings, listedAtStart + 1);

    // The folder is watched now, not its parent.
    system.names << QStringLiteral("hdmi");
    QVERIFY(touch(folder + QStringLiteral("/pcmC2D3p")));
    QVERIFY(available.wait(WaitBound::ms()));
    QCOMPARE(available.takeFirst().at(0).toString(), QStringLiteral("hdmi"));
    QVERIFY(nothingScheduled(devices.get()));
}

QTEST_GUILESS_MAIN(TestAudioDevices)
#include "tst_audiodevices.moc"
