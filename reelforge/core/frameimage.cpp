#include "core/frameimage.h"

#include "core/avptr.h"
#include "core/corelogging.h"
#include "core/mediautils.h"

#include <QDebug>

class FrameImage::Private
{
public:
    QImage image;
    SwsContextPtr scaler;
};

FrameImage::FrameImage() : d(std::make_unique<Private>()) { }

FrameImage::~FrameImage() = default;

QImage FrameImage::convert(const AVFrame *frame)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return QImage();

    // Sized from the image's own rows: a frame's line size says nothing of
    // them (a 1-bit picture has an eighth of a byte per pixel).
    if (d->image.width() != frame->width || d->image.height() != frame->height) {
        d->image = MediaUtils::swscaleImage(frame->width, frame->height);
        if (d->image.isNull())
            return QImage();
    }

    // Rebuilt when the frame's geometry or format changes; writing a frame of
    // another size with the old context would overrun the image.
    d->scaler.reset(sws_getCachedContext(d->scaler.release(), frame->width, frame->height,
                                         AVPixelFormat(frame->format), frame->width, frame->height,
                                         AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!d->scaler) {
        qCCritical(lcDecoder) << "Could not initialize conversion context";
        return QImage();
    }

    // Written in place, not detached: images handed out before share these
    // pixels, as the header says.
    uint8_t *planes[4] = {const_cast<uchar *>(d->image.constBits()), nullptr, nullptr, nullptr};
    int strides[4] = {int(d->image.bytesPerLine()), 0, 0, 0};
    sws_scale(d->scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    return d->image;
}
