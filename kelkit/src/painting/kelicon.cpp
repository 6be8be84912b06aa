/*
 * Turns an icon into a transparent pixmap sized for a device pixel ratio and draws it into a
 * rectangle by alignment. The state-based pixmap() here only logs a warning and hands back the
 * blank canvas from createPixmap(). animatedPixmap() builds its result in layers: first the Normal
 * or Checked image, then a Pressed or Hovered image on top, faded by the animator's progress.
 * stateFiles() and stateFileName() map each non-normal state to a file-name suffix, and
 * iconCache() reaches the shared pixmap cache through the provider singleton.
 */
#include "painting/kelicon.h"

#include "animators/kelwidgetstateanimator.h"
#include "painting/keliconsprovider.h"
#include "utils/kelgeometryutils.h"
#include "utils/kelkitlogging.h"

#include <QDebug>
#include <QPainter>

#include <cmath>

using namespace KelPainting;

namespace {

// Size in device-independent pixels, for example a 48x48 pixmap at ratio 2 gives 24x24.
QSize logicalSize(const QPixmap &pixmap)
{
    const double ratio = pixmap.devicePixelRatioF();
    return QSize(qRound(pixmap.width() / ratio), qRound(pixmap.height() / ratio));
}

} // namespace

KelIcon::KelIcon() = default;

KelIcon::~KelIcon() = default;

QPixmap KelIcon::pixmap(double pixelRatio, const QSize &size, const QColor &tint,
                        WidgetState state) const
{
    Q_UNUSED(tint)
    Q_UNUSED(state)
    qCWarning(lcKelStyle) << "KelIcon: Invalid usage!";
    return createPixmap(pixelRatio, size);
}

QPixmap KelIcon::animatedPixmap(double pixelRatio, const QSize &size, const QColor &tint,
                                KelWidgetStateAnimator *animator) const
{
    // Without an animator the plain Normal image is used, so the checked state is ignored.
    if (!animator)
        return pixmap(pixelRatio, size, tint, Normal);
    const bool checked = animator->isChecked();
    QPixmap canvas = createPixmap(pixelRatio, size);
    if (canvas.isNull())
        return canvas;
    QPainter painter(&canvas);
    const bool tinted = tint.isValid();
    // Untinted icons take the disabled opacity on the base layer, and the overlays below multiply
    // it further; a tinted icon gets only the base layer, with no hover or press overlay.
    if (!tinted)
        painter.setOpacity(animator->disabledOpacity());
    painter.drawPixmap(0, 0, pixmap(pixelRatio, size, tint, checked ? Checked : Normal));
    if (tinted)
        return canvas;
    // Pressed wins over hovered. The overlay opacity is the disabled opacity times the progress,
    // for example 0.5 × 0.4 = 0.2.
    if (animator->isPressed()) {
        painter.setOpacity(painter.opacity() * animator->pressedProgress());
        painter.drawPixmap(0, 0, pixmap(pixelRatio, size, tint, checked ? CheckedPressed : Pressed));
    } else if (!animator->isDisabledActive() && std::abs(animator->hoveredProgress()) > 1e-12) {
        // Reached only when the state is not disabled and the hover progress is not zero, so a
        // finished hover-out draws no extra layer.
        painter.setOpacity(painter.opacity() * animator->hoveredProgress());
        painter.drawPixmap(0, 0, pixmap(pixelRatio, size, tint, checked ? CheckedHovered : Hovered));
    }
    return canvas;
}

QPixmap KelIcon::createPixmap(double pixelRatio, const QSize &size) const
{
    // An invalid size falls back to the icon's 1x size; makePixmap() returns null for an empty
    // size or a non-positive ratio, and that case is logged.
    const QPixmap pixmap = makePixmap(size.isValid() ? size : m_size1x, pixelRatio, Qt::transparent);
    if (pixmap.isNull()) {
        qCWarning(lcKelStyle) << "Invalid size requested for icon" << m_path
                              << ", size1x:" << m_size1x << ", resize1x" << size << ", pixelRato"
                              << pixelRatio;
    }
    return pixmap;
}

void KelIcon::paint(QPainter *painter, const QRect &rect, Qt::Alignment alignment,
                    const QSize &size, const QColor &tint, WidgetState state) const
{
    const QPaintDevice *device = painter->device();
    const double ratio = device ? device->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = this->pixmap(ratio, size.isValid() ? size : m_size1x, tint, state);
    if (pixmap.isNull())
        return;
    const double pixmapRatio = pixmap.devicePixelRatioF();
    const QSize logical(qRound(pixmap.width() / pixmapRatio), qRound(pixmap.height() / pixmapRatio));
    QPointF corner = KelUtils::fitRect(alignment, rect, logical).topLeft();
    // On fractional ratios the corner is snapped onto a device pixel. At ratio 1.5, x = 3.5
    // becomes 5.25, which rounds to 5, giving 3.333, so the pixmap does not straddle device
    // pixels.
    if (std::abs(ratio - std::trunc(ratio)) > 1e-12) {
        corner = QPointF(std::round(corner.x() * ratio) / ratio,
                         std::round(corner.y() * ratio) / ratio);
    }
    painter->drawPixmap(corner, pixmap);
}

void KelIcon::paint(QPainter *painter, const QRect &rect, Qt::Alignment alignment,
                    const QSize &size, const QColor &tint, KelWidgetStateAnimator *animator) const
{
    const QPaintDevice *device = painter->device();
    const double ratio = device ? device->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = animatedPixmap(ratio, size.isValid() ? size : m_size1x, tint, animator);
    if (pixmap.isNull())
        return;
    // Unlike the state overload, this one places the pixmap without the fractional-ratio snap.
    painter->drawPixmap(KelUtils::fitRect(alignment, rect, logicalSize(pixmap)).topLeft(), pixmap);
}

QString KelIcon::path() const
{
    return m_path;
}

QSize KelIcon::size1x() const
{
    return m_size1x;
}

const QVector<KelIcon::StateFile> &KelIcon::stateFiles()
{
    // Each row pairs a state with a file-name suffix, a second name and the state listed last.
    static const QVector<StateFile> files = {
            {Hovered, "-hover", "High", Normal},
            {Pressed, "-pressed", "Press", Normal},
            {Disabled, "-disabled", "Off", Normal},
            {Checked, "-checked", "Checked", Pressed},
            {CheckedHovered, "-checked-hover", "CheckedHigh", Checked},
            {CheckedPressed, "-checked-pressed", "CheckedPress", Checked},
            {CheckedDisabled, "-checked-disabled", "CheckedOff", Checked},
    };
    return files;
}

QString KelIcon::stateFileName(const QString &path, const QString &suffix)
{
    // For example "icons/close.svg" with "-hover" gives "icons/close-hover.svg"; a path with no
    // dot just gets the suffix appended.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return path + suffix;
    return path.left(dot) + suffix + path.mid(dot);
}

KelPixmapCache *KelIcon::iconCache()
{
    KelIconsProvider *provider = KelIconsProvider::instance();
    // Null when there is no application or no provider.
    return provider ? provider->pixmapCache() : nullptr;
}
