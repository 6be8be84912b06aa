/*
 * A tool button whose popup holds a percentage label, a vertical 0–100 slider and a sound-on
 * toggle, reporting user changes as a 0.0–1.0 volumeChanged signal. The private helper owns those
 * widgets and the shared state: the current level, the muted flag, and the last nonzero level to
 * go back to. The toggle and slider handlers update that state and emit, while setVolume and
 * setMuted take the player's state in without calling emitVolume. Every state change ends in
 * refresh() so the label, toggle, tooltip and icon stay in step.
 */
#include "ui/player/volumebutton.h"

#include "styles/kelstyle.h"
#include "ui/style.h"
#include "ui/uilogging.h"
#include "widgets/kelbutton.h"
#include "widgets/kellabel.h"
#include "widgets/kelslider.h"
#include "windows/kelpopupmenu.h"

#include <QBoxLayout>
#include <QtGlobal>

class VolumeButton::Private : public QObject
{
public:
    explicit Private(VolumeButton *owner);

    void buildPopup();
    void onMuteToggled(bool checked);
    void rememberLevel();
    void onLevelChanged(int value);
    void emitVolume();
    void refresh();

    VolumeButton *owner;
    KelButton *muteButton = nullptr;
    KelSlider *slider = nullptr;
    KelLabel *label = nullptr;
    bool muted = false;
    int volume = 100;
    // The level restored when sound is turned on; the code only ever stores nonzero values here.
    int unmutedVolume = 100;
};

VolumeButton::Private::Private(VolumeButton *owner) : QObject(owner), owner(owner) { }

void VolumeButton::Private::buildPopup()
{
    KelPopupMenu *popup = owner->popup();
    popup->setObjectName(QStringLiteral("VolumeButtonPopup"));
    popup->setCloseOnClick(false);
    popup->setupContent(0, 39);

    label = new KelLabel(KelStyle::WT_Label);
    label->setAlignment(Qt::AlignCenter);
    slider = new KelSlider(KelStyle::WT_Slider_Default, Qt::Vertical);
    slider->setObjectName(QStringLiteral("VolumeSlider"));
    slider->setRange(0, 100);
    slider->setFixedHeight(2 * kelStyle()->metric(Style::M_Inset) + 100);
    muteButton = new KelButton(Style::WT_Toggle_Small);
    muteButton->setCheckable(true);
    muteButton->setObjectName(QStringLiteral("MuteButton"));

    QBoxLayout *layout = popup->contentLayout();
    layout->setContentsMargins(8, 8, 8, 11);
    layout->setSpacing(7);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addWidget(slider, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addWidget(muteButton, 0, Qt::AlignHCenter);

    // Seeded before the connections below, so building the popup runs no handlers.
    slider->setValueSilently(volume);
    muteButton->setCheckedState(muted);
    refresh();

    connect(muteButton, &KelButton::toggled, this, &Private::onMuteToggled);
    connect(slider, &QAbstractSlider::sliderPressed, this, &Private::rememberLevel);
    connect(slider, &QAbstractSlider::sliderReleased, this, &Private::rememberLevel);
    connect(slider, &QAbstractSlider::valueChanged, this, &Private::onLevelChanged);
}

// The user's toggle alone: the state shown follows the player silently.
void VolumeButton::Private::onMuteToggled(bool checked)
{
    qCInfo(lcUi) << "The volume popup's switch turned the sound" << (checked ? "on" : "off");
    // Checked means sound on, so muted is its inverse; turning on restores the remembered level,
    // e.g. 60, rather than the 0 shown while off.
    muted = !checked;
    volume = muted ? 0 : unmutedVolume;
    emitVolume();
    slider->setValueSilently(volume);
    refresh();
}

void VolumeButton::Private::rememberLevel()
{
    // Runs on both press and release, so a drag from 70 down to 0 keeps 70 to return to.
    const int level = qBound(0, slider->sliderPosition(), 100);
    if (level != 0 && level != unmutedVolume)
        unmutedVolume = level;
}

void VolumeButton::Private::onLevelChanged(int)
{
    // Reaching 0 counts as muted, and any other level unmutes.
    volume = qBound(0, slider->sliderPosition(), 100);
    muted = volume == 0;
    emitVolume();
    refresh();
}

void VolumeButton::Private::emitVolume()
{
    // Percent to fraction, e.g. 45 becomes 0.45.
    emit owner->volumeChanged(qBound(0.0, volume / 100.0, 1.0));
}

void VolumeButton::Private::refresh()
{
    label->setNum(volume);
    muteButton->setCheckedState(!muted);
    slider->setToolTip(QString::number(volume));
    owner->setIcon(volume != 0 && !muted ? ":/svg/volume-100.svg" : ":/svg/volume-0.svg");
}

VolumeButton::VolumeButton(QWidget *parent)
    : KelPopupMenuButton(Style::WT_Button_Tool_32, OpenOnToggle, Qt::TopEdge, Qt::AlignLeft, parent),
      d(std::make_unique<Private>(this))
{
    setObjectName(QStringLiteral("VolumeButton"));
    setPopupOffset(4, 0);
    d->buildPopup();
}

VolumeButton::~VolumeButton() = default;

void VolumeButton::setVolume(double v)
{
    // An unchanged level returns early without touching the widgets.
    if (qFuzzyCompare(v, d->volume / 100.0))
        return;
    const int percent = qBound(0, qRound(v * 100), 100);
    d->volume = percent;
    // A level of 0 (a mixer's, or one kept from an earlier run) is the sound
    // off, and sound on must have a level to return to.
    if (percent == 0)
        d->muted = true;
    else
        d->unmutedVolume = percent;
    d->slider->setValueSilently(percent);
    d->refresh();
}

void VolumeButton::setMuted(bool muted)
{
    // A zero level forces muted, so setMuted(false) at volume 0 leaves the sound off.
    muted = muted || d->volume == 0;
    if (muted == d->muted)
        return;
    d->muted = muted;
    d->refresh();
}

#include "moc_volumebutton.cpp"
