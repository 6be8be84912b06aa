#include "core/thumbnailencoder.h"

#include <QBuffer>

namespace {

// Qt's PNG writer maps quality q to zlib level (100 - q) * 9 / 91: this is
// level 1.
constexpr int PngQuality = 89;
// A video frame of thumbnail size as JPEG at this quality shows no loss at
// the size a card paints it, and takes a fraction of its PNG's bytes.
constexpr int JpegQuality = 90;

// A frame with an alpha channel that is opaque throughout, seen without it:
// its PNG then stores three bytes a pixel instead of four.
QImage opaqueView(const QImage &image)
{
    if (image.format() != QImage::Format_ARGB32
        && image.format() != QImage::Format_ARGB32_Premultiplied)
        return image;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return image;
        }
    }
    // Opaque pixels read the same in both formats.
    QImage opaque = image;
    opaque.reinterpretAsFormat(QImage::Format_RGB32);
    return opaque;
}

} // namespace

namespace ThumbnailEncoder {

QByteArray encode(const QImage &picture)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    const QImage stored = opaqueView(picture);
    if (stored.hasAlphaChannel())
        stored.save(&buffer, "PNG", PngQuality);
    else
        stored.save(&buffer, "JPEG", JpegQuality);
    return data;
}

Encoded encoded(const QImage &picture)
{
    if (picture.isNull())
        return {};
    return {encode(picture), picture.format()};
}

QImage decode(const QByteArray &data, QImage::Format format)
{
    const QImage image = QImage::fromData(data);
    if (format == QImage::Format_Invalid || image.isNull() || image.format() == format)
        return image;
    return image.convertToFormat(format);
}

} // namespace ThumbnailEncoder
