/*
 * Starts the worker program as a remote handler and turns queue actions into link messages for it.
 * A new task is sent whole, a task already sent is only resumed, and abort and pause go out as
 * lists of ids. Whenever the handler reports it is ready, it is sent the crash-reporter
 * parameters. Incoming payloads are parsed, and only item-state reports are passed on as
 * remoteItemStateChanged. A message for one item that cannot be written becomes a Failed report
 * for that item.
 */
#include "core/dataexchangesvc.h"

#include "core/appservices.h"
#include "core/corelogging.h"
#include "core/linkreader.h"
#include "core/transcodinginfo.h"

#include <cpuinfo/cpuinfo.h>
#include <kellogger/kellogger.h>
#include <remotehandler/workerprogram.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>

namespace {

// The worker's path is the one set in the app services when that is not empty; otherwise it is the
// worker's file name next to this executable.
QString workerProgram()
{
    const QString injected = appServices().workerProgram;
    if (!injected.isEmpty())
        return injected;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + WorkerProgram::fileName();
}

} // namespace

DataExchangeSvc::DataExchangeSvc(QObject *parent) : RemoteHandler(parent)
{
    // Registered by name so that QueueItemState values can travel through queued signal
    // connections.
    qRegisterMetaType<QueueItemState>("QueueItemState");

    // Connected before anything else, so that the crash-reporter data goes
    // out ahead of the message whose write started the worker.
    connect(this, &RemoteHandler::handlerReady, this, [this] {
        qCInfo(lcExchange, "handler started");
        sendCrashReporterParams();
    });
    connect(this, &RemoteHandler::handlerClosed, this,
            [] { qCInfo(lcExchange, "handler finished"); });
    runServerMode(workerProgram());
}

DataExchangeSvc::~DataExchangeSvc() = default;

void DataExchangeSvc::sendTask(const QSharedPointer<WorkerTaskItem> &item)
{
    if (!item)
        return;
    // A task already given to the worker is not taken again; only a resume message for its id goes
    // out.
    if (item->isTaskSent()) {
        writeItemMessage(item->id(), LinkMessages::resumeItem(item->id()));
        return;
    }

    // The task is moved out of the item and sent under its own uid, which a write failure then
    // reports against.
    const TranscodingInfo task = item->takeTask();
    writeItemMessage(task.uid, LinkMessages::addItem(task));
}

void DataExchangeSvc::sendAbort(const QList<QUuid> &uids)
{
    write(LinkMessages::abortItems(uids));
}

void DataExchangeSvc::sendPause(const QList<QUuid> &uids)
{
    write(LinkMessages::pauseItems(uids));
}

void DataExchangeSvc::sendCrashReporterParams()
{
    // Without a connected handler nothing is sent; the handlerReady connection sends the
    // parameters once the worker is up.
    if (!isHandlerConnected())
        return;
    write(LinkMessages::crashReporterParams(
            {CpuInfo().machineId(), appServices().settingsFileName,
             QStringLiteral("%1/dxdiag.txt").arg(KelLogger::logDir())}));
}

void DataExchangeSvc::read(const QByteArray &payload)
{
    // Payloads other than item-state reports are ignored silently, while a malformed state report
    // is logged with its size and dropped.
    QDataStream stream(payload);
    LinkReader reader(stream);
    qint32 code = 0;
    if (!reader.readCode(code) || code != LinkMessages::ItemState)
        return;

    QUuid uid;
    qint32 state = 0;
    QVariant data;
    if (!reader.readItemState(uid, state, data)) {
        qCWarning(lcExchange).noquote()
                << "Dropped a state report of" << payload.size() << "bytes:" << reader.error();
        return;
    }
    // The raw state number is passed on as a QueueItemState, together with its data.
    emit remoteItemStateChanged(uid, QueueItemState(state), data);
}

// The item's task-sent flag is still set, so the queue takes the report and
// fails the item instead of waiting for a worker that never got the message.
void DataExchangeSvc::writeItemMessage(const QUuid &uid, const QByteArray &payload)
{
    if (!write(payload))
        emit remoteItemStateChanged(uid, QueueItemState::Failed, QVariant());
}

#include "moc_dataexchangesvc.cpp"
