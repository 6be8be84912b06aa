/*
 * Asks the desktop's file manager to show a file, first over the session D-Bus through the
 * FileManager1 ShowItems call. If that fails, it opens the file's folder with QDesktopServices.
 */
#include "platform/showinfilemanager.h"

#include "utils/kelkitlogging.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString FileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
// A file manager that the bus starts on demand answers once it runs.
constexpr int ShowItemsTimeoutMs = 5000;

// What kept the file manager from showing the file; NoError when it did.
QDBusError::ErrorType showItems(const QUrl &url)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcKelApp) << "No session bus to ask a file manager to show" << url;
        return QDBusError::Disconnected;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(FileManagerService, FileManagerPath,
                                                       FileManagerService,
                                                       QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, which is left empty here.
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, ShowItemsTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return QDBusError::NoError;
    qCInfo(lcKelApp) << "No file manager showed" << url << ":" << reply.errorName()
                     << reply.errorMessage();
    const QDBusError::ErrorType error = QDBusError(reply).type();
    // A failed reply that maps to NoError is reported as Other, so a failure never reads as
    // success.
    return error != QDBusError::NoError ? error : QDBusError::Other;
}

} // namespace

namespace KelPlatform {

bool showInFileManager(const QString &filePath, int *failure)
{
    const QFileInfo file(filePath);
    const QDBusError::ErrorType error = showItems(QUrl::fromLocalFile(file.absoluteFilePath()));
    // The folder fallback counts as success. *failure is written only when both ways fail, and it
    // then holds the D-Bus error type.
    if (error == QDBusError::NoError
        || QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath())))
        return true;
    if (failure)
        *failure = error;
    return false;
}

} // namespace KelPlatform
