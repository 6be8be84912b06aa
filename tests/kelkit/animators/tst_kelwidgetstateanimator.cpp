/*
 * Checks KelWidgetStateAnimator and its base KelDisabledStateAnimator. These expose hovered,
 * pressed, checked and disabled progress values in 0..1, animated through a KelPropertyAnimator
 * child on curves from the current style. A watch mode chooses which widget events they follow.
 * The disabled progress drives disabledOpacity, and KelUtils::animatedStateColor mixes a
 * KelStateColors set by all four states. initTestCase gives the KelApplication settings in a
 * temporary dir and registers LinearStyle. The style-switch test runs last because it leaves that
 * style current. ManualAnimationDriver steps animation time by exact milliseconds.
 */
#include "animators/kelpropertyanimator.h"
#include "animators/kelwidgetstateanimator.h"
#include "kelapplication.h"
#include "kelsettings.h"
#include "kelui.h"
#include "styles/kelstyle.h"
#include "styles/kelstylemanager.h"
#include "utils/kelcolorutils.h"
#include "utils/kelstatecolors.h"

#include "manualanimationdriver.h"

#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

// Lets KelStateColors be a QtTest data column and pass through QFETCH.
Q_DECLARE_METATYPE(KelStateColors)

namespace {

// A theme whose state curves are all linear and 100 ms long, with its own
// disabled opacity.
class LinearStyle : public KelStyle
{
public:
    QString styleId() const override { return QStringLiteral("LinearStyle"); }
    // Only id 0 is changed; styleSwitchKeepsCustomSettings reads it as the disabled fade factor.
    double opacity(int id) const override { return id == 0 ? 0.5 : KelStyle::opacity(id); }
    KelAnimationParams animationParams(int kind) const override
    {
        // Kinds up to 3, the four state curves, become linear and 100 ms long; higher kinds keep
        // the base style's curves.
        if (kind > 3)
            return KelStyle::animationParams(kind);
        return {QEasingCurve::Linear, 100, QEasingCurve::Linear, 100, 0.0, 1.0};
    }
};

// Unlike any style's curves, so a kept custom setting can be told apart after a style switch.
const KelAnimationParams CustomHover
        = {QEasingCurve::InQuad, 70, QEasingCurve::InQuad, 70, 0.0, 1.0};

void sendEvent(QWidget *widget, QEvent::Type type)
{
    QEvent event(type);
    // Delivered synchronously, so the animator has reacted before the next line runs.
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

class tst_KelWidgetStateAnimator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void statesAnimateOnStyleCurves();
    void sameStateTwiceStartsNothing();
    void widgetDisabledBeforeShownStartsFaded();
    void followsEnabledChange();
    void watchAllFollowsHoverAndFocus();
    void animationOffJumps();
    void disabledOpacity_data();
    void disabledOpacity();
    void deadWidgetIsHarmless();
    void animatedStateColor_data();
    void animatedStateColor();
    // Last: the switched style stays current.
    void styleSwitchKeepsCustomSettings();

private:
    // Holds the settings file for the whole run.
    QTemporaryDir m_dir;
    std::unique_ptr<KelSettings> m_settings;
    // Registered with the style manager by address, so it is a member that lives through every
    // test.
    LinearStyle m_linear;
};

void tst_KelWidgetStateAnimator::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_settings = std::make_unique<KelSettings>(m_dir.filePath(QStringLiteral("settings.ini")),
                                               QSettings::IniFormat);
    static_cast<KelApplication *>(qApp)->setSettings(m_settings.get());
    KelStyleManager::instance()->addStyle(&m_linear);
}

void tst_KelWidgetStateAnimator::cleanupTestCase()
{
    // The UI object is deleted before the settings object is released.
    delete kelUi();
    m_settings.reset();
}

void tst_KelWidgetStateAnimator::statesAnimateOnStyleCurves()
{
    // The plain style: hover forward OutCubic 200 ms, backward InCubic 500 ms.
    ManualAnimationDriver driver;
    KelWidgetStateAnimator animator(KelWidgetStateAnimator::WatchNothing);
    QCOMPARE(animator.hoveredProgress(), 0.0);
    animator.setHovered(true, true);
    driver.advance(100);
    // 100 of the 200 forward ms is OutCubic at 0.5.
    QCOMPARE(animator.hoveredProgress(), QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.5));
    QVERIFY(animator.isHoverActive());
    driver.advance(100);
    QCOMPARE(animator.hoveredProgress(), 1.0);

    animator.setHovered(false, true);
    driver.advance(250);
    // Backward 250 of 500 ms leaves progress 0.5, on the InCubic curve.
    QCOMPARE(animator.hoveredProgress(), QEasingCurve(QEasingCurve::InCubic).valueForProgress(0.5));
    driver.advance(250);
    QVERIFY(!animator.isHoverActive());

    animator.setPressed(true, false);
    // With false as the second argument, the value jumps to 1.0 with no run.
    QCOMPARE(animator.pressedProgress(), 1.0);
    QVERIFY(animator.isPressed() && animator.isPressActive());
    animator.setChecked(true, false);
    QVERIFY(animator.isChecked());
    QCOMPARE(animator.checkedProgress(), 1.0);
    animator.setDisabled(true, false);
    QCOMPARE(animator.disabledProgress(), 1.0);
    QVERIFY(animator.isDisabledActive());
}

void tst_KelWidgetStateAnimator::sameStateTwiceStartsNothing()
{
    ManualAnimationDriver driver;
    KelWidgetStateAnimator animator(KelWidgetStateAnimator::WatchNothing);
    QSignalSpy changes(&animator, &KelWidgetStateAnimator::checkedProgressChanged);
    animator.setChecked(true, true);
    driver.advance(150);
    const int seen = changes.count();
    const int time = animator.findChild<QPropertyAnimation *>()->currentTime();
    animator.setChecked(true, true);
    animator.setChecked(true, false);
    // Repeating the current state, animated or not, emits nothing and leaves the run's time alone.
    QCOMPARE(changes.count(), seen);
    QCOMPARE(animator.findChild<QPropertyAnimation *>()->currentTime(), time);
}

void tst_KelWidgetStateAnimator::widgetDisabledBeforeShownStartsFaded()
{
    QWidget widget;
    widget.setEnabled(false);
    KelWidgetStateAnimator animator(KelWidgetStateAnimator::WatchEnabled);
    QSignalSpy changes(&animator, &KelDisabledStateAnimator::disabledProgressChanged);
    animator.setWidget(&widget);
    QCOMPARE(animator.widget(), &widget);
    // Attaching reads the widget's state at once, with one change signal; showing the widget later
    // does not restart the fade.
    QCOMPARE(animator.disabledProgress(), 1.0);
    QCOMPARE(changes.count(), 1);

    widget.show();
    QCOMPARE(animator.disabledProgress(), 1.0);
}

void tst_KelWidgetStateAnimator::followsEnabledChange()
{
    ManualAnimationDriver driver;
    QWidget widget;
    KelWidgetStateAnimator animator(KelWidgetStateAnimator::WatchEnabled);
    animator.setWidget(&widget);

    // Hidden: a jump.
    widget.setEnabled(false);
    // Widget never shown, so enabled changes jump.
    QCOMPARE(animator.disabledProgress(), 1.0);
    widget.setEnabled(true);
    QCOMPARE(animator.disabledProgress(), 0.0);

    // Visible: on the curve (OutCubic 500 ms).
    widget.show();
    widget.setEnabled(false);
    QCOMPARE(animator.disabledProgress(), 0.0);
    driver.advance(250);
    // Disabled uses OutCubic over 500 ms by default, so 250 ms is progress 0.5.
    QCOMPARE(animator.disabledProgress(),
             QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.5));

    // Mode 0 takes the state once, when attached, and then leaves it to the
    // owner.
    widget.hide();
    KelDisabledStateAnimator manual(KelDisabledStateAnimator::WatchNothing);
    manual.setWidget(&widget);
    QCOMPARE(manual.disabledProgress(), 1.0);
    widget.setEnabled(true);
    QCOMPARE(manual.disabledProgress(), 1.0);
}

void tst_KelWidgetStateAnimator::watchAllFollowsHoverAndFocus()
{
    ManualAnimationDriver driver;
    QWidget widget;
    widget.show();
    KelWidgetStateAnimator animator(KelWidgetStateAnimator::WatchAll);
    animator.setWidget(&widget);

    sendEvent(&widget, QEvent::Enter);
    driver.advance(200);
    QCOMPARE(animator.hoveredProgress(), 1.0);
    sendEvent(&widget, QEvent::Leave);
    driver.advance(500);
    QCOMPARE(animator.hoveredProgress(), 0.0);

    sendEvent(&widget, QEvent::FocusIn);
    // In WatchAll, focus drives the checked state.
    QVERIFY(animator.isChecked());
    sendEvent(&widget, QEvent::FocusOut);
    QVERIFY(!animator.isChecked());

    // Entering a disabled widget does not hover it.
    widget.setEnabled(false);
    sendEvent(&widget, QEvent::Enter);
    driver.advance(200);
    // Entering a disabled widget starts no hover.
    QCOMPARE(animator.hoveredProgress(), 0.0);

    // Mode 1 leaves hover to the owner.
    widget.setEnabled(true);
    KelWidgetStateAnimator modeOne(KelWidgetStateAnimator::WatchEnabled);
    modeOne.setWidget(&widget);
    sendEvent(&widget, QEvent::Enter);
    QVERIFY(!modeOne.isHoverActive());
    driver.advance(200);
    // WatchEnabled ignores enter events, so hover stays at 0.
    QCOMPARE(modeOne.hoveredProgress(), 0.0);
}

void tst_KelWidgetStateAnimator::animationOffJumps()
{
    KelWidgetStateAnimator animator(KelWidgetStateAnimator::WatchNothing);
    animator.setAnimationEnabled(false);
    QVERIFY(!animator.isAnimationEnabled());
    QSignalSpy hovered(&animator, &KelWidgetStateAnimator::hoveredProgressChanged);
    QSignalSpy disabled(&animator, &KelDisabledStateAnimator::disabledProgressChanged);
    animator.setHovered(true, true);
    animator.setDisabled(true, true);
    QCOMPARE(hovered.count(), 1);
    // With animation off, an animated request jumps: one signal, already carrying the end value.
    QCOMPARE(hovered.first().first().toDouble(), 1.0);
    QCOMPARE(disabled.count(), 1);
    QCOMPARE(animator.disabledProgress(), 1.0);
}

void tst_KelWidgetStateAnimator::styleSwitchKeepsCustomSettings()
{
    KelWidgetStateAnimator animator(KelWidgetStateAnimator::WatchNothing);
    auto params = [&animator](const char *prop) {
        return animator.findChild<KelPropertyAnimator *>()->animationParams(prop);
    };
    const KelAnimationParams linear = m_linear.animationParams(0);
    animator.setHoveredParams(CustomHover);
    animator.setDisabledOpacity(0.3);
    QVERIFY(params("hoveredProgress") == CustomHover);

    QVERIFY(KelStyleManager::instance()->setCurrentStyle(m_linear.styleId()));
    // A setting made on the animator survives the switch, while the three unset properties take
    // the new style's linear curves.
    QVERIFY(params("hoveredProgress") == CustomHover);
    for (const char *prop : {"disabledProgress", "pressedProgress", "checkedProgress"})
        QVERIFY2(params(prop) == linear, prop);
    animator.setDisabled(true, false);
    // The setting is the amount faded, not the final opacity: fully disabled with 0.3 gives 1 −
    // 0.3 = 0.7.
    QCOMPARE(animator.disabledOpacity(), 0.7);

    KelWidgetStateAnimator plain(KelWidgetStateAnimator::WatchNothing);
    plain.setDisabled(true, false);
    // With nothing set, the style's opacity(0) applies, and 1 − 0.5 = 0.5.
    QCOMPARE(plain.disabledOpacity(), 0.5); // the style's factor
}

void tst_KelWidgetStateAnimator::disabledOpacity_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("expected");
    // Opacity is 1 − progress × setting with setting 0.6: 1.0, 1 − 0.3 = 0.7 and 1 − 0.6 = 0.4.
    QTest::newRow("enabled") << 0.0 << 1.0;
    QTest::newRow("half way") << 0.5 << 0.7;
    QTest::newRow("disabled") << 1.0 << 0.4;
}

void tst_KelWidgetStateAnimator::disabledOpacity()
{
    QFETCH(double, progress);
    QFETCH(double, expected);
    KelDisabledStateAnimator animator(KelDisabledStateAnimator::WatchNothing);
    animator.setDisabledOpacity(0.6);
    animator.setDisabledProgress(progress);
    QCOMPARE(animator.disabledOpacity(), expected);
}

void tst_KelWidgetStateAnimator::deadWidgetIsHarmless()
{
    ManualAnimationDriver driver;
    auto widget = std::make_unique<QWidget>();
    widget->show();
    KelWidgetStateAnimator animator(KelWidgetStateAnimator::WatchAll);
    animator.setWidget(widget.get());
    animator.setHovered(true, true);
    driver.advance(50);
    widget.reset();
    // The widget pointer clears itself when the widget is destroyed.
    QVERIFY(!animator.widget());
    driver.advance(200);
    // A run already started finishes normally; hover's 200 ms is over by then.
    QCOMPARE(animator.hoveredProgress(), 1.0);
    animator.setWidget(nullptr);
}

void tst_KelWidgetStateAnimator::animatedStateColor_data()
{
    QTest::addColumn<KelStateColors>("colors");
    QTest::addColumn<double>("hovered");
    QTest::addColumn<double>("pressed");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<double>("disabled");
    QTest::addColumn<QColor>("expected");

    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    const QColor white50(255, 255, 255, 128);
    const QColor black50(0, 0, 0, 128);
    // Built from one colour; by the rows below, its hover and press overlays are transparent and
    // its disabled colour is invalid.
    const KelStateColors plain(red);
    const KelStateColors full(red, white50, black50, QColor(128, 128, 128), blue, white50, black50,
                              QColor(Qt::transparent));

    QTest::newRow("normal") << full << 0.0 << 0.0 << false << 0.0 << red;
    QTest::newRow("checked") << full << 0.0 << 0.0 << true << 0.0 << blue;
    QTest::newRow("transparent overlays ignore hover and press")
            << plain << 1.0 << 1.0 << false << 0.0 << red;
    // Hover blends its overlay over the normal colour; when pressed, the press overlay is used
    // instead.
    QTest::newRow("hovered") << full << 1.0 << 0.0 << false << 0.0
                             << KelUtils::blendColors(red, white50);
    QTest::newRow("pressed") << full << 1.0 << 1.0 << false << 0.0
                             << KelUtils::blendColors(red, black50);
    QTest::newRow("disabled colour replaces")
            << full << 0.0 << 0.0 << false << 1.0 << QColor(128, 128, 128);
    // With no valid disabled colour, the normal colour fades: alpha 255 × (1 − 0.6) = 102.
    QTest::newRow("invalid disabled colour fades")
            << plain << 0.0 << 0.0 << false << 1.0 << QColor(255, 0, 0, 102);
    // A transparent disabled colour already hides the checked colour at half progress.
    QTest::newRow("transparent disabled colour hides")
            << full << 0.0 << 0.0 << true << 0.5 << QColor(0, 0, 255, 0);
}

void tst_KelWidgetStateAnimator::animatedStateColor()
{
    QFETCH(KelStateColors, colors);
    QFETCH(double, hovered);
    QFETCH(double, pressed);
    QFETCH(bool, checked);
    QFETCH(double, disabled);
    QFETCH(QColor, expected);

    KelWidgetStateAnimator animator(KelWidgetStateAnimator::WatchNothing);
    animator.setDisabledOpacity(0.6);
    animator.setChecked(checked, false);
    animator.setHoveredProgress(hovered);
    animator.setPressedProgress(pressed);
    animator.setDisabledProgress(disabled);
    // Only rgba is compared, so colours with different specs but equal values still match.
    QCOMPARE(KelUtils::animatedStateColor(colors, &animator).rgba(), expected.rgba());
    // With no animator, the normal colour comes back unchanged.
    QCOMPARE(KelUtils::animatedStateColor(colors, nullptr), colors.normal);
}

int main(int argc, char **argv)
{
    // A KelApplication, not a plain QApplication: initTestCase casts qApp to it to install the
    // settings.
    KelApplication app(argc, argv);
    tst_KelWidgetStateAnimator test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kelwidgetstateanimator.moc"
