#pragma once

#include "core/avmediafileinfo.h"
#include "core/mediaimportitem.h"

#include <QImage>
#include <QObject>
#include <QSharedPointer>
#include <QSize>
#include <QString>

#include <memory>

struct AVFormatContext;
class PlaylistGate;

// Reads the media facts of queued files off the GUI thread, with a
// thumbnail, and hands them to the items, which take their source and target
// settings, duration and state from them.
//
// Lives on the items' thread and is called there. The probing runs on Qt's
// global thread pool; its results are handed to each item on the item's own
// thread. No pool thread waits on another input: playlist inputs are read
// one at a time (PlaylistGate), in the order handed in whatever thread asks
// first, and one whose turn has not come (another is reading, or a file
// handed in before it is yet to be opened) waits in a line of its own,
// holding no thread, while every other file is read as it comes. A live
// playlist is read as it stands when added, as if it ended there: its card
// shows the segments it then lists. An item cancelled leaves the line, and
// what reads it stops, nothing of it applied. Stopping, on the program's
// way out or when the object is destroyed, drops the items still waiting
// and stops what FFmpeg reads in the probes under way; a probe that was cut
// short leaves its item as it was. Destroying the object waits for them.
class mediaimport : public QObject
{
    Q_OBJECT

public:
    explicit mediaimport(QObject *parent = nullptr);
    ~mediaimport() override;

    // An Importing item gets its source file probed; an item in any other
    // state gets its converted output checked.
    void loadMetaInfo(const QSharedPointer<MediaImportItem> &item);
    // For an item that left the queue: what was handed in for it is not
    // read, or read no further, and its turn at the playlist gate goes to
    // the next, wherever it stood.
    void cancel(const QSharedPointer<MediaImportItem> &item);
    // Ends the import: nothing more is read, and what is added later is
    // not probed.
    void stop();

    // What reads playlist inputs one at a time; a test holds it to stand
    // for a long reading.
    PlaylistGate &playlistGate();

    // Reads the container headers and stream information, without decoding,
    // a live playlist as listed. A file that cannot be read gives the
    // default record.
    static AVMediaFileInfo probe(const QString &path);
    // A frame from 5 % into the file, fitted into maxSize; null on failure.
    static QImage thumbnail(const QString &path, const QSize &maxSize, Qt::AspectRatioMode mode);

private:
    static AVMediaFileInfo probeInput(AVFormatContext *input, const QString &path);

    class Private;
    std::unique_ptr<Private> d;
};
