/*
 * Builds one text line from what the import reads of a file, so two builds can be compared by
 * string equality. It probes the file for its video, audio and format details and asks for a
 * thumbnail that fits 320x320 with the aspect kept. The thumbnail's raw pixel bytes are hashed
 * with SHA-1, so two lines match only if the pixels match byte for byte.
 */
#pragma once

#include "core/mediaimport.h"

#include <QCryptographicHash>
#include <QImage>
#include <QString>

// One line of what the import reads of a file, its thumbnail's bytes
// included, for comparing two builds of the import.
inline QByteArray mediaSummary(const QString &path)
{
    const AVMediaFileInfo info = mediaimport::probe(path);
    const QImage thumbnail = mediaimport::thumbnail(path, QSize(320, 320), Qt::KeepAspectRatio);
    // fromRawData does not copy, so pixels points into the thumbnail's buffer; that buffer lives
    // until the function returns, after the hash is taken.
    const QByteArray pixels = QByteArray::fromRawData(reinterpret_cast<const char *>(
                                                              thumbnail.constBits()),
                                                      int(thumbnail.sizeInBytes()));
    return QStringLiteral("%1 %2x%3 %4 fps %5 angle %6 duration %7 | %8 %9 Hz %10 ch | %11x%12 %13")
            .arg(info.videoCodecName)
            .arg(info.resolution.width())
            .arg(info.resolution.height())
            .arg(info.format)
            .arg(info.framerate)
            .arg(info.angle)
            .arg(info.duration)
            .arg(info.audioCodecName)
            .arg(info.samplerate)
            .arg(info.channels)
            .arg(thumbnail.width())
            .arg(thumbnail.height())
            .arg(QString::fromLatin1(
                    QCryptographicHash::hash(pixels, QCryptographicHash::Sha1).toHex()))
            .toUtf8();
}
