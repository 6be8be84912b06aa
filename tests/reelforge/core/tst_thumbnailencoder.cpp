/*
 * Checks that ThumbnailEncoder stores opaque pictures as JPEG and translucent ones as PNG, and
 * that decoding with the stored format gives back the input's format: exactly for PNG, and within
 * a small colour error for JPEG.
 */
#include "core/thumbnailencoder.h"

#include <QtTest>

class tst_ThumbnailEncoder : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsPictureAndFormat_data();
    void roundTripKeepsPictureAndFormat();
};

namespace {

// Quarters of different colours, with the alpha given.
QImage quartered(QImage::Format format, int alpha)
{
    QImage image(64, 36, format);
    const QColor colours[] = {QColor(200, 30, 30, alpha), QColor(30, 200, 30, alpha),
                              QColor(30, 30, 200, alpha), QColor(240, 240, 20, alpha)};
    for (int y = 0; y < image.height(); ++y) {
        // Index is row half times two plus column half: pixel (40, 10) gives 10*2/36 = 0 and 80/64
        // = 1, so colours[1], green.
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, colours[(y * 2 / image.height()) * 2 + x * 2 / image.width()]);
    }
    return image;
}

} // namespace

void tst_ThumbnailEncoder::roundTripKeepsPictureAndFormat_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("lossless");

    // An opaque picture, a video frame, goes as JPEG; transparency as PNG.
    QTest::newRow("opaque ARGB") << quartered(QImage::Format_ARGB32, 255) << false;
    QTest::newRow("opaque premultiplied ARGB")
            << quartered(QImage::Format_ARGB32_Premultiplied, 255) << false;
    QTest::newRow("translucent ARGB") << quartered(QImage::Format_ARGB32, 128) << true;
    QTest::newRow("RGB") << quartered(QImage::Format_RGB32, 255) << false;
}

void tst_ThumbnailEncoder::roundTripKeepsPictureAndFormat()
{
    QFETCH(QImage, picture);
    QFETCH(bool, lossless);

    const ThumbnailEncoder::Encoded encoded = ThumbnailEncoder::encoded(picture);
    const QByteArray &data = encoded.data;
    // The leading bytes are the standard PNG and JPEG signatures, so they show which encoding was
    // chosen.
    QVERIFY(data.startsWith(lossless ? QByteArray("\x89PNG") : QByteArray("\xFF\xD8")));
    QCOMPARE(QImage::fromData(data).hasAlphaChannel(), lossless);
    // Decoding is handed the recorded format, so the result can be compared against the input's
    // own format below.
    const QImage decoded = ThumbnailEncoder::decode(data, encoded.format);
    QCOMPARE(decoded.format(), picture.format());
    if (lossless) {
        QCOMPARE(decoded, picture);
        return;
    }
    // Within a quarter, clear of the edges JPEG blurs, each colour is kept.
    QCOMPARE(decoded.size(), picture.size());
    // Each point is at least 4 px from a quarter boundary (x = 32, y = 18) and lies in a different
    // quarter: (56, 32) gives row 1, column 1, so colours[3].
    for (const QPoint &p : {QPoint(8, 4), QPoint(56, 4), QPoint(8, 32), QPoint(56, 32)}) {
        const QColor want = picture.pixelColor(p);
        const QColor got = decoded.pixelColor(p);
        // JPEG output carries no alpha, so every sampled pixel must come back fully opaque.
        QVERIFY2(qAbs(got.red() - want.red()) <= 8 && qAbs(got.green() - want.green()) <= 8
                         && qAbs(got.blue() - want.blue()) <= 8 && got.alpha() == 255,
                 qPrintable(QStringLiteral("%1 at (%2, %3)").arg(got.name()).arg(p.x()).arg(p.y())));
    }
}

QTEST_GUILESS_MAIN(tst_ThumbnailEncoder)

#include "tst_thumbnailencoder.moc"
