#pragma once

#include <QByteArray>
#include <QtGlobal>

// What a thread other than the link's own may do with the link's socket
// while the link's thread is held up: look at the socket without taking
// anything from it, and, once the link's thread will never touch it again,
// write to it. Nothing here reads or moves what the socket holds.
namespace LinkSocket {

// A descriptor of the same socket that stays valid when the link's own is
// closed (and its number perhaps given to another file); -1 on failure.
qintptr duplicate(qintptr descriptor);
void close(qintptr descriptor);

// Whether the peer has closed the link or the socket has failed.
bool isClosed(qintptr descriptor);
// Up to maxBytes of what waits on the link to be read, left there.
QByteArray peekPending(qintptr descriptor, int maxBytes);
// Writes all the bytes, waiting at most timeoutMs for the socket to take
// them; false when they did not all go.
bool writeAll(qintptr descriptor, const QByteArray &bytes, int timeoutMs);

} // namespace LinkSocket
