/*
 * Provides one shared, lazily filled popup list of installed font families, plus the combo buttons
 * that open it. initSharedMenu must run once before any FontsCombo is toggled; each combo then
 * shows the same GlobalFamiliesMenu. While shown, the menu records the combo as its owner and
 * checks the row of the owner's family. A row pick or the menu hiding writes the checked family
 * back through FontsCombo::setFamily. Families are read once, and rows are built on first show or
 * first row lookup. Once building overruns a time budget, new rows fall back to the interface
 * font. A debounced filter field hides rows whose names don't contain its text.
 */
#include "ui/widgets/fontscombo.h"

#include "styles/kelstyle.h"
#include "ui/uilogging.h"
#include "ui/widgets/platform/fontfamilies.h"
#include "utils/kelgeometryutils.h"
#include "widgets/kelexclusivebuttongroup.h"
#include "widgets/kellineedit.h"
#include "widgets/kelscrollarea.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDebug>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace {

constexpr int ListStyleId = KelStyle::WT_ScrollArea;
constexpr int ListMaximumHeight = 600;
constexpr int FilterMaximumLength = 255;
// Sample texts are cut to this many grapheme clusters.
constexpr int SampleClusters = 8;
// Font caches are released once every this many rows while building.
constexpr int CacheReleaseInterval = 10;

// Process-wide. It is read only while rows are built, so a change after the first build has no
// effect.
int s_fillBudgetMs = GlobalFamiliesMenu::DefaultFillBudgetMs;

// The QPointer clears itself when the menu is deleted. sharedMenu() then returns null, and
// initSharedMenu may create a new menu.
QPointer<GlobalFamiliesMenu> &sharedMenuRef()
{
    static QPointer<GlobalFamiliesMenu> menu;
    return menu;
}

// The first count user-perceived characters of text.
QString firstClusters(const QString &text, int count)
{
    // Grapheme boundaries keep a base letter and its combining marks, or a surrogate pair,
    // together as one character.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int end = 0;
    for (int i = 0; i < count; ++i) {
        end = finder.toNextBoundary();
        // A text shorter than count runs out of boundaries and is returned whole. For example,
        // "Ab" with count 8 gives boundaries 1 and 2, then -1, so "Ab" is returned.
        if (end < 0)
            return text;
    }
    return text.left(end);
}

} // namespace

class GlobalFamiliesMenu::Private
{
public:
    explicit Private(GlobalFamiliesMenu *q) : q(q) { }

    void ensureFamilies();
    void ensureRows();
    void enterSlowFill(const QList<KelButton *> &rows, int total, qint64 elapsedMs);
    void applyFilter();
    void checkRowOf(const QString &family);
    void onShown();
    void onHidden();

    GlobalFamiliesMenu *q;
    // Becomes null if the owning combo is deleted; onHidden then returns early.
    QPointer<FontsCombo> owner;
    QMap<QString, FamilyInfo> families;
    QStringList names;
    // Set only when showing had to activate another window.
    QPointer<QWidget> previousFocus;
    KelLineEdit *filterField = nullptr;
    QTimer filterTimer;
    QString appliedFilter;
    // Latest typed text. appliedFilter is what the rows currently show.
    QString pendingFilter;
    KelExclusiveButtonGroup *rowSwitch = nullptr;
    QElapsedTimer openTimer;
    bool slowFill = false;
    bool familiesRead = false;
    bool rowsBuilt = false;
    // The row style's own font, which rows keep or get back.
    QFont interfaceFont;
};

void GlobalFamiliesMenu::Private::ensureFamilies()
{
    if (familiesRead)
        return;
    // The flag is set before reading, so the read happens at most once, even if it finds no
    // families.
    familiesRead = true;
    QElapsedTimer timer;
    timer.start();
    families = FontFamilies::read();
    qCInfo(lcUi) << "Read fonts database:" << timer.elapsed()
                 << "ms. Fonts count:" << families.size();
    names = families.keys();
    names.sort();
}

// Built on the first use rather than at start-up: loading every typeface
// takes a noticeable while.
void GlobalFamiliesMenu::Private::ensureRows()
{
    if (rowsBuilt)
        return;
    // Set first, so a call made during the build returns at once.
    rowsBuilt = true;
    ensureFamilies();

    QElapsedTimer timer;
    timer.start();
    // Family fonts take the menu font's pixel size, so each row's preview matches the interface
    // size.
    const int pixelSize = QFontInfo(q->font()).pixelSize();
    int firstRowMinimumHeight = 0;
    QList<KelButton *> rows;
    for (const QString &name : qAsConst(names)) {
        // For example, before the 11th family is built, rows.size() is 10, so caches are released.
        if (!rows.isEmpty() && rows.size() % CacheReleaseInterval == 0)
            FontFamilies::releaseCaches();
        KelButton *row = rowSwitch->createButton(name);
        row->setText(name);
        row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        q->addWidget(row);
        // The first row's minimum height and font become the baseline. Measured rows are never
        // shorter than it, and slow fill restores that font.
        if (rows.isEmpty()) {
            firstRowMinimumHeight = row->minimumHeight();
            interfaceFont = row->font();
        }
        rows.append(row);

        QFont familyFont(name);
        familyFont.setPixelSize(pixelSize);
        const FamilyInfo &info = families[name];
        // Symbol families, and families with sample text, keep their name in the interface font
        // and show a sample in their own font as second text. A symbol family without a sample
        // shows its own name as the sample.
        if (info.isSymbol || !info.sampleText.isEmpty()) {
            // The name in the interface font, a few of the family's own glyphs beside it.
            const QString sample = info.sampleText.isEmpty() ? name : info.sampleText;
            row->setSecondFont(familyFont);
            row->setSecondText(firstClusters(sample, SampleClusters));
        } else if (!slowFill) {
            row->setFont(familyFont);
            QSize size = row->sizeHint();
            size.setHeight(qMax(size.height(), firstRowMinimumHeight));
            row->setMinimumSize(size);
        }

        // The budget in milliseconds is compared with nanoseconds. The qint64 cast keeps, for
        // example, 3000 ms × 1,000,000 = 3,000,000,000 from overflowing int.
        if (!slowFill && timer.nsecsElapsed() > qint64(s_fillBudgetMs) * 1000000)
            enterSlowFill(rows, names.size(), timer.elapsed());
    }
    qCInfo(lcUi) << "Fonts popup is filled in" << timer.elapsed() << "ms";

    timer.restart();
    // The trailing stretch keeps the remaining rows at the top when the filter hides others.
    q->contentLayout()->addStretch();
    if (QWidget *list = q->scrollArea()->widget())
        list->adjustSize();
    qCInfo(lcUi) << "Fonts combo adjust size is done in" << timer.elapsed() << "ms";
}

// Past the budget, measuring every typeface costs more than it shows.
void GlobalFamiliesMenu::Private::enterSlowFill(const QList<KelButton *> &rows, int total,
                                                qint64 elapsedMs)
{
    qCWarning(lcUi) << "Fonts popup fill is too long. Elapsed time:" << elapsedMs
                    << "ms, processed:" << rows.size() << "from" << total;
    // Every row built so far, including the current one, loses its measured size and gets the
    // interface font back, so all rows look alike from here on.
    slowFill = true;
    QElapsedTimer timer;
    timer.start();
    for (KelButton *row : rows) {
        row->setMinimumSize(0, 0);
        row->setFont(interfaceFont);
    }
    qCInfo(lcUi) << "Clear already calculated button sizes is done in" << timer.elapsed() << "ms";
}

void GlobalFamiliesMenu::Private::applyFilter()
{
    // For example, typing "ab" and then deleting back to "a" within the delay leaves pending equal
    // to applied, so nothing is redone.
    if (pendingFilter == appliedFilter)
        return;
    appliedFilter = pendingFilter;
    QWidget *list = q->scrollArea()->widget();
    // Updates are off during the loop, so the list repaints once rather than once per row.
    list->setUpdatesEnabled(false);
    const QList<QPointer<KelButton>> rows = rowSwitch->buttons();
    for (const QPointer<KelButton> &row : rows) {
        if (!row)
            continue;
        const QString family = rowSwitch->buttonData(row).toString();
        // An empty filter shows every row. Otherwise a row stays only if its family name contains
        // the text, ignoring case.
        row->setVisible(appliedFilter.isEmpty()
                        || family.contains(appliedFilter, Qt::CaseInsensitive));
    }
    list->setUpdatesEnabled(true);
}

void GlobalFamiliesMenu::Private::checkRowOf(const QString &family)
{
    // An installed family's row is checked silently, so the pick handler does not fire and close
    // the menu.
    if (rowSwitch->buttonByData(family)) {
        rowSwitch->setCheckedSilently(family);
        return;
    }
    // A family that is not installed must not take another combo's choice
    // back on hiding.
    const QSignalBlocker blocker(rowSwitch);
    const QList<QPointer<KelButton>> rows = rowSwitch->buttons();
    for (const QPointer<KelButton> &row : rows) {
        if (row)
            row->setCheckedState(false);
    }
}

void GlobalFamiliesMenu::Private::onShown()
{
    // If the combo's window is inactive, the current focus widget is remembered and the window
    // activated so the filter field can take focus. onHidden gives the focus back.
    QWidget *window = owner ? owner->window() : nullptr;
    if (window && !window->isActiveWindow()) {
        previousFocus = QApplication::focusWidget();
        window->activateWindow();
    }
    filterField->setFocus();
    // The time is measured from the start of showFor.
    qCWarning(lcUi) << "Fonts popup opened in" << openTimer.elapsed() << "ms";
}

void GlobalFamiliesMenu::Private::onHidden()
{
    if (previousFocus)
        previousFocus->setFocus();
    previousFocus = nullptr;
    // Clearing emits textChanged, so all rows come back one filter delay later.
    filterField->clear();
    FontFamilies::releaseCaches();
    if (!owner)
        return;
    // The owner is unwatched and unchecked, and takes the checked row's family; setFamily ignores
    // an unchanged family. The owner stays recorded until the next showFor.
    q->removeWatchedWidget(owner);
    owner->setCheckedState(false);
    if (KelButton *checked = rowSwitch->checkedButton())
        owner->setFamily(rowSwitch->buttonData(checked).toString());
}

GlobalFamiliesMenu::GlobalFamiliesMenu(QWidget *parent, int popupStyleId, int rowStyleId,
                                       int filterStyleId)
    : KelPopupMenu(popupStyleId, Qt::Vertical, parent), d(std::make_unique<Private>(this))
{
    setObjectName(QStringLiteral("GlobalFamiliesMenu"));
    // A click does not close the menu by itself; picking a row closes it through fadeOut in the
    // pick handler.
    setCloseOnClick(false);
    setupContent(Qt::Vertical, ListStyleId);
    scrollArea()->setMaximumHeight(ListMaximumHeight);

    d->filterField = new KelLineEdit(filterStyleId);
    d->filterField->setObjectName(QStringLiteral("FontsFilter"));
    d->filterField->setMaxLength(FilterMaximumLength);
    if (auto *layout = qobject_cast<QBoxLayout *>(centralWidget()->layout())) {
        layout->setSpacing(0);
        layout->insertWidget(0, d->filterField);
    }
    // Each keystroke restarts the single-shot timer, so the filter applies FilterDelayMs after the
    // last keystroke.
    d->filterTimer.setSingleShot(true);
    d->filterTimer.setInterval(FilterDelayMs);
    d->rowSwitch = new KelExclusiveButtonGroup(rowStyleId, this);

    connect(d->filterField, &QLineEdit::textChanged, this, [this](const QString &text) {
        d->pendingFilter = text;
        d->filterTimer.start();
    });
    connect(&d->filterTimer, &QTimer::timeout, this, [this] { d->applyFilter(); });
    connect(d->rowSwitch, &KelExclusiveButtonGroup::toggled, this,
            [this](KelButton *row, const QVariant &family) {
                // A toggle that reports no row changes nothing and leaves the menu open.
                if (!row)
                    return;
                if (d->owner)
                    d->owner->setFamily(family.toString());
                fadeOut();
            });
    connect(this, &KelWidget::showed, this, [this] { d->onShown(); });
    connect(this, &KelWidget::hided, this, [this] { d->onHidden(); });
}

GlobalFamiliesMenu::~GlobalFamiliesMenu() = default;

// Affects every menu and is read only during the first row build, so it must be set before the
// first show or row lookup.
void GlobalFamiliesMenu::setFillBudget(int ms)
{
    s_fillBudgetMs = ms;
}

QMap<QString, FamilyInfo> GlobalFamiliesMenu::families() const
{
    // The first call reads the whole font database; the caller gets a copy.
    d->ensureFamilies();
    return d->families;
}

KelLineEdit *GlobalFamiliesMenu::filterField() const
{
    return d->filterField;
}

KelExclusiveButtonGroup *GlobalFamiliesMenu::rowSwitch() const
{
    d->ensureRows();
    return d->rowSwitch;
}

// Builds all rows on first use. Returns null for a family that has no row.
KelButton *GlobalFamiliesMenu::row(const QString &family) const
{
    d->ensureRows();
    return d->rowSwitch->buttonByData(family);
}

FontsCombo *GlobalFamiliesMenu::owner() const
{
    return d->owner;
}

void GlobalFamiliesMenu::showFor(FontsCombo *combo)
{
    // A null combo is ignored.
    if (!combo)
        return;
    d->openTimer.start();
    // Rows are built before the owner is set and its row checked.
    d->ensureRows();
    d->owner = combo;
    d->checkRowOf(combo->family());
    // The list width matches the combo minus its side margins. For example, a 240 px combo with 8
    // px margins on each side gives 224 px.
    centralWidget()->setFixedWidth(combo->width() - combo->margins().left()
                                   - combo->margins().right());
    // Scrolls the owner's row into view.
    ensureVisible(d->rowSwitch->checkedButton());
    addWatchedWidget(combo);
    // The menu is placed below the combo's margin-free global rect, centred horizontally.
    placeBesideRect(KelUtils::globalRect(combo).marginsRemoved(combo->margins()), Qt::BottomEdge,
                    Qt::AlignHCenter, true);
}

class FontsCombo::Private
{
public:
    QString family;
    bool hasBold = false;
    bool hasItalic = false;
};

FontsCombo::FontsCombo(int styleId, QWidget *parent)
    : KelButton(styleId, parent), d(std::make_unique<Private>())
{
    // The checked state means the popup is open for this combo.
    setCheckable(true);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(this, &KelButton::toggled, this, [this](bool checked) {
        GlobalFamiliesMenu *menu = sharedMenu();
        // Without a shared menu, the error is logged and the check undone.
        if (!menu) {
            qCCritical(lcUi, "WRONG USAGE, call FontsCombo::initSharedMenu(...)");
            setCheckedState(false);
            return;
        }
        if (checked)
            menu->showFor(this);
        else if (menu->owner() == this && menu->isVisible())
            menu->fadeOut();
    });
}

FontsCombo::~FontsCombo() = default;

void FontsCombo::initSharedMenu(QWidget *parent, int popupStyleId, int rowStyleId, int filterStyleId)
{
    // A second call logs an error and keeps the existing menu.
    if (sharedMenuRef()) {
        qCCritical(lcUi, "WRONG USAGE, shared families popup already exists!");
        return;
    }
    // The parent widget owns the menu; the shared pointer only observes it.
    sharedMenuRef() = new GlobalFamiliesMenu(parent, popupStyleId, rowStyleId, filterStyleId);
}

void FontsCombo::setSharedMenuPlaceholderText(const QString &text)
{
    GlobalFamiliesMenu *menu = sharedMenu();
    if (!menu) {
        qCCritical(lcUi,
                   "WRONG USAGE, call FontsCombo::initSharedMenu(...) before setting placeholder "
                   "text");
        return;
    }
    menu->filterField()->setPlaceholderText(text);
}

GlobalFamiliesMenu *FontsCombo::sharedMenu()
{
    return sharedMenuRef();
}

QString FontsCombo::family() const
{
    return d->family;
}

bool FontsCombo::hasBold() const
{
    return d->hasBold;
}

bool FontsCombo::hasItalic() const
{
    return d->hasItalic;
}

void FontsCombo::setFamily(const QString &family)
{
    // Setting the same family emits nothing.
    if (family == d->family)
        return;
    d->family = family;
    setText(family);
    // familyChanged is emitted before the bold and italic flags are updated, so its handlers still
    // see the old flags.
    emit familyChanged(family);

    GlobalFamiliesMenu *menu = sharedMenu();
    // Without a menu, or for an unknown family, the flags come from a default FamilyInfo. The
    // first call may trigger a full font read.
    const FamilyInfo info = menu ? menu->families().value(family) : FamilyInfo();
    if (info.hasBold != d->hasBold) {
        d->hasBold = info.hasBold;
        emit hasBoldChanged(d->hasBold);
    }
    if (info.hasItalic != d->hasItalic) {
        d->hasItalic = info.hasItalic;
        emit hasItalicChanged(d->hasItalic);
    }
}

#include "moc_fontscombo.cpp"
