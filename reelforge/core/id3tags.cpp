#include "core/id3tags.h"

#include "core/platform/sourcefile.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

constexpr int FooterBytes = 10;
constexpr uchar FooterFlag = 0x10;
constexpr uchar VersionWithFooter = 4;
// Places a walk follows at most: a real file has a tag or two.
constexpr int MostTags = 1000;

// The size the header states, seven bits a byte.
qint64 dataBytes(const uchar *header)
{
    return (qint64(header[6] & 0x7f) << 21) | ((header[7] & 0x7f) << 14) | ((header[8] & 0x7f) << 7)
            | (header[9] & 0x7f);
}

} // namespace

namespace Id3Tags {

bool isHeader(const uchar *header)
{
    return header[0] == 'I' && header[1] == 'D' && header[2] == '3' && header[3] != 0xff
            && header[4] != 0xff && !(header[6] & 0x80) && !(header[7] & 0x80)
            && !(header[8] & 0x80) && !(header[9] & 0x80);
}

qint64 probedTagBytes(const uchar *header)
{
    return HeaderBytes + dataBytes(header) + (header[5] & FooterFlag ? FooterBytes : 0);
}

qint64 mostLeadingBytes(SourceFile &file, const std::function<bool()> &interrupted)
{
    // The most tag bytes read before each place a tag may begin; the places
    // are taken in order, and every tag leads further.
    std::map<qint64, qint64> readBefore{{0, 0}};
    qint64 most = 0;
    int followed = 0;
    while (!readBefore.empty()) {
        const auto [position, bytes] = *readBefore.begin();
        readBefore.erase(readBefore.begin());
        most = std::max(most, bytes);
        if (most > MostLeadingBytes || ++followed > MostTags)
            return std::max(most, MostLeadingBytes + 1);
        if (followed > 1 && interrupted && interrupted())
            return -1;
        uchar header[HeaderBytes];
        if (file.seek(position, SEEK_SET) != position
            || file.read(header, HeaderBytes) != HeaderBytes || !isHeader(header))
            continue;
        const auto reach = [&readBefore, bytes = bytes](qint64 place, qint64 tagBytes) {
            qint64 &before = readBefore[place];
            before = std::max(before, bytes + tagBytes);
        };
        const qint64 tagBytes = HeaderBytes + dataBytes(header);
        reach(position + tagBytes, tagBytes);
        // FFmpeg skips a v2.4 footer only after a tag it could read.
        if (header[3] == VersionWithFooter && (header[5] & FooterFlag))
            reach(position + tagBytes + FooterBytes, tagBytes + FooterBytes);
    }
    return most;
}

} // namespace Id3Tags
