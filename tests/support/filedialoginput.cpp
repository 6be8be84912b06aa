#include "filedialoginput.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QWindow>

namespace FileDialogInput {

void whenShown(std::function<void(QFileDialog *)> action)
{
    auto *waiting = new QObject(QCoreApplication::instance());
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, waiting, [waiting, action] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeWindow());
        if (!dialog)
            return;
        QObject::disconnect(qGuiApp, nullptr, waiting, nullptr);
        waiting->deleteLater();
        // Queued, so that the action runs after the activation has given
        // the focus, as the user's first key would.
        QMetaObject::invokeMethod(
                dialog, [dialog, action] { action(dialog); }, Qt::QueuedConnection);
    });
}

void choose(QFileDialog *dialog, const QString &path)
{
    const QFileInfo chosen(path);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!field) {
        qWarning("The file chooser has no file-name field");
        dialog->reject();
        return;
    }
    dialog->setDirectory(chosen.absolutePath());
    field->setText(chosen.fileName());
    // QFileDialog's own accept, protected there, public in QDialog.
    static_cast<QDialog *>(dialog)->accept();
}

} // namespace FileDialogInput
