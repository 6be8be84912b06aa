/*
 * Tests CardThumbnail and ThumbIcon by rendering them and reading back pixels, so what is checked
 * is what the widgets paint rather than their internal state. The helper quarteredImage gives
 * every test a picture with known colour regions, and shot renders a widget into an image for
 * PaintProbe to sample. Each test builds its own widgets. The only shared state is the temporary
 * directory, where the icon test writes its files again for every data row. main creates the
 * Application, its formats, the service fixture and the Ui before any test runs, because expected
 * colours and sizes come from kelStyle().
 */
#include "animators/kelwidgetstateanimator.h"
#include "application.h"
#include "datamodel/videoitem.h"
#include "kelui.h"
#include "styles/kelstyle.h"
#include "ui/mainwindow/cardthumbnail.h"
#include "ui/mainwindow/thumbicon.h"
#include "ui/style.h"
#include "ui/ui.h"
#include "waitbound.h"

#include "appservicesfixture.h"
#include "manualanimationdriver.h"
#include "paintprobe.h"
#include "windowinput.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Four colours split at 50 % across and 20 % down, the point the hover zoom
// keeps still, with a second split at 25 % across and 60 % down.
QImage quarteredImage(const QSize &size)
{
    // Later fills paint over earlier ones, so the final regions are read from the whole sequence,
    // not from each call alone.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width();
    const int h = size.height();
    painter.fillRect(0, 0, w, h, Qt::red);
    // Using w - w / 2 rather than w / 2 covers odd widths to the edge; for w = 193 the blue half
    // starts at 96 and is 97 wide, ending at 193.
    painter.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    // Fill heights of h run past the bottom edge and are clipped, so each band simply reaches the
    // bottom.
    painter.fillRect(0, h / 5, w, h, Qt::green);
    painter.fillRect(w / 2, h / 5, w - w / 2, h, Qt::yellow);
    // Magenta, painted next, covers the lower part of this strip, so cyan remains only for x < w /
    // 4 and h / 5 <= y < 3h / 5; at 64x48 that is x < 16 and 9 <= y < 28.
    painter.fillRect(0, h / 5, w / 4, h, Qt::cyan);
    painter.fillRect(0, h * 3 / 5, w / 2, h, Qt::magenta);
    return image;
}

QImage shot(QWidget *widget)
{
    // Rendering through grab() lets a test sample pixels from a widget whether or not it has been
    // shown.
    return widget->grab().toImage();
}

} // namespace

class tst_CardThumbnail : public QObject
{
    Q_OBJECT

private slots:
    void thumbIconFollowsItsSource_data();
    void thumbIconFollowsItsSource();
    void emptyThumbnailShowsBackgroundAndPlayIcon();
    void unreadableFileShowsBackgroundOnly();
    void hoverGrowsThePictureAroundItsAnchor();
    void encodedThumbnailPaintsAsTheDecodedOne();

private:
    // Shared by every test function in the object and removed with it, so each test writes the
    // files it needs.
    QTemporaryDir m_dir;
};

void tst_CardThumbnail::thumbIconFollowsItsSource_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QSize>("pixmapSize");

    // Without a source the icon is invalid and gives an empty pixmap.
    QTest::newRow("no source") << QString() << QSize(24, 24) << false << QSize(0, 0);
    // A requested size of (-1, -1) falls back to the 24x24 size given to the constructor.
    QTest::newRow("default size") << "logo.png" << QSize(-1, -1) << true << QSize(24, 24);
    QTest::newRow("requested size") << "logo.png" << QSize(40, 30) << true << QSize(40, 30);
    // An unreadable file still counts as a source, so the icon is valid, but it yields no pixmap.
    QTest::newRow("unreadable file") << "broken.png" << QSize(-1, -1) << true << QSize(0, 0);
}

void tst_CardThumbnail::thumbIconFollowsItsSource()
{
    QFETCH(QString, fileName);
    QFETCH(QSize, requested);
    QFETCH(bool, valid);
    QFETCH(QSize, pixmapSize);

    // Both files are written again on every row, so each row works on its own.
    QVERIFY(quarteredImage(QSize(64, 48)).save(m_dir.filePath(QStringLiteral("logo.png"))));
    QFile broken(m_dir.filePath(QStringLiteral("broken.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    ThumbIcon icon(QSize(24, 24));
    QCOMPARE(icon.path(), QStringLiteral("ThumbIcon"));
    icon.setSource(fileName.isEmpty() ? QString() : m_dir.filePath(fileName));
    QCOMPARE(icon.isValid(), valid);
    // Device pixel ratio 1.0 keeps the pixmap size equal to the requested logical size.
    const QPixmap pixmap = icon.pixmap(1.0, requested, Qt::black, KelPainting::Normal);
    QCOMPARE(pixmap.size(), pixmapSize);
}

void tst_CardThumbnail::emptyThumbnailShowsBackgroundAndPlayIcon()
{
    CardThumbnail thumb;
    // With no path or image the widget still takes its size from the style.
    QCOMPARE(thumb.size(), kelStyle()->size(Style::SZ_Card_Thumbnail));
    const QImage image = shot(&thumb);
    const QColor background = kelStyle()->color(Style::CL_Gray_8);
    // Inside the rounded frame, away from the centred play icon.
    QVERIFY(PaintProbe::pixelIs(image, 20, 20, background));
    QVERIFY(PaintProbe::pixelIs(image, 170, 90, background));
    // The play triangle is white.
    QVERIFY(PaintProbe::pixelIs(image, thumb.width() / 2, thumb.height() / 2, Qt::white, 24));
}

void tst_CardThumbnail::unreadableFileShowsBackgroundOnly()
{
    QFile broken(m_dir.filePath(QStringLiteral("broken.jpg")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    CardThumbnail thumb;
    thumb.setPath(broken.fileName());
    const QImage image = shot(&thumb);
    QVERIFY(PaintProbe::pixelIs(image, 20, 20, kelStyle()->color(Style::CL_Gray_8)));
    QVERIFY(PaintProbe::pixelIs(image, 170, 90, kelStyle()->color(Style::CL_Gray_8)));

    // A readable file at that path is picked up by the next paint.
    thumb.setPath(QString());
    QVERIFY(quarteredImage(QSize(193, 108)).save(m_dir.filePath(QStringLiteral("fine.png"))));
    thumb.setPath(m_dir.filePath(QStringLiteral("fine.png")));
    // (20, 10) falls in the red top-left region of the picture, which shows that the readable file
    // was loaded and drawn.
    QVERIFY(PaintProbe::pixelIs(shot(&thumb), 20, 10, Qt::red));
}

void tst_CardThumbnail::hoverGrowsThePictureAroundItsAnchor()
{
    // The animation clock moves only when advance() is called, so the hover state after 2000 ms is
    // exact; install and uninstall bracket the test.
    ManualAnimationDriver driver;
    driver.install();
    QWidget window;
    window.resize(300, 200);
    auto *thumb = new CardThumbnail(&window);
    thumb->move(50, 40);
    // A picture the size of the widget draws at 1:1 at rest, so probe points are also picture
    // coordinates.
    thumb->setImage(quarteredImage(thumb->size()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitBound::ms()));

    const int w = thumb->width();
    const int h = thumb->height();
    struct Probe
    {
        QPoint at;
        QColor resting;
        QColor hovered;
    };
    // The 50 % and 20 % splits stay put; the 25 % split moves left and the
    // 60 % split moves down, each by about a tenth of its distance to the
    // anchor.
    const QVector<Probe> probes = {
            {{w / 2 - 2, h / 5 - 2}, Qt::red, Qt::red},
            {{w / 2 + 2, h / 5 - 2}, Qt::blue, Qt::blue},
            {{w / 2 - 2, h / 5 + 2}, Qt::green, Qt::green},
            {{w / 2 + 2, h / 5 + 2}, Qt::yellow, Qt::yellow},
            {{w / 4 - 2, h / 2}, Qt::cyan, Qt::green},
            {{w / 4 - 8, h / 2}, Qt::cyan, Qt::cyan},
            {{w / 2 - 20, h * 3 / 5 + 2}, Qt::magenta, Qt::green},
            {{w / 2 - 20, h * 3 / 5 + 8}, Qt::magenta, Qt::magenta},
    };
    // Pairs of probes 2 and 8 pixels from a moving split limit its shift to more than 2 pixels and
    // less than 8.
    const QImage resting = shot(thumb);
    for (const Probe &probe : probes)
        QVERIFY(PaintProbe::pixelIs(resting, probe.at.x(), probe.at.y(), probe.resting, 24));

    // The input helpers take global coordinates, so the widget centre is mapped out of the widget.
    const QPoint centre = thumb->mapToGlobal(thumb->rect().center());
    WindowInput::enter(window.windowHandle(), centre);
    WindowInput::move(&window, centre);
    QVERIFY(thumb->isHovered());
    // 2000 ms is enough for the hover animation to finish, which the next check confirms with
    // progress exactly 1.0.
    driver.advance(2000);
    QCOMPARE(thumb->stateAnimator()->hoveredProgress(), 1.0);

    const QImage hovered = shot(thumb);
    for (const Probe &probe : probes)
        QVERIFY(PaintProbe::pixelIs(hovered, probe.at.x(), probe.at.y(), probe.hovered, 24));
    driver.uninstall();
}

void tst_CardThumbnail::encodedThumbnailPaintsAsTheDecodedOne()
{
    // A frame with smooth gradients and hard edges, so that a visible loss
    // or a different scaling shows.
    QImage frame = quarteredImage(QSize(320, 180));
    {
        QPainter painter(&frame);
        // A semi-transparent gradient (alpha 160) blends with the colour regions beneath it, and
        // the 40 by 30 pixel margin keeps hard edges around it.
        QLinearGradient gradient(0, 0, 320, 180);
        gradient.setColorAt(0, QColor(10, 200, 30, 160));
        gradient.setColorAt(1, QColor(250, 20, 120, 160));
        painter.fillRect(frame.rect().adjusted(40, 30, -40, -30), gradient);
    }
    // The video file does not need to exist; only the thumbnail stored on the item is used.
    VideoItem item(QFileInfo(QStringLiteral("/nowhere/clip.mp4")));
    item.setThumbnail(frame);
    // Encoded data is expected straight after this call, while the later replacement is polled
    // with QTRY_VERIFY.
    QVERIFY(!item.thumbnailData().isEmpty());
    // Kept as JPEG: close to the frame, not equal to it.
    const QImage kept = item.thumbnail();
    // A mean difference under 2.0 per channel allows for the lossy encoding; on failure the
    // message shows the actual value.
    QVERIFY2(PaintProbe::meanDifference(kept, frame) < 2.0,
             qPrintable(QString::number(PaintProbe::meanDifference(kept, frame))));

    CardThumbnail decoded;
    decoded.setImage(kept);
    CardThumbnail encoded;
    encoded.setImageData(item.thumbnailData());
    // Both sides are converted to RGB32 so that a difference in pixel format alone does not fail
    // the comparison.
    QCOMPARE(encoded.image().convertToFormat(QImage::Format_RGB32),
             kept.convertToFormat(QImage::Format_RGB32));
    const QImage expected = shot(&decoded);
    QCOMPARE(shot(&encoded), expected);
    // Again, from the thumbnail cache.
    QCOMPARE(shot(&encoded), expected);

    // Other data under the same card is not taken for the cached picture.
    item.setThumbnail(quarteredImage(QSize(193, 108)).mirrored(true, false));
    QTRY_VERIFY(!item.thumbnailData().isEmpty());
    encoded.setImageData(item.thumbnailData());
    decoded.setImage(item.thumbnail());
    QCOMPARE(shot(&encoded), shot(&decoded));
    // A shot that differs from the first picture shows that the widget drew the new data, not the
    // picture cached earlier.
    QVERIFY(shot(&encoded) != expected);

    // Empty data clears the image, and the card falls back to the plain background.
    encoded.setImageData(QByteArray());
    QVERIFY(encoded.image().isNull());
    QVERIFY(PaintProbe::pixelIs(shot(&encoded), 20, 20, kelStyle()->color(Style::CL_Gray_8)));
}

int main(int argc, char **argv)
{
    // Formats and app services are set up before kelUi() so that the Ui and its themes exist
    // before any widget is built.
    Application app(argc, argv);
    app.initFormats();
    AppServicesFixture services(app);
    // Creates the Ui with its themes.
    kelUi();
    tst_CardThumbnail test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cardthumbnail.moc"
