/*
 * Checks the KelUtils mask helpers while Qt runs at a scale factor of 2. scaledRegion resizes a
 * region one rectangle at a time. setMask takes either a region given in device pixels or a
 * painter path drawn with a pen and a brush at an offset. clearMask drops the mask. Each test
 * builds a plain QWidget, sets a mask and reads widget.mask() back in logical pixels. The bitmap
 * test paints the same path on a 1-bit QBitmap by hand and requires the identical region, which
 * ties the path form of setMask to what QPainter itself fills.
 */
#include "utils/kelmaskutils.h"

#include "../offscreenleak.h"

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <QtTest>

#include <cmath>

// Lets QPainterPath serve as a column type in the data-driven bitmap test below.
Q_DECLARE_METATYPE(QPainterPath)

// Runs with a Qt scale factor of 2, so device and logical pixels differ.
class tst_KelMaskUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scaledRegion_data();
    void scaledRegion();
    void regionIsGivenInDevicePixels();
    void pathMask_data();
    void pathMask();
    void pathMaskIsWhatABitmapPainterPaints_data();
    void pathMaskIsWhatABitmapPainterPaints();
    void clearMaskRemovesIt();
    void nullTargetIsIgnored();
};

void tst_KelMaskUtils::initTestCase()
{
    QWidget widget;
    // If the scale factor set in main did not take effect, this fails and QTest runs none of the
    // other tests, whose expected regions all assume a ratio of 2.
    QCOMPARE(widget.devicePixelRatioF(), 2.0);
}

void tst_KelMaskUtils::scaledRegion_data()
{
    QTest::addColumn<QRegion>("region");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QRegion>("expected");

    // Worked case: x from 1 to 4 halves to 0.5 to 2, the left edge is floored to 0 and the right
    // edge stays at 2, so the result is (0, 0, 2, 2) and does not shrink inwards.
    QTest::newRow("halved, edges grow outwards")
            << QRegion(1, 1, 3, 3) << 0.5 << QRegion(0, 0, 2, 2);
    // x 3 and y 5 halve to 1.5 and 2.5 and are floored to 1 and 2; the far edges 4 and 6 halve to
    // 2 and 3, which leaves a 1x1 rectangle.
    QTest::newRow("halved, position floored") << QRegion(3, 5, 1, 1) << 0.5 << QRegion(1, 2, 1, 1);
    QTest::newRow("doubled") << QRegion(1, 2, 3, 4) << 2.0 << QRegion(2, 4, 6, 8);
    // The second rectangle, from 10 to 14, maps to 5 to 7 on its own, so the gap between the two
    // rectangles survives.
    QTest::newRow("each rectangle on its own")
            << (QRegion(0, 0, 4, 4) + QRegion(10, 0, 4, 4)) << 0.5
            << (QRegion(0, 0, 2, 2) + QRegion(5, 0, 2, 2));
    QTest::newRow("empty") << QRegion() << 0.5 << QRegion();
}

void tst_KelMaskUtils::scaledRegion()
{
    QFETCH(QRegion, region);
    QFETCH(double, factor);
    QFETCH(QRegion, expected);

    QCOMPARE(KelUtils::scaledRegion(region, factor), expected);
}

void tst_KelMaskUtils::regionIsGivenInDevicePixels()
{
    QWidget widget;
    widget.resize(60, 60);
    // The region is halved by the device pixel ratio of 2 before it becomes the mask, so 20,40 at
    // 40x20 comes back as 10,20 at 20x10.
    KelUtils::setMask(&widget, QRegion(20, 40, 40, 20));
    QCOMPARE(widget.mask(), QRegion(10, 20, 20, 10));
}

void tst_KelMaskUtils::pathMask_data()
{
    QTest::addColumn<bool>("invert");
    QTest::addColumn<bool>("invertPen");
    // Whether the mask keeps a point on the outline, inside it, just outside
    // it and far outside it.
    QTest::addColumn<bool>("onOutline");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<bool>("outside");
    QTest::addColumn<bool>("farOutside");

    // invert flips what the brush and the background keep, while invertPen only decides whether
    // the outline drawn by the pen is kept or cut away.
    QTest::newRow("path with its outline") << false << false << true << true << false << false;
    QTest::newRow("inverted: all but the path") << true << false << true << false << true << true;
    QTest::newRow("outline left out") << false << true << false << true << false << false;
    QTest::newRow("inverted, outline left out") << true << true << false << false << true << true;
}

void tst_KelMaskUtils::pathMask()
{
    QFETCH(bool, invert);
    QFETCH(bool, invertPen);
    QFETCH(bool, onOutline);
    QFETCH(bool, inside);
    QFETCH(bool, outside);
    QFETCH(bool, farOutside);

    QWidget widget;
    widget.resize(60, 60);
    QPainterPath path;
    path.addRect(10, 10, 20, 20);
    // Moved by the offset to 15..35 x 10..30; the 2-pixel outline covers
    // x 14..16 on the left side.
    KelUtils::setMask(&widget, QSize(60, 60), QPoint(5, 0), path, 2.0, invert, invertPen);

    const QRegion mask = widget.mask();
    QCOMPARE(mask.contains(QPoint(15, 20)), onOutline);
    QCOMPARE(mask.contains(QPoint(25, 20)), inside);
    // (10, 20) lies left of the moved rectangle and also past the outline, which starts at x 14.
    QCOMPARE(mask.contains(QPoint(10, 20)), outside);
    QCOMPARE(mask.contains(QPoint(50, 50)), farOutside);
}

void tst_KelMaskUtils::pathMaskIsWhatABitmapPainterPaints_data()
{
    QTest::addColumn<QPainterPath>("path");
    QTest::addColumn<double>("penWidth");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<bool>("invertPen");

    QPainterPath window;
    window.addRoundedRect(QRectF(0, 0, 301, 203), 8, 8);
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(3.3, 2.1, 211.5, 120.25));
    QPainterPath twoShapes = ellipse;
    twoShapes.addRect(250, 150, 40, 40);

    QTest::newRow("rounded window, cosmetic pen") << window << 0.0 << false << false;
    QTest::newRow("ellipse, wide pen") << ellipse << 2.5 << false << false;
    QTest::newRow("ellipse, inverted") << ellipse << 1.0 << true << false;
    QTest::newRow("two shapes, pen left out") << twoShapes << 3.0 << false << true;
    QTest::newRow("two shapes, both inverted") << twoShapes << 0.0 << true << true;
    QTest::newRow("empty path") << QPainterPath() << 0.0 << false << false;
}

// The mask is exactly the one that the same painting on a 1-bit bitmap
// gives, rectangle for rectangle, so it scales to the same logical pixels.
void tst_KelMaskUtils::pathMaskIsWhatABitmapPainterPaints()
{
    QFETCH(QPainterPath, path);
    QFETCH(double, penWidth);
    QFETCH(bool, invert);
    QFETCH(bool, invertPen);

    QWidget widget;
    const QSize size(310, 210);
    widget.resize(size);
    const QPoint offset(1, 2);
    KelUtils::setMask(&widget, size, offset, path, penWidth, invert, invertPen);

    const double ratio = widget.devicePixelRatioF();
    // At ratio 2 the reference bitmap is 620x420 device pixels. It carries the ratio so the
    // painter below works in the same logical coordinates that setMask receives.
    QBitmap bitmap(qRound(size.width() * ratio), qRound(size.height() * ratio));
    bitmap.setDevicePixelRatio(ratio);
    // Pixels set to color1 become part of the region, so an inverted mask starts from a fully set
    // bitmap and paints the path with color0.
    bitmap.fill(invert ? Qt::color1 : Qt::color0);
    {
        QPainter painter(&bitmap);
        QPen pen(invertPen ? Qt::color0 : Qt::color1);
        // The expected pen width is rounded to whole device pixels: 2.5 becomes 5 device pixels
        // and stays 2.5, and 0 stays a cosmetic pen.
        pen.setWidthF(std::round(penWidth * ratio) / ratio);
        painter.setPen(pen);
        painter.setBrush(invert ? Qt::color0 : Qt::color1);
        painter.translate(offset);
        painter.drawPath(path);
    }
    // QRegion(bitmap) collects the set pixels in device pixels, and scaling by 1/ratio, 0.5 here,
    // brings them to logical pixels, as the widget reports its mask.
    const QRegion expected = KelUtils::scaledRegion(QRegion(bitmap), 1.0 / ratio);
    // Inverted rows start from a full bitmap, so this guards against comparing the mask with an
    // empty reference in those rows.
    QVERIFY(!(invert && expected.isEmpty()));
    QCOMPARE(widget.mask(), expected);
}

void tst_KelMaskUtils::clearMaskRemovesIt()
{
    QWidget widget;
    widget.resize(60, 60);
    KelUtils::setMask(&widget, QRegion(0, 0, 20, 20));
    // Makes sure clearMask is seen removing a non-empty mask, not acting on a widget that never
    // had one.
    QVERIFY(!widget.mask().isEmpty());
    KelUtils::clearMask(&widget);
    QVERIFY(widget.mask().isEmpty());
}

void tst_KelMaskUtils::nullTargetIsIgnored()
{
    // ignoreMessage both hides the warning and fails the test if the warning is not printed, so
    // each string must match what the call prints character for character.
    QTest::ignoreMessage(QtWarningMsg, "Trying to set mask to null target, ignore");
    KelUtils::setMask(nullptr, QRegion(0, 0, 10, 10));
    QTest::ignoreMessage(QtWarningMsg, "Trying to set mask to null target, ignore");
    KelUtils::setMask(nullptr, QSize(10, 10), QPoint(), QPainterPath(), 1.0, false, false);
    QTest::ignoreMessage(QtWarningMsg, "Trying to set mast to null target, ignore");
    KelUtils::clearMask(nullptr);
}

int main(int argc, char **argv)
{
    // QT_SCALE_FACTOR is read when QApplication starts, so it must be set before app is built.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    tst_KelMaskUtils test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kelmaskutils.moc"
