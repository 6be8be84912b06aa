/*
 * Checks the process-wide MetricSender against a local HttpStubServer that records each request
 * target, meaning path plus query. init starts a new stub before every test and points the sender
 * at it with a 50 ms tick. Events queued within a tick go out together as &mN=key:value[:extra]
 * after the fixed pid/ver/dev query, each part percent-encoded. The tests cover batching,
 * encoding, splitting under a 1024-character URL, repeating a failed request, dropping an event
 * too big to send, consent and no server, flushing, and sending from several threads. cleanup must
 * leave nothing queued or pending for the next test.
 */
#include "httpstubserver.h"
#include "metrics/metricsender.h"
#include "waitbound.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// md5("device-1" + seed), worked out independently of the code under test.
const QString Query = QStringLiteral("/?pid=15&ver=2.0.9&dev=c593cd620224767f52cbd6a60f21cc47");
// The sender's tick interval in ms; failedRequestIsRepeated waits five of them to see that nothing
// more goes out.
constexpr int Tick = 50;

// The values of the events of one request, checking that they are numbered
// from 1 without gaps.
QStringList eventValues(const QString &target)
{
    // Parses a request target into the value field of each mN item. For
    // "/?pid=15&ver=2.0.9&dev=…&m1=k:v0&m2=k:v1" it skips pid, ver and dev, which do not start
    // with 'm', and returns {"v0", "v1"}. Values stay percent-encoded, and the key and extra are
    // dropped. If an index is out of order, one marker string is returned instead, so count and
    // list comparisons fail.
    QStringList values;
    const QStringList items = target.section(QLatin1Char('?'), 1).split(QLatin1Char('&'));
    int expected = 1;
    for (const QString &item : items) {
        if (!item.startsWith(QLatin1Char('m')))
            continue;
        const int eq = item.indexOf(QLatin1Char('='));
        if (item.mid(1, eq - 1).toInt() != expected++)
            return {QStringLiteral("<numbering broken in %1>").arg(target)};
        values.append(item.mid(eq + 1).section(QLatin1Char(':'), 1, 1));
    }
    return values;
}

} // namespace

class TestMetricSender : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void threeEventsMakeOneRequest();
    void eventEncoding_data();
    void eventEncoding();
    void manyEventsSplitUnderLimit();
    void failedRequestIsRepeated_data();
    void failedRequestIsRepeated();
    void oversizedEventIsDropped();
    void disabledConsentDropsEvents();
    void noServerSendsNothing();
    void flushReturnsWithinBound();
    void flushSendsWhatWaitsBehindARequestOnItsWay();
    void eventsFromSeveralThreads();

private:
    // The full URL, whose length is what the 1024 limit is measured on.
    QString address(const QString &target) const { return m_stub->baseUrl() + target; }

    // Replaced in every init, so requests() holds only the current test's traffic.
    std::unique_ptr<HttpStubServer> m_stub;
};

void TestMetricSender::init()
{
    m_stub = std::make_unique<HttpStubServer>();
    QVERIFY(m_stub->listen());
    MetricSender::init(QStringLiteral("device-1"), QStringLiteral("15"), QStringLiteral("2.0.9"),
                       true, m_stub->baseUrl(), Tick);
}

// The sender is process-wide: leave it with no queue and no request to repeat.
void TestMetricSender::cleanup()
{
    // Turning sending off first makes the flushes below drop what is still queued rather than send
    // it; the next init gives a new stub.
    MetricSender::setEnabled(false);
    m_stub.reset();        // ends a reply that is still waiting
    MetricSender::flush(); // waits for that reply
    MetricSender::flush(); // the tick that empties the queue while disabled
}

void TestMetricSender::threeEventsMakeOneRequest()
{
    MetricSender::send(QStringLiteral("lang"), QStringLiteral("en"));
    MetricSender::sendValue(QStringLiteral("uex"), 1);
    MetricSender::send(QStringLiteral("a"), QStringLiteral("x:y"), QStringLiteral("z"));

    // All three events go out in one tick and keep their order. The ':' inside the value "x:y" is
    // encoded as %3A, while the separators before the value and the extra stay literal.
    QTRY_COMPARE(m_stub->requests().size(), 1);
    QCOMPARE(m_stub->requests().first(), Query + "&m1=lang:en&m2=uex:1&m3=a:x%3Ay:z");
}

void TestMetricSender::eventEncoding_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("text");

    // Spaces become %20 and '/' becomes %2F. An empty extra adds no trailing ':', but an empty
    // value keeps "start:". Non-ASCII is encoded from UTF-8 bytes, so ü gives %C3%BC.
    QTest::newRow("plain") << "lang"
                           << "en"
                           << ""
                           << "&m1=lang:en";
    QTest::newRow("colon and slash") << "path"
                                     << "C:/a b"
                                     << ""
                                     << "&m1=path:C%3A%2Fa%20b";
    QTest::newRow("extra encoded") << "err8"
                                   << "mp4"
                                   << "h264/x:y"
                                   << "&m1=err8:mp4:h264%2Fx%3Ay";
    QTest::newRow("reserved characters") << "q"
                                         << "a&b=c?#%"
                                         << ""
                                         << "&m1=q:a%26b%3Dc%3F%23%25";
    QTest::newRow("non-ascii") << "lang" << QStringLiteral("ü") << ""
                               << "&m1=lang:%C3%BC";
    QTest::newRow("empty value") << "start"
                                 << ""
                                 << ""
                                 << "&m1=start:";
}

void TestMetricSender::eventEncoding()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, extra);
    QFETCH(QString, text);

    MetricSender::send(key, value, extra);
    QTRY_COMPARE(m_stub->requests().size(), 1);
    QCOMPARE(m_stub->requests().first(), Query + text);
}

void TestMetricSender::manyEventsSplitUnderLimit()
{
    // 300 "k:vN" events are far more than one 1024-character URL holds, so the batch must be
    // split.
    const int count = 300;
    QStringList sent;
    QList<MetricEvent> events;
    for (int i = 0; i < count; ++i) {
        sent.append(QStringLiteral("v%1").arg(i));
        events.append({QStringLiteral("k"), sent.last(), QString()});
    }
    MetricSender::queueEvents(events);

    QStringList received;
    auto receivedCount = [&] {
        received.clear();
        for (const QString &target : m_stub->requests())
            received += eventValues(target);
        return received.size();
    };
    // The lambda rebuilds the list from scratch on each poll, because further requests may arrive
    // between polls.
    QTRY_COMPARE(receivedCount(), count);
    // Events keep their order across requests, and none is lost or repeated.
    QCOMPARE(received, sent);

    const QStringList requests = m_stub->requests();
    QVERIFY(requests.size() > 1);
    int taken = 0;
    for (const QString &target : requests) {
        const int n = eventValues(target).size();
        // Every URL stays under the limit, and numbering restarts at m1 in each request; the check
        // on the next event relies on that.
        QVERIFY2(address(target).size() < 1024, qPrintable(target));
        taken += n;
        // Each request but the last is full: the next event would reach the limit.
        if (taken < count) {
            // The first event not in this request is sent.at(taken), with index n + 1 here; adding
            // it must bring the URL to 1024 or more.
            const QString next = QStringLiteral("&m%1=k:%2").arg(n + 1).arg(sent.at(taken));
            QVERIFY(address(target).size() + next.size() >= 1024);
        }
    }
}

void TestMetricSender::failedRequestIsRepeated_data()
{
    QTest::addColumn<bool>("eventMeanwhile");
    QTest::newRow("nothing else queued") << false;
    QTest::newRow("event queued meanwhile") << true;
}

void TestMetricSender::failedRequestIsRepeated()
{
    QFETCH(bool, eventMeanwhile);
    // Only the first reply is a 500, so the repeat of the same request is accepted.
    m_stub->queueReply({500, "busy", false});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Send analitics failed:"));

    QSignalSpy received(m_stub.get(), &HttpStubServer::requestReceived);
    MetricSender::send(QStringLiteral("a"), QStringLiteral("1"));
    MetricSender::send(QStringLiteral("b"), QStringLiteral("2"));
    // The repeat follows one tick later and may already be in when the test
    // looks again; only the first request's arrival is waited for.
    QVERIFY(received.wait(WaitBound::ms()));
    if (eventMeanwhile)
        MetricSender::send(QStringLiteral("c"), QStringLiteral("3"));

    // The repeat carries the same events with the same numbering. "c" goes in a request of its
    // own, numbered from m1.
    const QString first = Query + "&m1=a:1&m2=b:2";
    QStringList expected{first, first};
    if (eventMeanwhile)
        expected.append(Query + "&m1=c:3");
    QTRY_COMPARE(m_stub->requests(), expected);
    // Nothing further goes out once everything has been accepted.
    QTest::qWait(5 * Tick);
    QCOMPARE(m_stub->requests(), expected);
}

void TestMetricSender::oversizedEventIsDropped()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metric event too long to send"));
    // 1100 characters cannot fit in a 1024-character URL even alone, so the event is dropped with
    // a warning, not split or sent.
    MetricSender::send(QStringLiteral("big"), QString(1100, QLatin1Char('x')));
    MetricSender::send(QStringLiteral("k"), QStringLiteral("after"));

    // The dropped event takes no number: the next one is still m1.
    QTRY_COMPARE(m_stub->requests(), QStringList{Query + "&m1=k:after"});
}

void TestMetricSender::disabledConsentDropsEvents()
{
    MetricSender::send(QStringLiteral("k"), QStringLiteral("before"));
    MetricSender::setEnabled(false);
    QVERIFY(!MetricSender::isEnabled());
    // "before" was queued while enabled, and this one arrives while disabled; neither may reach
    // the stub.
    MetricSender::send(QStringLiteral("k"), QStringLiteral("while-off"));
    MetricSender::flush(); // runs a tick now: the queue left from before goes
    QVERIFY(m_stub->requests().isEmpty());

    MetricSender::setEnabled(true);
    QVERIFY(MetricSender::isEnabled());
    MetricSender::send(QStringLiteral("k"), QStringLiteral("after"));
    // Re-enabling sends only events queued afterwards.
    QTRY_COMPARE(m_stub->requests(), QStringList{Query + "&m1=k:after"});
}

void TestMetricSender::noServerSendsNothing()
{
    QTest::ignoreMessage(QtInfoMsg, "No metrics server configured, usage metrics are not sent");
    // An empty server address logs the info message once and discards events instead of holding
    // them.
    MetricSender::init(QStringLiteral("device-1"), QStringLiteral("15"), QStringLiteral("2.0.9"),
                       true, QString(), Tick);
    MetricSender::send(QStringLiteral("k"), QStringLiteral("lost"));
    MetricSender::flush();

    // Nothing was kept for a server configured later.
    MetricSender::init(QStringLiteral("device-1"), QStringLiteral("15"), QStringLiteral("2.0.9"),
                       true, m_stub->baseUrl(), Tick);
    MetricSender::send(QStringLiteral("k"), QStringLiteral("kept"));
    QTRY_COMPARE(m_stub->requests(), QStringList{Query + "&m1=k:kept"});
}

void TestMetricSender::flushReturnsWithinBound()
{
    // With this default reply for the request, flush(4) must still return in under 2000 ms of wall
    // time, and the request must still arrive.
    m_stub->setDefaultReply({200, QByteArray(), true});
    MetricSender::send(QStringLiteral("k"), QStringLiteral("v"));

    QElapsedTimer clock;
    clock.start();
    MetricSender::flush(4);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE(m_stub->requests(), QStringList{Query + "&m1=k:v"});
}

// A session's last events, queued while an earlier request is on its way,
// go out with the flush that ends it.
void TestMetricSender::flushSendsWhatWaitsBehindARequestOnItsWay()
{
    QSignalSpy received(m_stub.get(), &HttpStubServer::requestReceived);
    MetricSender::send(QStringLiteral("k"), QStringLiteral("first"));
    // Its reply is read on a later turn of the event loop.
    QVERIFY(received.wait(WaitBound::ms()));
    MetricSender::send(QStringLiteral("k"), QStringLiteral("behind"));
    MetricSender::flush();
    // Not a QTRY: when flush returns, the in-flight request's reply has been taken and "behind"
    // has already been sent.
    QCOMPARE(m_stub->requests(), (QStringList{Query + "&m1=k:first", Query + "&m1=k:behind"}));
}

void TestMetricSender::eventsFromSeveralThreads()
{
    const int threadCount = 4;
    const int perThread = 100;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < threadCount; ++t) {
        // QThread::create runs the lambda on its own thread, so sends from four threads interleave
        // in the queue.
        threads.emplace_back(QThread::create([t] {
            for (int i = 0; i < perThread; ++i)
                MetricSender::send(QStringLiteral("k"), QStringLiteral("%1-%2").arg(t).arg(i));
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        QVERIFY(thread->wait(WaitBound::ms()));

    QStringList received;
    auto receivedCount = [&] {
        received.clear();
        for (const QString &target : m_stub->requests())
            received += eventValues(target);
        return received.size();
    };
    QTRY_COMPARE(receivedCount(), threadCount * perThread);
    // Only the order between threads is not fixed, so both lists are sorted before comparing; each
    // of the 400 values must arrive exactly once.
    received.sort();
    QStringList expected;
    for (int t = 0; t < threadCount; ++t)
        for (int i = 0; i < perThread; ++i)
            expected.append(QStringLiteral("%1-%2").arg(t).arg(i));
    expected.sort();
    QCOMPARE(received, expected);
}

// QtTest's main with a QCoreApplication; no GUI is needed.
QTEST_GUILESS_MAIN(TestMetricSender)
#include "tst_metricsender.moc"
