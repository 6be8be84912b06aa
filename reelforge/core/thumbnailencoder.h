#pragma once

#include <QByteArray>
#include <QImage>

// Keeps a thumbnail small, as a queue of many items cannot spend a decoded
// picture's memory on each: an opaque picture (a video frame) as JPEG of
// high quality, one with transparency losslessly as PNG. The import encodes
// each picture on its pool thread as soon as it is taken, so that no decoded
// picture waits there for the rest of a batch.
//
// Any thread.
namespace ThumbnailEncoder {

// A picture as encode() keeps it, with the format decode() gives it back in.
// Empty data stands for no picture.
struct Encoded
{
    QByteArray data;
    QImage::Format format = QImage::Format_Invalid;
};

// The picture as JPEG when it is opaque, else as PNG at the fastest
// compression (a few per cent larger, several times quicker). A picture
// with an alpha channel that is opaque throughout counts as opaque.
QByteArray encode(const QImage &picture);
// encode() with the picture's format; empty for a null picture.
Encoded encoded(const QImage &picture);
// The picture that encode() gave the data of, in its format as it was before
// (format; QImage::Format_Invalid keeps the decoded one). Null for data that
// holds no picture.
QImage decode(const QByteArray &data, QImage::Format format);

} // namespace ThumbnailEncoder
