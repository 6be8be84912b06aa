#pragma once

#include <QString>
#include <QVector>

#include <memory>

// A mixer's view of the streams (sink inputs) of the sound server this
// process's PULSE_SERVER names, as they come and change: subscribed to
// them, it asks the server about each one the moment it hears of it, and
// keeps every answer in the order the server gave them. Each answer is the
// stream's state when the server answered, so the first of a stream is the
// level a mixer shows for it first. Runs on a main loop thread of its own.
//
//     SinkInputWatch watch;
//     QVERIFY2(watch.start(), qPrintable(watch.error()));
//     ... a program plays ...
//     const auto reports = watch.reportsOf(program.processId());
class SinkInputWatch
{
public:
    struct Report
    {
        int index = -1;
        // The loudest channel, in the server's steps (65536 full).
        int volume = -1;
        bool mute = false;
    };

    SinkInputWatch();
    // Leaves the server.
    ~SinkInputWatch();

    // Connects and subscribes, within a wait's bound: every stream made from
    // then on is reported. False with the reason in error().
    bool start();
    QString error() const;

    // The answers so far about the streams of that process, in order.
    QVector<Report> reportsOf(qint64 processId) const;

private:
    class Private;
    std::unique_ptr<Private> d;
};
