/*
 * Logs the media facts gathered for one imported file to the import category, one labelled line
 * per field, with the audio fields only when the file has audio.
 */
#include "avmediafileinfo.h"

#include "core/corelogging.h"

#include <QDebug>

void AVMediaFileInfo::dumpInfo() const
{
    // noquote() and nospace() print strings without quotes or added spaces, so the padded labels
    // line the values up in one column.
    qCInfo(lcImport).noquote().nospace() << "format:         " << format;
    qCInfo(lcImport).noquote().nospace() << "stream count:   " << streamCount;
    qCInfo(lcImport).noquote().nospace() << "duration:       " << duration;
    qCInfo(lcImport).noquote().nospace() << "resolution:     " << resolution;
    qCInfo(lcImport).noquote().nospace() << "framerate:      " << framerate;
    qCInfo(lcImport).noquote().nospace() << "bitrate:        " << bitrate;
    qCInfo(lcImport).noquote().nospace() << "angle:          " << angle;
    qCInfo(lcImport).noquote().nospace() << "has audio:      " << hasAudio;
    qCInfo(lcImport).noquote().nospace() << "frame count:    " << frameCount;
    qCInfo(lcImport).noquote().nospace() << "video codec id: " << videoCodecId;
    // Without audio the dump ends at the video codec, and the three audio lines are left out.
    if (!hasAudio)
        return;
    qCInfo(lcImport).noquote().nospace() << "audio codec id: " << audioCodecId;
    qCInfo(lcImport).noquote().nospace() << "samplerate:     " << samplerate;
    qCInfo(lcImport).noquote().nospace() << "channels:       " << channels;
}
