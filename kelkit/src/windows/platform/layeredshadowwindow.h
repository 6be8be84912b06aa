#pragma once

#include <QImage>
#include <QRasterWindow>

namespace KelPlatform {

// The window that shows a frameless window's shadow. The window manager
// never manages it (override-redirect, so it gets no frame of its own that
// could take clicks), the X server passes every click through it (an
// empty input region), and it never takes the focus. Shown, it lies
// directly below its owner's top-level frame in the stacking order, and
// goes back there whenever the window manager restacks the frame or puts
// another window between them. It shows one premultiplied image, stretched
// over its geometry, at a constant alpha, and needs a compositing manager
// to blend with what lies below. GUI thread only.
class LayeredShadowWindow : public QRasterWindow
{
    Q_OBJECT

public:
    explicit LayeredShadowWindow(QWindow *owner);
    ~LayeredShadowWindow() override;

    QWindow *owner() const;

    QImage image() const;
    // An image in physical pixels, as large as the native geometry.
    void setImage(const QImage &image);

    // The geometry in physical screen pixels, on the owner's screen.
    QRect nativeGeometry() const;
    void setNativeGeometry(const QRect &rect);

    // 0 to 1.
    double alpha() const;
    void setAlpha(double alpha);

    // Shows the window already stacked below its owner, so that it is
    // never mapped above it.
    void showBelowOwner();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QRect m_nativeGeometry;
    double m_alpha = 0.0;
};

} // namespace KelPlatform
