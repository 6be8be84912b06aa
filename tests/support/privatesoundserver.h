#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// A PulseAudio server of the test's own, in a temporary folder: one null
// sink ("out", the default), its sockets and pid file in that folder, no
// D-Bus, the module-loading of a user's session left out. start() points this
// process's sound clients (the audio module, pactl) at it alone, without
// autospawn, so a user's own server is never reached. Root runs it as a
// user's server too: PulseAudio only warns that it was not made for that.
//
//     PrivateSoundServer server;
//     QVERIFY2(server.start(), qPrintable(server.error()));
//     server.pactl({"set-default-sink", "out"});
class PrivateSoundServer
{
public:
    PrivateSoundServer();
    // Stops the server.
    ~PrivateSoundServer();

    // Starts the server and waits until it serves; false with the reason in
    // error(), also when the pulseaudio command is missing.
    bool start();
    // Stops the server and waits until it is gone; start() serves again in
    // the same folder, at the same socket.
    void stop();
    // Ends the server at once, as a crash does: its socket file stays, with
    // no one listening on it. start() serves again.
    void crash();
    QString error() const;
    // Stops the server's process where it stands and lets it go on, as a
    // server that hangs and then serves again; its clients stay connected.
    void pause();
    void resume();

    // Runs pactl with the arguments, as a user's mixer would, and waits for
    // it; its standard output, or a null array with the reason in error().
    QByteArray pactl(const QStringList &arguments);
    // The same with pacmd, for what pactl cannot ask (kill-sink-input).
    QByteArray pacmd(const QStringList &arguments);

private:
    QByteArray run(const QString &tool, const QStringList &arguments);

    class Private;
    std::unique_ptr<Private> d;
};
