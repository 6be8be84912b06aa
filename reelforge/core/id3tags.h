#pragma once

#include <QtGlobal>

#include <functional>

class SourceFile;

// ID3v2 tags before a file's data, as FFmpeg meets them: its format probe
// looks past the first tag alone, while an input reads every tag that
// follows the one before it, keeping their pictures until the input is open.
// Where a tag's data ends is known only to FFmpeg's reading of it (a v2.4
// footer counts unless the tag is damaged), so each tag is taken to end at
// either place.
namespace Id3Tags {

constexpr int HeaderBytes = 10;
// Far more than the tags of any real file hold (cover and chapter pictures).
constexpr qint64 MostLeadingBytes = qint64(32) << 20;

// Whether the ten bytes begin a tag, as FFmpeg matches one.
bool isHeader(const uchar *header);
// The bytes of the tag the header begins, as FFmpeg's format probe counts
// them: a footer whenever the flags name one.
qint64 probedTagBytes(const uchar *header);

// The most bytes the tags before the file's data take in any reading of
// them; past MostLeadingBytes, or past more tags than any file carries, the
// walk stops there and a larger count is returned. -1 when the interrupt
// said stop. The file's position is left anywhere.
qint64 mostLeadingBytes(SourceFile &file, const std::function<bool()> &interrupted);

} // namespace Id3Tags
