#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>

class QObject;

// Keeps a thumbnail small: encoded losslessly as PNG, as a queue of many
// items cannot spend a decoded picture's memory on each. The encoding runs on
// Qt's global thread pool, after the pool's work of higher priority (the
// imports); on the GUI thread it would cost as much as the rest of an
// import there.
//
// encode() and decode(): any thread. encodeLater(): the thread of its
// context objects, one thread for all of them (the GUI thread).
namespace ThumbnailEncoder {

// The picture as PNG at the fastest compression: a few per cent larger,
// several times quicker. A picture with an alpha channel that is opaque
// throughout is stored without it, three bytes a pixel instead of four.
QByteArray encode(const QImage &picture);
// The picture that encode() gave the data of, in its format as it was before
// (format; QImage::Format_Invalid keeps the decoded one). Null for data that
// holds no picture.
QImage decode(const QByteArray &data, QImage::Format format);
// Encodes the picture on the pool, after its imports, and hands the data to
// done on the context's thread; nothing is handed once the context is
// destroyed. When the last encoding pending has been handed over, the
// memory the pool's threads freed goes back to the system.
void encodeLater(const QImage &picture, QObject *context,
                 const std::function<void(const QByteArray &)> &done);

} // namespace ThumbnailEncoder
