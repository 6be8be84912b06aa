/*
 * Collects usage events under a lock from any thread and sends them, several per request, as HTTP
 * GET requests driven by a timer on the application's thread. init sets the address parts and
 * starts the timer; queueEvents appends events and restarts the timer for a short delay. On each
 * timeout, sendNext builds the next request from the queue, keeps it as currentAddress and sends
 * it. onReplyFinished clears that address on success, or keeps it so the same request is repeated
 * at the next tick. sendNext sends nothing while a reply is pending, and flush runs the same cycle
 * with a bounded wait.
 */
#include "metrics/metricsender.h"

#include "kellogger/kelbaselogging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

#include <memory>

#ifndef REEL_METRICS_URL
// With this empty default, the four-argument init leaves baseAddress empty, so acceptsEvents stays
// false and no event is ever queued.
#define REEL_METRICS_URL ""
#endif

namespace {

// A request's whole address, base and query included, stays below this many characters.
constexpr int MaxAddressLength = 1024;
// Each new event restarts the timer at this delay, so events queued close together go out in one
// request.
constexpr int NewEventDelay = 100;
// After a successful reply, the next batch goes out this soon instead of waiting a full tick.
constexpr int NextBatchDelay = 10;
constexpr int FlushRoundMs = 50;

// Appended to the device id before hashing, so only the hash appears in the query.
const char DeviceSeed[] = "corvinak3seed";

} // namespace

class MetricSender::Private
{
public:
    Private();
    ~Private();

    void sendNext();
    void onReplyFinished(QNetworkReply *reply);
    bool hasPendingReply();
    // The last request was answered and more events wait.
    bool hasMoreToSend();
    // Starts the timer on its own thread, whichever thread asks.
    void startTimer(int msec);

    // Both need the lock held.
    bool acceptsEvents() const { return enabled && !baseAddress.isEmpty(); }
    QString takeRequest();

    static QString eventText(int number, const MetricEvent &event);

    // Lives on the main thread, like the network access and its replies.
    QTimer timer;
    // Made for the first request, on the timer's thread: a network access
    // manager starts Qt's network bearer watch, which a sender that never
    // sends need not pay for at start-up.
    std::unique_ptr<QNetworkAccessManager> network;

    // Guards every member below.
    QMutex lock;
    bool enabled = false;
    int tickInterval = 5000;
    QString query;
    QString baseAddress;
    QString currentAddress;
    QList<MetricEvent> queue;
    QNetworkReply *pendingReply = nullptr;
};

namespace {

QBasicMutex instanceLock;
MetricSender::Private *theInstance = nullptr;
// Set for good once the post routine has run, so that instance() returns null rather than creating
// a second sender during shutdown.
bool instanceDestroyed = false;

void destroyInstance()
{
    MetricSender::Private *doomed = nullptr;
    {
        QMutexLocker locker(&instanceLock);
        doomed = theInstance;
        theInstance = nullptr;
        instanceDestroyed = true;
    }
    // Deleted outside the lock, so the destructor never runs while instanceLock is held.
    delete doomed;
}

// Created on first use; deleted when the application object goes away, while
// its timer and network access can still be torn down cleanly.
MetricSender::Private *instance()
{
    QMutexLocker locker(&instanceLock);
    if (!theInstance && !instanceDestroyed) {
        theInstance = new MetricSender::Private;
        // The routine runs while QCoreApplication is being destroyed.
        qAddPostRoutine(destroyInstance);
    }
    return theInstance;
}

} // namespace

MetricSender::Private::Private()
{
    // With no application object yet, the timer stays on the thread that first used the sender.
    if (QCoreApplication *app = QCoreApplication::instance())
        timer.moveToThread(app->thread());
    // The timer is the context object, so the lambda runs on the timer's thread.
    QObject::connect(&timer, &QTimer::timeout, &timer, [this] { sendNext(); });
}

MetricSender::Private::~Private()
{
    qCDebug(lcMetrics) << "Delete MetricSender";
}

QString MetricSender::Private::eventText(int number, const MetricEvent &event)
{
    // For number 2, key "play", value "a b" and no extra, the text is "&m2=play:a%20b"; the key is
    // not percent-encoded.
    QString text = QStringLiteral("&m%1=%2:%3")
                           .arg(QString::number(number), event.key,
                                QString::fromLatin1(QUrl::toPercentEncoding(event.value)));
    if (!event.extra.isEmpty())
        text += QLatin1Char(':') + QString::fromLatin1(QUrl::toPercentEncoding(event.extra));
    return text;
}

// Events are numbered from 1 within each request. If the base and query take 1000 characters and
// each event's text takes 10, two events fit (1020 < 1024) and the third waits for the next
// request.
QString MetricSender::Private::takeRequest()
{
    QString address = baseAddress + query;
    int count = 0;
    while (!queue.isEmpty()) {
        const QString text = eventText(count + 1, queue.first());
        if (address.size() + text.size() < MaxAddressLength) {
            address += text;
            ++count;
            queue.removeFirst();
        } else if (count > 0) {
            break;
        } else {
            // Fits in no request at all; keeping it would block the queue.
            qCWarning(lcMetrics) << "Metric event too long to send, dropped:" << queue.first().key;
            queue.removeFirst();
        }
    }
    return count > 0 ? address : QString();
}

void MetricSender::Private::sendNext()
{
    QString address;
    int interval = 0;
    {
        QMutexLocker locker(&lock);
        if (pendingReply)
            return;
        // Disabling, or having no base address, discards both the unsent request and the queue.
        if (!acceptsEvents()) {
            currentAddress.clear();
            queue.clear();
        }
        // A failed request is repeated even when nothing else is waiting.
        if (queue.isEmpty() && currentAddress.isEmpty())
            return;
        interval = tickInterval;
        if (currentAddress.isEmpty())
            currentAddress = takeRequest();
        address = currentAddress;
    }
    // Brings the timer back from the short new-event or next-batch delay to the idle period.
    timer.setInterval(interval);
    if (address.isEmpty())
        return;

    if (!network)
        network = std::make_unique<QNetworkAccessManager>();
    QNetworkReply *reply = network->get(QNetworkRequest(QUrl(address, QUrl::TolerantMode)));
    // The handler runs on the timer's thread; reply is deleted there only after the handler has
    // used it.
    QObject::connect(reply, &QNetworkReply::finished, &timer,
                     [this, reply] { onReplyFinished(reply); });
    QMutexLocker locker(&lock);
    pendingReply = reply;
}

void MetricSender::Private::onReplyFinished(QNetworkReply *reply)
{
    const bool failed = reply->error() != QNetworkReply::NoError;
    bool stillEnabled = false;
    bool moreWaiting = false;
    int interval = 0;
    {
        QMutexLocker locker(&lock);
        stillEnabled = enabled;
        if (!failed)
            currentAddress.clear();
        moreWaiting = !queue.isEmpty();
        interval = tickInterval;
        if (pendingReply == reply)
            pendingReply = nullptr;
    }
    // A sender disabled while the request was out stops ticking; its queue is cleared by the next
    // sendNext call, if any.
    if (!stillEnabled)
        timer.stop();
    if (failed) {
        // The request stays current and goes out again at the next tick.
        qCWarning(lcMetrics) << "Send analitics failed:" << reply->errorString();
    } else {
        qCDebug(lcMetrics) << "Send analitics [OK]";
        if (moreWaiting)
            timer.start(NextBatchDelay);
        else
            timer.setInterval(interval);
    }
    // deleteLater, because this runs inside the reply's own finished signal.
    reply->deleteLater();
}

bool MetricSender::Private::hasPendingReply()
{
    QMutexLocker locker(&lock);
    return pendingReply != nullptr;
}

bool MetricSender::Private::hasMoreToSend()
{
    QMutexLocker locker(&lock);
    return acceptsEvents() && currentAddress.isEmpty() && !queue.isEmpty();
}

void MetricSender::Private::startTimer(int msec)
{
    // Runs at once when called on the timer's thread, otherwise is queued to it; each call
    // restarts a running timer with the new delay.
    QMetaObject::invokeMethod(&timer, [this, msec] { timer.start(msec); });
}

void MetricSender::init(const QString &deviceId, const QString &productId, const QString &version,
                        bool enabled)
{
    init(deviceId, productId, version, enabled, QStringLiteral(REEL_METRICS_URL));
}

void MetricSender::init(const QString &deviceId, const QString &productId, const QString &version,
                        bool enabled, const QString &baseUrl, int tickInterval)
{
    Private *d = instance();
    // Null once the application object has been destroyed; init then does nothing.
    if (!d)
        return;
    const QByteArray device
            = QCryptographicHash::hash((deviceId + QLatin1String(DeviceSeed)).toUtf8(),
                                       QCryptographicHash::Md5)
                      .toHex();
    {
        QMutexLocker locker(&d->lock);
        d->query = QStringLiteral("/?pid=%1&ver=%2&dev=%3")
                           .arg(productId, version, QString::fromLatin1(device));
        d->baseAddress = baseUrl;
        d->tickInterval = tickInterval;
        d->enabled = enabled;
    }
    // The settings are kept anyway, but acceptsEvents stays false and the timer is never started.
    if (baseUrl.isEmpty()) {
        qCInfo(lcMetrics) << "No metrics server configured, usage metrics are not sent";
        return;
    }
    d->startTimer(tickInterval);
}

void MetricSender::send(const QString &key, const QString &value, const QString &extra)
{
    queueEvents({MetricEvent{key, value, extra}});
}

void MetricSender::sendValue(const QString &key, int value)
{
    send(key, QString::number(value));
}

void MetricSender::queueEvents(const QList<MetricEvent> &events)
{
    if (events.isEmpty())
        return;
    Private *d = instance();
    if (!d)
        return;
    {
        QMutexLocker locker(&d->lock);
        // Events given while disabled or unconfigured are dropped, not kept for later.
        if (!d->acceptsEvents())
            return;
        d->queue.append(events);
    }
    d->startTimer(NewEventDelay);
}

void MetricSender::setEnabled(bool enabled)
{
    // Only the flag changes: the timer keeps running, and sendNext or onReplyFinished acts on the
    // new value.
    if (Private *d = instance()) {
        QMutexLocker locker(&d->lock);
        d->enabled = enabled;
    }
}

bool MetricSender::isEnabled()
{
    Private *d = instance();
    if (!d)
        return false;
    QMutexLocker locker(&d->lock);
    return d->enabled;
}

QString MetricSender::settingsKey()
{
    return QStringLiteral("SendData");
}

// With the default of 100 rounds, flush sleeps at most 100 × 50 ms = 5 s, plus the time spent
// processing events.
void MetricSender::flush(int maxRounds)
{
    Private *d = instance();
    if (!d)
        return;
    // The network manager and its replies belong to the timer's thread, so sending from another
    // thread is refused.
    if (QThread::currentThread() != d->timer.thread()) {
        qCWarning(lcMetrics) << "MetricSender::flush needs the main thread, nothing flushed";
        return;
    }
    // A request already on its way is waited for first; what waits behind
    // it goes once that is answered, within the same bound.
    d->sendNext();
    for (int round = 0; round < maxRounds && d->hasPendingReply(); ++round) {
        QCoreApplication::processEvents();
        QThread::msleep(FlushRoundMs);
        // After a successful reply, the next batch is sent in the same flush instead of waiting
        // for the timer; a failed request stays current and is not resent here.
        if (!d->hasPendingReply() && d->hasMoreToSend())
            d->sendNext();
    }
}
