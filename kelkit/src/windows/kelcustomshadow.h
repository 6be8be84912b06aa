#pragma once

#include <QImage>
#include <QMargins>
#include <QObject>

#include <memory>

class KelWindowFrame;
class QPainter;
class QWidget;

// The shadow of a frameless window whose frame the system does not draw,
// painted by the window itself. While a compositing manager runs, the
// window is translucent and neither maximized nor full screen, the window
// is larger than its content by the frame's shadow radius on every side: a
// clear margin that shows a blurred, coloured image of the content's
// outline, lets every press through to what lies below, and is no part of
// the window to the window manager (KelPlatform::ShadowMargin). The image
// follows the window's size and pixel ratio and the frame's shadow colour,
// radius, offset and outline, and fades in over 250 ms whenever the window
// becomes visible. The window lays its content out inside the margin and
// keeps the content in place when the margin comes or goes
// (marginsChanged).
// Made by the window's native utilities; GUI thread only.
class KelCustomShadow : public QObject
{
    Q_OBJECT

public:
    KelCustomShadow(QObject *parent, QWidget *window, KelWindowFrame *frame);
    ~KelCustomShadow() override;

    // The clear margin around the content, in logical pixels; null while
    // the window has no shadow.
    QMargins margins() const;
    // The margin the window would have in the given states. The window's
    // smallest content and its margin fit the screen it is on: where they
    // would not, the margin gives way, so that the window manager, which
    // takes the margin for part of what the window needs, can still
    // maximize it.
    QMargins marginsFor(Qt::WindowStates states) const;
    // The margin in the physical pixels of the native window.
    QMargins nativeMargins() const;

    // Decides the margin for the window about to show. Until then it has
    // none, so that a window made hidden is sized and placed as its content.
    void prepareToShow();
    // Decides the margin again, once the window has been prepared to show.
    // keepContent: the content keeps its place and
    // the window grows or shrinks around it; false when the window manager
    // has placed the window for a new state.
    void updateMargins(bool keepContent = true);
    // Follows the window's native window: made anew, its region and extents
    // are set again.
    void updateShadowWindow();
    // Follows the window's visibility and state: fades in when it shows.
    void updateVisibility();
    // The window's size or pixel ratio changed.
    void updateGeometry();

    // 0 to 1: how far the shadow has faded in.
    double fadeProgress() const;

    // Paints the shadow over the window's whole rectangle, in its logical
    // pixels; the content is painted over it.
    void paint(QPainter *painter);

    void nativeEvent(const QByteArray &eventType, void *message);

    // The shadow of the frame's outline for a window of size (physical
    // pixels, margin included) at the ratio: clear under the content, which
    // lies margin logical pixels inside (the frame's shadow radius when
    // negative).
    static QImage shadowImage(KelWindowFrame *frame, const QSize &size, double ratio,
                              int margin = -1);

signals:
    void marginsChanged(const QMargins &margins, const QMargins &previous, bool keepContent);

private:
    class Private;
    std::unique_ptr<Private> const d;
};
