#pragma once

// Every wait of the tests is for an event (a signal, a state, a file, a
// line) and ends as soon as it comes; its bound only says when to give up.
// So the bound is generous, the same for every wait, and stretched by the
// factor in REEL_TEST_TIME_SCALE for slow or crowded machines. The scenario
// scripts take theirs from waitbound.sh, CTest's timeouts from
// tests/CMakeLists.txt, both scaled alike.
#include <QDeadlineTimer>
#include <QtTest/qtestcase.h>

namespace WaitBound {

// Seconds of the bound before scaling; waitbound.sh gives the same.
constexpr int BaseSeconds = 60;

// REEL_TEST_TIME_SCALE as a number, 1 when it is unset or not positive.
double scale();
// The bound of one wait in milliseconds: BaseSeconds, scaled.
int ms();

} // namespace WaitBound

// Qt's QTRY_* give up after five seconds; here they wait as long as any
// other wait of the tests.
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT((expr), WaitBound::ms())
#define QTRY_VERIFY2(expr, messageExpression) \
    QTRY_VERIFY2_WITH_TIMEOUT((expr), (messageExpression), WaitBound::ms())
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT((expr), expected, WaitBound::ms())

// Qt's own count a wait in steps, leaving out the time its expression takes,
// and after a failure wait twice the timeout again only to say whether a
// longer one would have done. Here a failing wait costs one bound of the
// clock, and one in a test function that has failed already (a program of a
// private sound server ended, say) ends at once.
#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout) \
    { \
        const int qt_test_timeoutValue = (timeout); \
        const int qt_test_step = qt_test_timeoutValue < 350 ? qt_test_timeoutValue / 7 + 1 : 50; \
        const QDeadlineTimer qt_test_deadline(qt_test_timeoutValue); \
        while (!(expr) && !qt_test_deadline.hasExpired() && !QTest::currentTestFailed()) \
            QTest::qWait(qt_test_step); \
    }
