#pragma once

#include <QImage>

#include <memory>

struct AVFrame;

// Converts decoded video frames into images of their own size, in a buffer
// it keeps: every image it returned shares that buffer, and the next
// conversion overwrites its pixels. Copy an image to keep it. Plain class,
// used by one thread at a time.
class FrameImage
{
public:
    FrameImage();
    ~FrameImage();

    FrameImage(const FrameImage &) = delete;
    FrameImage &operator=(const FrameImage &) = delete;

    // Null for a frame without a picture, or when the conversion fails.
    QImage convert(const AVFrame *frame);

private:
    class Private;
    std::unique_ptr<Private> d;
};
