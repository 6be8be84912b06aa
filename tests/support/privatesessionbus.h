#pragma once

// Runs a test inside a session bus of its own (dbus-run-session), which
// knows no services it could start, so that no real file manager can ever
// be reached.
//
//     int main(int argc, char **argv)
//     {
//         if (!PrivateSessionBus::isInside())
//             return PrivateSessionBus::rerunInside(argc, argv);
//         ...
//     }
#include <QByteArray>

namespace PrivateSessionBus {

// A session bus's configuration that knows no services it could start,
// listening at the address given (dbus-daemon's <listen>); empty when its
// template (privatebus.conf.in) cannot be read.
QByteArray configuration(const QByteArray &listen);

// True in the run that the bus started; removes the bus's configuration
// file, which the bus has read by then.
bool isInside();
// Replaces the process by the same test under dbus-run-session; returns
// only on failure, with 1.
int rerunInside(int argc, char **argv);

} // namespace PrivateSessionBus
