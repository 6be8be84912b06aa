#include "core/playlistreader.h"

#include "core/platform/sourcefile.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

using Text = PlaylistReader::Text;

constexpr int ScanChunk = 32768; // bytes
// FFmpeg's playlist reader keeps this much of a line and drops the rest; an
// address it makes from a line is no longer either.
constexpr int MostLineLength = 4095; // bytes
// What FFmpeg keeps with each segment for its key's address, besides the
// address itself: the allocator's share of that copy.
constexpr qint64 KeyAddressBytes = 32;
// FFmpeg reads a method name into this many bytes.
constexpr int MostMethodLength = 10;

// ID3v2 tags as FFmpeg skips them before a source's data: one after the
// other, each a header, its data, and for version 4 the footer its flags
// announce.
constexpr int Id3HeaderBytes = 10;
constexpr int Id3FooterBytes = 10;
constexpr uchar Id3FooterFlag = 0x10;
constexpr uchar Id3VersionWithFooter = 4;

// FFmpeg's playlist reader takes nothing else for a playlist.
const QByteArray PlaylistMark = QByteArrayLiteral("#EXTM3U");
// Tags as FFmpeg's playlist reader finds them, at a line's start.
const QByteArray VariantTag = QByteArrayLiteral("#EXT-X-STREAM-INF:");
const QByteArray KeyTag = QByteArrayLiteral("#EXT-X-KEY:");
const QByteArray RenditionTag = QByteArrayLiteral("#EXT-X-MEDIA:");
const QByteArray InitSectionTag = QByteArrayLiteral("#EXT-X-MAP:");
const QByteArray SegmentTag = QByteArrayLiteral("#EXTINF:");
const QByteArray EndTag = QByteArrayLiteral("#EXT-X-ENDLIST");
const QByteArray FileUrlPrefix = QByteArrayLiteral("file:");
// The key methods after which FFmpeg keeps a key's address with each
// segment; after the first it reads segments through its decryption.
const QByteArray DecryptedMethod = QByteArrayLiteral("AES-128");
const QByteArray SampleMethod = QByteArrayLiteral("SAMPLE-AES");

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isId3Header(const uchar *header)
{
    return header[0] == 'I' && header[1] == 'D' && header[2] == '3' && header[3] != 0xff
            && header[4] != 0xff && !(header[6] & 0x80) && !(header[7] & 0x80)
            && !(header[8] & 0x80) && !(header[9] & 0x80);
}

qint64 id3TagBytes(const uchar *header)
{
    const qint64 data = (qint64(header[6]) << 21) | (header[7] << 14) | (header[8] << 7)
            | header[9];
    const bool footer = header[3] == Id3VersionWithFooter && (header[5] & Id3FooterFlag);
    return Id3HeaderBytes + data + (footer ? Id3FooterBytes : 0);
}

// Where the file's data begins past its ID3v2 tags; -1 when the interrupt
// said stop. A run of small tags is walked in chunks, a large one skipped.
qint64 pastId3Tags(SourceFile &file, const std::function<bool()> &interrupted)
{
    QByteArray chunk(ScanChunk, Qt::Uninitialized);
    const auto *buffer = reinterpret_cast<const uchar *>(chunk.constData());
    qint64 chunkStart = 0;
    int count = 0;
    qint64 position = 0;
    for (bool first = true;; first = false) {
        if (position + Id3HeaderBytes > chunkStart + count) {
            if (!first && interrupted && interrupted())
                return -1;
            if (file.seek(position, SEEK_SET) != position)
                return position;
            chunkStart = position;
            count = file.read(reinterpret_cast<uint8_t *>(chunk.data()), ScanChunk);
            if (count < Id3HeaderBytes)
                return position;
        }
        const uchar *header = buffer + (position - chunkStart);
        if (!isId3Header(header))
            return position;
        position += id3TagBytes(header);
    }
}

// One attribute of a tag's list ('METHOD=AES-128,URI="key.bin"'), read as
// FFmpeg reads it: pairs apart by commas or white space, values quoted or
// not; a key named twice takes its last value.
QByteArray attribute(const QByteArray &list, const QByteArray &name)
{
    const QByteArray key = name + '=';
    const int size = list.size();
    QByteArray found;
    int i = 0;
    for (;;) {
        while (i < size && (isSpace(list.at(i)) || list.at(i) == ','))
            ++i;
        const int equals = list.indexOf('=', i);
        if (i >= size || equals < 0)
            return found;
        const bool wanted = list.mid(i, equals + 1 - i) == key;
        QByteArray value;
        i = equals + 1;
        if (i < size && list.at(i) == '"') {
            for (++i; i < size && list.at(i) != '"'; ++i) {
                if (list.at(i) == '\\' && ++i == size)
                    break;
                value.append(list.at(i));
            }
            if (i < size)
                ++i;
        } else {
            for (; i < size && !isSpace(list.at(i)) && list.at(i) != ','; ++i)
                value.append(list.at(i));
        }
        if (wanted)
            found = value.left(MostLineLength);
    }
}

// A scheme as FFmpeg tells one: what comes before a colon that comes before
// any slash, question mark or hash ("http:", "crypto:", "subfile,,...:").
bool hasScheme(const QByteArray &address)
{
    for (const char c : address) {
        if (c == ':')
            return true;
        if (c == '/' || c == '?' || c == '#')
            return false;
    }
    return false;
}

// A path, or FFmpeg's own "file:" spelling of a full one: what the input
// opens.
bool isLocalAddress(const QByteArray &address)
{
    if (address.startsWith(FileUrlPrefix))
        return address.mid(FileUrlPrefix.size()).startsWith('/');
    return !hasScheme(address);
}

// FFmpeg takes a playlist's path for a URL: its path ends at a question
// mark or a hash.
int pathLength(const QByteArray &playlistPath)
{
    for (int i = 0; i < playlistPath.size(); ++i) {
        if (playlistPath.at(i) == '?' || playlistPath.at(i) == '#')
            return i;
    }
    return playlistPath.size();
}

// How FFmpeg makes the address it keeps and opens from one written in the
// playlist at that path: a relative one follows the playlist's folder, a
// bare query its path; nothing else changes. ".." stays as written.
QByteArray resolved(const QByteArray &written, const QByteArray &playlistPath)
{
    if (written.isEmpty() || hasScheme(written) || written.startsWith('/'))
        return written;
    const QByteArray path = playlistPath.left(pathLength(playlistPath));
    if (written.startsWith('?'))
        return path + written;
    return path.left(path.lastIndexOf('/') + 1) + written;
}

// Reads a playlist's lines as FFmpeg does and keeps what they make FFmpeg
// hold.
class LineScanner
{
public:
    LineScanner(const QString &path, int mostNames)
        : m_path(QFile::encodeName(path)), m_mostNames(mostNames)
    {
        m_line.reserve(MostLineLength + 1);
    }

    void scan(const char *data, int size)
    {
        const char *const end = data + size;
        while (data < end) {
            const char *stop = data;
            while (stop < end && *stop != '\n' && *stop != '\r' && *stop != '\0')
                ++stop;
            append(data, int(stop - data));
            if (stop == end)
                return;
            endLine();
            data = stop + 1;
        }
    }

    Text finish()
    {
        endLine();
        m_text.verdict = PlaylistReader::Verdict::Playlist;
        return m_text;
    }

private:
    void append(const char *data, int size)
    {
        m_line.append(data, std::min(size, MostLineLength - int(m_line.size())));
    }

    void endLine()
    {
        while (!m_line.isEmpty() && isSpace(m_line.back()))
            m_line.chop(1);
        if (m_line.isEmpty())
            return;
        if (m_line.startsWith(VariantTag)) {
            ++m_text.playlists;
            m_variantNext = true;
        } else if (m_line.startsWith(KeyTag)) {
            takeKey(m_line.mid(KeyTag.size()));
        } else if (m_line.startsWith(RenditionTag)) {
            ++m_text.playlists;
            keepName(attribute(m_line.mid(RenditionTag.size()), "URI"));
        } else if (m_line.startsWith(InitSectionTag)) {
            const QByteArray address = attribute(m_line.mid(InitSectionTag.size()), "URI");
            if (!address.isEmpty())
                m_text.initSectionBytes += recordBytes(address);
        } else if (m_line.startsWith(EndTag)) {
            m_text.ended = true;
        } else if (m_line.startsWith(SegmentTag)) {
            m_text.namesSegments = true;
            m_segmentNext = true;
        } else if (!m_line.startsWith('#')) {
            // The first line after a tag that is no tag names what it announced.
            if (m_variantNext)
                keepName(m_line);
            if (m_segmentNext)
                takeSegment(m_line);
            m_variantNext = m_segmentNext = false;
        }
        m_line.resize(0);
    }

    void takeKey(const QByteArray &attributes)
    {
        const QByteArray method = attribute(attributes, "METHOD").left(MostMethodLength);
        m_encrypted = method == DecryptedMethod;
        m_keyBytes = m_encrypted || method == SampleMethod
                ? KeyAddressBytes + addressBytes(attribute(attributes, "URI"))
                : 0;
    }

    void keepName(const QByteArray &name)
    {
        if (!name.isEmpty() && m_text.playlistNames.size() < m_mostNames)
            m_text.playlistNames.append(name);
    }

    void takeSegment(const QByteArray &address)
    {
        m_text.segmentBytes += recordBytes(address);
        if (m_text.segmentFault != PlaylistReader::SegmentFault::None)
            return;
        if (!isLocalAddress(address))
            m_text.segmentFault = PlaylistReader::SegmentFault::NotLocal;
        else if (m_encrypted)
            m_text.segmentFault = PlaylistReader::SegmentFault::Encrypted;
        else
            return;
        m_text.faultySegment = address;
    }

    qint64 recordBytes(const QByteArray &address) const
    {
        return PlaylistReader::RecordBytes + addressBytes(address) + m_keyBytes;
    }

    qint64 addressBytes(const QByteArray &written) const
    {
        return std::min(resolved(written, m_path).size(), MostLineLength);
    }

    const QByteArray m_path;
    const int m_mostNames;
    QByteArray m_line;
    bool m_variantNext = false;
    bool m_segmentNext = false;
    // What FFmpeg keeps with each segment for the key named last, and
    // whether it reads the segments through its decryption.
    qint64 m_keyBytes = 0;
    bool m_encrypted = false;
    Text m_text;
};

} // namespace

class PlaylistReader::Private
{
public:
    bool isInterrupted() const { return interrupted && interrupted(); }

    qint64 mostBytes = 0;
    int mostNames = 0;
    std::function<bool()> interrupted;
};

PlaylistReader::PlaylistReader(qint64 mostBytes, int mostNames, std::function<bool()> interrupted)
    : d(std::make_unique<Private>())
{
    d->mostBytes = mostBytes;
    d->mostNames = mostNames;
    d->interrupted = std::move(interrupted);
}

PlaylistReader::~PlaylistReader() = default;

PlaylistReader::Text PlaylistReader::read(SourceFile &file, const QString &path, Start start) const
{
    Text text;
    const qint64 begin = start == Start::PastId3Tags ? pastId3Tags(file, d->interrupted) : 0;
    if (begin < 0) {
        text.verdict = Verdict::Interrupted;
        return text;
    }
    QByteArray chunk(ScanChunk, Qt::Uninitialized);
    auto *buffer = reinterpret_cast<uint8_t *>(chunk.data());
    if (file.seek(begin, SEEK_SET) != begin)
        return text;
    int count = file.read(buffer, PlaylistMark.size());
    if (count != PlaylistMark.size() || !chunk.startsWith(PlaylistMark))
        return text;
    // The mark is all that is read of a file no real playlist is as long as.
    if (file.size() - begin > d->mostBytes) {
        text.verdict = Verdict::TooLarge;
        return text;
    }
    LineScanner scanner(path, d->mostNames);
    while (count > 0) {
        scanner.scan(chunk.constData(), count);
        if (d->isInterrupted()) {
            text.verdict = Verdict::Interrupted;
            return text;
        }
        count = file.read(buffer, chunk.size());
    }
    return scanner.finish();
}

QString PlaylistReader::localPath(const QByteArray &written, const QString &playlistPath)
{
    if (written.startsWith(FileUrlPrefix)) {
        const QByteArray path = written.mid(FileUrlPrefix.size());
        return path.startsWith('/') ? QFile::decodeName(path) : QString();
    }
    if (written.isEmpty() || hasScheme(written))
        return QString();
    return QFile::decodeName(resolved(written, QFile::encodeName(playlistPath)));
}
