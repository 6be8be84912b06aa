/*
 * Renders SVG icons into pixmaps, with one QSvgRenderer per widget state. The constructor creates
 * the Normal renderer and, for each state file, either that state's own renderer or a shared
 * pointer to its fallback state's renderer. pixmap() looks up the state's renderer and renders it
 * at device size with an optional tint. It caches the result under a key made of path, tint colour
 * and alpha, pixel ratio, device size and state.
 */
#include "painting/kelsvgicon.h"

#include "painting/kelpixmapcache.h"
#include "utils/kelkitlogging.h"

#include <QDebug>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <exception>

using namespace KelPainting;

KelSvgIcon::KelSvgIcon(const QString &path)
{
    const Renderer normal = makeRenderer(path, QString());
    // Without a usable Normal file m_renderers stays empty, so the icon is invalid.
    if (!normal)
        return;
    m_renderers[Normal] = normal;
    m_size1x = normal->defaultSize();
    m_path = path;
    for (const StateFile &file : stateFiles()) {
        const Renderer renderer = makeRenderer(path, QLatin1String(file.svgSuffix));
        // A missing or unusable state file makes that state share its fallback's renderer as
        // stored at that moment.
        m_renderers[file.state] = renderer ? renderer : m_renderers[file.fallback];
    }
}

KelSvgIcon::~KelSvgIcon() = default;

bool KelSvgIcon::isValid() const
{
    return !m_renderers.empty();
}

QPixmap KelSvgIcon::pixmap(double pixelRatio, const QSize &size, const QColor &tint,
                           WidgetState state) const
{
    if (!isValid()) {
        qCCritical(lcKelStyle) << "Pixmap requested for invalid KelSvgIcon: path:" << m_path;
        return QPixmap();
    }
    const QSize logical = size.isValid() ? size : m_size1x;
    const QSize device(qRound(logical.width() * pixelRatio), qRound(logical.height() * pixelRatio));
    if (device.isEmpty()) {
        qCWarning(lcKelStyle) << "Invalid size requested for KelSvgIcon:" << m_path
                              << "m_size1x:" << m_size1x << "resize1x:" << size
                              << "pixelRatio:" << pixelRatio;
        return QPixmap();
    }

    KelPixmapCache *cache = iconCache();
    QString key;
    if (!m_path.isEmpty()) {
        const QString original = QStringLiteral("original");
        // The alpha has its own place in the key because QColor::name() gives only the RGB part.
        key = QStringLiteral("KelIcon-%1-%2-%3-%4-%5-%6-%7)")
                      .arg(m_path, tint.isValid() ? tint.name() : original,
                           tint.isValid() ? QString::number(tint.alpha()) : original,
                           QString::number(pixelRatio, 'g', 6), QString::number(device.width()),
                           QString::number(device.height()), QString::number(int(state)));
        QPixmap cached;
        if (cache && cache->find(key, &cached))
            return cached;
    }

    const auto it = m_renderers.find(state);
    if (it == m_renderers.end()) {
        qCWarning(lcKelStyle) << "Can't find svgRenderer for:" << m_path << ", WidgetState"
                              << int(state);
        return QPixmap();
    }
    QSvgRenderer *renderer = it->second.get();

    QPixmap pixmap;
    if (tint.isValid()) {
        QImage image(device, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            // The tint's alpha becomes the painting opacity, so a half-transparent tint yields a
            // half-transparent icon before tintImage recolours it.
            painter.setOpacity(tint.alphaF());
            renderer->render(&painter);
        }
        tintImage(image, tint);
        pixmap = QPixmap::fromImage(image);
    } else {
        // Untinted icons render straight into a transparent pixmap at device size and skip the
        // image round trip.
        pixmap = QPixmap(device);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer->render(&painter);
    }
    pixmap.setDevicePixelRatio(pixelRatio);

    if (cache && !key.isEmpty() && !pixmap.isNull())
        cache->insert(key, pixmap);
    return pixmap;
}

KelSvgIcon::Renderer KelSvgIcon::makeRenderer(const QString &path, const QString &suffix)
{
    const QString fileName = stateFileName(path, suffix);
    // A renderer is returned only for an existing file that parses and reports a valid default
    // size, since that size becomes m_size1x for Normal.
    if (!QFile::exists(fileName))
        return Renderer();
    try {
        auto renderer = std::make_shared<QSvgRenderer>(fileName);
        if (renderer->isValid() && renderer->defaultSize().isValid())
            return renderer;
    } catch (const std::exception &) {
        qCWarning(lcKelStyle) << "Can't init svgRenderer for file:" << fileName;
    }
    return Renderer();
}
