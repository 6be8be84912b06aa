/*
 * Drives the settings dialog as a user would and checks what reaches settings, the theme and the
 * usage events. A language switch applies at once and Cancel undoes it, while choosing the current
 * language changes nothing. Theme and output folder also apply live: Cancel, Escape or a close
 * undoes them, and Save keeps them. Save also writes back the hidden preview quality, and the
 * three check boxes are written only on Save. init resets every setting these tests touch, and
 * cleanup clears the folder chooser and turns metric sending off. Tests that need the usage events
 * start a local HTTP stub that collects them.
 */
#include "application.h"
#include "keltranslator.h"
#include "kelui.h"
#include "shared/enums.h"
#include "shared/settingsprovider.h"
#include "styles/kelstyle.h"
#include "styles/kelstylemanager.h"
#include "ui/settingsdialog.h"
#include "ui/style.h"
#include "ui/widgets/badgedbutton.h"
#include "ui/widgets/targetfoldercombo.h"
#include "waitbound.h"
#include "widgets/kelbutton.h"
#include "widgets/kellabel.h"
#include "windows/keltitlebar.h"

#include "appservicesfixture.h"
#include "httpstubserver.h"
#include "metricrequests.h"
#include "widgets/comboinput.h"
#include "windowinput.h"

#include <metrics/metricsender.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Without "_": the translator reads the locale from the first one on.
const QString TestPrefix = QStringLiteral("settingsdialogtest");
// The starting locale, set again by init before each test.
const QString English = QStringLiteral("en");
// Its translation must be built beside the test program, as initTestCase checks.
const QString German = QStringLiteral("de_DE");

SettingsProvider *settings()
{
    return SettingsProvider::instance();
}

QString languageName(const QString &localeName)
{
    // The row text the language combo shows for a locale, which ComboInput::choose matches.
    return application()->translator()->rowForLocale(localeName).data().toString();
}

// The title in the bar, when the window manager knows the window by it.
QString title(SettingsDialog *dialog)
{
    const QString shown = dialog->titleBar()->titleLabel()->text();
    // A mismatch gives a fixed text, so the comparisons fail with a readable value.
    return dialog->windowTitle() == shown ? shown : QStringLiteral("named otherwise");
}

KelComboBox *languageCombo(SettingsDialog *dialog)
{
    // The language combo is the first combo visible within the dialog that is not the folder
    // combo; null when there is none.
    const auto combos = dialog->findChildren<KelComboBox *>();
    for (KelComboBox *combo : combos) {
        if (!qobject_cast<TargetFolderCombo *>(combo) && combo->isVisibleTo(dialog))
            return combo;
    }
    return nullptr;
}

KelButton *buttonWithText(SettingsDialog *dialog, const QString &text)
{
    // Exact text match in English, as init resets the locale; null when nothing matches.
    const auto buttons = dialog->findChildren<KelButton *>();
    for (KelButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Usage events go to a server of the test's own while it lives.
struct MetricsServer
{
    MetricsServer()
    {
        // Each test that uses the server checks listening before relying on the events.
        listening = server.listen();
        // Points usage events at the stub's URL.
        MetricSender::init(QStringLiteral("device"), QStringLiteral("15"), QStringLiteral("1.0"),
                           true, server.baseUrl(), 50);
    }
    QStringList events()
    {
        // Flushes first so queued events reach the stub before its requests are read.
        MetricSender::flush();
        return metricEvents(server.requests());
    }
    HttpStubServer server;
    bool listening = false;
};

enum Road { CancelButton, EscapeKey, CloseEvent, SaveButton };

// Closes the dialog as a user would: a footer button, Escape or the
// window's close request.
bool closeBy(SettingsDialog *dialog, Road road)
{
    switch (road) {
    case CancelButton:
        WindowInput::click(dialog->rejectButton());
        break;
    case SaveButton:
        WindowInput::click(dialog->acceptButton());
        break;
    case EscapeKey:
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        break;
    case CloseEvent:
        dialog->close();
        break;
    }
    // Waits up to WaitBound for the dialog to hide; a timeout returns false so the caller's
    // QVERIFY fails instead of hanging.
    return QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, WaitBound::ms());
}

std::unique_ptr<SettingsDialog> shownDialog()
{
    auto dialog = std::make_unique<SettingsDialog>();
    dialog->show();
    // Null when the window is never exposed; each test checks for it.
    if (!QTest::qWaitForWindowExposed(dialog.get(), WaitBound::ms()))
        return nullptr;
    return dialog;
}

} // namespace

class tst_SettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void languageSwitchAndCancel();
    void sameLanguageClickChangesNothing();
    void liveChoicesRevert_data();
    void liveChoicesRevert();
    void savedChoicesStay();
    void previewQualityWrittenBack_data();
    void previewQualityWrittenBack();
    void switches_data();
    void switches();
};

void tst_SettingsDialog::initTestCase()
{
    Style::registerThemes(kelUi());
    QVERIFY(KelStyleManager::instance()->setCurrentStyle(QStringLiteral("LightStyle")));
    QVERIFY(application()->translator());
    // Fails early, with a reason, when the German translation is missing.
    QVERIFY2(application()->translator()->rowForLocale(German).isValid(),
             "the test language is built beside the test program");
}

void tst_SettingsDialog::init()
{
    // A fixed start: English, light theme, the input folder with a known path, update check on,
    // removal still asked for, and metrics sent. The switches test expects each box to flip from
    // these.
    settings()->setLocaleName(English);
    QVERIFY(KelStyleManager::instance()->setCurrentStyle(QStringLiteral("LightStyle")));
    settings()->setTargetFolderType(Enums::InputFolder);
    settings()->setTargetFolderPath(QStringLiteral("/srv/media/before"));
    settings()->setUpdateCheckerEnabled(true);
    settings()->setDontAskRemoveFromQueue(false);
    application()->setSendMetrics(true);
}

void tst_SettingsDialog::cleanup()
{
    // An empty chooser puts back the default one.
    TargetFolderCombo::setFolderChooser({});
    // Stops sending once the test's own server is gone.
    MetricSender::setEnabled(false);
}

void tst_SettingsDialog::languageSwitchAndCancel()
{
    MetricsServer metrics;
    QVERIFY(metrics.listening);
    auto dialog = shownDialog();
    QVERIFY(dialog);
    QCOMPARE(title(dialog.get()), QStringLiteral("Settings"));
    KelComboBox *combo = languageCombo(dialog.get());
    QVERIFY(combo);
    // Kept so the combo row can be compared after Cancel.
    const QModelIndex englishRow = combo->currentModelIndex();
    QCOMPARE(englishRow.data(Qt::UserRole).toString(), English);
    const QRect before = dialog->geometry();

    QVERIFY(ComboInput::choose(combo, languageName(German)));
    // The switch applies at once, before any Save.
    QCOMPARE(settings()->localeName(), German);
    QCOMPARE(title(dialog.get()), QStringLiteral("Einstellungen"));
    // The event names the new language first and the old one second.
    QVERIFY(metrics.events().contains(QStringLiteral("chlan:de:en")));
    // The longer check-box text widens the dialog around its old centre.
    QTRY_VERIFY(dialog->width() > before.width());
    // QTRY because the resize may arrive after the language switch.
    QTRY_COMPARE(dialog->geometry().center(), before.center());

    // Cancel restores the locale, the title and the combo's row.
    QVERIFY(closeBy(dialog.get(), CancelButton));
    QCOMPARE(settings()->localeName(), English);
    QCOMPARE(title(dialog.get()), QStringLiteral("Settings"));
    QCOMPARE(combo->currentModelIndex(), englishRow);
}

void tst_SettingsDialog::sameLanguageClickChangesNothing()
{
    MetricsServer metrics;
    QVERIFY(metrics.listening);
    auto dialog = shownDialog();
    QVERIFY(dialog);
    // Counts locale changes from here on; choosing English again must add none.
    QSignalSpy localeChanges(settings(), &KelSettings::localeNameChanged);

    QVERIFY(ComboInput::choose(languageCombo(dialog.get()), languageName(English)));
    QCOMPARE(localeChanges.count(), 0);
    QCOMPARE(title(dialog.get()), QStringLiteral("Settings"));
    const QStringList events = metrics.events();
    // The choice is still reported, once, as English to English.
    QCOMPARE(events.filter(QStringLiteral("chlan")), QStringList{QStringLiteral("chlan:en:en")});
}

void tst_SettingsDialog::liveChoicesRevert_data()
{
    QTest::addColumn<int>("road");
    QTest::newRow("Cancel") << int(CancelButton);
    QTest::newRow("Escape") << int(EscapeKey);
    QTest::newRow("close") << int(CloseEvent);
}

// Theme and folder apply at once and every way out but Save undoes them.
void tst_SettingsDialog::liveChoicesRevert()
{
    QFETCH(int, road);
    const QString chosen = QStringLiteral("/srv/media/chosen");
    // Returns a fixed path so no real folder picker opens.
    TargetFolderCombo::setFolderChooser([chosen] { return chosen; });
    auto dialog = shownDialog();
    QVERIFY(dialog);

    KelButton *light = buttonWithText(dialog.get(), QStringLiteral("Light"));
    KelButton *dark = buttonWithText(dialog.get(), QStringLiteral("Dark"));
    QVERIFY(light->isChecked());
    WindowInput::click(dark);
    // QTRY because the theme switch may complete after the click.
    QTRY_COMPARE(kelStyle()->styleId(), QStringLiteral("DarkStyle"));
    // The last theme id is written at once, not only on Save.
    QCOMPARE(settings()->value(QStringLiteral("lastStyleId")).toString(),
             QStringLiteral("DarkStyle"));
    QTRY_VERIFY(dark->isChecked());
    QVERIFY(!light->isChecked());
    // The theme previews keep their own colours through the switch.
    QVERIFY(!dark->colorizeIcon());
    auto *folder = dialog->findChild<TargetFolderCombo *>();
    // This entry calls the chooser and switches the folder type to custom.
    QVERIFY(ComboInput::choose(folder, QStringLiteral("Select folder...")));
    QTRY_COMPARE(settings()->targetFolderPath(), chosen);
    QCOMPARE(settings()->targetFolderType(), Enums::CustomFolder);

    // Any road but Save puts back the theme, its stored id and both folder settings.
    QVERIFY(closeBy(dialog.get(), Road(road)));
    QCOMPARE(kelStyle()->styleId(), QStringLiteral("LightStyle"));
    QCOMPARE(settings()->value(QStringLiteral("lastStyleId")).toString(),
             QStringLiteral("LightStyle"));
    QCOMPARE(settings()->targetFolderPath(), QStringLiteral("/srv/media/before"));
    QCOMPARE(settings()->targetFolderType(), Enums::InputFolder);
}

void tst_SettingsDialog::savedChoicesStay()
{
    auto dialog = shownDialog();
    QVERIFY(dialog);
    WindowInput::click(buttonWithText(dialog.get(), QStringLiteral("Dark")));
    QTRY_COMPARE(kelStyle()->styleId(), QStringLiteral("DarkStyle"));
    QVERIFY(closeBy(dialog.get(), SaveButton));
    // Destroying the dialog after Save does not undo the choice.
    dialog.reset();
    QCOMPARE(kelStyle()->styleId(), QStringLiteral("DarkStyle"));
    QCOMPARE(settings()->value(QStringLiteral("lastStyleId")).toString(),
             QStringLiteral("DarkStyle"));
}

void tst_SettingsDialog::previewQualityWrittenBack_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("Low stays Low") << QVariant(int(Enums::Low)) << int(Enums::Low);
    // The enum names this level Middle.
    QTest::newRow("Medium stays Medium") << QVariant(int(Enums::Middle)) << int(Enums::Middle);
    // A missing key comes back as High once Save writes it.
    QTest::newRow("missing is written as High") << QVariant() << int(Enums::High);
}

// The row is hidden, yet Save writes the value that it holds.
void tst_SettingsDialog::previewQualityWrittenBack()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    const QString key = QStringLiteral("previewQuality");
    // Set or removed before the dialog opens, so the dialog reads this value.
    if (stored.isValid())
        settings()->setValue(key, stored);
    else
        settings()->remove(key);

    auto dialog = shownDialog();
    QVERIFY(dialog);
    QVERIFY(closeBy(dialog.get(), SaveButton));
    // After Save the key exists even when it was missing before.
    QVERIFY(settings()->contains(key));
    QCOMPARE(int(settings()->previewQuality()), expected);
}

void tst_SettingsDialog::switches_data()
{
    QTest::addColumn<bool>("tick");
    QTest::addColumn<int>("road");
    // Untouched boxes with Save must write nothing that changes and fire no signal.
    QTest::newRow("untouched, Save") << false << int(SaveButton);
    QTest::newRow("all changed, Cancel") << true << int(CancelButton);
    QTest::newRow("all changed, Save") << true << int(SaveButton);
}

// The three check boxes are written by Save only; the update-check signal
// fires only on a real change.
void tst_SettingsDialog::switches()
{
    QFETCH(bool, tick);
    QFETCH(int, road);
    auto dialog = shownDialog();
    QVERIFY(dialog);
    QSignalSpy updateChanges(settings(), &KelSettings::updateCheckerEnabledChanged);
    const QStringList boxes{QStringLiteral("Automatic check for updates"),
                            QStringLiteral("Send anonymous usage stats"),
                            QStringLiteral("Allow remove from queue without confirmation")};
    if (tick) {
        for (const QString &text : boxes) {
            KelButton *box = buttonWithText(dialog.get(), text);
            QVERIFY2(box, qPrintable(text));
            // The click flips the box whatever its starting state.
            const bool before = box->isChecked();
            WindowInput::click(box);
            QTRY_COMPARE(box->isChecked(), !before);
        }
    }
    QVERIFY(closeBy(dialog.get(), Road(road)));

    // Only ticked boxes followed by Save change settings; from init's values that turns the update
    // check off, sets the no-confirmation flag on and stops metrics.
    const bool written = tick && road == SaveButton;
    QCOMPARE(settings()->updateCheckerEnabled(), !written);
    // One signal for a real change; none when Save writes the value unchanged or when Cancel
    // writes nothing.
    QCOMPARE(updateChanges.count(), written ? 1 : 0);
    QCOMPARE(settings()->dontAskRemoveFromQueue(), written);
    QCOMPARE(application()->sendMetrics(), !written);
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    AppServicesFixture services(app);
    // Set before the translator is installed so the dialogs start in English.
    SettingsProvider::instance()->setLocaleName(English);
    app.installTranslator(TestPrefix);
    tst_SettingsDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsdialog.moc"
