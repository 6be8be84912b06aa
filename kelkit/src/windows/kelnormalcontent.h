#pragma once

#include <QRect>

#include <functional>

// A window's record of its content while normal: where it puts the content
// back when it leaves a maximized or full-screen state, and what it stores.
// The window reports its geometry changes and state changes; the record
// follows these rules:
// - The program's own placement is recorded as it is.
// - A geometry the window system reports while the window is normal is
//   recorded, unless its content fills a screen's width or height as a
//   maximized or full-screen window does (the margin around the content is
//   no part of that): a window manager may size the window for a
//   filling state before it names the state (xfwm4 does, whoever asked for
//   the state, mutter and metacity for a window that is not active, and
//   metacity as it maps a window maximized), and such a report is no normal
//   content.
// - A move or resize the user makes is recorded when it ends, not on the
//   way. A resize is recorded whatever size it left. A move is the user's
//   unless the window manager changed the window as it ended: a move that
//   ends with another size than it began with (a tile), or in a filling
//   state, keeps the content from before the move; one that ends with the
//   size it began with is recorded, whatever that size is. A move let go at
//   a screen's side or top, where window managers tile or maximize a
//   window, waits for the window manager's word, for EdgeWaitMs at most: a
//   report of another size, or a filling state, within that time keeps the
//   content from before the move; a report of the move's size, the time
//   passing, a hide or another move records where the move ended.
// - Content smaller than the window's minimum is never recorded, whoever
//   made it (a window manager's tile that ignores the minimum, say).
// - A window maximized one way only (a pager's vertical maximize) is in a
//   filling state: the window reports it as maximized. While in a filling
//   state, nothing is recorded, not even the program's asking for another
//   one.
// - Leaving a filling state, the window goes back to its normal content
//   and waits for the window manager to report it there: what it reports
//   on the way (the size it remembers, a place of its own while it passes
//   through the normal state) is held, not recorded. The wait ends at a
//   report of that content, at a user's move or resize, and at any state
//   change. A held report becomes the record when the window is known to
//   stay normal: hidden or asked to fill, and it is what a save stores; a
//   filling state that arrives first drops it.
// - Hidden while maximized or full screen, the window takes that state
//   again when it is next about to show, as a window made anew takes a
//   stored one, whatever the window manager did with it meanwhile, unless
//   the program names another state first; the record waits unchanged
//   until then.
// A plain value; the window's GUI thread owns it.
class KelNormalContent
{
public:
    // Who moved or resized the window.
    enum Source { Program, WindowSystem };
    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;

    // How long a move let go at a screen's edge waits for the window
    // manager's word: on a loaded machine KWin's tile after a drag reached
    // the window up to 2.3 s after the release, mutter's maximize at the
    // top 0.3 s; a user's own maximize comes seconds later.
    static constexpr qint64 EdgeWaitMs = 2500;

    // Told the content a move let go at a screen's edge left, once, when
    // the record keeps it: at a report of the move's size, at the end of
    // the wait, at a hide or at another move.
    using DropKeptHandler = std::function<void(const QRect &content)>;

    // The record reads the time from a steady clock, or from the one given.
    KelNormalContent();
    void setClock(Clock clock);
    void setDropKeptHandler(DropKeptHandler handler);

    // Invalid until the window has a geometry.
    QRect content() const;
    // content(), or a held report that the window was left at.
    QRect settledContent() const;

    // States the hidden window takes when it is about to show.
    Qt::WindowStates pendingStates() const;
    void setPendingStates(Qt::WindowStates states);
    Qt::WindowStates takePendingStates();

    // The program placed the content, or restored a stored geometry; a
    // restore without a place clears the record.
    void place(const QRect &content);
    void clear();

    // The smallest content the window can have; none by default.
    void setMinimumSize(const QSize &content);

    // The window's geometry changed while it is neither minimized nor
    // maximized nor full screen. fillingSize: the content has the width or
    // the height of a maximized or full-screen window of some screen.
    void geometryChanged(const QRect &content, Source source, bool fillingSize);
    // The program is about to ask for a filling state: what the window
    // shows now is its normal content, unless it has a filling size or the
    // window is in a filling state already.
    void fillingStateAsked(const QRect &content, bool fillingSize);
    // The window's state changed, a one-way maximize given as maximized;
    // visible: the window is shown. Returns the
    // content to send the window back to on leaving a filling state for the
    // normal one, invalid when there is nothing to do (current is there).
    QRect stateChanged(Qt::WindowStates oldStates, Qt::WindowStates states, bool visible,
                       const QRect &current);
    // content: where the move or resize begins.
    void userMoveResizeStarted(const QRect &content);
    // atScreenEdge: the pointer let go of the window at a screen's side or
    // top.
    void userMoveFinished(const QRect &content, Qt::WindowStates states, bool atScreenEdge);
    void userResizeFinished(const QRect &content, Qt::WindowStates states);
    // An explicit hide in the given states.
    void hidden(Qt::WindowStates states);

    // Whether the window waits for the window manager to report the content
    // it was sent back to.
    bool isReturning() const;
    // Milliseconds until a move let go at a screen's edge is the user's;
    // negative when none waits.
    qint64 edgeWaitLeft() const;
    // Records where a move let go at a screen's edge ended once its wait is
    // over; true when it did so now.
    bool endEdgeWaitWhenOver();

private:
    bool isBelowMinimum(const QRect &content) const;
    // The move let go at a screen's edge has waited long enough: where it
    // ended is the user's.
    bool dropWaitOver() const;
    void settle();
    void endReturn();
    void settleDrop();

    QRect m_content;
    // The last report while returning that had another size.
    QRect m_held;
    QRect m_returnTarget;
    // Where a move let go at a screen's edge left the window, until the
    // window manager's word or the end of the wait, and when.
    QRect m_dropped;
    qint64 m_droppedAt = 0;
    // The content as the user's move or resize began.
    QSize m_moveStartSize;
    Clock m_clock;
    DropKeptHandler m_dropKept;
    QSize m_minimum;
    bool m_filling = false;
    bool m_userMoving = false;
    Qt::WindowStates m_pendingStates;
};
