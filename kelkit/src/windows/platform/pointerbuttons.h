#pragma once

// The state of the pointer's buttons on the display server. Qt's own state
// follows the events the program has read, which on a busy machine may be
// well behind the user: a press read late belongs to a button the user may
// have let go long since. A window manager's move or resize started for
// such a press waits for a release that has already happened and takes the
// user's next click to end. GUI thread only.
namespace KelPlatform {

// Whether the left button is held now. Where the display server cannot be
// asked (another platform than X11), Qt's own state answers.
bool isLeftButtonHeld();

// Test seam: 0 or 1 fixes the answer of isLeftButtonHeld(), -1 asks the
// display server again.
void setLeftButtonHeldOverride(int held);

} // namespace KelPlatform
