#pragma once

#include <QColor>
#include <QDebug>
#include <QImage>
#include <QSize>
#include <QtMath>

#include <cstdlib>

// Painting fixtures shared by the paint and picture tests.
namespace PaintProbe {

// A transparent image of the logical size at the device pixel ratio.
inline QImage canvas(const QSize &logicalSize, double ratio = 1.0)
{
    QImage image(qCeil(logicalSize.width() * ratio), qCeil(logicalSize.height() * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// Compares a device pixel with a colour, each channel within tolerance.
inline bool pixelIs(const QImage &image, int x, int y, const QColor &expected, int tolerance = 8)
{
    const QColor c = image.pixelColor(x, y);
    const bool ok = std::abs(c.red() - expected.red()) <= tolerance
            && std::abs(c.green() - expected.green()) <= tolerance
            && std::abs(c.blue() - expected.blue()) <= tolerance
            && std::abs(c.alpha() - expected.alpha()) <= tolerance;
    if (!ok)
        qWarning() << "pixel" << x << y << "is" << c << "expected" << expected;
    return ok;
}

// The mean difference of two pictures' colour channels, 0 to 255; a huge
// value when their sizes differ or one is null.
inline double meanDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1e9;
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    qint64 sum = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                    + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return double(sum) / (3.0 * first.width() * first.height());
}

} // namespace PaintProbe
