#pragma once

#include <QMargins>
#include <QPointer>

class QByteArray;
class QWidget;

namespace KelPlatform {

// What the X server and the window manager must know of the clear margin in
// which a frameless window paints its own shadow:
// - the window's input region is the rest of it, so that a press in the
//   margin reaches whatever lies below;
// - _GTK_FRAME_EXTENTS names the margin, so that a window manager that
//   reads it places, snaps and maximizes the content, not the margin.
// A reparenting window manager copies the input region to its frame only
// when it sees the region change after it framed the window: the region is
// set again once the window is mapped or reparented, and whenever its size
// changes. Nothing is sent while nothing changes. Without a native X11
// window (another platform, or before it is made) it only remembers.
// GUI thread only.
class ShadowMargin
{
public:
    explicit ShadowMargin(QWidget *window);

    // In physical pixels; null for none.
    QMargins margins() const;
    void setMargins(const QMargins &margins);

    // Sets region and extents on the window's current native window; call
    // when it is made.
    void apply();
    // Sets the region again: for the window's new size, or a window manager
    // that framed the window anew.
    void refreshInputRegion();

    // Sets the region again when the window manager maps or frames the
    // window. Never consumes the event.
    void nativeEvent(const QByteArray &eventType, void *message);

    // Whether the running window manager reads _GTK_FRAME_EXTENTS, as its
    // _NET_SUPPORTED names: one that does not (openbox) places and
    // maximizes the whole window, margin included. Asks the X server each
    // time; false without X11.
    static bool windowManagerReadsMargin();

private:
    bool hasNativeWindow() const;
    void applyInputRegion();
    void applyFrameExtents();

    QPointer<QWidget> m_window;
    QMargins m_margins;
    // Whether the native window carries a region or extents of ours.
    bool m_applied = false;
};

} // namespace KelPlatform
