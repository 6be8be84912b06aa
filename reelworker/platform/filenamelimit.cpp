#include "filenamelimit.h"

#include <QFile>
#include <QFileInfo>

#include <climits>

#include <unistd.h>

namespace FileNameLimit {

namespace {

// The folder's own limit; where it cannot be asked (a folder that does not
// exist yet), the system's.
long nameLimit(const QString &folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : long(NAME_MAX);
}

} // namespace

bool fits(const QString &path)
{
    const QFileInfo file(path);
    // The system counts the bytes of the name as it is encoded.
    const QByteArray name = QFile::encodeName(file.fileName());
    return QFile::encodeName(path).size() < PATH_MAX && name.size() <= nameLimit(file.path());
}

} // namespace FileNameLimit
