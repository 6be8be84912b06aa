/*
 * Tests volumemanager against a fake audio endpoint, and audiomanager against installed fake
 * devices. Each volume test gives the manager an endpoint through setDevice. It then drives
 * setVolume or setMute, or changes the endpoint directly with changeElsewhere. Finally it counts
 * the calls that reach the endpoint and the signals spied on the manager. Reports from the
 * endpoint arrive queued, so tests flush them with processEvents or a QTRY_ check before comparing
 * counts.
 */
#include "core/player/audiomanager.h"
#include "core/player/volumemanager.h"
#include "waitbound.h"

#include "fakeaudio.h"

#include <QtTest>

class TestVolumeManager : public QObject
{
    Q_OBJECT

private slots:
    void setVolumeAppliesOnlyRealChanges_data();
    void setVolumeAppliesOnlyRealChanges();
    void muteReachesTheSessionOnce();
    void changesMadeElsewhereComeBackAsSignals();
    void reportOvertakenByTheUsersChangeKeepsIt();
    void lostSessionIgnoresRequestsUntilNextDevice();
    void lateWordFromOldSessionIsDropped();
    void audioManagerNeedsWatchingAndForwardsNotifications();
};

void TestVolumeManager::setVolumeAppliesOnlyRealChanges_data()
{
    QTest::addColumn<float>("stored");
    QTest::addColumn<QVector<float>>("requests");
    QTest::addColumn<int>("applied");
    // 0.5000001 and 0.5 differ by about 1e-7, which must count as no change, so no volume call
    // reaches the endpoint.
    QTest::newRow("fuzzy equal") << 0.5000001f << QVector<float>{0.5f} << 0;
    QTest::newRow("new level") << 0.5000001f << QVector<float>{0.6f} << 1;
    // The second 0.3 equals the level just applied, so only the first request makes a call.
    QTest::newRow("same level twice") << 1.0f << QVector<float>{0.3f, 0.3f} << 1;
    QTest::newRow("two levels") << 1.0f << QVector<float>{0.3f, 0.7f} << 2;
}

void TestVolumeManager::setVolumeAppliesOnlyRealChanges()
{
    QFETCH(float, stored);
    QFETCH(QVector<float>, requests);
    QFETCH(int, applied);

    auto endpoint = std::make_shared<FakeAudioEndpoint>(QStringLiteral("speakers"));
    // Sets the endpoint's level before the manager sees it, so setDevice has a level to read back
    // and emit.
    endpoint->changeElsewhere(stored, false);
    volumemanager manager;
    QSignalSpy volumeSpy(&manager, &volumemanager::volumeChanged);
    QVERIFY(manager.setDevice(endpoint));
    // setDevice emits the session's level at once, without waiting for the event loop.
    QCOMPARE(volumeSpy.count(), 1);
    QCOMPARE(volumeSpy.takeFirst().at(0).toFloat(), stored);

    for (float level : requests)
        manager.setVolume(level);
    QCOMPARE(endpoint->volumeCalls(), applied);
    // Delivers any queued report, so an echo of the manager's own setVolume would show in the spy.
    QCoreApplication::processEvents();
    QCOMPARE(volumeSpy.count(), 0); // its own changes are not echoed
}

void TestVolumeManager::muteReachesTheSessionOnce()
{
    auto endpoint = std::make_shared<FakeAudioEndpoint>(QStringLiteral("speakers"));
    volumemanager manager;
    // Before any setDevice there is no session, so the request reaches no endpoint.
    manager.setMute(true); // no session yet: ignored
    QCOMPARE(endpoint->muteCalls(), 0);

    manager.setDevice(endpoint);
    manager.setMute(true);
    // The same mute state again makes no second call, so the count stays at 1.
    manager.setMute(true);
    QCOMPARE(endpoint->muteCalls(), 1);
    QVERIFY(endpoint->isMuted());
    manager.setMute(false);
    QCOMPARE(endpoint->muteCalls(), 2);
    QVERIFY(!endpoint->isMuted());
}

void TestVolumeManager::changesMadeElsewhereComeBackAsSignals()
{
    auto endpoint = std::make_shared<FakeAudioEndpoint>(QStringLiteral("speakers"));
    volumemanager manager;
    manager.setDevice(endpoint);
    QSignalSpy volumeSpy(&manager, &volumemanager::volumeChanged);
    QSignalSpy muteSpy(&manager, &volumemanager::muteChanged);

    endpoint->changeElsewhere(0.25f, true);
    // The endpoint's report is queued, so the check waits for its delivery.
    QTRY_COMPARE(volumeSpy.count(), 1);
    QCOMPARE(volumeSpy.at(0).at(0).toFloat(), 0.25f);
    QCOMPARE(muteSpy.count(), 1);
    QCOMPARE(muteSpy.at(0).at(0).toBool(), true);

    // The same values again are no change.
    endpoint->changeElsewhere(0.25f, true);
    // Delivers the repeated report; values equal to those already held emit nothing.
    QCoreApplication::processEvents();
    QCOMPARE(volumeSpy.count(), 1);
    QCOMPARE(muteSpy.count(), 1);
}

// A mixer's report is queued to the manager while the user's next change is
// made: the session already holds that change, and the report, delivered
// after it, neither undoes it nor shows a state the session left.
void TestVolumeManager::reportOvertakenByTheUsersChangeKeepsIt()
{
    auto endpoint = std::make_shared<FakeAudioEndpoint>(QStringLiteral("speakers"));
    volumemanager manager;
    manager.setDevice(endpoint);
    endpoint->changeElsewhere(0.29f, true);
    // Waits until the queued mute report has reached the manager, so the test starts from a muted
    // state.
    QTRY_VERIFY(manager.isMuted());
    QSignalSpy volumeSpy(&manager, &volumemanager::volumeChanged);
    QSignalSpy muteSpy(&manager, &volumemanager::muteChanged);

    // The user's sound on: the level, then the mute cleared, as the player
    // does; the server's report of the level with the old mute comes between.
    manager.setVolume(0.3f);
    // Queues a report with the new level but the old mute flag; it is delivered only after
    // setMute(false) below.
    endpoint->changeElsewhere(0.3f, true);
    manager.setMute(false);
    // Only setMute(false) counts here; setVolume goes through the volume path, not the mute path.
    QCOMPARE(endpoint->muteCalls(), 1);
    // Delivers the stale report, which must neither mute the endpoint again nor emit signals.
    QCoreApplication::processEvents();

    QVERIFY(!endpoint->isMuted());
    QCOMPARE(endpoint->volume(), 0.3f);
    QCOMPARE(endpoint->muteCalls(), 1);
    QVERIFY(!manager.isMuted());
    QCOMPARE(volumeSpy.count(), 0);
    QCOMPARE(muteSpy.count(), 0);

    // A later change elsewhere is still followed.
    endpoint->changeElsewhere(0.3f, true);
    // After the stale report is handled, the same values reported afresh are taken as a real
    // change.
    QTRY_VERIFY(manager.isMuted());
    QCOMPARE(muteSpy.count(), 1);
    QCOMPARE(muteSpy.at(0).at(0).toBool(), true);
    QCOMPARE(endpoint->muteCalls(), 1);
}

void TestVolumeManager::lostSessionIgnoresRequestsUntilNextDevice()
{
    auto endpoint = std::make_shared<FakeAudioEndpoint>(QStringLiteral("speakers"));
    volumemanager manager;
    manager.setDevice(endpoint);
    QSignalSpy enabledSpy(&manager, &volumemanager::enabledChanged);

    // Losing the session to device removal disables the manager through a queued signal.
    endpoint->disconnect(AudioDisconnectReason::DeviceRemoval);
    QTRY_COMPARE(enabledSpy.count(), 1);
    QCOMPARE(enabledSpy.at(0).at(0).toBool(), false);
    manager.setVolume(0.2f);
    // While disabled, requests reach no endpoint.
    QCOMPARE(endpoint->volumeCalls(), 0);

    auto other = std::make_shared<FakeAudioEndpoint>(QStringLiteral("headphones"));
    QVERIFY(manager.setDevice(other));
    // setDevice re-enables the manager at once, emitting enabledChanged(true) without the event
    // loop.
    QCOMPARE(enabledSpy.count(), 2);
    QCOMPARE(enabledSpy.at(1).at(0).toBool(), true);
    manager.setVolume(0.2f);
    QCOMPARE(other->volumeCalls(), 1);
}

void TestVolumeManager::lateWordFromOldSessionIsDropped()
{
    auto first = std::make_shared<FakeAudioEndpoint>(QStringLiteral("speakers"));
    auto second = std::make_shared<FakeAudioEndpoint>(QStringLiteral("headphones"));
    volumemanager manager;
    manager.setDevice(first);
    QSignalSpy enabledSpy(&manager, &volumemanager::enabledChanged);
    QSignalSpy volumeSpy(&manager, &volumemanager::volumeChanged);

    // Both notifications are queued before the switch and delivered after it.
    first->disconnect(AudioDisconnectReason::DeviceRemoval);
    // Both reports from the first endpoint are queued before the switch and belong to the old
    // session.
    first->changeElsewhere(0.1f, false);
    manager.setDevice(second);
    // Drops the volumeChanged that setDevice(second) emitted, so only late reports could be
    // counted.
    volumeSpy.clear();
    QCoreApplication::processEvents();
    // The old session's removal must not disable the manager, which now holds the second endpoint.
    QCOMPARE(enabledSpy.count(), 0);
    QCOMPARE(volumeSpy.count(), 0);
    manager.setVolume(0.4f);
    QCOMPARE(second->volumeCalls(), 1);
}

void TestVolumeManager::audioManagerNeedsWatchingAndForwardsNotifications()
{
    // Installs fake device enumeration for audiomanager to use; it is uninstalled at the end.
    auto system = FakeAudioDevices::install();
    auto endpoint = system->add(QStringLiteral("speakers"));
    audiomanager manager;
    AudioEndpointPtr device;
    // Before startWatching, device queries fail.
    QVERIFY(!manager.defaultDevice(&device));

    QVERIFY(manager.startWatching());
    QVERIFY(manager.defaultDevice(&device));
    QCOMPARE(device, AudioEndpointPtr(endpoint));
    QVERIFY(manager.deviceById(QStringLiteral("speakers"), &device));
    QVERIFY(!manager.deviceById(QStringLiteral("missing"), &device));
    QHash<QString, QString> devices;
    QVERIFY(manager.activeDevices(&devices));
    QCOMPARE(devices.keys(), QStringList{QStringLiteral("speakers")});

    // The fake device source is found by its type among the manager's children.
    auto *fake = manager.findChild<FakeAudioDevices *>();
    QVERIFY(fake);
    QSignalSpy defaultSpy(&manager, &audiomanager::defaultDeviceChanged);
    QSignalSpy availableSpy(&manager, &audiomanager::deviceAvailable);
    // The fake's signals reach the manager's own signals queued, hence the QTRY_ checks.
    emit fake->defaultDeviceChanged();
    emit fake->deviceAvailable(QStringLiteral("headphones"));
    QTRY_COMPARE(defaultSpy.count(), 1);
    QTRY_COMPARE(availableSpy.count(), 1);
    QCOMPARE(availableSpy.at(0).at(0).toString(), QStringLiteral("headphones"));
    FakeAudioDevices::uninstall();
}

QTEST_GUILESS_MAIN(TestVolumeManager)
#include "tst_volumemanager.moc"
