// A window unmapped and mapped again while shown, as a window manager that
// ends and one that frames it anew do, on an X server with no window manager:
// in between the server's geometry and the one Qt asked for last differ.

#include "waitbound.h"
#include "windows/platform/windowposition.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QRasterWindow>
#include <QX11Info>
#include <QtTest>
#include <qpa/qplatformwindow.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// Hands the X events to the window's position keeper and counts the maps.
class PositionFilter final : public QAbstractNativeEventFilter
{
public:
    KelPlatform::WindowPosition position;
    int maps = 0;

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        position.nativeEvent(eventType, message);
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY)
            ++maps;
        return false;
    }
};

// The window's rectangle as the X server has it; with no window manager it is
// the root window's child.
QRect serverGeometry(xcb_window_t window)
{
    xcb_connection_t *connection = QX11Info::connection();
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)>
            reply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
                  &std::free);
    return reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
}

} // namespace

class tst_WindowRemapped : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void geometryIsAskedAgainOnlyInTheNormalState_data();
    void geometryIsAskedAgainOnlyInTheNormalState();
};

void tst_WindowRemapped::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void tst_WindowRemapped::geometryIsAskedAgainOnlyInTheNormalState_data()
{
    QTest::addColumn<Qt::WindowState>("state");
    QTest::addColumn<bool>("askedAgain");

    QTest::newRow("normal") << Qt::WindowNoState << true;
    // A request for the screen's rectangle would read as asking to be full
    // screen to some window managers.
    QTest::newRow("maximized") << Qt::WindowMaximized << false;
    QTest::newRow("full screen") << Qt::WindowFullScreen << false;
}

void tst_WindowRemapped::geometryIsAskedAgainOnlyInTheNormalState()
{
    QFETCH(Qt::WindowState, state);
    QFETCH(bool, askedAgain);

    PositionFilter filter;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    QRasterWindow window;
    const QRect asked(100, 90, 300, 200);
    window.setGeometry(asked);
    filter.position.setWindow(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));
    const xcb_window_t native = xcb_window_t(window.winId());
    QTRY_COMPARE_WITH_TIMEOUT(serverGeometry(native), asked, WaitBound::ms());
    // Qt takes the state at once; with no window manager nothing changes on
    // the server.
    window.setWindowStates(state);
    QCOMPARE(window.windowStates(), Qt::WindowStates(state));

    xcb_connection_t *connection = QX11Info::connection();
    xcb_unmap_window(connection, native);
    const QRect elsewhere(10, 20, 400, 300);
    const uint32_t values[] = {uint32_t(elsewhere.x()), uint32_t(elsewhere.y()),
                               uint32_t(elsewhere.width()), uint32_t(elsewhere.height())};
    xcb_configure_window(connection, native,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                 | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(connection);
    QPlatformWindow *platformWindow = window.handle();
    QTRY_COMPARE_WITH_TIMEOUT(platformWindow->geometry(), elsewhere, WaitBound::ms());
    // What Qt asked for last, which a window manager that ended left
    // unhandled; set without a request.
    platformWindow->QPlatformWindow::setGeometry(asked);

    const int maps = filter.maps;
    xcb_map_window(connection, native);
    xcb_flush(connection);
    QTRY_VERIFY_WITH_TIMEOUT(filter.maps > maps, WaitBound::ms());

    // A request made on the map has reached the server before this reply.
    QCOMPARE(serverGeometry(native), askedAgain ? asked : elsewhere);
    QCoreApplication::instance()->removeNativeEventFilter(&filter);
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    tst_WindowRemapped test;
    return QTest::qExec(&test, argc, argv);
}

#include "windowremapped.moc"
