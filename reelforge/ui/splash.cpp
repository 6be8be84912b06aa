/*
 * Shows the program's splash image through the application and lays a white, indeterminate dot bar
 * along its bottom edge; returns the splash, or null when there is no application or it shows
 * none.
 */
#include "ui/splash.h"

#include "kelapplication.h"
#include "ui/metroprogressbar.h"
#include "ui/uilogging.h"
#include "windows/kelsplash.h"

#include <QDebug>
#include <QVBoxLayout>

// Outside any namespace, as the resource initialiser must be.
static void initSplashResources()
{
    // The resource is registered on the first call only; later calls find the static already set.
    static const bool initialised = [] {
        Q_INIT_RESOURCE(splash);
        return true;
    }();
    Q_UNUSED(initialised)
}

namespace {

const QPoint VersionTextOffset(40, 124);
constexpr int FontPixelSize = 24;
constexpr double DotRadius = 4.25;

} // namespace

KelSplash *Splash::showSplash(int minimumMs, bool waitForMainWindow)
{
    qCInfo(lcUi) << "Show splash ...";
    auto *app = kelApplication();
    if (!app)
        return nullptr;
    initSplashResources();
    // No loading text: the dots show the progress.
    KelSplash *splash = app->showSplash(QStringLiteral(":/splash.svg"), minimumMs, 0, 0, 0,
                                        QStringLiteral("Segoe UI"), FontPixelSize,
                                        waitForMainWindow, QPoint(0, 0), VersionTextOffset,
                                        Qt::transparent, Qt::white, false);
    if (!splash)
        return nullptr;

    // Parented to the splash, so Qt deletes it with the splash.
    auto *bar = new MetroProgressBar(splash);
    bar->setColor(Qt::white);
    bar->setRadius(DotRadius);
    bar->setState(KelProgressBar::Indeterminate);

    // The dots run along the bottom edge.
    auto *layout = new QVBoxLayout(splash);
    // 80 pixels at each side and 22 below, with the stretch above pushing the bar down.
    layout->setContentsMargins(80, 0, 80, 22);
    layout->addStretch();
    layout->addWidget(bar);
    return splash;
}
