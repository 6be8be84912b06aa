#pragma once

class QWidget;

// FFmpeg's libraries loaded when first needed instead of before main(), as a
// delay-loaded DLL is on Windows. With the hundred libraries they depend on
// they were the largest single cost of the start-up, so reelforge links this
// in their place: every FFmpeg function the program calls is defined here
// and forwards to the library's own, the first call from any thread loading
// all of them (a caller meanwhile waits for them). A library or function
// that cannot be found ends the program with the reason in the log: the
// installation is broken.
//
// Use: after the main window is made, loadOnceShown(window); calls into
// FFmpeg before then still work, they only load the libraries earlier.
namespace FfmpegDelayLoad {

// True once the libraries are loaded.
bool isLoaded();

// Loads them on a pool thread once window is first exposed, so that neither
// the window nor the first import waits for them; at once when it is exposed
// already.
void loadOnceShown(QWidget *window);

} // namespace FfmpegDelayLoad
