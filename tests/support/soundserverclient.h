#pragma once

#include <QString>

// A client of the sound server this process's PULSE_SERVER names, for what
// pactl cannot do on every server: each call connects, does its one thing
// and leaves, waiting at most a wait's bound.
namespace SoundServerClient {

// Whether the server makes a playback stream on its default sink: a
// PipeWire pulse server takes connections before its session manager
// serves, and until then never makes one. False with the reason in error.
bool makesAStream(QString *error);

// Ends the sink input of that index, as a mixer's kill does.
bool killSinkInput(int index, QString *error);

} // namespace SoundServerClient
