/*
 * Exercises KelFramePainter by painting into small PaintProbe canvases and checking single pixels.
 * The areas covered are geometry setters and the hooks they fire, size hints and the contents
 * rect, borders of unequal width, the fallbacks and logged messages for rounded or dashed frames,
 * fractional device pixel ratios, an invalid frame rect, background colours driven by a
 * KelWidgetStateAnimator, and owner masks built from a frame path. CountingPainter counts the
 * geometry and invalidation hooks, and the paint helper wraps drawFrame in a short-lived
 * KelPaintContext.
 */
#include "paintprobe.h"
#include "animators/kelwidgetstateanimator.h"
#include "painting/kelframepainter.h"
#include "painting/kelpaintcontext.h"

#include <QtTest>

#include <cmath>

// Lets QMargins be carried in QVariant and test data columns.
Q_DECLARE_METATYPE(QMargins)

namespace {

using PaintProbe::canvas;
using PaintProbe::pixelIs;

// Opaque border colour; clear is what untouched canvas pixels are expected to read.
const QColor red(255, 0, 0);
const QColor clear(0, 0, 0, 0);

// Counts the hooks the setters call.
class CountingPainter : public KelFramePainter
{
public:
    explicit CountingPainter(QWidget *owner = nullptr) : KelFramePainter(owner) { }
    int geometryChanges = 0;
    int invalidations = 0;

protected:
    void onGeometryChanged() override { ++geometryChanges; }
    // Calls the base after counting so that counting does not change how invalidation behaves.
    void onInvalidated() override
    {
        ++invalidations;
        KelFramePainter::onInvalidated();
    }
};

// The context only lives for this call, so it is gone before the caller reads any pixel.
void paint(KelFramePainter &painter, QImage &image, const QColor &border, const QColor &background)
{
    KelPaintContext ctx(&image);
    painter.drawFrame(ctx, border, background);
}

} // namespace

class tst_KelFramePainter : public QObject
{
    Q_OBJECT

private slots:
    void settersCallHooksOnlyOnChange();
    void contentsRectAndSizeHint();
    void variadicBorders();
    void roundedVariadicBordersWarn();
    void dashedVariadicBordersAreSolid();
    void penWidthAtFractionalRatio();
    void invalidFrameRectDrawsNothingUntilValid();
    void backgroundFollowsStateProgress();
    void framePathMasksOwner();
};

void tst_KelFramePainter::settersCallHooksOnlyOnChange()
{
    // First round: each of the four setters changes its value from the default, so each one fires
    // both hooks exactly once.
    CountingPainter painter;
    const QMargins m(1, 2, 3, 4);
    painter.setMargins(m);
    painter.setBorderWidths(m);
    painter.setCornerRadii(m);
    painter.setContentsMargins(m);
    QCOMPARE(painter.geometryChanges, 4);
    QCOMPARE(painter.invalidations, 4);

    // Second round: the same values again, and setPaddings(m) after setContentsMargins(m), must
    // fire nothing, which proves the hooks only run on a real change.
    painter.setMargins(m);
    painter.setBorderWidths(m);
    painter.setPaddings(m);
    painter.setContentsMargins(m);
    QCOMPARE(painter.geometryChanges, 4);
    QCOMPARE(painter.invalidations, 4);
    // With corner radii (1, 2, 3, 4), radius() reports the left value, 1.
    QCOMPARE(painter.radius(), 1);

    // Colours repaint only; geometry stays valid.
    painter.setFrameRect(QRect(0, 0, 40, 40));
    painter.ensureGeometryIsValid();
    painter.setBackground(KelStateColors(red));
    painter.setBorderColors(KelStateColors(red));
    QCOMPARE(painter.geometryChanges, 4);
    QCOMPARE(painter.invalidations, 5);

    // A frame size equal to the current one is ignored; changing the width to 50 invalidates once
    // and keeps the rect's origin at (0, 0).
    painter.setFrameSize(QSize(40, 40));
    QCOMPARE(painter.invalidations, 5);
    painter.setFrameSize(QSize(50, 40));
    QCOMPARE(painter.invalidations, 6);
    QCOMPARE(painter.frameRect(), QRect(0, 0, 50, 40));
}

void tst_KelFramePainter::contentsRectAndSizeHint()
{
    // Worked sizes: the width hint is margins 1 + 3, plus borders 1 + 1, plus contents 8 + 8,
    // which gives 22; the height hint is 2 + 4 + 1 + 1 = 8. For a 100 x 30 frame the contents
    // start at x 1 + 1 + 8 = 10 and y 2 + 1 + 0 = 3.
    KelFramePainter painter(nullptr);
    painter.setMargins(QMargins(1, 2, 3, 4));
    painter.setBorderWidths(QMargins(1, 1, 1, 1));
    painter.setContentsMargins(QMargins(8, 0, 8, 0));
    QCOMPARE(painter.sizeHint(), QSize(1 + 3 + 2 + 16, 2 + 4 + 2));
    QCOMPARE(painter.minimumSizeHint(), painter.sizeHint());
    painter.setFrameRect(QRect(0, 0, 100, 30));
    painter.ensureGeometryIsValid();
    QCOMPARE(painter.contentsRect(), QRect(10, 3, 100 - 22, 30 - 8));
}

void tst_KelFramePainter::variadicBorders()
{
    // Only the left and right borders are 1 px wide, and the invalid background means no fill.
    // Columns 0 and 19 turn red while every row between them stays clear, including rows 0 and 9,
    // which have no top or bottom border.
    KelFramePainter painter(nullptr);
    painter.setFrameRect(QRect(0, 0, 20, 10));
    painter.setBorderWidths(QMargins(1, 0, 1, 0));
    QImage image = canvas(QSize(20, 10));
    paint(painter, image, red, QColor());
    for (int y : {0, 5, 9}) {
        QVERIFY(pixelIs(image, 0, y, red));
        QVERIFY(pixelIs(image, 19, y, red));
        QVERIFY(pixelIs(image, 1, y, clear));
        QVERIFY(pixelIs(image, 10, y, clear));
        QVERIFY(pixelIs(image, 18, y, clear));
    }

    // The fill stops inside the borders when asked.
    painter.setPenOverlapping(1);
    // With widths (2, 0, 0, 1): (1, 0) is the second left-border column and (10, 9) lies on the
    // bottom border. (2, 0) and (19, 8) are the nearest fill pixels, since there is no top or
    // right border.
    painter.setBorderWidths(QMargins(2, 0, 0, 1));
    image = canvas(QSize(20, 10));
    paint(painter, image, red, Qt::blue);
    QVERIFY(pixelIs(image, 1, 0, red));
    QVERIFY(pixelIs(image, 10, 9, red));
    QVERIFY(pixelIs(image, 2, 0, Qt::blue));
    QVERIFY(pixelIs(image, 19, 8, Qt::blue));
}

void tst_KelFramePainter::roundedVariadicBordersWarn()
{
    KelFramePainter painter(nullptr);
    painter.setFrameRect(QRect(0, 0, 20, 10));
    painter.setBorderWidths(QMargins(1, 0, 1, 0));
    painter.setCornerRadii(QMargins(2, 2, 2, 2));
    QImage image = canvas(QSize(20, 10));
    // ignoreMessage both hides the warning and makes the test fail if it is not emitted.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Rounded frame can't have variadic-width borders!"));
    paint(painter, image, red, QColor());
    // Drawn on with the left width all round.
    QVERIFY(pixelIs(image, 10, 0, red));
}

void tst_KelFramePainter::dashedVariadicBordersAreSolid()
{
    KelFramePainter painter(nullptr);
    painter.setFrameRect(QRect(0, 0, 20, 10));
    painter.setBorderWidths(QMargins(0, 1, 0, 1));
    painter.setDashPattern({2.0, 2.0});
    QImage image = canvas(QSize(20, 10));
    // A dash pattern with unequal widths must log this critical message and then draw a solid
    // line; every pixel of row 0 is red.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(
                                 "^Dash-pen .* is not implemented for variadic-width borders"));
    paint(painter, image, red, QColor());
    for (int x = 0; x < 20; ++x)
        QVERIFY(pixelIs(image, x, 0, red));
}

void tst_KelFramePainter::penWidthAtFractionalRatio()
{
    KelFramePainter painter(nullptr);
    painter.setFrameRect(QRect(0, 0, 20, 20));
    painter.setBorderWidths(QMargins(1, 1, 1, 1));
    // At ratio 1.5 the canvas is 30 x 30 device pixels. A 1-logical-pixel border (1.5 device
    // pixels) is expected to be rounded to exactly two whole device columns on each side: 0–1 and
    // 28–29.
    QImage image = canvas(QSize(20, 20), 1.5);
    paint(painter, image, red, QColor());
    // Two whole device pixels wide, nothing inside.
    QVERIFY(pixelIs(image, 0, 15, red));
    QVERIFY(pixelIs(image, 1, 15, red));
    QVERIFY(pixelIs(image, 2, 15, clear));
    QVERIFY(pixelIs(image, 15, 15, clear));
    QVERIFY(pixelIs(image, 29, 15, red));
    QVERIFY(pixelIs(image, 28, 15, red));
    QVERIFY(pixelIs(image, 27, 15, clear));
}

void tst_KelFramePainter::invalidFrameRectDrawsNothingUntilValid()
{
    KelFramePainter painter(nullptr);
    painter.setFrameRect(QRect(0, 0, 0, 0));
    QImage image = canvas(QSize(10, 10));
    // A zero-size rect logs this warning and paints neither border nor background.
    QTest::ignoreMessage(QtWarningMsg, "Frame rect is not valid!");
    paint(painter, image, QColor(), red);
    QVERIFY(pixelIs(image, 5, 5, clear));
    QCOMPARE(painter.contentsRect(), QRect());

    // Setting a valid rect is enough for the next paint to fill the background; no other reset is
    // needed.
    painter.setFrameRect(QRect(0, 0, 10, 10));
    paint(painter, image, QColor(), red);
    QVERIFY(pixelIs(image, 5, 5, red));
}

void tst_KelFramePainter::backgroundFollowsStateProgress()
{
    // WatchNothing leaves the animator's progress values set only by the calls below.
    KelWidgetStateAnimator animator(KelWidgetStateAnimator::WatchNothing);
    KelFramePainter painter(nullptr);
    painter.setFrameRect(QRect(0, 0, 10, 10));
    // By the checks below, the first entry is the resting colour, hover reaches a black entry and
    // full checked progress reaches the fifth entry, red.
    painter.setBackground(
            {Qt::white, Qt::black, Qt::black, QColor(), red, Qt::black, Qt::black, QColor()});

    auto probe = [&] {
        QImage image = canvas(QSize(10, 10));
        {
            KelPaintContext ctx(&image);
            painter.paintFrame(ctx, &animator);
        }
        return image.pixelColor(5, 5);
    };
    QCOMPARE(probe(), QColor(Qt::white));
    animator.setHoveredProgress(1.0);
    QCOMPARE(probe(), QColor(Qt::black));
    animator.setHoveredProgress(0.0);
    animator.setCheckedProgress(1.0);
    QCOMPARE(probe(), red);
    animator.setCheckedProgress(0.5);
    // Checked progress 0.5 blends the white rest colour with red. Both have red 255, so the red
    // channel stays 255 while green lands strictly between 0 and 255.
    const QColor half = probe();
    QVERIFY(half.red() == 255 && half.green() > 0 && half.green() < 255);
}

void tst_KelFramePainter::framePathMasksOwner()
{
    QWidget owner;
    owner.resize(20, 20);
    KelFramePainter painter(&owner);
    painter.setFrameRect(owner.rect());
    // An ellipse inscribed in the 20 x 20 frame: the owner's mask must contain the centre (10, 10)
    // but not the corner (0, 0).
    const auto circle = [](KelFramePainter *, const QRect &rect) {
        QPainterPath path;
        path.addEllipse(QRectF(rect));
        return path;
    };
    painter.setFramePathFunction(circle);
    painter.ensureGeometryIsValid();
    QVERIFY(!owner.mask().isEmpty());
    QVERIFY(owner.mask().contains(QPoint(10, 10)));
    QVERIFY(!owner.mask().contains(QPoint(0, 0)));

    // An empty path must clear the mask that the circle set.
    painter.setFramePathFunction([](KelFramePainter *, const QRect &) { return QPainterPath(); });
    painter.ensureGeometryIsValid();
    QVERIFY(owner.mask().isEmpty());

    // Without a path ever, the owner's own mask is left alone.
    owner.setMask(QRegion(0, 0, 5, 5));
    painter.setFramePathFunction(nullptr);
    painter.ensureGeometryIsValid();
    QCOMPARE(owner.mask(), QRegion(0, 0, 5, 5));
}

QTEST_MAIN(tst_KelFramePainter)

#include "tst_kelframepainter.moc"
