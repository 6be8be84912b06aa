/*
 * Paints frame-sized QImage layers onto an FFmpeg video frame in place. paint() takes the union of
 * the layers' visible areas, cached per layer by cacheKey() in coveredRects. For formats that can
 * be cut byte by byte, it converts only a rectangle padded around that area to BGRA, paints the
 * layers there, converts back into a reused frame and copies only the written part into the frame;
 * other formats go through the whole frame. Private's fields carry from call to call, and paint()
 * needs process2RGB(), paintLayers() and process2YUV() in that order, after makeWritable().
 */
#include "core/overlaycompositor.h"

#include "core/corelogging.h"
#include "core/mediautils.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <QDebug>
#include <QPainter>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// The converted rectangle reaches this far past the written one, so that the
// bicubic filters see the same neighbours at its edges as in a conversion of
// the whole frame.
constexpr int FilterMargin = 16;
// Left edges of the converted rectangle, in pixels: keeps the rows that the
// scaler reads and writes aligned for its vector code.
constexpr int RowStartAlignment = 32;
// Covered rectangles are remembered for this many layers (a watermark and the
// subtitle cues around the current one).
constexpr size_t RememberedLayers = 8;
// Line and buffer alignment in bytes for the pooled copies and the converted frame; makeWritable()
// sizes the buffer and fills the planes with the same value, so the two agree.
constexpr int BufferAlignment = 64;

// av_buffer_pool_uninit() takes the pointer's address and frees the pool only once every buffer
// taken from it has been returned, so frames still holding pooled pixels stay valid.
struct BufferPoolDeleter
{
    void operator()(AVBufferPool *pool) const { av_buffer_pool_uninit(&pool); }
};
using BufferPoolPtr = std::unique_ptr<AVBufferPool, BufferPoolDeleter>;

// One plane of a pixel format: bytes per pixel and the subsampling shifts.
struct PlaneLayout
{
    // Bytes from one pixel to the next in this plane; 0 marks a plane the format does not use.
    int step = 0;
    int shiftX = 0;
    int shiftY = 0;
};
using PlaneLayouts = std::array<PlaneLayout, 4>;

// Formats whose planes can be cut into rectangles byte by byte.
bool isCuttable(const AVPixFmtDescriptor *desc)
{
    // Bitstream formats pack pixels into bits, palette formats keep a palette in the second plane,
    // and hardware frames hold no pixels in memory, so none of them can be addressed as rows of
    // whole-byte steps.
    return desc
            && !(desc->flags
                 & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL));
}

// Each plane takes its layout from the first component stored in it. For NV12, U sets plane 1 to
// step 2 with chroma shifts, and V, which shares that plane, is skipped.
PlaneLayouts planeLayouts(const AVPixFmtDescriptor *desc)
{
    PlaneLayouts layouts;
    const bool yuv = !(desc->flags & AV_PIX_FMT_FLAG_RGB);
    for (int c = 0; c < desc->nb_components; ++c) {
        const AVComponentDescriptor &component = desc->comp[c];
        PlaneLayout &layout = layouts[size_t(component.plane)];
        if (layout.step > 0)
            continue;
        // Only the second and third components of a YUV format are subsampled; luma, alpha and
        // every RGB component keep full size.
        const bool chroma = yuv && (c == 1 || c == 2);
        layout.step = component.step;
        layout.shiftX = chroma ? desc->log2_chroma_w : 0;
        layout.shiftY = chroma ? desc->log2_chroma_h : 0;
    }
    return layouts;
}

// Division truncates toward zero, so a negative value rounds up (floorTo(-5, 32) is 0);
// alignedRect() clamps to 0 anyway. floorTo(37, 32) is 32 and ceilTo(37, 32) is 64.
int floorTo(int value, int step)
{
    return value / step * step;
}

int ceilTo(int value, int step)
{
    return (value + step - 1) / step * step;
}

// Grown to whole multiples of the steps, within the frame.
QRect alignedRect(const QRect &rect, int stepX, int stepY, const QSize &frame)
{
    // With step 2, x 5 and width 10 become left 4 and right ceilTo(15, 2) = 16, so width 12. The
    // edges are then clamped to the frame.
    const int left = std::max(0, floorTo(rect.x(), stepX));
    const int top = std::max(0, floorTo(rect.y(), stepY));
    const int right = std::min(frame.width(), ceilTo(rect.x() + rect.width(), stepX));
    const int bottom = std::min(frame.height(), ceilTo(rect.y() + rect.height(), stepY));
    return QRect(left, top, right - left, bottom - top);
}

// Pointers to the rectangle's top-left corner in each plane.
void cornerPointers(uint8_t *const data[4], const int linesize[4], const PlaneLayouts &layouts,
                    const QRect &rect, uint8_t *corners[4])
{
    for (size_t p = 0; p < 4; ++p) {
        const PlaneLayout &layout = layouts[p];
        // Chroma planes use shifted coordinates: at (64, 10) in 4:2:0, the U plane's corner is row
        // 5, column 32. Unused or null planes keep their pointer unchanged.
        corners[p] = data[p] && layout.step > 0
                ? data[p] + ptrdiff_t(rect.y() >> layout.shiftY) * linesize[p]
                        + ptrdiff_t(rect.x() >> layout.shiftX) * layout.step
                : data[p];
    }
}

// Copies the rectangle, whose corner is at `from` in the source and at `to` in
// the destination, plane by plane.
void copyRect(const AVFrame *source, const QPoint &from, AVFrame *target, const QRect &to,
              const PlaneLayouts &layouts)
{
    uint8_t *sourceCorners[4];
    uint8_t *targetCorners[4];
    // Both rectangles share to's size; only their corners differ.
    cornerPointers(source->data, source->linesize, layouts, QRect(from, to.size()), sourceCorners);
    cornerPointers(target->data, target->linesize, layouts, to, targetCorners);
    for (size_t p = 0; p < 4; ++p) {
        const PlaneLayout &layout = layouts[p];
        if (!targetCorners[p] || layout.step == 0)
            continue;
        // Counted from the shifted edges, so a half-covered chroma sample counts in full: x 4 and
        // width 12 with shift 1 give 8 - 2 = 6 columns. Since written is aligned to the chroma
        // steps, the count is exact.
        const int columns = AV_CEIL_RSHIFT(to.x() + to.width(), layout.shiftX)
                - (to.x() >> layout.shiftX);
        const int rows = AV_CEIL_RSHIFT(to.y() + to.height(), layout.shiftY)
                - (to.y() >> layout.shiftY);
        av_image_copy_plane(targetCorners[p], target->linesize[p], sourceCorners[p],
                            source->linesize[p], columns * layout.step, rows);
    }
}

} // namespace

// Per-compositor state reused across frames: the cached scaler contexts, work image, converted
// frame and pool are rebuilt only when the size or format changes.
class OverlayCompositor::Private
{
public:
    QRect coveredBy(const QList<QImage> &layers);
    int makeWritable(AVFrame *frame);
    int process2RGB(const AVFrame *frame, const QRect &rect);
    void paintLayers(const QList<QImage> &layers, const QRect &rect);
    int process2YUV(const AVFrame *frame, const QRect &rect);

    // Valid only while cuttable holds; paint() sets both from each frame's format.
    PlaneLayouts layouts;
    bool cuttable = false;

    // The converted rectangle in BGRA, painted over.
    QImage workImage;
    SwsContextPtr toRgb;
    SwsContextPtr toFrame;
    // The converted rectangle back in the frame's format.
    FramePtr converted;
    // Pixels for frames that share theirs; reused instead of allocated anew.
    BufferPoolPtr pool;
    // The byte size the pool's buffers were made for; a frame needing another size rebuilds the
    // pool.
    int poolSize = 0;

    // Pairs of a layer's cache key and its covered rectangle, in the order first seen; the oldest
    // entry is dropped once RememberedLayers are held.
    std::vector<std::pair<qint64, QRect>> coveredRects;
};

OverlayCompositor::OverlayCompositor() : d(std::make_unique<Private>()) { }

OverlayCompositor::~OverlayCompositor() = default;

// Returns 0 or a negative AVERROR code. When the layers cover nothing inside the frame, the frame
// is left untouched and is not even made writable.
int OverlayCompositor::paint(AVFrame *frame, const QList<QImage> &layers)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return AVERROR(EINVAL);
    const QSize frameSize(frame->width, frame->height);
    // Layers are frame-sized, so their covered area is already in frame coordinates and only needs
    // clipping to the frame.
    const QRect covered = d->coveredBy(layers) & QRect(QPoint(), frameSize);
    if (covered.isEmpty())
        return 0;

    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    if (!desc)
        return AVERROR(EINVAL);
    d->cuttable = isCuttable(desc);
    // Formats that can't be cut are converted and written whole.
    QRect written = QRect(QPoint(), frameSize);
    QRect convertedRect = written;
    if (d->cuttable) {
        d->layouts = planeLayouts(desc);
        const int stepX = 1 << desc->log2_chroma_w;
        const int stepY = 1 << desc->log2_chroma_h;
        written = alignedRect(covered, stepX, stepY, frameSize);
        // In a 1920x1080 4:2:0 frame, covered (100, 50, 30x20) is already even, so written is the
        // same. Padded to (84, 34, 62x52), its left edge aligns to 32, giving 64, and its right
        // edge 146 rounds to 160, so convertedRect is (64, 34, 96x52).
        convertedRect = alignedRect(written.adjusted(-FilterMargin, -FilterMargin, FilterMargin,
                                                     FilterMargin),
                                    std::max(stepX, RowStartAlignment), stepY, frameSize);
    }

    // The copy, if one is needed, is made before any pixels are read, so the painted result is
    // written into pixels no other reference shares.
    int ret = d->makeWritable(frame);
    if (ret < 0)
        return ret;
    ret = d->process2RGB(frame, convertedRect);
    if (ret < 0)
        return ret;
    d->paintLayers(layers, convertedRect);
    ret = d->process2YUV(frame, convertedRect);
    if (ret < 0)
        return ret;
    if (!d->cuttable)
        return av_frame_copy(frame, d->converted.get());
    // The written rectangle's corner inside the converted one: (100 - 64, 50 - 34) = (36, 16) in
    // the example above.
    copyRect(d->converted.get(), written.topLeft() - convertedRect.topLeft(), frame, written,
             d->layouts);
    return 0;
}

// Bounding box of the pixels whose alpha is not 0. A layer without alpha covers its whole rect,
// and a null layer covers nothing. Other formats are converted so that each scan line reads as
// QRgb values.
QRect OverlayCompositor::coveredRect(const QImage &layer)
{
    if (layer.isNull())
        return QRect();
    if (!layer.hasAlphaChannel())
        return layer.rect();
    const QImage image = layer.format() == QImage::Format_ARGB32_Premultiplied
                    || layer.format() == QImage::Format_ARGB32
            ? layer
            : layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    int left = width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int first = 0;
        while (first < width && qAlpha(line[first]) == 0)
            ++first;
        if (first == width)
            continue;
        // This backward scan needs no bound: the row has a visible pixel at first, which stops it.
        int last = width - 1;
        while (qAlpha(line[last]) == 0)
            --last;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    // A QRect built from two points includes both, so right and bottom name the last visible
    // pixel.
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// ---------------------------------------------------------------------------

// A layer's pixels change only with its cache key, so each is scanned once.
QRect OverlayCompositor::Private::coveredBy(const QList<QImage> &layers)
{
    QRect covered;
    for (const QImage &layer : layers) {
        if (layer.isNull())
            continue;
        const qint64 key = layer.cacheKey();
        auto known = std::find_if(coveredRects.begin(), coveredRects.end(),
                                  [key](const auto &entry) { return entry.first == key; });
        if (known == coveredRects.end()) {
            // The oldest first-seen entry goes, not the least recently used one: a layer seen
            // again keeps its place.
            if (coveredRects.size() >= RememberedLayers)
                coveredRects.erase(coveredRects.begin());
            coveredRects.emplace_back(key, coveredRect(layer));
            known = coveredRects.end() - 1;
        }
        // Null layers are skipped and add nothing to the union.
        covered |= known->second;
    }
    return covered;
}

// As av_frame_make_writable(), but the copy's pixels come from a pool: a new
// allocation of a whole frame per frame costs more in page faults than the copy.
int OverlayCompositor::Private::makeWritable(AVFrame *frame)
{
    // A writable frame is its buffers' only reference, so it can be painted as it is.
    if (av_frame_is_writable(frame))
        return 0;
    // Formats that can't be cut go through FFmpeg's own copy.
    if (!cuttable)
        return av_frame_make_writable(frame);
    const AVPixelFormat format = AVPixelFormat(frame->format);
    const int size = av_image_get_buffer_size(format, frame->width, frame->height, BufferAlignment);
    if (size < 0)
        return size;
    if (!pool || poolSize != size) {
        pool.reset(av_buffer_pool_init(size_t(size), nullptr));
        poolSize = size;
        if (!pool)
            return AVERROR(ENOMEM);
    }
    FramePtr copy(av_frame_alloc());
    if (!copy)
        return AVERROR(ENOMEM);
    // One pooled buffer holds every plane; av_image_fill_arrays() lays them out in it with the
    // alignment used for the size.
    copy->buf[0] = av_buffer_pool_get(pool.get());
    if (!copy->buf[0])
        return AVERROR(ENOMEM);
    copy->format = frame->format;
    copy->width = frame->width;
    copy->height = frame->height;
    int ret = av_image_fill_arrays(copy->data, copy->linesize, copy->buf[0]->data, format,
                                   frame->width, frame->height, BufferAlignment);
    if (ret >= 0)
        ret = av_frame_copy(copy.get(), frame);
    if (ret >= 0)
        ret = av_frame_copy_props(copy.get(), frame);
    if (ret < 0)
        return ret;
    // The frame drops its shared references and takes the copy's, so the caller's AVFrame now
    // points at the pooled pixels.
    av_frame_unref(frame);
    av_frame_move_ref(frame, copy.get());
    return 0;
}

int OverlayCompositor::Private::process2RGB(const AVFrame *frame, const QRect &rect)
{
    // Sized from the image's own rows: the frame's line size says nothing of them.
    if (workImage.size() != rect.size()) {
        workImage = MediaUtils::swscaleImage(rect.width(), rect.height());
        if (workImage.isNull())
            return AVERROR(ENOMEM);
    }
    // Kept while the rectangle's size and the frame's format stay the same.
    toRgb.reset(sws_getCachedContext(toRgb.release(), rect.width(), rect.height(),
                                     AVPixelFormat(frame->format), rect.width(), rect.height(),
                                     AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!toRgb) {
        qCCritical(lcTranscoder) << "Could not initialize conversion context.";
        return AVERROR_UNKNOWN;
    }
    // Without cutting, the rectangle is the whole frame, so the planes are used from their start.
    uint8_t *source[4] = {frame->data[0], frame->data[1], frame->data[2], frame->data[3]};
    // Each plane's pointer moves to the rectangle's corner, while the line sizes stay the frame's,
    // so each row still steps over the full frame width.
    if (cuttable)
        cornerPointers(frame->data, frame->linesize, layouts, rect, source);
    uint8_t *planes[4] = {workImage.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(workImage.bytesPerLine()), 0, 0, 0};
    // Converts all rect.height() rows, starting at slice 0, into the work image.
    sws_scale(toRgb.get(), source, frame->linesize, 0, rect.height(), planes, strides);
    return 0;
}

// Each layer is frame-sized: its part under the rectangle is drawn 1:1.
void OverlayCompositor::Private::paintLayers(const QList<QImage> &layers, const QRect &rect)
{
    QPainter painter(&workImage);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QImage &layer : layers) {
        if (!layer.isNull())
            painter.drawImage(QPoint(0, 0), layer, rect);
    }
}

int OverlayCompositor::Private::process2YUV(const AVFrame *frame, const QRect &rect)
{
    // The conversion back reads the work image's bytes as BGRA, so only an image of the
    // rectangle's size in this format is taken.
    if (workImage.isNull() || workImage.size() != rect.size()
        || workImage.format() != QImage::Format_ARGB32_Premultiplied) {
        qCCritical(lcTranscoder) << "Null frame image or invalid frame format.";
        return AVERROR_UNKNOWN;
    }
    if (!converted || converted->format != frame->format || converted->width != rect.width()
        || converted->height != rect.height()) {
        // Reallocated only when the format or the rectangle's size changes; otherwise the previous
        // buffers are overwritten.
        converted.reset(av_frame_alloc());
        if (!converted)
            return AVERROR(ENOMEM);
        converted->format = frame->format;
        converted->width = rect.width();
        converted->height = rect.height();
        const int ret = av_frame_get_buffer(converted.get(), BufferAlignment);
        if (ret < 0) {
            // Cleared so that the next call allocates again instead of finding a matching frame
            // without pixels.
            converted.reset();
            return ret;
        }
    }
    toFrame.reset(sws_getCachedContext(toFrame.release(), rect.width(), rect.height(),
                                       AV_PIX_FMT_BGRA, rect.width(), rect.height(),
                                       AVPixelFormat(frame->format), SWS_BICUBIC, nullptr, nullptr,
                                       nullptr));
    if (!toFrame) {
        qCCritical(lcTranscoder) << "Could not initialize conversion context.";
        return AVERROR_UNKNOWN;
    }
    const uint8_t *planes[4] = {workImage.constBits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(workImage.bytesPerLine()), 0, 0, 0};
    sws_scale(toFrame.get(), planes, strides, 0, rect.height(), converted->data,
              converted->linesize);
    return 0;
}
