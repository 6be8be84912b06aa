#pragma once

#include <QString>

// What the file system takes as a file's name: a path whose name is longer
// than its folder's file system allows, or that is longer as a whole than
// the system opens, names no file that can be written.
namespace FileNameLimit {

// Whether a file of that full path could be created, as far as the length
// of its name and of the whole path go.
bool fits(const QString &path);

} // namespace FileNameLimit
