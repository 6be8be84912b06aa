/*
 * Runs one real window for an outside script and reports on it through stdout. Each window's
 * source file puts an opener into a name-keyed table from a static initialiser. runShowMode
 * imports the optional clip, calls the named opener and moves the result into a ShowWatcher for
 * the rest of the event loop. The watcher's event filter restarts a single-shot settle timer on
 * every show, move or resize of the window or of its parts; when the timer fires it prints the
 * points, the window's position and "ready". Hiding or destroying the window makes it print the
 * state lines and "closed" a single time, then exit the loop with 0.
 */
#include "showmode.h"

#include "application.h"
#include "appservicesfixture.h"
#include "core/mediaimport.h"
#include "kelui.h"
#include "painting/kelanimatedicons.h"
#include "waitbound.h"

#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QMap>
#include <QTimer>

#include <cstdio>

namespace {

// Quiet time after the last move or resize before the points are printed.
constexpr int SettleMs = 300;

// Function-local static, so it is built on first use; registrations made from other files' static
// initialisers find it ready whatever order those files are initialised in.
QMap<QString, ShowOpener> &openers()
{
    static QMap<QString, ShowOpener> table;
    return table;
}

// Waits in a nested loop until the item's state changes or WaitBound's limit passes, whichever
// comes first; a probe that fails, or that is still running at the limit, gives a null pointer.
VideoItemPtr importClip(const QString &path)
{
    auto item = VideoItemPtr::create(QFileInfo(path));
    mediaimport import;
    QEventLoop loop;
    QObject::connect(item.data(), &VideoItem::stateChanged, &loop, &QEventLoop::quit);
    // The limit bounds the wait for an import that never reports a state change.
    QTimer::singleShot(WaitBound::ms(), &loop, &QEventLoop::quit);
    import.loadMetaInfo(item);
    loop.exec();
    return item->state() == VideoItem::Imported ? item : VideoItemPtr();
}

// Prints the points whenever the window has settled, and the state once it
// has closed.
class ShowWatcher : public QObject
{
public:
    // The timer is single-shot, so each restart pushes printing back by SettleMs: points come out
    // only after 300 ms with no further move or resize.
    explicit ShowWatcher(ShownWindow shown) : m_shown(std::move(shown))
    {
        m_settle.setSingleShot(true);
        m_settle.setInterval(SettleMs);
        connect(&m_settle, &QTimer::timeout, this, &ShowWatcher::printPoints);
        m_shown.window->installEventFilter(this);
        for (const QPointer<QWidget> &part : qAsConst(m_shown.parts)) {
            if (part)
                part->installEventFilter(this);
        }
        // Covers a window deleted without a Hide reaching the filter; m_finished turns whichever
        // path comes second into a no-op.
        connect(m_shown.window.data(), &QObject::destroyed, this, &ShowWatcher::finish);
        // The window's Show may already have passed before the filter was installed, so a visible
        // window starts the settle timer here.
        if (m_shown.window->isVisible())
            m_settle.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_shown.window) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
                m_settle.start();
                break;
            case QEvent::Hide:
                // Deferred, so that an accepting dialog has stored its values.
                QTimer::singleShot(0, this, &ShowWatcher::finish);
                break;
            default:
                break;
            }
        } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            // One of the window's parts.
            m_settle.start();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Reads the points afresh from the opener's function, so they reflect the layout at the moment
    // of printing.
    void printPoints()
    {
        if (m_finished || !m_shown.window || !m_shown.points)
            return;
        for (const ShowPoint &point : m_shown.points())
            printShowLine(QStringLiteral("%1 %2 %3")
                                  .arg(point.name)
                                  .arg(point.global.x())
                                  .arg(point.global.y()));
        // Where the window was as they were read: a script tells a print
        // after its own move from one of another cause.
        const QPoint at = m_shown.window->geometry().topLeft();
        printShowLine(QStringLiteral("at %1 %2").arg(at.x()).arg(at.y()));
        printShowLine(QStringLiteral("ready"));
    }

    // Runs once whether reached by Hide or by destruction; exit(0) makes app.exec() in runShowMode
    // return 0.
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_settle.stop();
        if (m_shown.state) {
            for (const QString &line : m_shown.state())
                printShowLine(line);
        }
        printShowLine(QStringLiteral("closed"));
        QCoreApplication::exit(0);
    }

    ShownWindow m_shown;
    QTimer m_settle;
    bool m_finished = false;
};

} // namespace

void printShowLine(const QString &line)
{
    // Converted to the local encoding and flushed per line, so a script reading a pipe sees each
    // line as soon as it is written.
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool registerShowWindow(const char *name, const ShowOpener &opener)
{
    // A second registration under the same name replaces the first opener.
    openers().insert(QLatin1String(name), opener);
    return true;
}

ShowPoint centreOf(const QString &name, const QWidget *widget)
{
    // A null widget still yields a point under its name, at (-1, -1), so the script always finds
    // each name it expects.
    if (!widget)
        return {name, QPoint(-1, -1)};
    return {name, widget->mapToGlobal(widget->rect().center())};
}

int runShowMode(int argc, char **argv)
{
    Application app(argc, argv);
    const QStringList names = openers().keys();
    // argv[2] must name a registered window; otherwise the usage, with the registered names, goes
    // to stderr and the exit code is 2.
    if (argc < 3 || !openers().contains(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "usage: reelgallery --show <window> [clip]; windows: %s\n",
                     qPrintable(names.join(QLatin1Char(' '))));
        return 2;
    }
    // Formats, services, animated icons and the UI object are set up before any opener runs, since
    // the windows it opens use them.
    app.initFormats();
    AppServicesFixture services(app);
    KelAnimatedIcons::create();
    // Creates the program's UI object, which applies the light theme.
    kelUi();

    ShowContext context;
    if (argc > 3) {
        context.clip = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath();
        context.item = importClip(context.clip);
        if (!context.item) {
            std::fprintf(stderr, "cannot import %s\n", qPrintable(context.clip));
            return 1;
        }
    }

    // The name was checked with contains() above, so value() returns a real opener.
    ShownWindow shown = openers().value(QString::fromLocal8Bit(argv[2]))(context);
    if (!shown.window) {
        std::fprintf(stderr, "the window did not open\n");
        return 1;
    }
    // The watcher lives on this stack frame until exec() returns, which its finish() triggers.
    ShowWatcher watcher(std::move(shown));
    return app.exec();
}
