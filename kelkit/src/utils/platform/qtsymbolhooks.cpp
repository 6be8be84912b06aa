/*
 * Defines QLabel::setText and QTextDocument::setDefaultTextOption in this program, ahead of Qt's
 * definitions in the symbol lookup order. Each forwards to Qt's own definition, found with
 * dlsym(RTLD_NEXT), and either tells a handler of a real text change or lets a filter edit the
 * text option first. The hooks stay inactive until hookLabelSetText or
 * hookTextDocumentDefaultTextOption stores a handler; stores use release and loads acquire, so a
 * handler set on one thread is seen whole on another.
 */
#include "utils/platform/qtsymbolhooks.h"

#include "utils/kelkitlogging.h"

#include <QDebug>
#include <QLabel>
#include <QTextDocument>
#include <QTextOption>

#include <atomic>

#include <dlfcn.h>

namespace {

using LabelSetText = void (*)(QLabel *, const QString &);
using SetDefaultTextOption = void (*)(QTextDocument *, const QTextOption &);

const char LabelSetTextSymbol[] = "_ZN6QLabel7setTextERK7QString";
const char SetDefaultTextOptionSymbol[]
        = "_ZN13QTextDocument20setDefaultTextOptionERK11QTextOption";

// Qt's own implementation: the next definition after ours in the lookup
// order. The program cannot work on without it.
template<typename Function>
Function qtImplementation(const char *symbol)
{
    // Clears any earlier error so the dlerror() below reports this lookup only.
    dlerror();
    void *address = dlsym(RTLD_NEXT, symbol);
    if (!address) {
        const char *error = dlerror();
        qCCritical(lcKelApp) << "Create FAILED" << symbol << (error ? error : "not found");
        // qFatal ends the program; there is no fallback.
        qFatal("Qt's %s cannot be reached", symbol);
    }
    return reinterpret_cast<Function>(address);
}

LabelSetText qtLabelSetText()
{
    // Looked up on first use; a function-local static is initialised once even with concurrent
    // callers.
    static const auto function = qtImplementation<LabelSetText>(LabelSetTextSymbol);
    return function;
}

SetDefaultTextOption qtSetDefaultTextOption()
{
    static const auto function = qtImplementation<SetDefaultTextOption>(SetDefaultTextOptionSymbol);
    return function;
}

// Null means no hook, and the definitions below just forward.
std::atomic<KelPlatform::LabelTextChangedHandler> labelTextChanged{nullptr};
std::atomic<KelPlatform::TextOptionFilter> textOptionFilter{nullptr};

} // namespace

void QLabel::setText(const QString &text)
{
    const auto handler = labelTextChanged.load(std::memory_order_acquire);
    if (!handler) {
        qtLabelSetText()(this, text);
        return;
    }
    // Compared before forwarding, because afterwards the label already holds the new text; setting
    // the same text again doesn't call the handler.
    const bool changed = text != this->text();
    qtLabelSetText()(this, text);
    if (changed)
        handler(this);
}

void QTextDocument::setDefaultTextOption(const QTextOption &option)
{
    const auto filter = textOptionFilter.load(std::memory_order_acquire);
    if (!filter) {
        qtSetDefaultTextOption()(this, option);
        return;
    }
    // The caller's option is const, so the filter edits a copy.
    QTextOption edited = option;
    filter(this, edited);
    qtSetDefaultTextOption()(this, edited);
}

namespace KelPlatform {

void hookLabelSetText(LabelTextChangedHandler handler)
{
    // Resolved now, so that a missing symbol shows at start-up.
    qtLabelSetText();
    labelTextChanged.store(handler, std::memory_order_release);
}

void hookTextDocumentDefaultTextOption(TextOptionFilter filter)
{
    qtSetDefaultTextOption();
    textOptionFilter.store(filter, std::memory_order_release);
}

} // namespace KelPlatform
