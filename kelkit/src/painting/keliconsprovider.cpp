/*
 * Owns every icon it hands out, keyed by the path it was asked for. icon() returns the stored
 * entry, or the shared null icon for a missing file, or else creates an SVG-backed or QIcon-backed
 * icon chosen by extension and stores it. registerIcon() adds icons built elsewhere and takes
 * ownership of them, and the destructor deletes them all. The pixmap cache is a child QObject
 * created in the constructor.
 */
#include "painting/keliconsprovider.h"

#include "kelapplication.h"
#include "painting/kelnullicon.h"
#include "painting/kelpixmapcache.h"
#include "painting/kelqicon.h"
#include "painting/kelsvgicon.h"
#include "utils/kelkitlogging.h"

#include <QDebug>
#include <QFile>
#include <QHash>

class KelIconsProvider::Private
{
public:
    // Owns its values; they are deleted in the destructor.
    QHash<QString, KelIcon *> icons;
    // Created lazily and shared by every missing path; it is never put in the hash.
    std::unique_ptr<KelNullIcon> nullIcon;
    KelPixmapCache *cache = nullptr;
};

KelIconsProvider::KelIconsProvider(QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    // The framework's resources live in a static library.
    Q_INIT_RESOURCE(kelui);
    d->cache = new KelPixmapCache(this);
    d->cache->setObjectName(QStringLiteral("KelShadowCache"));
    d->cache->setCacheLimit(50);
}

KelIconsProvider::~KelIconsProvider()
{
    qDeleteAll(d->icons);
}

KelIconsProvider *KelIconsProvider::instance()
{
    auto app = kelApplication();
    return app ? app->iconsProvider() : nullptr;
}

KelIcon *KelIconsProvider::icon(const QString &path)
{
    // Repeated requests for the same path return the same object.
    if (KelIcon *known = d->icons.value(path))
        return known;
    // A missing file, including an empty path, yields the null icon; only non-empty paths are
    // logged.
    if (!QFile::exists(path)) {
        if (!path.isEmpty())
            qCCritical(lcKelStyle) << "KelIcons: path not found:" << path;
        if (!d->nullIcon)
            d->nullIcon = std::make_unique<KelNullIcon>();
        return d->nullIcon.get();
    }
    KelIcon *icon = nullptr;
    // The extension check ignores case, so ".SVG" also gets an SVG icon.
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        icon = new KelSvgIcon(path);
    else
        icon = new KelQIcon(path);
    // Kept under the requested path even when loading failed (and the
    // icon's own path is empty), so a broken file is parsed once and the
    // empty path keeps answering with the null icon.
    d->icons.insert(path, icon);
    return icon;
}

KelIcon *KelIconsProvider::icon(const char *path)
{
    return icon(QString::fromUtf8(path));
}

// Takes ownership. On a path clash with a different icon the passed icon is deleted, so the caller
// must not use it after a false return; registering the same pointer again is a harmless true.
bool KelIconsProvider::registerIcon(KelIcon *icon)
{
    if (!icon) {
        qCWarning(lcKelStyle) << "Trying to register null icon";
        return false;
    }
    KelIcon *registered = d->icons.value(icon->path());
    if (registered == icon)
        return true;
    if (registered) {
        qCWarning(lcKelStyle) << icon->path() << "is already registered in IconsProvider";
        delete icon;
        return false;
    }
    d->icons.insert(icon->path(), icon);
    return true;
}

KelPixmapCache *KelIconsProvider::pixmapCache() const
{
    return d->cache;
}
