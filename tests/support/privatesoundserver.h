#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// A sound server of the test's own, in a temporary folder, as a desktop
// runs it: PulseAudio, or PipeWire with WirePlumber and its pulse server.
// Either has one null sink ("out", the default), its sockets, runtime,
// state and configuration in that folder, and no autospawn. PulseAudio runs
// without D-Bus and the module-loading of a user's session; PipeWire with a
// session bus of its own, which can start no service, and WirePlumber with
// fresh state and no device monitor. start() points this process's sound
// clients (the audio module, pactl) at it alone, so a user's own server is
// never reached. Root runs it as a user's server too: both only warn that
// they were not made for that.
//
// Its programs end with this process, however that ends, and are watched:
// once one ends by itself, every call fails at once with its name, how it
// ended and the end of its log (until start() again), and so does the test
// function running, which ends the waits of waitbound.h.
//
// The kind is REEL_SOUND_SERVER's, "pulseaudio" (the default) or
// "pipewire": the sound tests run as a CTest entry under each.
//
//     PrivateSoundServer server;
//     QVERIFY2(server.start(), qPrintable(server.error()));
//     server.pactl({"set-default-sink", "out"});
class PrivateSoundServer
{
public:
    enum class Kind { PulseAudio, PipeWire };

    PrivateSoundServer();
    explicit PrivateSoundServer(Kind kind);
    // Stops the server.
    ~PrivateSoundServer();

    // REEL_SOUND_SERVER's kind; PulseAudio when it is unset.
    static Kind kindFromEnvironment();
    Kind kind() const;

    // Starts the server and waits until it makes a stream; false with the
    // reason in error(), also when a program it needs is missing.
    bool start();
    // Stops the server and waits until it is gone; start() serves again in
    // the same folder, at the same socket, with the state it kept. False,
    // with the reason, when one of its programs had ended before or does
    // not end.
    bool stop();
    // Ends the server at once, as a crash does: its socket file stays, with
    // no one listening on it. start() serves again. False as stop() is.
    bool crash();
    QString error() const;
    // Stops the server's process that clients talk to where it stands, and
    // lets it go on, as a server that hangs and then serves again; its
    // clients stay connected. Each returns once the process is stopped, or
    // runs again; false with the reason otherwise.
    bool pause();
    bool resume();

    // Runs pactl with the arguments, as a user's mixer would, and waits for
    // it; its standard output, or a null array with the reason in error().
    QByteArray pactl(const QStringList &arguments);
    // Ends the sink input of that index, as a mixer's kill does, and returns
    // once the server reports it gone.
    bool killSinkInput(int index);

private:
    class Private;
    std::unique_ptr<Private> d;
};
