/*
 * Checks KelPropertyAnimator, which drives a named property of a registered object between the
 * start and end of a KelAnimationParams. It uses a forward easing and duration toward End and a
 * separate backward pair toward Start. Each test registers a Target through setupAnimation, then
 * moves it with animateValue (animated) or setValue (jump). A ManualAnimationDriver steps
 * animation time by exact milliseconds, so values can be compared against QEasingCurve directly.
 * The tests follow turning round mid-run without a jump, ignoring repeated requests, changing
 * parameters, zero durations, and logging on bad input.
 */
#include "animators/kelpropertyanimator.h"

#include "manualanimationdriver.h"

#include <QPropertyAnimation>
#include <QtTest>

namespace {

// Records every value written to its property.
class Target : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)

public:
    double value() const { return m_value; }
    void setValue(double value)
    {
        m_value = value;
        writes << value;
    }

    // Every setter call is appended, including one that writes the same value again. Tests clear
    // the list before a step to see exactly what that step wrote.
    QList<double> writes;

private:
    // Starts outside any range used here, so an object the animator never wrote still reads -1.
    double m_value = -1.0;
};

// Fields in the order of the aggregate KelAnimationParams; the range defaults to 0..1.
KelAnimationParams params(int forwardEasing, int forwardMs, int backwardEasing, int backwardMs,
                          double start = 0.0, double end = 1.0)
{
    return {forwardEasing, forwardMs, backwardEasing, backwardMs, start, end};
}

// Forward 200 ms OutCubic, backward 500 ms InCubic.
const KelAnimationParams Asymmetric = params(QEasingCurve::OutCubic, 200, QEasingCurve::InCubic,
                                             500);

// Fails if any step, starting from `from`, moves by more than `limit`. For from 0.784, writes
// {0.78, 0.77} and limit 0.01, the steps are 0.004 and 0.01, which pass. An empty list passes.
bool noJump(const QList<double> &writes, double from, double limit)
{
    double previous = from;
    for (double v : writes) {
        if (qAbs(v - previous) > limit)
            return false;
        previous = v;
    }
    return true;
}

} // namespace

class tst_KelPropertyAnimator : public QObject
{
    Q_OBJECT

private slots:
    void registeringWritesStartValue();
    void runsForwardOnItsCurve();
    void secondRequestLeavesRunUndisturbed();
    void turnRoundKeepsValue_data();
    void turnRoundKeepsValue();
    void nonInjectiveCurveTurnsAtRawValue();
    void jumpToCurrentPositionWritesNothing();
    void changedParamsShowAtOnce();
    void reRegisteringKeepsFirstTarget();
    void zeroDurationJumps();
    void misuseIsLoggedAndIgnored();

private:
    ManualAnimationDriver *driver = nullptr;
};

void tst_KelPropertyAnimator::registeringWritesStartValue()
{
    Target target;
    KelPropertyAnimator animator;
    animator.setupAnimation(&target, "value",
                            params(QEasingCurve::Linear, 100, QEasingCurve::Linear, 100, 0.25,
                                   0.75));
    // Registering writes the start value at once, and the direction begins at Start with nothing
    // running.
    QCOMPARE(target.value(), 0.25);
    QCOMPARE(animator.direction("value"), KelPropertyAnimator::Start);
    QVERIFY(!animator.isActive("value"));
    QCOMPARE(animator.animation("value")->targetObject(), &target);
}

void tst_KelPropertyAnimator::runsForwardOnItsCurve()
{
    ManualAnimationDriver driver;
    Target target;
    KelPropertyAnimator animator;
    animator.setupAnimation(&target, "value", Asymmetric);

    animator.animateValue("value", KelPropertyAnimator::End);
    QVERIFY(animator.isActive("value"));
    QCOMPARE(animator.direction("value"), KelPropertyAnimator::End);
    driver.advance(100);
    // 100 of the 200 forward ms is progress 0.5 on OutCubic.
    QCOMPARE(target.value(), QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.5));
    driver.advance(100);
    QCOMPARE(target.value(), 1.0);
    QVERIFY(!animator.isActive("value"));
}

void tst_KelPropertyAnimator::secondRequestLeavesRunUndisturbed()
{
    ManualAnimationDriver driver;
    Target target;
    KelPropertyAnimator animator;
    animator.setupAnimation(&target, "value", Asymmetric);

    animator.animateValue("value", KelPropertyAnimator::End);
    driver.advance(80);
    const int writes = target.writes.size();
    animator.animateValue("value", KelPropertyAnimator::End);
    // Asking again for the direction already running writes nothing and keeps the time and state;
    // the run ends at 200 ms as usual.
    QCOMPARE(target.writes.size(), writes);
    QCOMPARE(animator.animation("value")->currentTime(), 80);
    QCOMPARE(animator.animation("value")->state(), QAbstractAnimation::Running);
    driver.advance(120);
    QCOMPARE(target.value(), 1.0);
}

void tst_KelPropertyAnimator::turnRoundKeepsValue_data()
{
    QTest::addColumn<bool>("stoppedFirst");
    QTest::newRow("running") << false;
    // Stopped part-way (as Qt does when another animation takes the
    // property over): the reversal must not restart from the far end.
    QTest::newRow("stopped") << true;
}

void tst_KelPropertyAnimator::turnRoundKeepsValue()
{
    QFETCH(bool, stoppedFirst);
    ManualAnimationDriver driver;
    Target target;
    KelPropertyAnimator animator;
    animator.setupAnimation(&target, "value", Asymmetric);
    QPropertyAnimation *animation = animator.animation("value");

    animator.animateValue("value", KelPropertyAnimator::End);
    driver.advance(80); // 40 % of the forward run
    const double reached = target.value();
    // 80 of 200 ms is progress 0.4, and OutCubic gives 1 − 0.6³ = 0.784.
    QVERIFY(qAbs(reached - 0.784) < 1e-9);
    if (stoppedFirst)
        animation->stop();

    target.writes.clear();
    animator.animateValue("value", KelPropertyAnimator::Start);
    QCOMPARE(animator.direction("value"), KelPropertyAnimator::Start);
    // Turning round switches to the backward curve and duration, and starts at the time whose
    // InCubic value equals the value reached.
    QCOMPARE(animation->direction(), QAbstractAnimation::Backward);
    QCOMPARE(animation->duration(), 500);
    QCOMPARE(animation->easingCurve().type(), QEasingCurve::InCubic);
    // Six bisection steps give 0.922375 on InCubic: 461 ms of 500.
    QCOMPARE(animation->currentTime(), 461);
    QCOMPARE(animation->state(), QAbstractAnimation::Running);
    // Because the start time matches the reached value, the reversal writes nothing more than 0.01
    // away from it, whether the run was still going or stopped.
    QVERIFY(noJump(target.writes, reached, 0.01));

    driver.advance(200);
    // 200 ms backward from 461 is 261 ms, or progress 0.522. InCubic gives about 0.142, a step of
    // about 0.64 from 0.784, within the 0.7 bound.
    QCOMPARE(target.value(), QEasingCurve(QEasingCurve::InCubic).valueForProgress(261 / 500.0));
    QVERIFY(noJump(target.writes, reached, 0.7));
    driver.advance(261);
    QCOMPARE(target.value(), 0.0);
    QVERIFY(!animator.isActive("value"));
}

void tst_KelPropertyAnimator::nonInjectiveCurveTurnsAtRawValue()
{
    ManualAnimationDriver driver;
    Target target;
    KelPropertyAnimator animator;
    animator.setupAnimation(&target, "value",
                            params(QEasingCurve::Linear, 100, QEasingCurve::OutBounce, 400));
    animator.animateValue("value", KelPropertyAnimator::End);
    driver.advance(25);

    QTest::ignoreMessage(QtWarningMsg,
                         "progressForValue(): QEasingCurves of type 38 do not have an inverse, "
                         "since they are not injective.");
    animator.animateValue("value", KelPropertyAnimator::Start);
    // Qt warns, and the raw value 0.25 (25 of 100 linear ms) is used as progress: 0.25 × 400 = 100
    // ms.
    QCOMPARE(animator.animation("value")->currentTime(), 100); // 0.25 of 400 ms
}

void tst_KelPropertyAnimator::jumpToCurrentPositionWritesNothing()
{
    Target target;
    KelPropertyAnimator animator;
    animator.setupAnimation(&target, "value", Asymmetric);
    animator.setValue("value", KelPropertyAnimator::End, false);
    QCOMPARE(target.value(), 1.0);
    QVERIFY(!animator.isActive("value"));

    target.writes.clear();
    animator.setValue("value", KelPropertyAnimator::End, false);
    animator.animateValue("value", KelPropertyAnimator::End);
    // Jumping, or animating, to the position already held writes nothing and starts no run.
    QVERIFY(target.writes.isEmpty());
    QVERIFY(!animator.isActive("value"));

    animator.setValue("value", KelPropertyAnimator::Start, false);
    QCOMPARE(target.value(), 0.0);
}

void tst_KelPropertyAnimator::changedParamsShowAtOnce()
{
    ManualAnimationDriver driver;
    Target target;
    KelPropertyAnimator animator;
    animator.setupAnimation(&target, "value", Asymmetric);
    animator.setValue("value", KelPropertyAnimator::End, false);

    const KelAnimationParams changed = params(QEasingCurve::Linear, 100, QEasingCurve::Linear, 300,
                                              0.0, 2.0);
    animator.setupAnimation(&target, "value", changed);
    // New parameters take effect at once: the target, sitting at End, is rewritten to the new end
    // 2.0.
    QCOMPARE(target.value(), 2.0);
    QVERIFY(animator.animationParams("value") == changed);

    // Equal parameters change nothing.
    target.writes.clear();
    animator.setupAnimation(&target, "value", changed);
    QVERIFY(target.writes.isEmpty());

    // The way back now takes 300 ms, linearly.
    animator.animateValue("value", KelPropertyAnimator::Start);
    driver.advance(150);
    // Backward is now linear over 300 ms from 2.0: half way, 150 ms, gives 1.0.
    QCOMPARE(target.value(), 1.0);
    driver.advance(150);
    QCOMPARE(target.value(), 0.0);
}

void tst_KelPropertyAnimator::reRegisteringKeepsFirstTarget()
{
    Target first;
    Target second;
    KelPropertyAnimator animator;
    animator.setupAnimation(&first, "value", Asymmetric);
    animator.setupAnimation(&second, "value",
                            params(QEasingCurve::Linear, 10, QEasingCurve::Linear, 10, 0.5, 1.0));
    // The name "value" stays bound to the first object and its parameters: the second registration
    // neither writes to `second` nor changes the end used here.
    animator.setValue("value", KelPropertyAnimator::End, false);
    QCOMPARE(first.value(), 1.0);
    QCOMPARE(second.value(), -1.0);
    QVERIFY(second.writes.isEmpty());
}

void tst_KelPropertyAnimator::zeroDurationJumps()
{
    // Qt evaluates a zero-duration animation at its end value in both
    // directions; such moves must still reach the asked position.
    ManualAnimationDriver driver;
    Target target;
    KelPropertyAnimator animator;
    animator.setupAnimation(&target, "value", KelAnimationParams{0, 0, 0, 0, 0.0, 1.0});
    animator.animateValue("value", KelPropertyAnimator::End);
    driver.advance(1);
    // A 1 ms step is enough for a zero-duration run to settle at the target end, whichever
    // direction.
    QCOMPARE(target.value(), 1.0);
    animator.animateValue("value", KelPropertyAnimator::Start);
    driver.advance(1);
    QCOMPARE(target.value(), 0.0);
    QVERIFY(!animator.isActive("value"));
    animator.setValue("value", KelPropertyAnimator::End, false);
    QCOMPARE(target.value(), 1.0);
}

void tst_KelPropertyAnimator::misuseIsLoggedAndIgnored()
{
    Target target;
    KelPropertyAnimator animator;

    QTest::ignoreMessage(QtCriticalMsg, "Invalid param! Target is null");
    // Each bad registration logs a critical message and writes nothing. A property the object
    // lacks also draws Qt's own warning.
    animator.setupAnimation(nullptr, "value", Asymmetric);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Invalid param! Prop is null for"));
    animator.setupAnimation(&target, nullptr, Asymmetric);
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Invalid param! Property missing not found in"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has no property 'missing'$"));
    animator.setupAnimation(&target, "missing", Asymmetric);
    QVERIFY(target.writes.isEmpty());

    const char *unknown = "Invaid param! There are no registered animation for property 'missing'";
    // Queries on a name never registered log the same message and give defaults: Start, not
    // active, default parameters, no animation.
    QTest::ignoreMessage(QtCriticalMsg, unknown);
    animator.animateValue("missing", KelPropertyAnimator::End);
    QTest::ignoreMessage(QtCriticalMsg, unknown);
    QCOMPARE(animator.direction("missing"), KelPropertyAnimator::Start);
    QTest::ignoreMessage(QtCriticalMsg, unknown);
    QVERIFY(!animator.isActive("missing"));
    QVERIFY(animator.animationParams("missing") == KelAnimationParams());
    QVERIFY(!animator.animation("missing"));
}

// QtTest's main with a full application, as the animators run on it.
QTEST_MAIN(tst_KelPropertyAnimator)
#include "tst_kelpropertyanimator.moc"
