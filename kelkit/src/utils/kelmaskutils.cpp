#include "utils/kelmaskutils.h"

#include "utils/kelkitlogging.h"

#include <QDebug>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The runs of black pixels on one line of a Grayscale8 image.
void findBlackRuns(const uchar *line, int width, std::vector<std::pair<int, int>> &runs)
{
    runs.clear();
    int x = 0;
    while (x < width) {
        while (x < width && line[x] != 0)
            ++x;
        const int start = x;
        while (x < width && line[x] == 0)
            ++x;
        if (x > start)
            runs.emplace_back(start, x - start);
    }
}

// The black pixels of a Grayscale8 image as a region, made as QRegion makes
// one from a bitmap: line by line, run by run, so it has the same rectangles.
QRegion blackRegion(const QImage &image)
{
    QRegion region;
    const int width = image.width();
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        // Most lines of a window's mask repeat the one above.
        if (y == 0 || std::memcmp(line, image.constScanLine(y - 1), size_t(width)) != 0)
            findBlackRuns(line, width, runs);
        for (const auto &run : runs)
            region += QRect(run.first, y, run.second, 1);
    }
    return region;
}

} // namespace

namespace KelUtils {

QRegion scaledRegion(const QRegion &region, double factor)
{
    QRegion result;
    for (const QRect &r : region) {
        result += QRect(int(std::floor(r.x() * factor)), int(std::floor(r.y() * factor)),
                        int(std::ceil(r.width() * factor)), int(std::ceil(r.height() * factor)));
    }
    return result;
}

void setMask(QWidget *widget, const QRegion &region)
{
    if (!widget) {
        qCWarning(lcKelApp) << "Trying to set mask to null target, ignore";
        return;
    }
    widget->setMask(scaledRegion(region, 1.0 / widget->devicePixelRatioF()));
}

void setMask(QWidget *widget, const QSize &size, const QPoint &offset, const QPainterPath &path,
             double penWidth, bool invert, bool invertPen)
{
    if (!widget) {
        qCWarning(lcKelApp) << "Trying to set mask to null target, ignore";
        return;
    }
    const double ratio = widget->devicePixelRatioF();
    // Painted on 8 bits, where the raster engine fills whole spans at once; a
    // 1-bit bitmap converts every pixel it touches, milliseconds for a window.
    QImage image(qRound(size.width() * ratio), qRound(size.height() * ratio),
                 QImage::Format_Grayscale8);
    image.setDevicePixelRatio(ratio);
    image.fill(invert ? Qt::black : Qt::white);
    {
        QPainter painter(&image);
        QPen pen(invertPen ? Qt::white : Qt::black);
        pen.setWidthF(std::round(penWidth * ratio) / ratio);
        painter.setPen(pen);
        painter.setBrush(invert ? Qt::white : Qt::black);
        painter.translate(offset);
        painter.drawPath(path);
    }
    setMask(widget, blackRegion(image));
}

void clearMask(QWidget *widget)
{
    if (!widget) {
        qCWarning(lcKelApp) << "Trying to set mast to null target, ignore";
        return;
    }
    widget->clearMask();
}

} // namespace KelUtils
