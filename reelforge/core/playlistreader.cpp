#include "core/playlistreader.h"

#include "core/id3tags.h"
#include "core/platform/sourcefile.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <string_view>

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

// Where the file's playlist text begins: at the mark, at the first byte or
// past a leading ID3v2 tag as FFmpeg's format probe skips one; -1 for none.
qint64 playlistStart(SourceFile &file)
{
    uchar head[Id3Tags::HeaderBytes];
    const auto readMark = [&file, &head](qint64 at) {
        return file.seek(at, SEEK_SET) == at
                && file.read(head, PlaylistMark.size()) == PlaylistMark.size()
                && QByteArray::fromRawData(reinterpret_cast<const char *>(head), PlaylistMark.size())
                == PlaylistMark;
    };
    if (readMark(0))
        return 0;
    if (file.seek(0, SEEK_SET) != 0 || file.read(head, Id3Tags::HeaderBytes) != Id3Tags::HeaderBytes
        || !Id3Tags::isHeader(head))
        return -1;
    const qint64 past = Id3Tags::probedTagBytes(head);
    return readMark(past) ? past : -1;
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

// The path the input opens for an address as FFmpeg resolved it (resolved()),
// with "file:" taken off as the input takes it off; empty for an address of
// another kind.
QByteArray localPathOf(const QByteArray &address)
{
    if (address.startsWith(FileUrlPrefix)) {
        const QByteArray path = address.mid(FileUrlPrefix.size());
        return path.startsWith('/') ? path : QByteArray();
    }
    if (address.isEmpty() || hasScheme(address))
        return QByteArray();
    return address;
}

// Reads a playlist's lines as FFmpeg does and keeps what they make FFmpeg
// hold.
class LineScanner
{
public:
    LineScanner(const QString &path, int mostNames, int mostListed)
        : m_path(QFile::encodeName(path)), m_mostNames(mostNames), m_mostListed(mostListed)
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
            m_variant = variantOf(m_line.mid(VariantTag.size()));
        } else if (m_line.startsWith(KeyTag)) {
            takeKey(m_line.mid(KeyTag.size()));
        } else if (m_line.startsWith(RenditionTag)) {
            ++m_text.playlists;
            const QByteArray attributes = m_line.mid(RenditionTag.size());
            const QByteArray name = attribute(attributes, "URI");
            keepName(name);
            if (!name.isEmpty() && m_text.renditions.size() < m_mostNames)
                m_text.renditions.append(
                        {attribute(attributes, "TYPE"), attribute(attributes, "GROUP-ID"), name});
        } else if (m_line.startsWith(InitSectionTag)) {
            const QByteArray address = attribute(m_line.mid(InitSectionTag.size()), "URI");
            if (!address.isEmpty()) {
                const QByteArray opened = resolved(address, m_path);
                m_text.initSectionBytes += recordBytes(opened);
                list(opened);
            }
        } else if (m_line.startsWith(EndTag)) {
            m_text.ended = true;
        } else if (m_line.startsWith(SegmentTag)) {
            m_text.namesSegments = true;
            m_segmentNext = true;
        } else if (!m_line.startsWith('#')) {
            // The first line after a tag that is no tag names what it announced.
            if (m_variantNext) {
                keepName(m_line);
                if (m_text.variants.size() < m_mostNames) {
                    m_variant.name = m_line;
                    m_text.variants.append(m_variant);
                }
            }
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
                ? KeyAddressBytes + addressBytes(resolved(attribute(attributes, "URI"), m_path))
                : 0;
    }

    // FFmpeg reads a variant's attributes anew at each of its tags.
    static PlaylistReader::Variant variantOf(const QByteArray &attributes)
    {
        PlaylistReader::Variant variant;
        // Read as atoi() reads it: the leading digits.
        const QByteArray bandwidth = attribute(attributes, "BANDWIDTH");
        for (int i = 0; i < bandwidth.size() && bandwidth.at(i) >= '0' && bandwidth.at(i) <= '9'
             && variant.bandwidth < std::numeric_limits<int>::max();
             ++i)
            variant.bandwidth = variant.bandwidth * 10 + (bandwidth.at(i) - '0');
        variant.audioGroup = attribute(attributes, "AUDIO");
        variant.videoGroup = attribute(attributes, "VIDEO");
        variant.subtitlesGroup = attribute(attributes, "SUBTITLES");
        return variant;
    }

    void keepName(const QByteArray &name)
    {
        if (!name.isEmpty() && m_text.playlistNames.size() < m_mostNames)
            m_text.playlistNames.append(name);
    }

    void takeSegment(const QByteArray &address)
    {
        const QByteArray opened = resolved(address, m_path);
        m_text.segmentBytes += recordBytes(opened);
        if (!m_encrypted)
            list(opened);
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

    // The file FFmpeg opens by that resolved address, when the input opens
    // it, is listed.
    void list(const QByteArray &opened)
    {
        const QByteArray path = localPathOf(opened.left(MostLineLength));
        if (path.isEmpty())
            return;
        PlaylistReader::Listing &listed = m_text.listed;
        listed.keys.push_back(PlaylistReader::keyOf(path));
        if (listed.first.size() < m_mostListed && !listed.first.contains(path))
            listed.first.append(path);
    }

    // Of an address as FFmpeg resolved it.
    qint64 recordBytes(const QByteArray &opened) const
    {
        return PlaylistReader::RecordBytes + addressBytes(opened) + m_keyBytes;
    }

    static qint64 addressBytes(const QByteArray &opened)
    {
        return std::min(opened.size(), MostLineLength);
    }

    const QByteArray m_path;
    const int m_mostNames;
    const int m_mostListed;
    QByteArray m_line;
    bool m_variantNext = false;
    bool m_segmentNext = false;
    // The attributes of the variant tag read last.
    PlaylistReader::Variant m_variant;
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

    int mostNames = 0;
    int mostListed = 0;
    std::function<bool()> interrupted;
};

PlaylistReader::PlaylistReader(int mostNames, int mostListed, std::function<bool()> interrupted)
    : d(std::make_unique<Private>())
{
    d->mostNames = mostNames;
    d->mostListed = mostListed;
    d->interrupted = std::move(interrupted);
}

PlaylistReader::~PlaylistReader() = default;

PlaylistReader::Text PlaylistReader::read(SourceFile &file, const QString &path,
                                          qint64 mostBytes) const
{
    Text text;
    const qint64 start = playlistStart(file);
    if (start < 0)
        return text;
    text.start = start;
    text.bytes = std::max<qint64>(0, file.size() - start);
    // The mark is all that is read of a text too long.
    if (text.bytes > mostBytes) {
        text.verdict = Verdict::TooLarge;
        return text;
    }
    QByteArray chunk(ScanChunk, Qt::Uninitialized);
    auto *buffer = reinterpret_cast<uint8_t *>(chunk.data());
    if (file.seek(start, SEEK_SET) != start)
        return text;
    LineScanner scanner(path, d->mostNames, d->mostListed);
    for (int count = file.read(buffer, chunk.size()); count > 0;
         count = file.read(buffer, chunk.size())) {
        scanner.scan(chunk.constData(), count);
        if (d->isInterrupted()) {
            text.verdict = Verdict::Interrupted;
            return text;
        }
    }
    Text scanned = scanner.finish();
    scanned.start = text.start;
    scanned.bytes = text.bytes;
    return scanned;
}

QString PlaylistReader::localPath(const QByteArray &written, const QString &playlistPath)
{
    const QByteArray path = localPathOf(resolved(written, QFile::encodeName(playlistPath)));
    return path.isEmpty() ? QString() : QFile::decodeName(path);
}

quint64 PlaylistReader::keyOf(const QByteArray &path)
{
    static_assert(sizeof(std::size_t) == sizeof(quint64), "a 64-bit hash");
    return std::hash<std::string_view>()(std::string_view(path.constData(), size_t(path.size())));
}
