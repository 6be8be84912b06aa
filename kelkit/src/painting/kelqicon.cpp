/*
 * Loads a raster icon, in several scale variants and per-state files, into QIcons and renders it
 * on demand into pixmaps. The constructor fills one QIcon per widget state and falls back to
 * another state's icon when a state file is missing. pixmap() picks the state's icon, paints it at
 * the requested logical size and pixel ratio, and can tint it. Results are shared through the icon
 * cache, keyed by path, tint, ratio, device size and state.
 */
#include "painting/kelqicon.h"

#include "painting/kelpixmapcache.h"
#include "utils/kelkitlogging.h"

#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QPainter>

using namespace KelPainting;

KelQIcon::KelQIcon(const QString &path)
{
    const QIcon normal = loadScaledIcon(path);
    // A null icon leaves m_icons empty, so isValid() is false and pixmap() returns null pixmaps.
    if (normal.isNull()) {
        qCWarning(lcKelStyle) << "Can't load icon file:" << path << "returned size is null";
        return;
    }
    m_icons[Normal] = normal;
    const QList<QSize> sizes = normal.availableSizes(QIcon::Normal, QIcon::Off);
    m_size1x = sizes.isEmpty() ? QSize() : sizes.first();
    m_path = path;
    // A state whose base file is missing reuses its fallback's icon as stored at that moment, so
    // each fallback must be Normal or a state filled earlier in stateFiles().
    for (const StateFile &file : stateFiles()) {
        const QString fileName = stateFileName(path, QLatin1String(file.rasterSuffix));
        m_icons[file.state] = QFile::exists(fileName) ? loadScaledIcon(fileName)
                                                      : m_icons[file.fallback];
    }
}

KelQIcon::~KelQIcon() = default;

bool KelQIcon::isValid() const
{
    return !m_icons.empty();
}

QPixmap KelQIcon::pixmap(double pixelRatio, const QSize &size, const QColor &tint,
                         WidgetState state) const
{
    if (!isValid()) {
        qCCritical(lcKelStyle) << "Pixmap requested for invalid KelQIcon: path:" << m_path;
        return QPixmap();
    }
    const QSize logical = size.isValid() ? size : m_size1x;
    // For example, 15x15 logical at ratio 1.5 gives 22.5, which rounds to a 23x23 device size.
    const QSize device(qRound(logical.width() * pixelRatio), qRound(logical.height() * pixelRatio));
    if (device.isEmpty()) {
        qCWarning(lcKelStyle) << "Invalid size requested for KelQIcon:" << m_path
                              << "m_size1x:" << m_size1x << "resize1x:" << size
                              << "pixelRatio:" << pixelRatio;
        return QPixmap();
    }

    KelPixmapCache *cache = iconCache();
    QString key;
    if (!m_path.isEmpty()) {
        key = QStringLiteral("KelIcon-%1-%2-%3-%4-%5-%6)")
                      .arg(m_path, tint.isValid() ? tint.name() : QStringLiteral("original"),
                           QString::number(pixelRatio, 'g', 6), QString::number(device.width()),
                           QString::number(device.height()), QString::number(int(state)));
        QPixmap cached;
        // Without a cache or a path nothing is looked up or stored, and every call paints afresh.
        if (cache && cache->find(key, &cached))
            return cached;
    }

    const auto it = m_icons.find(state);
    if (it == m_icons.end()) {
        qCWarning(lcKelStyle) << "Can't find qtIcon for:" << m_path
                              << ", WidgetState:" << int(state);
        return QPixmap();
    }

    QPixmap pixmap = createPixmap(pixelRatio, logical);
    if (pixmap.isNull())
        return pixmap;
    {
        // The painter is scoped so that painting has ended before the pixmap is converted for
        // tinting.
        QPainter painter(&pixmap);
        it->second.paint(&painter, QRect(QPoint(0, 0), logical), Qt::AlignCenter, QIcon::Normal,
                         QIcon::Off);
    }
    if (tint.isValid()) {
        QImage image = pixmap.toImage();
        tintImage(image, tint);
        pixmap = QPixmap::fromImage(image);
    }
    pixmap.setDevicePixelRatio(pixelRatio);

    if (cache && !key.isEmpty())
        cache->insert(key, pixmap);
    return pixmap;
}

QIcon KelQIcon::loadScaledIcon(const QString &path)
{
    // Each readable variant is added to one QIcon, which then chooses among them by size;
    // unreadable variants are skipped.
    static const char *const scales[] = {"", "@125", "@150", "@175", "@200", "@2x"};
    QIcon icon;
    for (const char *scale : scales) {
        QImageReader reader(stateFileName(path, QLatin1String(scale)));
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
    }
    return icon;
}
