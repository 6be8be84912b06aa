/*
 * Builds a window-modal dialog of a content frame above a footer row of buttons and runs it so
 * that its result is the index of the button that ended it. addButton() tags each button with its
 * index and, for a KelButton, ends the dialog through done(). Enter picks the default button and
 * the cancel key gives 0. exec() shows the window, first waiting for a hidden or minimized parent
 * window to show, and runs a nested event loop that done(), a hide or destruction ends.
 * Delete-on-close is held off while the loop runs and applied only after the result is read.
 */
#include "windows/keldialog.h"

#include "utils/kelkitlogging.h"
#include "widgets/kelbutton.h"
#include "widgets/kelframe.h"

#include <QApplication>
#include <QDebug>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The clicked handler reads the index back from this property, so a button ends the dialog with
// the index stored on it.
const char ButtonIndexProperty[] = "KELPROP_ButtonIndex";

} // namespace

class KelDialog::Private
{
public:
    void dropParentShownConnection();

    // Set only while exec() runs, pointing at its stack loop; it also stops a second exec().
    QPointer<QEventLoop> loop;
    // 0 means no default: index 0 can never act as the default, and Enter then does nothing.
    int defaultButtonIndex = 0;
    // A dialog ended by hiding, by destruction or by the cancel key also reports 0.
    int result = 0;
    // Keyed by index: a second button with the same index replaces the first here, while both stay
    // in the footer.
    QMap<int, QPointer<QWidget>> buttons;
    KelFrame *content = nullptr;
    KelFrame *footer = nullptr;
    // Pending wait for a hidden or minimized parent window to show; it is dropped on hide, on
    // close and on a new show request, so the dialog never appears later unasked.
    QMetaObject::Connection parentShownConnection;
};

void KelDialog::Private::dropParentShownConnection()
{
    QObject::disconnect(parentShownConnection);
    parentShownConnection = QMetaObject::Connection();
}

KelDialog::KelDialog(int styleId, WindowParams params, QWidget *parent, ShadowType shadowType,
                     bool deferStyle)
    : KelWindow(styleId, params | Movable | WindowButtons, parent, shadowType, true),
      d(std::make_unique<Private>())
{
    setWindowModality(Qt::WindowModal);

    auto *column = new QVBoxLayout(centralWidget());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    d->content = new KelFrame(centralWidget());
    d->content->setObjectName(QStringLiteral("KelDialogContent"));
    column->addWidget(d->content);
    d->footer = new KelFrame(centralWidget());
    d->footer->setObjectName(QStringLiteral("KelFooter"));
    d->footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    column->addWidget(d->footer);

    // The row is made only when the footer has no layout; a layout that is no QBoxLayout makes
    // footerLayout() null, and addButton() then refuses every button.
    if (!d->footer->layout()) {
        auto *row = new QHBoxLayout(d->footer);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
    }
    // Buttons appended later land after this stretch, at the right end; buttons inserted at the
    // front go before it, each new one leftmost.
    if (QBoxLayout *row = footerLayout())
        row->addStretch();

    if (!deferStyle)
        KelWindow::applyStyle();
}

KelDialog::~KelDialog()
{
    // Ends a running exec(), which then finds the dialog gone through its QPointer and returns 0.
    if (d->loop)
        d->loop->exit(0);
}

KelFrame *KelDialog::contentWidget() const
{
    return d->content;
}

KelFrame *KelDialog::footerWidget() const
{
    return d->footer;
}

QBoxLayout *KelDialog::footerLayout() const
{
    return qobject_cast<QBoxLayout *>(d->footer->layout());
}

QWidget *KelDialog::addButton(int index, QWidget *button, bool isDefault, bool atFront)
{
    QBoxLayout *row = footerLayout();
    if (!row || !button)
        return nullptr;
    button->setProperty(ButtonIndexProperty, index);
    if (atFront)
        row->insertWidget(0, button);
    else
        row->addWidget(button);
    d->buttons.insert(index, button);
    // Only the first button marked default with a nonzero index keeps the role; later marks are
    // ignored.
    if (isDefault && d->defaultButtonIndex == 0)
        d->defaultButtonIndex = index;
    if (auto *kelButton = qobject_cast<KelButton *>(button)) {
        connect(kelButton, &KelButton::clicked, this,
                [this, kelButton] { done(kelButton->property(ButtonIndexProperty).toInt()); });
    } else {
        qCWarning(lcKelApp) << "A dialog button must be a KelButton to end the dialog:" << button;
    }
    return button;
}

QWidget *KelDialog::button(int index) const
{
    return d->buttons.value(index);
}

QWidget *KelDialog::defaultButton() const
{
    return d->defaultButtonIndex != 0 ? button(d->defaultButtonIndex) : nullptr;
}

int KelDialog::result() const
{
    return d->result;
}

int KelDialog::exec(ShowStrategy strategy)
{
    // A nested exec() is refused and returns 0.
    if (d->loop)
        return 0;
    const bool deleteOnClose = testAttribute(Qt::WA_DeleteOnClose);
    // Closing inside the loop then cannot delete the dialog before its result is read; the
    // deletion is done below if the attribute was set.
    setAttribute(Qt::WA_DeleteOnClose, false);
    d->result = 0;

    showWhenParentReady(strategy);

    const Qt::MouseButtons pressed = QGuiApplication::mouseButtons();
    if (pressed != Qt::NoButton) {
        qCCritical(lcKelApp)
                << "There are pressed mouse buttons on dialog exec:" << pressed
                << "Please dont exec dialogs from mousePress() or mouseDoubleClick() event "
                   "handlers!"
                << "Because mouseRelease can go to wrong window and internal "
                   "QGuiApplicaktion::mouse_buttons state can get wrong state";
    }

    // The dialog may be deleted while the loop runs (the destructor exits the loop); then no
    // member may be touched.
    QPointer<KelDialog> self(this);
    QEventLoop loop;
    d->loop = &loop;
    loop.exec(QEventLoop::DialogExec);
    if (!self)
        return 0;
    d->loop = nullptr;
    const int result = d->result;
    if (deleteOnClose)
        delete this;
    return result;
}

void KelDialog::showWhenParentReady(ShowStrategy strategy)
{
    d->dropParentShownConnection();
    QWidget *parent = parentWidget();
    auto *parentWindow = parent ? qobject_cast<KelWidget *>(parent->window()) : nullptr;
    if (parentWindow && (parentWindow->isHidden() || parentWindow->isMinimized())) {
        if (parentWindow->isMinimized())
            QApplication::alert(parentWindow);
        // The handler drops its own connection, so it fires once only, and it always centres on
        // the parent, whatever strategy was asked.
        d->parentShownConnection = connect(parentWindow, &KelWidget::showed, this, [this] {
            d->dropParentShownConnection();
            showWithStrategy(CenteredOnParent);
        });
        return;
    }
    showWithStrategy(strategy);
}

void KelDialog::done(int result)
{
    d->result = result;
    // A dialog still waiting for its parent is hidden already: closing it
    // sends no hide that would end exec().
    if (close() && d->loop)
        d->loop->exit(0);
}

void KelDialog::setVisible(bool visible)
{
    // A dialog hidden while still waiting must not pop up when its parent shows.
    if (!visible)
        d->dropParentShownConnection();
    KelWindow::setVisible(visible);
}

bool KelDialog::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A disabled default button, as in an empty text box that needs
            // text, cannot be chosen by the keyboard either.
            QWidget *defaultWidget = defaultButton();
            if (defaultWidget && defaultWidget->isEnabled()) {
                done(d->defaultButtonIndex);
                event->accept();
                return true;
            }
            break;
        }
        // The cancel key gives 0, the same result as closing without a button.
        if (key->matches(QKeySequence::Cancel)) {
            done(0);
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::Hide:
        // Minimizing a dialog that has its own minimize button hides it without ending exec(); any
        // other hide ends it, keeping the result set by done(), or 0.
        if (d->loop && !((params() & MinimizeButton) && isMinimized()))
            d->loop->exit(0);
        break;
    case QEvent::Close:
        d->dropParentShownConnection();
        break;
    default:
        break;
    }
    return KelWindow::event(event);
}

#include "moc_keldialog.cpp"
