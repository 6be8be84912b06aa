#include "windows/kelnormalcontent.h"

#include <QElapsedTimer>

namespace {

constexpr Qt::WindowStates FillingStates = Qt::WindowMaximized | Qt::WindowFullScreen;

bool isNormal(Qt::WindowStates states)
{
    return !(states & (FillingStates | Qt::WindowMinimized));
}

qint64 steadyMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

KelNormalContent::KelNormalContent() : m_clock(steadyMs) { }

void KelNormalContent::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void KelNormalContent::setDropKeptHandler(DropKeptHandler handler)
{
    m_dropKept = std::move(handler);
}

QRect KelNormalContent::content() const
{
    return dropWaitOver() ? m_dropped : m_content;
}

QRect KelNormalContent::settledContent() const
{
    if (m_held.isValid())
        return m_held;
    return m_dropped.isValid() ? m_dropped : m_content;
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
    m_dropped = QRect();
    m_content = content;
}

void KelNormalContent::clear()
{
    endReturn();
    m_dropped = QRect();
    m_content = QRect();
    m_pendingStates = {};
}

void KelNormalContent::geometryChanged(const QRect &content, Source source, bool fillingSize)
{
    if (m_userMoving)
        return;
    endEdgeWaitWhenOver();
    if (m_dropped.isValid()) {
        // The window manager tiled the window it was given at a screen's
        // edge, which is no normal content either, or it left it there.
        if (source == WindowSystem
            && (content.size() != m_dropped.size() || isBelowMinimum(content))) {
            m_dropped = QRect();
            return;
        }
        settleDrop();
    }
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
    endEdgeWaitWhenOver();
    m_dropped = QRect();
    if (!fillingSize && content.isValid() && !isBelowMinimum(content))
        m_content = content;
}

QRect KelNormalContent::stateChanged(Qt::WindowStates oldStates, Qt::WindowStates states,
                                     bool visible, const QRect &current)
{
    const bool wasFilling = oldStates & FillingStates;
    const bool filling = states & FillingStates;
    m_filling = filling;
    endEdgeWaitWhenOver();
    if (!wasFilling && filling) {
        // A report held on the way back was the way into this state, and a
        // window let go at a screen's edge was maximized there.
        endReturn();
        m_dropped = QRect();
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

void KelNormalContent::userMoveResizeStarted(const QRect &content)
{
    endReturn();
    settleDrop();
    m_userMoving = true;
    m_moveStartSize = content.size();
}

void KelNormalContent::userMoveFinished(const QRect &content, Qt::WindowStates states,
                                        bool atScreenEdge)
{
    m_userMoving = false;
    endReturn();
    // The window manager maximized or tiled the window as the move ended.
    const bool changedByWindowManager = !isNormal(states)
            || (m_moveStartSize.isValid() && content.size() != m_moveStartSize);
    m_moveStartSize = QSize();
    if (changedByWindowManager || m_pendingStates || isBelowMinimum(content))
        return;
    if (atScreenEdge) {
        m_dropped = content;
        m_droppedAt = m_clock();
    } else {
        m_content = content;
    }
}

void KelNormalContent::userResizeFinished(const QRect &content, Qt::WindowStates states)
{
    m_userMoving = false;
    m_moveStartSize = QSize();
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
    settleDrop();
}

bool KelNormalContent::dropWaitOver() const
{
    return m_dropped.isValid() && m_clock() - m_droppedAt >= EdgeWaitMs;
}

qint64 KelNormalContent::edgeWaitLeft() const
{
    if (!m_dropped.isValid())
        return -1;
    return qMax<qint64>(0, m_droppedAt + EdgeWaitMs - m_clock());
}

bool KelNormalContent::endEdgeWaitWhenOver()
{
    if (!dropWaitOver())
        return false;
    settleDrop();
    return true;
}

void KelNormalContent::settleDrop()
{
    if (!m_dropped.isValid())
        return;
    m_content = m_dropped;
    m_dropped = QRect();
    if (m_dropKept)
        m_dropKept(m_content);
}

void KelNormalContent::endReturn()
{
    m_returnTarget = QRect();
    m_held = QRect();
}
