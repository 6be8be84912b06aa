#pragma once

#include "core/playlistreader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class SourceFile;

// The files of an input's live playlists as they stood when the input read
// each playlist: the playlist itself and the files it lists (segments and
// initialisation sections), opened then through SourceFile, with its checks,
// and read from those descriptors from then on. A writer that deletes or
// replaces one afterwards changes nothing of what the input reads, as a
// deleted file stays readable through an open descriptor. A reading beside
// the input, or of it from its start, shares them and so reads the same.
//
// Of an HLS master only the playlists of the variant the input reads are
// held, once it is chosen; the others are read as they stand, as FFmpeg
// opens them. At most MostHeld files are held, the first listed: a file
// listed past them, or one that could not be opened when its playlist was
// read, is passed over, as in a playlist that ended.
//
// Thread-safe: the inputs sharing it (a preview's picture and sound) are
// read on threads of their own.
class HeldSegments
{
public:
    // A live window lists a handful of segments; the bound keeps a list of
    // thousands from taking the process's descriptors. Each reader of a
    // source (the worker, a preview's decoders, a thumbnail, the import)
    // holds at most this many.
    static constexpr int MostHeld = 32;

    enum class Listed { No, Held, PassedOver };

    HeldSegments();
    ~HeldSegments();

    HeldSegments(const HeldSegments &) = delete;
    HeldSegments &operator=(const HeldSegments &) = delete;

    // The variant of an HLS master that the inputs sharing this read: its
    // index among the master's variant lines, and the paths its playlist and
    // renditions are opened by. Only the first choice counts.
    void chooseVariant(int index, const QList<QByteArray> &playlists);
    // The index chosen; -1 while none is.
    int chosenVariant() const;

    // A live playlist just read, opened by that path, and the files it
    // lists: the playlist and each listed file not held yet are opened
    // while fewer than MostHeld are held. Those past them are passed over.
    // A playlist of a variant not chosen is not held, nor are its files.
    void hold(const QByteArray &path, const SourceFile &playlist,
              const PlaylistReader::Listing &listing);

    // What the input reads for a file it opens by that path: Held, with file
    // reading a copy of the held one from its start; PassedOver, with why in
    // the user's words and FFmpeg's code (each where given), for a listed
    // file not held, or whose copy failed; No for any other file, which is
    // opened as it stands.
    Listed open(const QByteArray &path, SourceFile &file, QString *why = nullptr,
                int *error = nullptr) const;

private:
    class Private;
    std::unique_ptr<Private> const d;
};
