#include "windows/kelnormalcontent.h"

namespace {

constexpr Qt::WindowStates FillingStates = Qt::WindowMaximized | Qt::WindowFullScreen;

bool isNormal(Qt::WindowStates states)
{
    return !(states & (FillingStates | Qt::WindowMinimized));
}

} // namespace

QRect KelNormalContent::content() const
{
    return m_content;
}

QRect KelNormalContent::settledContent() const
{
    return m_held.isValid() ? m_held : m_content;
}

Qt::WindowStates KelNormalContent::pendingStates() const
{
    return m_pendingStates;
}

void KelNormalContent::setPendingStates(Qt::WindowStates states)
{
    m_pendingStates = states & FillingStates;
}

Qt::WindowStates KelNormalContent::takePendingStates()
{
    const Qt::WindowStates states = m_pendingStates;
    m_pendingStates = {};
    return states;
}

void KelNormalContent::setMinimumSize(const QSize &content)
{
    m_minimum = content;
}

void KelNormalContent::place(const QRect &content)
{
    endReturn();
    m_content = content;
}

void KelNormalContent::clear()
{
    endReturn();
    m_content = QRect();
    m_pendingStates = {};
}

void KelNormalContent::geometryChanged(const QRect &content, Source source, bool fillingSize)
{
    // A window about to take a state again keeps its record until then:
    // what it is made meanwhile, hidden, is no normal content.
    if (m_pendingStates || m_filling || isBelowMinimum(content))
        return;
    if (isReturning()) {
        // The program's own changes on the way back follow the window
        // manager's, which lead to the target.
        if (source == Program)
            return;
        if (content != m_returnTarget) {
            if (!fillingSize)
                m_held = content;
            return;
        }
        endReturn();
        m_content = content;
        return;
    }
    if (source == WindowSystem && fillingSize)
        return;
    m_content = content;
}

void KelNormalContent::fillingStateAsked(const QRect &content, bool fillingSize)
{
    if (m_filling)
        return;
    endReturn();
    if (!fillingSize && content.isValid() && !isBelowMinimum(content))
        m_content = content;
}

QRect KelNormalContent::stateChanged(Qt::WindowStates oldStates, Qt::WindowStates states,
                                     bool visible, const QRect &current)
{
    const bool wasFilling = oldStates & FillingStates;
    const bool filling = states & FillingStates;
    m_filling = filling;
    if (!wasFilling && filling) {
        // A report held on the way back was the way into this state.
        endReturn();
        return QRect();
    }
    if (!wasFilling || !isNormal(states))
        return QRect();
    endReturn();
    // A hidden window goes back when it shows again, as it was hidden.
    if (!visible || m_pendingStates || !m_content.isValid())
        return QRect();
    // Already there, the window may only pass through the normal state on
    // its way into a filling one, as metacity maps a window maximized:
    // what the window manager does meanwhile is held too.
    m_returnTarget = m_content;
    return current == m_content ? QRect() : m_content;
}

void KelNormalContent::userMoveResizeStarted()
{
    endReturn();
}

void KelNormalContent::userMoveResizeFinished(const QRect &content, Qt::WindowStates states)
{
    endReturn();
    if (isNormal(states) && !m_pendingStates && !isBelowMinimum(content))
        m_content = content;
}

void KelNormalContent::hidden(Qt::WindowStates states)
{
    settle();
    setPendingStates(states);
}

bool KelNormalContent::isReturning() const
{
    return m_returnTarget.isValid();
}

bool KelNormalContent::isBelowMinimum(const QRect &content) const
{
    return content.width() < m_minimum.width() || content.height() < m_minimum.height();
}

void KelNormalContent::settle()
{
    if (m_held.isValid())
        m_content = m_held;
    endReturn();
}

void KelNormalContent::endReturn()
{
    m_returnTarget = QRect();
    m_held = QRect();
}
