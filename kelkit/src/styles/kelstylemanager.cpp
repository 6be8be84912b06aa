/*
 * Keeps the registered styles, which one is current, and the objects that re-apply their look when
 * it changes. The constructor installs a proxy application style, sets a few application-wide
 * effects and turns off scroll overshoot. setCurrentStyle looks the id up among the registered
 * styles, saves it to settings, sets the application font from the style's font-size metric, then
 * asks each registered listener to re-apply. applySavedStyle reads the saved id back on start-up.
 * kelStyle() reaches the current style through the UI object and falls back to a static plain
 * style when there is no manager.
 */
#include "styles/kelstylemanager.h"

#include "kelapplication.h"
#include "kelsettings.h"
#include "kelui.h"
#include "styles/kelqproxystyle.h"
#include "styles/kelstyle.h"
#include "styles/kelstyleable.h"
#include "utils/kelfontutils.h"
#include "utils/kelkitlogging.h"

#include <QApplication>
#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QScrollerProperties>

namespace {

const QString LastStyleIdKey = QStringLiteral("lastStyleId");

// Makes no-overshoot the default in both directions, so kinetic scrolling stops at the content
// edges; every other metric keeps its default because the properties object starts fresh.
void switchOffOvershoot()
{
    const QVariant off = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
    QScrollerProperties properties;
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, off);
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, off);
    QScrollerProperties::setDefaultScrollerProperties(properties);
}

} // namespace

class KelStyleManager::Private
{
public:
    KelStyle *findStyle(const QString &styleId) const;
    void saveStyleId(const QString &styleId);
    void reapplyListeners();

    // Weak pointers: a style deleted elsewhere becomes null here and is skipped by findStyle and
    // styles(), not removed from the list.
    QList<QPointer<KelStyle>> styles;
    // Null until a style is set or currentStyle() creates a default one.
    QPointer<KelStyle> current;
    // Raw pointers in order of addition, so a listener has to be removed before it is destroyed; a
    // listener added twice is called twice on each re-apply.
    QList<KelStyleable *> listeners;
    // How often each listener is in the list, so that a re-apply can tell
    // in constant time whether an entry of its snapshot is still there.
    QHash<KelStyleable *, int> listenerCounts;
};

// Linear search; when ids repeat, the first live style with that id wins.
KelStyle *KelStyleManager::Private::findStyle(const QString &styleId) const
{
    for (const QPointer<KelStyle> &style : styles) {
        if (style && style->styleId() == styleId)
            return style;
    }
    return nullptr;
}

// Writes only on a real change, so lastStyleIdChanged fires once per new id and not when the same
// id is saved again.
void KelStyleManager::Private::saveStyleId(const QString &styleId)
{
    KelSettings *settings = kelSettings();
    if (!settings)
        return;
    const QVariant value(styleId);
    settings->beginGroup(QString());
    const bool changed = settings->value(LastStyleIdKey) != value;
    if (changed)
        settings->setValue(LastStyleIdKey, value);
    settings->endGroup();
    if (changed)
        emit settings->lastStyleIdChanged(styleId);
}

void KelStyleManager::Private::reapplyListeners()
{
    // Listeners may come and go while others re-apply; new ones already
    // got the current look, destroyed ones must not be called.
    const QList<KelStyleable *> snapshot = listeners;
    for (KelStyleable *listener : snapshot) {
        // A listener removed meanwhile has no count left and is skipped.
        if (listenerCounts.contains(listener))
            listener->applyStyle();
    }
}

KelStyleManager::KelStyleManager(KelUi *ui) : QObject(ui), d(std::make_unique<Private>())
{
    // The proxy wraps whatever application style is in effect at this point.
    QApplication::setStyle(new KelQProxyStyle(QApplication::style()));
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, true);
    switchOffOvershoot();
    qCInfo(lcKelStyle) << "Init StyleManager done";
}

KelStyleManager::~KelStyleManager() = default;

KelStyleManager *KelStyleManager::instance()
{
    KelUi *ui = kelUi();
    return ui ? ui->styleManager() : nullptr;
}

KelStyle *KelStyleManager::currentStyle()
{
    // Lazily creates a default style parented to the manager, so callers never get null; it is not
    // in the registered list, so setCurrentStyle can't select it by id.
    if (!d->current)
        d->current = new KelStyle(this);
    return d->current;
}

void KelStyleManager::addStyle(KelStyle *style)
{
    if (!style) {
        qCWarning(lcKelStyle) << "Can't add a null style";
        return;
    }
    // No duplicate check, and registering a style doesn't make it current.
    d->styles.append(style);
}

QList<KelStyle *> KelStyleManager::styles() const
{
    QList<KelStyle *> result;
    for (const QPointer<KelStyle> &style : d->styles) {
        if (style)
            result.append(style);
    }
    return result;
}

bool KelStyleManager::setCurrentStyle(const QString &styleId)
{
    KelStyle *target = d->findStyle(styleId);
    if (!target) {
        qCWarning(lcKelStyle) << "Can't find style" << styleId;
        return false;
    }
    // Reselecting the current style saves nothing, keeps the font and calls no listener.
    if (target == d->current)
        return true;

    d->saveStyleId(target->styleId());
    qCInfo(lcKelStyle) << "Set current style:" << styleId;
    d->current = target;

    // The application font follows the style's font-size metric, with the default family at normal
    // weight; it is set before listeners re-apply, so they see the new font.
    const QFont font = KelUtils::makeFont(target->metric(KelStyle::M_App_FontSize), QFont::Normal,
                                          KelUtils::defaultFontFamily());
    QApplication::setFont(font);
    qCInfo(lcKelStyle) << "Default app font was changed to" << font;

    d->reapplyListeners();
    return true;
}

bool KelStyleManager::applySavedStyle(const QString &defaultStyleId)
{
    QString styleId;
    if (KelSettings *settings = kelSettings()) {
        settings->beginGroup(QString());
        styleId = settings->value(LastStyleIdKey, QString()).toString();
        settings->endGroup();
    }
    // Falls back when nothing was saved or the saved style isn't registered; if the default id
    // isn't registered either, setCurrentStyle warns and returns false, so styles have to be added
    // before this call.
    if (styleId.isEmpty() || !d->findStyle(styleId))
        styleId = defaultStyleId;
    return setCurrentStyle(styleId);
}

void KelStyleManager::addListener(KelStyleable *listener)
{
    if (!listener)
        return;
    d->listeners.append(listener);
    ++d->listenerCounts[listener];
}

void KelStyleManager::removeListener(KelStyleable *listener)
{
    // Removes one occurrence per call, matching one addListener; unknown pointers return here, so
    // a count never goes below zero.
    if (!d->listeners.removeOne(listener))
        return;
    auto it = d->listenerCounts.find(listener);
    if (--it.value() == 0)
        d->listenerCounts.erase(it);
}

// Never returns null: without a manager, for instance while kelUi() gives null, it returns one
// static default-constructed style shared by all callers.
KelStyle *kelStyle()
{
    // Said once each time the manager goes missing, not on every call.
    static bool warned = false;
    if (KelStyleManager *manager = KelStyleManager::instance()) {
        warned = false;
        return manager->currentStyle();
    }
    static KelStyle plainStyle;
    if (!warned) {
        warned = true;
        qCWarning(lcKelStyle) << "No style manager, using the plain framework style";
    }
    return &plainStyle;
}

#include "moc_kelstylemanager.cpp"
