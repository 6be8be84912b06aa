/*
 * Paints an image file as a watermark on the painter's layer, either once at a chosen place or
 * tiled across it, and maps between the object's relative size and centre and a box in layer
 * pixels. sizeLimits reads the source lazily, within limits on file size, declared sides and pixel
 * count, and reads it smaller when it exceeds the layer. A failed read is remembered until the
 * file path changes. pixelGeometry caches the box, and prepareImage caches the mark scaled and
 * rotated for one size and angle. paint reuses the whole layer while layerValid holds;
 * frameSizeChanged and propertyChanged drop only the caches each change makes stale.
 */
#include "datamodel/pip/imagewatermarkpainter.h"

#include "datamodel/pip/piplogging.h"
#include "datamodel/pip/platform/regularfile.h"

#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

class ImageWatermarkPainter::Private
{
public:
    QImage source;
    // The source could not be had; asked again only when FilePath changes.
    bool sourceFailed = false;
    // The source was read smaller than its file, to fit the layer; the
    // geometry still follows the size the file declares.
    bool sourceScaled = false;
    // Set only while sourceScaled is true; otherwise it is an empty size.
    QSize declaredSize;
    // The mark's box in layer pixels; an empty rectangle means it has not been computed yet.
    QRectF box;
    // The source scaled to preparedSize and rotated by preparedAngle; resetPrepared clears all
    // three.
    QImage prepared;
    int preparedAngle = 0;
    QSizeF preparedSize;
    // True once the layer holds a finished paint; paint then returns it without drawing again.
    bool layerValid = false;
};

namespace {

// The size ceiling passed to openRegularFile, 100 MiB.
constexpr qint64 MaxImageFileBytes = 100 * 1024 * 1024;
// A mark is never drawn larger than the frame, and an image file declaring
// more than this is refused before any pixel is read.
constexpr int MaxImageSide = 16384;
// Example: 6000×6000 is exactly 36,000,000 pixels and passes; 6001×6000 is 36,006,000 and is
// refused.
constexpr qint64 MaxImagePixels = 36 * 1000 * 1000;

// The rectangle inside which a mark of this size may have its centre, so
// that centre fractions 0 and 1 put the mark flush with the frame's edges.
QRectF centreArea(const QSize &layerSize, const QSizeF &mark)
{
    // Example: for a 1920×1080 layer and a 200×100 mark, the area spans x 100 to 1820 and y 50 to
    // 1030. Fraction (0,0) then centres the mark at (100,50), flush with the top-left corner.
    const qreal dx = mark.width() / 2;
    const qreal dy = mark.height() / 2;
    return QRectF(QPointF(0, 0), QSizeF(layerSize)).adjusted(dx, dy, -dx, -dy);
}

} // namespace

ImageWatermarkPainter::ImageWatermarkPainter(const PipObjectPtr &object, const QSize &frameSize)
    : AbstractPipPainter(object, frameSize), d(std::make_unique<Private>())
{ }

ImageWatermarkPainter::~ImageWatermarkPainter() = default;

QSize ImageWatermarkPainter::tileSpacing() const
{
    // 80 pixels of gap between tiles in both directions; paint adds the box size to get the step.
    return QSize(80, 80);
}

QImage ImageWatermarkPainter::sourceImage()
{
    // The flags are reset first, so a failed or full-size read leaves no declared size from an
    // earlier read.
    d->sourceScaled = false;
    d->declaredSize = QSize();
    const QString path = object()->filePath();
    if (path.isEmpty())
        return QImage();
    QString why;
    const std::unique_ptr<QFile> file = openRegularFile(path, MaxImageFileBytes, &why);
    if (!file) {
        qCWarning(lcOverlay).noquote() << "Can't read the watermark image" << path << "-" << why;
        return QImage();
    }

    // The reader takes the already opened file, with the lowercased suffix as a format hint.
    QImageReader reader(file.get(), QFileInfo(path).suffix().toLower().toLatin1());
    // Reads only the declared size, before any pixel is decoded, so the limits below are checked
    // cheaply.
    const QSize declared = reader.size();
    if (!declared.isValid()) {
        qCWarning(lcOverlay).noquote() << "Can't read the size of the watermark image" << path
                                       << "-" << reader.errorString();
        return QImage();
    }
    if (declared.width() > MaxImageSide || declared.height() > MaxImageSide
        || qint64(declared.width()) * declared.height() > MaxImagePixels) {
        qCWarning(lcOverlay).noquote() << "Refused the watermark image" << path << "of"
                                       << declared.width() << "x" << declared.height() << "pixels";
        return QImage();
    }
    // Read no larger than the layer: that is the most the mark can take.
    const QSize layerSize = layer().size();
    // Example: a declared 4000×3000 on a 1920×1080 layer is read at 1440×1080; expandedTo keeps at
    // least 1×1 for extreme aspect ratios.
    if (!layerSize.isEmpty()
        && (declared.width() > layerSize.width() || declared.height() > layerSize.height())) {
        reader.setScaledSize(
                declared.scaled(layerSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        d->sourceScaled = true;
        d->declaredSize = declared;
    }
    const QImage image = reader.read();
    if (image.isNull())
        qCWarning(lcOverlay).noquote()
                << "Can't read the watermark image" << path << "-" << reader.errorString();
    return image;
}

bool ImageWatermarkPainter::sizeLimits(QSizeF &minimum, QSizeF &maximum)
{
    // Returns false with both limits untouched when there is no layer or no usable source.
    if (layer().isNull())
        return false;
    if (d->source.isNull() && !d->sourceFailed) {
        d->source = sourceImage();
        d->sourceFailed = d->source.isNull();
    }
    if (d->source.isNull())
        return false;
    // With a scaled read the declared size is used, so the geometry does not depend on how much
    // the read was shrunk.
    const QSize natural = d->sourceScaled ? d->declaredSize : d->source.size();
    // Example: a 400×200 source on a 1920×1080 layer fits as 1920×960, giving a minimum of 96×48
    // and a maximum of 1920×960, or 768×384 when tiled.
    const QSizeF fit = natural.scaled(layer().size(), Qt::KeepAspectRatio);
    minimum = fit * 0.05;
    maximum = object()->location() == PipObject::Tile ? fit * 0.4 : fit;
    return true;
}

QRectF ImageWatermarkPainter::pixelGeometry()
{
    if (!d->box.isEmpty())
        return d->box;
    QSizeF minimum, maximum;
    if (!sizeLimits(minimum, maximum))
        return QRectF(0, 0, 0, 0);
    // Interpolates between the limits by the object's size. Continuing the example, size 0.5 gives
    // 1008×504, and centre fraction 0.5 then puts the centre at x 960.
    const QSizeF mark = minimum + (maximum - minimum) * object()->size();
    const QRectF area = centreArea(layer().size(), mark);
    const QPointF fraction = object()->centerPoint();
    d->box = QRectF(QPointF(), mark);
    d->box.moveCenter(QPointF(area.left() + area.width() * fraction.x(),
                              area.top() + area.height() * fraction.y()));
    return d->box;
}

void ImageWatermarkPainter::writePixelGeometry(const QRectF &rect)
{
    QSizeF minimum, maximum;
    if (rect.isEmpty() || !sizeLimits(minimum, maximum))
        return;

    const QRectF area = centreArea(layer().size(), rect.size());
    // A mark as large as the layer leaves an area with no width or height; the fraction then falls
    // to 0 in that direction.
    const QPointF center(area.width() > 0 ? (rect.center().x() - area.left()) / area.width() : 0,
                         area.height() > 0 ? (rect.center().y() - area.top()) / area.height() : 0);

    // A mark that is zero pixels thin in one dimension (a very long, narrow
    // image) has no size range there, so that dimension cannot give the size.
    const qreal rangeW = maximum.width() - minimum.width();
    const qreal rangeH = maximum.height() - minimum.height();
    // If neither dimension has a range, the object keeps its current size.
    qreal size = object()->size();
    // Inverse of the interpolation: a 1008×504 box gives relW (1008−96)/1824 = 0.5 and relH
    // (504−48)/912 = 0.5. When the two differ, their mean is used.
    if (rangeW > 0 && rangeH > 0) {
        const qreal relW = (rect.width() - minimum.width()) / rangeW;
        const qreal relH = (rect.height() - minimum.height()) / rangeH;
        size = relW;
        if (!qFuzzyCompare(relW, relH)) {
            size = relW + (relH - relW) * 0.5;
            qCWarning(lcOverlay)
                    << "Calculated pip relative size is different for width and height."
                    << "Use mean:" << relW << "=>" << size;
        }
    } else if (rangeW > 0) {
        size = (rect.width() - minimum.width()) / rangeW;
    } else if (rangeH > 0) {
        size = (rect.height() - minimum.height()) / rangeH;
    }

    const PipObjectPtr pip = object();
    pip->setCenterPoint(center);
    pip->setSize(size);
}

bool ImageWatermarkPainter::showResizer() const
{
    // Only free placement offers a resizer; a tiled mark has no single box to drag.
    return object()->location() == PipObject::Free;
}

void ImageWatermarkPainter::frameSizeChanged()
{
    // The layer size changes, so the box, the prepared mark and the painted layer are all stale.
    emptyBox();
    resetPrepared();
    d->layerValid = false;
    // Read to fit the old layer, it may be too small for the new one.
    if (d->sourceScaled)
        dropSourceImage();
}

void ImageWatermarkPainter::propertyChanged(PipObject::Property prop)
{
    // Every property change forces a repaint. Each case drops only what depends on it: size clears
    // box and mark, angle only the mark, placement only the box, and the file everything.
    clearLayer();
    d->layerValid = false;
    switch (prop) {
    case PipObject::Property::Size:
        emptyBox();
        resetPrepared();
        break;
    case PipObject::Property::Angle:
        resetPrepared();
        break;
    case PipObject::Property::Location:
    case PipObject::Property::CenterPoint:
        emptyBox();
        break;
    case PipObject::Property::FilePath:
        dropSourceImage();
        emptyBox();
        resetPrepared();
        break;
    default:
        break;
    }
}

void ImageWatermarkPainter::dropSourceImage()
{
    d->source = QImage();
    // sourceFailed is cleared too, so the next sizeLimits call tries to read the file again.
    d->sourceFailed = false;
    d->sourceScaled = false;
    d->declaredSize = QSize();
}

void ImageWatermarkPainter::emptyBox()
{
    d->box = QRectF();
}

void ImageWatermarkPainter::resetPrepared()
{
    d->prepared = QImage();
    d->preparedAngle = 0;
    d->preparedSize = QSizeF();
}

bool ImageWatermarkPainter::prepareImage()
{
    const QRectF box = pixelGeometry();
    if (box.isEmpty())
        return false;
    const int angle = object()->angle();
    // Reused when size and angle match the last preparation; a null result for the same size and
    // angle is not retried.
    if (qFuzzyCompare(d->preparedSize.width(), box.width())
        && qFuzzyCompare(d->preparedSize.height(), box.height()) && d->preparedAngle == angle)
        return !d->prepared.isNull();

    d->preparedSize = box.size();
    d->preparedAngle = angle;
    // Scaled to the box's integer size keeping the aspect ratio, then rotated about the image
    // centre; transformed enlarges the image to hold the rotated corners, so the mark may exceed
    // the box.
    const QImage scaled = d->source.scaled(box.size().toSize(), Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation);
    const QPointF centre(scaled.width() / 2, scaled.height() / 2);
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(angle);
    turn.translate(-centre.x(), -centre.y());
    d->prepared = scaled.transformed(turn, Qt::SmoothTransformation);
    return !d->prepared.isNull();
}

QImage ImageWatermarkPainter::paint(qint64 time)
{
    Q_UNUSED(time) // a watermark does not change over time
    if (d->layerValid)
        return layer();
    if (!prepareImage())
        return QImage();

    QPainter painter(&layer());
    painter.setOpacity(object()->opacity());
    const QImage &mark = d->prepared;
    auto markRect = [&mark](const QPointF &centre) {
        QRectF r(QPointF(), QSizeF(mark.size()));
        r.moveCenter(centre);
        return r.toRect();
    };

    switch (object()->location()) {
    case PipObject::Free: {
        // Drawn centred on the box and clipped to the mark's own rectangle.
        const QRect target = markRect(d->box.center());
        painter.setClipRect(target);
        painter.drawImage(target.topLeft(), mark);
        break;
    }
    case PipObject::Tile: {
        const QSize spacing = tileSpacing();
        // Example: a 768×384 box steps 848 pixels across and 464 down; qMax keeps the step at
        // least 1.
        const int stepX = qMax(1, spacing.width() + qRound(d->box.width()));
        const int stepY = qMax(1, spacing.height() + qRound(d->box.height()));
        // Shifts odd rows by half a step: for a mark 768 pixels wide, odd rows start at −80 +
        // 848/2 = 344.
        const int oddRowStart = -spacing.width() + (mark.width() + spacing.width()) / 2;
        const QSize layerSize = layer().size();
        int row = 0;
        // Loop positions are mark centres, starting 80 pixels before the layer and running until
        // half a mark past it, so marks cut by the edges are still drawn.
        for (int y = -spacing.height(); y < layerSize.height() + mark.height() / 2.0;
             y += stepY, ++row) {
            const int rowStart = row % 2 == 0 ? -spacing.width() : oddRowStart;
            for (int x = rowStart; x < layerSize.width() + mark.width() / 2.0; x += stepX)
                painter.drawImage(markRect(QPointF(x, y)).topLeft(), mark);
        }
        break;
    }
    // Other locations draw nothing, yet the layer is still marked valid below.
    default:
        break;
    }
    painter.end();

    d->layerValid = true;
    return layer();
}
