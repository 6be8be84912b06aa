/*
 * Asks an update server, over one HTTP GET, for its newest version and emits newVersionAvalible
 * when that version is above the running application's. checkForUpdates builds the address from
 * the machine and product ids and sends it through a network manager made on first use. It also
 * starts a single-shot timer; the timer or a newer check aborts a running reply. Each reply,
 * whether answered, failed or aborted, ends in onReplyFinished, which compares versions, releases
 * the reply and emits finished.
 */
#include "updater/updater.h"

#include "kellogger/kelbaselogging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>
#include <QtDebug>

#ifndef REEL_UPDATE_URL
// Without this build definition the address is empty, and every check ends at once with finished.
#define REEL_UPDATE_URL ""
#endif

namespace {

const char HashSeed[] = "corvinak3seed";

// Gives the digest of the UTF-8 text as 32 lowercase hex characters.
QString md5Hex(const QString &text)
{
    return QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace

class Updater::Private
{
public:
    explicit Private(Updater *q) : q(q) { }

    QString requestAddress() const;
    void stop();
    void onReplyFinished(QNetworkReply *reply);

    Updater *const q;
    // Both pointers turn null once their objects are deleted; the reply pointer is also cleared
    // when its reply finishes.
    QPointer<QNetworkAccessManager> network;
    QPointer<QNetworkReply> reply;
    QTimer timer;
    QString machineId;
    QString productId;
    QString newFeaturesUrl;
    QString downloadUrl;
    QString checkUrl;
    // Keeps the no-server message to one line per instance.
    bool noServerLogged = false;
};

QString Updater::Private::requestAddress() const
{
    const QString seed = QLatin1String(HashSeed);
    // The machine id goes out only as this digest, and h chains the product id with it, so the
    // query reads checkUrl?ver=<application version>&pid=<product id>&mh=<32 hex>&h=<32 hex>.
    const QString mh = md5Hex(machineId + seed);
    const QString h = md5Hex(productId + mh + seed);
    return QStringLiteral("%1?ver=%2&pid=%3&mh=%4&h=%5")
            .arg(checkUrl, QCoreApplication::applicationVersion(), productId, mh, h);
}

void Updater::Private::stop()
{
    // Only a running reply is aborted; the aborted reply still finishes, with an error, through
    // onReplyFinished.
    if (reply && reply->isRunning()) {
        timer.stop();
        reply->abort();
    }
}

void Updater::Private::onReplyFinished(QNetworkReply *finishedReply)
{
    timer.stop();
    if (finishedReply->error() != QNetworkReply::NoError) {
        qCWarning(lcUpdater) << "Update checker reply error:" << finishedReply->errorString();
    } else {
        const QString body = QString::fromUtf8(finishedReply->readAll());
        qCInfo(lcUpdater) << "Server response:" << body;
        if (!body.isEmpty()) {
            const QString current = QCoreApplication::applicationVersion();
            // Versions compare segment by segment as numbers: a body of 1.10 against 1.9 gives a
            // positive result and an update notice, while 1.9 against 1.10 gives a negative one
            // and no notice.
            const int result = QVersionNumber::compare(QVersionNumber::fromString(body),
                                                       QVersionNumber::fromString(current));
            qCInfo(lcUpdater) << "Compare versions. "
                              << "server version:" << body << "current version:" << current
                              << "result:" << result;
            if (result > 0) {
                qCInfo(lcUpdater) << "Emit newVersionAvalible:" << body;
                emit q->newVersionAvalible(body, newFeaturesUrl, downloadUrl);
            }
        }
    }
    // A newer request's pointer is left alone when an older reply finishes after it.
    if (reply == finishedReply)
        reply = nullptr;
    // Deleted later, because the reply is still emitting finished.
    finishedReply->deleteLater();
    emit q->finished();
}

Updater::Updater(const QString &machineId, const QString &productId, const QString &newFeaturesUrl,
                 const QString &downloadUrl, QObject *parent)
    : Updater(machineId, productId, newFeaturesUrl, downloadUrl, QStringLiteral(REEL_UPDATE_URL),
              parent)
{ }

Updater::Updater(const QString &machineId, const QString &productId, const QString &newFeaturesUrl,
                 const QString &downloadUrl, const QString &checkUrl, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>(this))
{
    d->machineId = machineId;
    d->productId = productId;
    d->newFeaturesUrl = newFeaturesUrl;
    d->downloadUrl = downloadUrl;
    d->checkUrl = checkUrl;
    d->timer.setSingleShot(true);
    // A timeout aborts the reply, which then ends as an error in onReplyFinished.
    connect(&d->timer, &QTimer::timeout, this, [this] { d->stop(); });
    qCInfo(lcUpdater) << "Instance created";
}

Updater::~Updater()
{
    // Its replies go first, while the private part they report to still exists.
    delete d->network;
    qCInfo(lcUpdater) << "Instance destroyed";
}

void Updater::checkForUpdates(int timeout)
{
    if (d->checkUrl.isEmpty()) {
        if (!d->noServerLogged) {
            qCInfo(lcUpdater) << "No update server configured, update check skipped";
            d->noServerLogged = true;
        }
        // Callers still see every check end.
        QMetaObject::invokeMethod(this, &Updater::finished, Qt::QueuedConnection);
        return;
    }
    // Created on the first check that has a server, and parented to this object.
    if (!d->network)
        d->network = new QNetworkAccessManager(this);
    if (d->reply && d->reply->isRunning()) {
        qCInfo(lcUpdater) << "Update check is running yet, force stop previous request";
        d->stop();
    }
    const QString address = d->requestAddress();
    qCDebug(lcUpdater) << "Get actual version number from" << address;

    QNetworkReply *reply = d->network->get(QNetworkRequest(QUrl(address)));
    d->reply = reply;
    // The reply is captured so that onReplyFinished handles the one that finished, not whatever
    // d->reply holds by then.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { d->onReplyFinished(reply); });
    // The timeout is in milliseconds and counts from sending; onReplyFinished stops the timer when
    // the reply ends first.
    d->timer.start(timeout);
}

#include "moc_updater.cpp"
