/*
 * Builds the reject and accept buttons of AbstractDialog and routes every way of closing through
 * its onReject() and onAccept() checks. done() asks the matching check for results 0 and 1 and
 * marks the dialog finished before handing over to KelDialog. closeEvent() consults onReject()
 * only while the dialog is unfinished, so a close that follows a completed done() is not
 * questioned again.
 */
#include "ui/abstractdialog.h"

#include "styles/kelstyle.h"
#include "ui/uilogging.h"
#include "ui/widgets/badgedbutton.h"
#include "widgets/kelbutton.h"

#include <QCloseEvent>
#include <QDebug>

namespace {

constexpr int RejectButtonStyle = KelStyle::WT_Button_Dialog;
constexpr int AcceptButtonStyle = KelStyle::WT_Button_Dialog_Accent;
// Button ids given to addButton(); done() compares its result against them.
constexpr int Rejected = 0;
constexpr int Accepted = 1;

} // namespace

class AbstractDialog::Private
{
public:
    KelButton *rejectButton = nullptr;
    BadgedButton *acceptButton = nullptr;
    // Set by done() only after its check passed, so a later closeEvent() lets the window go
    // without asking onReject() again.
    bool finished = false;
};

AbstractDialog::AbstractDialog(int styleId, WindowParams params, QWidget *parent,
                               ShadowType shadowType)
    : KelDialog(styleId, params, parent, shadowType, false), d(std::make_unique<Private>())
{
    d->rejectButton = new KelButton(RejectButtonStyle);
    addButton(Rejected, d->rejectButton);
    d->acceptButton = new BadgedButton(AcceptButtonStyle);
    addButton(Accepted, d->acceptButton);
}

AbstractDialog::~AbstractDialog() = default;

KelButton *AbstractDialog::rejectButton() const
{
    return d->rejectButton;
}

BadgedButton *AbstractDialog::acceptButton() const
{
    return d->acceptButton;
}

void AbstractDialog::loadData() { }

bool AbstractDialog::onReject()
{
    return true;
}

bool AbstractDialog::onAccept()
{
    return true;
}

void AbstractDialog::done(int result)
{
    // A refusing check returns before the dialog is marked finished, so it stays open and a later
    // attempt asks again.
    if (result == Rejected && !onReject())
        return;
    if (result == Accepted && !onAccept())
        return;
    d->finished = true;
    KelDialog::done(result);
}

void AbstractDialog::closeEvent(QCloseEvent *event)
{
    // Ignored first, so a refused close returns with the event ignored and the window stays open.
    event->ignore();
    if (!d->finished && !onReject()) {
        qCInfo(lcUi) << "Close of" << metaObject()->className()
                     << "refused: the dialog's reject check keeps it open";
        return;
    }
    event->accept();
    QWidget::closeEvent(event);
}

#include "moc_abstractdialog.cpp"
