/*
 * Opens three real dialogs in the light theme: trim, output settings and a narrow message box. For
 * each it checks the frame from a screenshot and from geometry. The title label must show ink, the
 * centred title must leave the side margin before the close button, and every visible button and
 * label must fit inside the window and inside its parent. Each data row holds a factory that
 * builds its dialog from a clip made once in initTestCase, and the test owns that dialog through a
 * unique_ptr. Fake audio devices are installed for the whole run and removed in cleanupTestCase.
 */
#include "datamodel/codecinfo.h"
#include "kelapplication.h"
#include "kelui.h"
#include "styles/kelstylemanager.h"
#include "ui/style.h"
#include "ui/targetcodecdialog.h"
#include "ui/trimdialog.h"
#include "ui/widgets/formatscombo.h"
#include "ui/widgets/resolutionscombo.h"
#include "waitbound.h"
#include "widgets/kelbutton.h"
#include "widgets/kellabel.h"
#include "windows/kelmessagebox.h"
#include "windows/keltitlebar.h"

#include "appservicesfixture.h"
#include "fakeaudio.h"
#include "mediafixtures.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The side margin the application's dialogs keep, also between a centred
// title and the window buttons.
constexpr int DialogSideMargin = 32;

// Pixels of the rectangle that stand out from its top-left corner's colour.
int inkIn(const QImage &image, const QRect &rect)
{
    // The corner pixel is taken as background, so the rectangle's corner must hold no text.
    const QColor background = image.pixelColor(rect.topLeft());
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when the summed RGB difference exceeds 150; black text on white
            // differs by 765 and counts, while a grey of 240 on white differs by 45 and does not.
            if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                        + qAbs(c.blue() - background.blue())
                > 150)
                ++count;
        }
    }
    return count;
}

} // namespace

// The frame of the program's dialogs: the title drawn in the bar, clear of
// the window buttons, and the controls inside the window.
class tst_DialogChrome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void titleAndControls_data();
    void titleAndControls();

private:
    MediaFixtures m_fixtures;
    QString m_clip;
};

void tst_DialogChrome::initTestCase()
{
    // Installed before any dialog is built, so no dialog reaches real audio hardware.
    FakeAudioDevices::install();
    Style::registerThemes(kelUi());
    // A fixed theme keeps the ink threshold meaningful.
    QVERIFY(KelStyleManager::instance()->setCurrentStyle(QStringLiteral("LightStyle")));
    MediaFixtures::Clip clip;
    clip.frames = 25;
    // The fixture writes a 25-frame clip; an empty path means it could not make one.
    m_clip = m_fixtures.make(QStringLiteral("clip.mp4"), clip);
    QVERIFY(!m_clip.isEmpty());
}

void tst_DialogChrome::cleanupTestCase()
{
    // Paired with install in initTestCase.
    FakeAudioDevices::uninstall();
}

using DialogMaker = std::function<KelWindow *(const QString &clip)>;
// Lets a std::function serve as a data column.
Q_DECLARE_METATYPE(DialogMaker)

void tst_DialogChrome::titleAndControls_data()
{
    QTest::addColumn<DialogMaker>("make");
    QTest::addColumn<QString>("title");

    // Gives the media dialogs an item with matching source and target sizes and a target format,
    // so they have values to show.
    auto item = [](const QString &clip) {
        auto made = VideoItemPtr::create(QFileInfo(clip));
        made->setDuration(10000000);
        made->sourceCodecInfo()->setResolution(QSize(320, 240));
        made->targetCodecInfo()->setFormat(QStringLiteral("MP4"));
        made->targetCodecInfo()->setResolution(QSize(320, 240));
        return made;
    };
    QTest::newRow("trim") << DialogMaker([item](const QString &clip) -> KelWindow * {
        return new TrimDialog(item(clip), nullptr, false);
    }) << QStringLiteral("Trim");
    QTest::newRow("output settings") << DialogMaker([item](const QString &clip) -> KelWindow * {
        return new TargetCodecDialog(item(clip));
    }) << QStringLiteral("Output video file settings");
    // A short message under a long title: the box is as narrow as it gets.
    const QString boxTitle = QStringLiteral("A new version is available for download");
    // Captures the title by value because the factory runs after this function has returned.
    QTest::newRow("narrow message box") << DialogMaker([boxTitle](const QString &) -> KelWindow * {
        auto *box = new KelMessageBox(nullptr, true);
        box->setTitle(boxTitle);
        // The bar's title and the window title are set alike, as the other dialogs have them.
        box->setWindowTitle(boxTitle);
        box->setText(QStringLiteral("Done."));
        auto *ok = new KelButton(KelStyle::WT_Button_Dialog_Accent);
        ok->setText(QStringLiteral("OK"));
        box->addButton(1, ok, true);
        // Styled after the button is added so the button takes the theme too.
        box->applyStyle();
        return box;
    }) << boxTitle;
}

void tst_DialogChrome::titleAndControls()
{
    QFETCH(DialogMaker, make);
    QFETCH(QString, title);
    // Deletes the dialog at the end of each row.
    std::unique_ptr<KelWindow> dialog(make(m_clip));
    dialog->showWithStrategy(KelWindow::CenteredOnParent);
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), WaitBound::ms()));

    KelTitleBar *bar = dialog->titleBar();
    QVERIFY(bar);
    KelLabel *label = bar->titleLabel();
    QCOMPARE(label->text(), title);
    // Grabbed after exposure so the title bar is painted.
    const QImage shot = dialog->grab().toImage();
    const QRect labelRect(label->mapTo(dialog.get(), QPoint()), label->size());
    // More than 40 ink pixels counts as visible text.
    QVERIFY2(inkIn(shot, labelRect) > 40, "the title row shows no text");

    // The centred text keeps the margin from the close button.
    const int textWidth = label->fontMetrics().horizontalAdvance(title);
    // The right end of the centred text is the label's centre plus half the text width rounded up;
    // a centre of 200 with a 151 px text gives 200 + 76 = 276.
    const int textRight = label->geometry().center().x() + (textWidth + 1) / 2;
    const int closeLeft = bar->button(KelTitleBar::CloseButton)->geometry().left();
    // One pixel of slack covers rounding: with the close button at 307 and text ending at 276 the
    // gap is 31, which passes.
    QVERIFY2(closeLeft - textRight >= DialogSideMargin - 1,
             qPrintable(QStringLiteral("%1 px between the title and the close button")
                                .arg(closeLeft - textRight)));

    // Every control is whole inside the window and inside its parent.
    const QList<QWidget *> controls = dialog->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        // Only visible buttons and labels are checked; layout helpers and hidden widgets are
        // skipped.
        if (!control->isVisible()
            || !(qobject_cast<KelButton *>(control) || qobject_cast<KelLabel *>(control)))
            continue;
        const QRect inWindow(control->mapTo(dialog.get(), QPoint()), control->size());
        // Two checks: the control in window coordinates fits the dialog's rect, and its geometry
        // fits its parent's rect.
        QVERIFY2(dialog->rect().contains(inWindow)
                         && control->parentWidget()->rect().contains(control->geometry()),
                 qPrintable(QStringLiteral("%1 (%2) is clipped")
                                    .arg(QLatin1String(control->metaObject()->className()),
                                         control->objectName())));
    }
}

int main(int argc, char **argv)
{
    KelApplication app(argc, argv);
    // Sets up the application's services before any dialog is built.
    AppServicesFixture services(app);
    tst_DialogChrome test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogchrome.moc"
