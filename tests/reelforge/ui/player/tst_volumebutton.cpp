/*
 * Qt Test suite for VolumeButton's popup. In it, a slider level from 0 to 100 is reported through
 * volumeChanged as level/100, a label shows the level, and the checkable MuteButton, checked while
 * sound is on, matches the button's icon. Host puts a button in a small window, opens its popup,
 * and sends mouse input through the popup's own window. The tests check which actions emit
 * volumeChanged (slider moves and MuteButton clicks) and which stay quiet (setVolume and
 * setMuted). They also check which level a click to turn sound back on returns to.
 */
#include "kelapplication.h"
#include "kelui.h"
#include "painting/kelicon.h"
#include "styles/kelstylemanager.h"
#include "ui/player/volumebutton.h"
#include "ui/style.h"
#include "waitbound.h"
#include "widgets/kelbutton.h"
#include "widgets/kellabel.h"
#include "widgets/kelslider.h"
#include "windows/kelpopupmenu.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Icon resource paths shown with sound on and with sound off.
const QString Loud = QStringLiteral(":/svg/volume-100.svg");
const QString Silent = QStringLiteral(":/svg/volume-0.svg");

// A volume button with its popup open; input goes through the popup's
// window.
class Host
{
public:
    // The button sits near the bottom of the window. Popup children are found by object name and
    // may be null, which open() checks.
    Host()
    {
        window.resize(200, 300);
        button = new VolumeButton(&window);
        button->move(80, 240);
        window.show();
        popup = button->popup();
        slider = popup->findChild<KelSlider *>(QStringLiteral("VolumeSlider"));
        mute = popup->findChild<KelButton *>(QStringLiteral("MuteButton"));
        label = popup->findChild<KelLabel *>();
    }

    // Returns false if the window or popup is not exposed in time or a child was not found, so
    // each test stops at QVERIFY(host.open()).
    bool open()
    {
        if (!QTest::qWaitForWindowExposed(&window, WaitBound::ms()))
            return false;
        button->showPopup(false);
        return QTest::qWaitForWindowExposed(popup, WaitBound::ms()) && slider && mute && label;
    }

    QWindow *handle() { return popup->windowHandle(); }
    // Maps a point in w into popup coordinates, which input sent through handle() needs.
    QPoint inPopup(QWidget *w, const QPoint &p) const { return w->mapTo(popup, p); }

    // Drags the slider's handle from where it stands to the given level.
    void dragTo(int level)
    {
        // The target is the knob's centre moved by the distance between the current and wanted
        // values. For example, going from 60 to 0 adds pointFromValue(0) - pointFromValue(60).
        KelButton *knob = slider->positionHandle();
        const QPoint from = inPopup(knob, knob->rect().center());
        const QPoint to = from
                + (slider->pointFromValue(level) - slider->pointFromValue(slider->value()));
        QTest::mousePress(handle(), Qt::LeftButton, {}, from);
        // A single move event carries the whole drag.
        QTest::mouseEvent(QTest::MouseMove, handle(), Qt::NoButton, {}, to);
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, to);
    }

    void clickMute()
    {
        QTest::mouseClick(handle(), Qt::LeftButton, {}, inPopup(mute, mute->rect().center()));
    }

    // Empty when the button has no icon.
    QString icon() const { return button->icon() ? button->icon()->path() : QString(); }

    QWidget window;
    VolumeButton *button = nullptr;
    KelPopupMenu *popup = nullptr;
    KelSlider *slider = nullptr;
    KelButton *mute = nullptr;
    KelLabel *label = nullptr;
};

} // namespace

class tst_VolumeButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void levelReportsItsFraction_data();
    void levelReportsItsFraction();
    void dragToZeroMutesAndSoundOnRestores();
    void setVolumeIsQuiet();
    void setMutedIsQuietAndSoundOnReturns();
};

void tst_VolumeButton::initTestCase()
{
    // Themes are registered and LightStyle is made current before any test builds a button.
    QVERIFY(KelStyleManager::instance());
    Style::registerThemes(kelUi());
    QVERIFY(KelStyleManager::instance()->setCurrentStyle(QStringLiteral("LightStyle")));
}

void tst_VolumeButton::levelReportsItsFraction_data()
{
    // Each row gives a slider level, the fraction volumeChanged should carry (50 gives 0.5, 1
    // gives 0.01), and whether sound is on afterwards.
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("volume");
    QTest::addColumn<bool>("soundOn");

    QTest::newRow("50") << 50 << 0.5 << true;
    QTest::newRow("1") << 1 << 0.01 << true;
    QTest::newRow("99") << 99 << 0.99 << true;
    QTest::newRow("0") << 0 << 0.0 << false;
}

void tst_VolumeButton::levelReportsItsFraction()
{
    QFETCH(int, level);
    QFETCH(double, volume);
    QFETCH(bool, soundOn);

    Host host;
    QVERIFY(host.open());
    QSignalSpy changes(host.button, &VolumeButton::volumeChanged);
    // A single setValue must emit exactly one volumeChanged.
    host.slider->setValue(level);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.last().at(0).toDouble(), volume);
    QCOMPARE(host.label->text(), QString::number(level));
    QCOMPARE(host.mute->isChecked(), soundOn);
    QCOMPARE(host.icon(), soundOn ? Loud : Silent);
}

void tst_VolumeButton::dragToZeroMutesAndSoundOnRestores()
{
    Host host;
    QVERIFY(host.open());
    QCOMPARE(host.icon(), Loud);
    QVERIFY(host.mute->isChecked());

    // The drop to 60 sets the level that turning sound back on returns to after the drag to 0.
    host.dragTo(60);
    QCOMPARE(host.slider->value(), 60);
    QSignalSpy changes(host.button, &VolumeButton::volumeChanged);
    host.dragTo(0);
    QCOMPARE(host.slider->value(), 0);
    QVERIFY(!changes.isEmpty());
    QCOMPARE(changes.last().at(0).toDouble(), 0.0);
    QVERIFY(!host.mute->isChecked());
    QCOMPARE(host.icon(), Silent);
    // The popup stays open through the drags.
    QVERIFY(host.popup->isVisible());

    // Back to the level of the last press, not to 0 nor to the start.
    changes.clear();
    host.clickMute();
    QTRY_COMPARE(changes.size(), 1);
    QCOMPARE(changes.last().at(0).toDouble(), 0.6);
    QCOMPARE(host.slider->value(), 60);
    QCOMPARE(host.label->text(), QStringLiteral("60"));
    QVERIFY(host.mute->isChecked());
    QCOMPARE(host.icon(), Loud);

    host.clickMute();
    QTRY_COMPARE(changes.size(), 2);
    QCOMPARE(changes.last().at(0).toDouble(), 0.0);
    QCOMPARE(host.slider->value(), 0);
    QCOMPARE(host.icon(), Silent);
}

void tst_VolumeButton::setVolumeIsQuiet()
{
    Host host;
    QVERIFY(host.open());
    host.slider->setValue(50);
    QSignalSpy changes(host.button, &VolumeButton::volumeChanged);

    // Equal to the shown level: the level to return to stays 100.
    host.button->setVolume(0.5);
    QCOMPARE(host.slider->value(), 50);
    host.clickMute();
    QTRY_COMPARE(changes.size(), 1);
    host.clickMute();
    QTRY_COMPARE(changes.size(), 2);
    // The second click reports 1.0, that is the original level 100, because setVolume(0.5)
    // equalled the level already shown.
    QCOMPARE(changes.last().at(0).toDouble(), 1.0);

    changes.clear();
    // 1.7 is clamped to the top level, 100.
    host.button->setVolume(1.7);
    QCOMPARE(host.slider->value(), 100);
    QCOMPARE(host.label->text(), QStringLiteral("100"));
    host.button->setVolume(0.25);
    QCOMPARE(host.slider->value(), 25);
    QCOMPARE(host.icon(), Loud);
    // None of the setVolume calls emitted volumeChanged.
    QVERIFY(changes.isEmpty());

    // setVolume also sets the level that sound on returns to.
    host.clickMute();
    QTRY_COMPARE(changes.size(), 1);
    host.clickMute();
    QTRY_COMPARE(changes.size(), 2);
    QCOMPARE(changes.last().at(0).toDouble(), 0.25);
}

void tst_VolumeButton::setMutedIsQuietAndSoundOnReturns()
{
    Host host;
    QVERIFY(host.open());
    // The level becomes 60 before the spy exists, so this change goes uncounted.
    host.button->setVolume(0.6);
    QSignalSpy changes(host.button, &VolumeButton::volumeChanged);

    // Muted as a mixer does it: the level stays shown.
    host.button->setMuted(true);
    QVERIFY(!host.mute->isChecked());
    QCOMPARE(host.icon(), Silent);
    QCOMPARE(host.label->text(), QStringLiteral("60"));
    QCOMPARE(host.slider->value(), 60);
    QVERIFY(changes.isEmpty());

    // Sound on asks for the level shown.
    host.clickMute();
    QTRY_COMPARE(changes.size(), 1);
    QCOMPARE(changes.last().at(0).toDouble(), 0.6);
    QVERIFY(host.mute->isChecked());
    QCOMPARE(host.icon(), Loud);

    // Muting and unmuting from outside leaves sound on and emits nothing.
    host.button->setMuted(true);
    host.button->setMuted(false);
    QVERIFY(host.mute->isChecked());
    QCOMPARE(host.icon(), Loud);

    // At level 0 the sound stays off, as a drag to 0 leaves it.
    host.button->setVolume(0.0);
    host.button->setMuted(false);
    QVERIFY(!host.mute->isChecked());
    // setMuted(false) at level 0 emits nothing; the count is still the one from the earlier click.
    QCOMPARE(changes.size(), 1);
    // and sound on returns to the last level above 0.
    host.clickMute();
    QTRY_COMPARE(changes.size(), 2);
    QCOMPARE(changes.last().at(0).toDouble(), 0.6);
    QVERIFY(host.mute->isChecked());
    QCOMPARE(host.icon(), Loud);
}

int main(int argc, char **argv)
{
    KelApplication app(argc, argv);
    tst_VolumeButton test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_volumebutton.moc"
