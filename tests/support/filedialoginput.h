#pragma once

#include <functional>

class QFileDialog;
class QString;

// Answers Qt's file choosers as the user would. GUI thread only.
namespace FileDialogInput {

// Runs action on the next file chooser once it is the active window and
// its activation, which gives its file-name field the focus, is over.
// Returns at once: call it before the code that shows the chooser.
void whenShown(std::function<void(QFileDialog *)> action);

// Chooses path as the user does: goes to its folder, types its name into
// the file-name field, whatever has the focus, and accepts. Qt's
// selectFile would leave a focused field as it is, and the chooser would
// then answer the folder it shows.
void choose(QFileDialog *dialog, const QString &path);

} // namespace FileDialogInput
