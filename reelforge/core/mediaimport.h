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

// Reads the media facts of queued files off the GUI thread, with a
// thumbnail, and hands them to the items, which take their source and target
// settings, duration and state from them.
//
// Lives on the items' thread and is called there. The probing runs on Qt's
// global thread pool; its results are handed to each item on the item's own
// thread. Destroying the object drops the items still waiting, stops what
// FFmpeg waits on in the probes under way (a playlist that has not ended)
// and waits for them; a probe that was cut short leaves its item as it was.
class mediaimport : public QObject
{
    Q_OBJECT

public:
    explicit mediaimport(QObject *parent = nullptr);
    ~mediaimport() override;

    // An Importing item gets its source file probed; an item in any other
    // state gets its converted output checked.
    void loadMetaInfo(const QSharedPointer<MediaImportItem> &item);

    // Reads the container headers and stream information, without decoding.
    // A file that cannot be read gives the default record.
    static AVMediaFileInfo probe(const QString &path);
    // A frame from 5 % into the file, fitted into maxSize; null on failure.
    static QImage thumbnail(const QString &path, const QSize &maxSize, Qt::AspectRatioMode mode);

private:
    static AVMediaFileInfo probeInput(AVFormatContext *input, const QString &path);

    class Private;
    std::unique_ptr<Private> d;
};
