#include "core/thumbnailencoder.h"

#include "core/platform/heaptuning.h"

#include <QBuffer>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>

namespace {

// Qt's PNG writer maps quality q to zlib level (100 - q) * 9 / 91: this is
// level 1.
constexpr int PngQuality = 89;
// Below the default priority of pool tasks.
constexpr int EncodingPriority = -1;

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

// Encodings handed out and not yet handed over; GUI thread.
int &pendingEncodings()
{
    static int pending = 0;
    return pending;
}

} // namespace

namespace ThumbnailEncoder {

QByteArray encode(const QImage &picture)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    opaqueView(picture).save(&buffer, "PNG", PngQuality);
    return data;
}

QImage decode(const QByteArray &data, QImage::Format format)
{
    const QImage image = QImage::fromData(data);
    if (format == QImage::Format_Invalid || image.isNull() || image.format() == format)
        return image;
    return image.convertToFormat(format);
}

void encodeLater(const QImage &picture, QObject *context,
                 const std::function<void(const QByteArray &)> &done)
{
    // A child of the context: a context destroyed meanwhile hears nothing.
    auto *encoding = new QFutureWatcher<QByteArray>(context);
    QObject::connect(encoding, &QFutureWatcherBase::finished, context, [encoding, done] {
        encoding->deleteLater();
        done(encoding->result());
    });
    QFutureInterface<QByteArray> promise;
    promise.reportStarted();
    encoding->setFuture(promise.future());
    // The decoded pictures are freed on the context's thread: the memory
    // goes back once the last of a batch is.
    ++pendingEncodings();
    QObject::connect(encoding, &QObject::destroyed, [] {
        if (--pendingEncodings() == 0)
            QThreadPool::globalInstance()->start([] { HeapTuning::releaseFreedMemory(); },
                                                 EncodingPriority);
    });
    QThreadPool::globalInstance()->start(
            [promise, picture]() mutable {
                promise.reportResult(encode(picture));
                promise.reportFinished();
            },
            EncodingPriority);
}

} // namespace ThumbnailEncoder
