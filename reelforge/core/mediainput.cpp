#include "core/mediainput.h"

#include "core/corelogging.h"
#include "core/heldsegments.h"
#include "core/id3tags.h"
#include "core/mediautils.h"
#include "core/nestedplaylists.h"
#include "core/platform/sourcefile.h"
#include "core/playlistgate.h"
#include "core/playlistreader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace MediaInput {

namespace {

constexpr int SourceBufferSize = 32768; // bytes, as FFmpeg reads files itself
// The protocols a demuxer may open files with past io_open: none, since
// such an open (a concat list's, a VobSub index's) gets none of the checks
// below and waits on a pipe for good. No protocol has this name.
constexpr char NoProtocol[] = "none";
constexpr char FileUrlPrefix[] = "file:";
// FFmpeg's HLS demuxer: the one that reads playlists.
constexpr char HlsFormatName[] = "hls";
// What ends a live playlist read as listed, past its last line.
constexpr char EndMark[] = "\n#EXT-X-ENDLIST\n";
// How far the streams' information is read of a source whose picture or
// sound FFmpeg's default reading (5 s, 7 s of a transport stream) did not
// reach: far enough for a stream that starts half a minute after the other,
// and no further than this many bytes, so that a large file with a stream
// that never starts still opens in a moment.
constexpr int64_t LateStreamAnalyzeDuration = 60 * int64_t(AV_TIME_BASE);
constexpr int64_t LateStreamProbeBytes = 128 * 1024 * 1024;

// A format context not yet given to avformat_open_input, which frees it on
// failure.
struct UnopenedContextDeleter
{
    void operator()(AVFormatContext *context) const { avformat_free_context(context); }
};
using UnopenedContextPtr = std::unique_ptr<AVFormatContext, UnopenedContextDeleter>;

// What an input reads besides its source: the interrupt it was opened with,
// the playlists it read and the files its live ones list, the first file it
// was refused, and what ends it. The format context points to it; its
// source's I/O context owns it.
struct InputState
{
    InputState(const Interrupt &interrupted, const PlaylistReading &reading,
               std::shared_ptr<HeldSegments> held, InputState *reportTo)
        : interrupted(interrupted), reading(reading), held(std::move(held)), reportTo(reportTo),
          playlists(interrupted)
    { }
    // A reading beside another input tells that input why it gave up.
    ~InputState()
    {
        if (reportTo && givesUp() && !problem().isEmpty())
            reportTo->refuse(error(), problem());
    }

    bool isInterrupted() const { return interrupted && interrupted(); }
    // A refused playlist or file's tags end the input: FFmpeg's waits end
    // and so does every later open. A segment refused is passed over.
    bool givesUp() const { return refusalError < 0 || playlists.error() < 0; }
    // Why the input cannot be read on, in the user's words; empty while it can.
    QString problem() const
    {
        if (refusalError < 0)
            return refusal;
        if (!playlists.refusal().isEmpty())
            return playlists.refusal();
        if (refusedName.isEmpty())
            return QString();
        return QCoreApplication::translate("MediaInput", "%1 (%2, which it names)")
                .arg(refusedProblem, refusedName);
    }
    int error() const
    {
        if (refusalError < 0)
            return refusalError;
        return playlists.error() < 0 ? playlists.error() : refusedError;
    }
    // Ends the input; the first reason stays.
    void refuse(int code, const QString &why)
    {
        if (refusalError < 0 || playlists.error() < 0)
            return;
        refusalError = code;
        refusal = why;
    }
    // The first file refused is the one named.
    void noteRefused(const QString &name, const QString &problem, int error)
    {
        if (!refusedName.isEmpty())
            return;
        refusedName = name;
        refusedProblem = problem;
        refusedError = error;
    }
    // A playlist just judged may name a segment that is never read.
    void noteFaultySegment()
    {
        if (!playlists.faultySegment().isEmpty())
            noteRefused(playlists.faultySegment(), playlists.faultySegmentProblem(),
                        AVERROR(EINVAL));
    }

    Interrupt interrupted;
    PlaylistReading reading;
    PlaylistGate::Pass pass;
    // Shared with the readings beside the input and of it again.
    std::shared_ptr<HeldSegments> held;
    InputState *reportTo;
    NestedPlaylists playlists;
    QString refusal;
    int refusalError = 0;
    QString refusedName;
    QString refusedProblem;
    int refusedError = 0;
    // The source's variants and renditions, when it is an HLS master, and
    // its path, which their names are read from.
    QList<PlaylistReader::Variant> variants;
    QList<PlaylistReader::Rendition> renditions;
    QString masterPath;
    // The picture and sound of the variant the input reads; -1 for all.
    int keptVideo = -1;
    int keptAudio = -1;
    // A playlist it read names an initialisation section: its segments are
    // fragmented MP4.
    bool fragmentedSegments = false;
};

// The opaque value of each I/O context made here: the opened file, and for
// an input's source the input's state.
struct SourceIoData
{
    SourceFile file;
    std::unique_ptr<InputState> state;
    // For a playlist, the input it is read for, whose interrupt each read
    // asks: the source's own state, or the one of the source the file was
    // opened beside, which outlives it.
    const InputState *playlistOf = nullptr;
    // Where FFmpeg's reading begins: a playlist's text, past what precedes
    // it.
    qint64 start = 0;
    // Read once the file's end is reached: the end mark of a live playlist
    // read as listed. How much of it was read, from that end on.
    QByteArray tail;
    int tailRead = 0;
};

// Judges the leading tags of a file just opened for the input before FFmpeg
// reads any of it: false when it ends the input (they would have FFmpeg
// hold more than any real file carries, or the reading was stopped), which
// the state tells.
bool admitTags(InputState &state, SourceIoData &data, const QString &path,
               NestedPlaylists::Opening opening)
{
    if (state.givesUp())
        return false;
    const qint64 tagBytes = Id3Tags::mostLeadingBytes(data.file, state.interrupted);
    if (tagBytes < 0) {
        state.refuse(AVERROR_EXIT, QString());
        return false;
    }
    if (tagBytes > Id3Tags::MostLeadingBytes) {
        state.refuse(AVERROR_INVALIDDATA,
                     opening == NestedPlaylists::Opening::Source
                             ? QCoreApplication::translate("MediaInput", "its tags are too large")
                             : QCoreApplication::translate("MediaInput",
                                                           "tags too large (%1, which it names)")
                                       .arg(QFileInfo(path).fileName()));
        return false;
    }
    return true;
}

// The variant of its source master that the input reads, told from the
// master's text when the first of its media playlists is read, before
// anything of it is held, by the rule open() states: the bit rate a
// fragmented MP4 segment's header states is the one the master's bandwidth
// is written from. The variant's own playlist and those of the renditions
// it reads are held; the others are not.
void chooseVariant(InputState &state)
{
    if (state.variants.isEmpty() || state.held->chosenVariant() >= 0)
        return;
    int chosen = 0;
    if (state.playlists.judgedInitSection()) {
        for (int i = 1; i < state.variants.size(); ++i) {
            if (state.variants.at(i).bandwidth > state.variants.at(chosen).bandwidth)
                chosen = i;
        }
    }
    const PlaylistReader::Variant &variant = state.variants.at(chosen);
    QList<QByteArray> playlists;
    const auto add = [&playlists, &state](const QByteArray &name) {
        const QString path = PlaylistReader::localPath(name, state.masterPath);
        if (!path.isEmpty())
            playlists.append(QFile::encodeName(path));
    };
    add(variant.name);
    for (const PlaylistReader::Rendition &rendition : qAsConst(state.renditions)) {
        const QByteArray &group = rendition.type == "AUDIO" ? variant.audioGroup
                : rendition.type == "VIDEO"                 ? variant.videoGroup
                : rendition.type == "SUBTITLES"             ? variant.subtitlesGroup
                                                            : QByteArray();
        if (!group.isEmpty() && rendition.group == group)
            add(rendition.name);
    }
    state.held->chooseVariant(chosen, playlists);
}

// Judges a file just opened for the input as a playlist, before FFmpeg
// reads any of it: false when it is refused or the reading was stopped,
// which the state tells. A playlist admitted asks the input's interrupt at
// each read and is read from where it was judged; a live one is read as
// listed, ending with the end mark, and it and the files it lists are held
// as they are now.
bool admitPlaylist(InputState &state, SourceIoData &data, const QString &path,
                   NestedPlaylists::Opening opening)
{
    if (state.givesUp())
        return false;
    state.playlists.refusalOf(data.file, path, opening);
    if (state.playlists.error() < 0)
        return false;
    state.noteFaultySegment();
    if (state.playlists.judgedPlaylist()) {
        data.playlistOf = &state;
        data.start = state.playlists.playlistStart();
        state.fragmentedSegments = state.fragmentedSegments || state.playlists.judgedInitSection();
        if (opening == NestedPlaylists::Opening::Source) {
            state.variants = state.playlists.judgedVariants();
            state.renditions = state.playlists.judgedRenditions();
            state.masterPath = path;
        } else if (state.playlists.judgedVariants().isEmpty()) {
            chooseVariant(state);
        }
        if (state.playlists.judgedLive()) {
            data.tail = QByteArray(EndMark);
            state.held->hold(QFile::encodeName(path), data.file,
                             state.playlists.judgedLiveListing());
        }
    }
    return true;
}

bool admitFile(InputState &state, SourceIoData &data, const QString &path,
               NestedPlaylists::Opening opening)
{
    return admitTags(state, data, path, opening) && admitPlaylist(state, data, path, opening);
}

// FFmpeg's read and seek callbacks on a SourceFile; its codes are negative
// errno values, which FFmpeg's are too. FFmpeg reads a playlist to its end
// without asking the interrupt, so each read of one asks it.
int readSource(void *opaque, uint8_t *buffer, int size)
{
    auto *data = static_cast<SourceIoData *>(opaque);
    if (data->playlistOf && data->playlistOf->isInterrupted())
        return AVERROR_EXIT;
    const int count = data->file.read(buffer, size);
    if (count != 0)
        return count;
    const int tailCount = std::min(size, int(data->tail.size()) - data->tailRead);
    if (tailCount <= 0)
        return AVERROR_EOF;
    std::memcpy(buffer, data->tail.constData() + data->tailRead, size_t(tailCount));
    data->tailRead += tailCount;
    return tailCount;
}

// FFmpeg's positions count from the data's start. The tail is read again
// after any move: FFmpeg reads a playlist once, from its start.
int64_t seekSource(void *opaque, int64_t offset, int whence)
{
    auto *data = static_cast<SourceIoData *>(opaque);
    const auto fromStart = [data](int64_t position) {
        return position < 0 ? position : position - data->start;
    };
    if (whence & AVSEEK_SIZE) {
        const int64_t size = data->file.size();
        return size < 0 ? size : fromStart(size) + data->tail.size();
    }
    whence &= ~AVSEEK_FORCE;
    if (whence == SEEK_SET)
        offset += data->start;
    data->tailRead = 0;
    return fromStart(data->file.seek(offset, whence));
}

// FFmpeg may have replaced the buffer it was given while it probed.
void freeSourceIo(AVIOContext *io)
{
    if (!io || io->read_packet != readSource)
        return;
    delete static_cast<SourceIoData *>(io->opaque);
    av_free(io->buffer);
    io->buffer = nullptr;
    avio_context_free(&io);
}

struct SourceIoDeleter
{
    void operator()(AVIOContext *io) const { freeSourceIo(io); }
};
using SourceIoPtr = std::unique_ptr<AVIOContext, SourceIoDeleter>;

// The I/O context FFmpeg reads an opened file through, from the data's
// start; it owns the data.
SourceIoPtr sourceIo(std::unique_ptr<SourceIoData> data)
{
    if (data->file.seek(data->start, SEEK_SET) != data->start)
        return nullptr;
    auto *buffer = static_cast<unsigned char *>(av_malloc(SourceBufferSize));
    if (!buffer)
        return nullptr;
    AVIOContext *io = avio_alloc_context(buffer, SourceBufferSize, 0, data.get(), readSource,
                                         nullptr, seekSource);
    if (!io) {
        av_free(buffer);
        return nullptr;
    }
    data.release();
    return SourceIoPtr(io);
}

int checkInterrupt(void *opaque)
{
    const auto *state = static_cast<const InputState *>(opaque);
    return state->isInterrupted() || state->givesUp() ? 1 : 0;
}

// The state of an input opened by open(); null for any other.
InputState *stateOf(const AVFormatContext *input)
{
    if (!input || input->interrupt_callback.callback != checkInterrupt)
        return nullptr;
    return static_cast<InputState *>(input->interrupt_callback.opaque);
}

// A file that a demuxer opens beside its source (a playlist's segments, a
// playlist again) is opened as the source is: a local file by its full
// path, without waiting, and only a readable regular file. A demuxer may
// open files in a loop that never asks the interrupt (an HLS master that
// names itself), so each open asks it, and once the input gives up every
// open fails.
int openNestedFile(AVFormatContext *context, AVIOContext **pb, const char *url, int flags,
                   AVDictionary **)
{
    auto *state = static_cast<InputState *>(context->opaque);
    if (state && state->isInterrupted())
        return AVERROR_EXIT;
    if (state && state->givesUp())
        return state->error();
    QByteArray localPath(url);
    if (localPath.startsWith(FileUrlPrefix))
        localPath.remove(0, int(sizeof FileUrlPrefix) - 1);
    const QString path = QFile::decodeName(localPath);
    auto data = std::make_unique<SourceIoData>();
    QString problem;
    int error = 0;
    const HeldSegments::Listed listed = state && !(flags & AVIO_FLAG_WRITE)
            ? state->held->open(localPath, data->file, &problem, &error)
            : HeldSegments::Listed::No;
    if (flags & AVIO_FLAG_WRITE) {
        problem = QCoreApplication::translate("MediaInput", "a file to write");
        error = AVERROR(EPERM);
    } else if (listed == HeldSegments::Listed::No && !data->file.open(path)) {
        problem = data->file.problem();
        error = data->file.error();
    }
    if (!problem.isEmpty()) {
        qCWarning(lcDecoder).noquote()
                << (listed == HeldSegments::Listed::PassedOver ? "Passed over" : "Refused to open")
                << path << "for" << context->url << "-" << problem;
        // A URL (FFmpeg's own "crypto:" one) is named whole, a path by its file.
        if (state)
            state->noteRefused(SourceFile::isFullPath(path) ? QFileInfo(path).fileName() : path,
                               problem, error);
        return error;
    }
    if (state && !admitFile(*state, *data, path, NestedPlaylists::Opening::Nested)) {
        const QString refusal = state->problem();
        if (!refusal.isEmpty())
            qCWarning(lcDecoder).noquote()
                    << "Refused to open" << path << "for" << context->url << "-" << refusal;
        return state->error();
    }
    SourceIoPtr io = sourceIo(std::move(data));
    if (!io)
        return AVERROR(ENOMEM);
    *pb = io.release();
    return 0;
}

int closeNestedFile(AVFormatContext *, AVIOContext *pb)
{
    freeSourceIo(pb);
    return 0;
}

} // namespace

QString Opened::why() const
{
    if (!fileProblem.isEmpty())
        return fileProblem;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof(text));
    return QString::fromUtf8(text);
}

void Opened::logFailure(const QString &path) const
{
    if (streamInfoFailed)
        qCCritical(lcDecoder).noquote()
                << "Cannot find stream information:" << path << "-" << why();
    else
        qCCritical(lcDecoder).noquote() << "Cannot open input file:" << path << "-" << why();
}

namespace {

bool isPlaylistFormat(const AVInputFormat *format)
{
    return format && std::strcmp(format->name, HlsFormatName) == 0;
}

// The demuxer FFmpeg chooses for the file, probed as FFmpeg probes an input
// it is given no format for: from the first byte, on an I/O context of its
// own, the path serving its guess by extension. Null, and the code in
// error, when none fits.
const AVInputFormat *probedFormat(SourceIoData &data, const QString &path, void *logContext,
                                  int *error)
{
    // A probe reads a megabyte at most: it need not ask the interrupt.
    const qint64 start = std::exchange(data.start, 0);
    const InputState *playlistOf = std::exchange(data.playlistOf, nullptr);
    auto *buffer = static_cast<unsigned char *>(av_malloc(SourceBufferSize));
    AVIOContext *io = buffer && data.file.seek(0, SEEK_SET) == 0
            ? avio_alloc_context(buffer, SourceBufferSize, 0, &data, readSource, nullptr, seekSource)
            : nullptr;
    const AVInputFormat *format = nullptr;
    if (!io) {
        av_free(buffer);
        *error = AVERROR(ENOMEM);
    } else {
        *error = av_probe_input_buffer2(io, &format, QFile::encodeName(path).constData(),
                                        logContext, 0, 0);
        // The probe may have replaced the buffer.
        av_free(io->buffer);
        avio_context_free(&io);
    }
    data.start = start;
    data.playlistOf = playlistOf;
    return *error < 0 ? nullptr : format;
}

// How av_find_best_stream ranks streams before any was decoded: by their
// disposition, then their bit rate; the first of equals.
int rankedFirst(const AVFormatContext *input, AVMediaType type,
                const std::vector<unsigned> &candidates)
{
    const auto disposition = [](const AVStream *stream) {
        return int(!(stream->disposition
                     & (AV_DISPOSITION_HEARING_IMPAIRED | AV_DISPOSITION_VISUAL_IMPAIRED)))
                + int(bool(stream->disposition & AV_DISPOSITION_DEFAULT));
    };
    int best = -1;
    for (const unsigned index : candidates) {
        const AVStream *stream = input->streams[index];
        if (stream->codecpar->codec_type != type
            || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (best >= 0) {
            const AVStream *leader = input->streams[best];
            const int rank = disposition(stream) - disposition(leader);
            if (rank < 0 || (rank == 0 && stream->codecpar->bit_rate <= leader->codecpar->bit_rate))
                continue;
        }
        best = int(index);
    }
    return best;
}

std::vector<unsigned> streamsOf(const AVProgram *program)
{
    return program ? std::vector<unsigned>(program->stream_index,
                                           program->stream_index + program->nb_stream_indexes)
                   : std::vector<unsigned>();
}

// The program FFmpeg's HLS demuxer made of the variant the input holds, of
// a live master: one for each variant line, numbered in their order.
const AVProgram *heldVariant(const AVFormatContext *input, const InputState &state)
{
    const int chosen = state.held->chosenVariant();
    if (chosen < 0 || !state.playlists.isLive())
        return nullptr;
    for (unsigned i = 0; i < input->nb_programs; ++i) {
        if (input->programs[i]->id == chosen)
            return input->programs[i];
    }
    return nullptr;
}

// An HLS master makes a program of each variant, and FFmpeg would decode
// the pictures of every one while it reads their streams' information. The
// input reads one variant, by the rule open() states: of a live master the
// one it holds. Every other stream is discarded, and the demuxer reads no
// playlist whose streams all are.
void keepOneVariant(AVFormatContext *input, InputState &state)
{
    std::vector<unsigned> all(input->nb_streams);
    std::iota(all.begin(), all.end(), 0u);
    const AVProgram *held = heldVariant(input, state);
    int video = held ? rankedFirst(input, AVMEDIA_TYPE_VIDEO, streamsOf(held)) : -1;
    if (held && video < 0 && rankedFirst(input, AVMEDIA_TYPE_AUDIO, streamsOf(held)) < 0)
        held = nullptr;
    if (!held)
        video = rankedFirst(input, AVMEDIA_TYPE_VIDEO, all);
    const AVProgram *variant = held ? held
            : video >= 0            ? av_find_program_from_stream(input, nullptr, video)
                                    : nullptr;
    int audio = variant ? rankedFirst(input, AVMEDIA_TYPE_AUDIO, streamsOf(variant)) : -1;
    if (audio < 0)
        audio = rankedFirst(input, AVMEDIA_TYPE_AUDIO, all);
    if (!held && video < 0 && audio >= 0)
        variant = av_find_program_from_stream(input, nullptr, audio);
    if (video < 0 && audio < 0)
        return;
    std::vector<bool> kept(input->nb_streams, false);
    for (const unsigned index : streamsOf(variant))
        kept[index] = true;
    for (const int index : {video, audio}) {
        if (index >= 0)
            kept[index] = true;
    }
    // FFmpeg would open a decoder for every stream whose information it
    // lacks, whether or not it is read: a discarded one names no codec.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (!kept[i]) {
            input->streams[i]->discard = AVDISCARD_ALL;
            input->streams[i]->codecpar->codec_id = AV_CODEC_ID_NONE;
        }
    }
    state.keptVideo = video;
    state.keptAudio = audio;
}

// How far the streams' information is read.
enum class Probing { Default, LateStreams };

// Opens the source for the input whose state is given, as every file of it
// is opened: it is judged before FFmpeg reads any of it, and FFmpeg reads
// it through the very file that was judged. A source FFmpeg reads as a
// playlist takes the gate, and the input reads one variant of it.
Opened openOnce(const QString &path, StreamInfo streamInfo, std::unique_ptr<InputState> inputState,
                Probing probing)
{
    Opened result;
    auto data = std::make_unique<SourceIoData>();
    // A live playlist read again is read as it was then.
    if (inputState->held->open(QFile::encodeName(path), data->file) != HeldSegments::Listed::Held
        && !data->file.open(path)) {
        result.error = data->file.error();
        result.fileProblem = data->file.problem();
        return result;
    }
    data->state = std::move(inputState);
    InputState *state = data->state.get();
    const auto fail = [&result, state](int code, const QString &problem) {
        result.error = code;
        result.fileProblem = problem;
        result.input.reset();
        return std::move(result);
    };
    constexpr NestedPlaylists::Opening Source = NestedPlaylists::Opening::Source;
    if (!admitTags(*state, *data, path, Source))
        return fail(state->error(), state->problem());
    UnopenedContextPtr context(avformat_alloc_context());
    if (!context)
        return fail(AVERROR(ENOMEM), QString());
    int error = 0;
    const AVInputFormat *format = probedFormat(*data, path, context.get(), &error);
    // Taken before the playlist is read: a source turned away has read
    // nothing of it. Any other source gives its ticket up at once, so that
    // the playlists handed in after it wait for its probe alone.
    if (isPlaylistFormat(format) && state->reading.gate) {
        state->pass = state->reading.gate->tryEnter(state->reading.ticket);
        if (!state->pass.isHeld()) {
            result.gateTaken = true;
            return fail(AVERROR(EAGAIN), QString());
        }
    } else if (state->reading.gate) {
        state->reading.gate->withdraw(state->reading.ticket);
    }
    // Whatever FFmpeg makes of it, a file that is a playlist is judged as
    // one, and a refused one is refused in words.
    if (!admitPlaylist(*state, *data, path, Source))
        return fail(state->error(), state->problem());
    if (!format)
        return fail(error, QString());
    if (isPlaylistFormat(format)) {
        // Whatever comes before the mark FFmpeg's probe found, the judged
        // text is what FFmpeg reads.
        if (!state->playlists.judgedPlaylist())
            return fail(AVERROR_INVALIDDATA,
                        QCoreApplication::translate("MediaInput",
                                                    "the playlist cannot be read safely"));
    } else {
        data->start = 0;
        data->tail.clear();
    }
    SourceIoPtr io = sourceIo(std::move(data));
    if (!io)
        return fail(AVERROR(ENOMEM), QString());
    AVFormatContext *raw = context.release();
    raw->pb = io.get();
    raw->opaque = state;
    raw->io_open = openNestedFile;
    raw->io_close2 = closeNestedFile;
    raw->interrupt_callback = {checkInterrupt, state};
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", NoProtocol, 0);
    // On failure the context is freed, the I/O context is left to its owner.
    result.error = avformat_open_input(&raw, QFile::encodeName(path).constData(), format, &options);
    av_dict_free(&options);
    if (result.error >= 0) {
        // From here on the input frees the I/O context with itself.
        io.release();
        result.input.reset(raw);
        if (isPlaylistFormat(format))
            keepOneVariant(raw, *state);
        if (streamInfo == StreamInfo::Read) {
            if (probing == Probing::LateStreams) {
                raw->max_analyze_duration = LateStreamAnalyzeDuration;
                raw->probesize = LateStreamProbeBytes;
            }
            result.error = avformat_find_stream_info(raw, nullptr);
            result.streamInfoFailed = result.error < 0;
        }
    }
    // The demuxer goes on past a file it could not open; but when nothing
    // could be read, or the input gave up, the refused file is why.
    const bool nothingRead = result.error < 0 || result.input->nb_streams == 0;
    const QString problem = state->problem();
    if (!problem.isEmpty() && (nothingRead || state->givesUp())) {
        result.fileProblem = problem;
        result.error = state->error();
    }
    if (result.error < 0)
        result.input.reset();
    return result;
}

// Opens the source as openOnce() does; where its picture or sound starts
// too late for FFmpeg's default reading to find it, the source is opened
// again and its streams' information read further, so that the input has
// both (a TV capture whose sound starts seconds after its picture). The
// first input is closed before, its gate kept between the two.
Opened openReading(const QString &path, StreamInfo streamInfo,
                   std::unique_ptr<InputState> inputState)
{
    Opened opened = openOnce(path, streamInfo, std::move(inputState), Probing::Default);
    const InputState *state = stateOf(opened.input.get());
    if (streamInfo != StreamInfo::Read || !state || state->isInterrupted() || state->givesUp()
        || (MediaUtils::unreadableStream(opened.input.get(), AVMEDIA_TYPE_VIDEO) < 0
            && MediaUtils::unreadableStream(opened.input.get(), AVMEDIA_TYPE_AUDIO) < 0))
        return opened;
    qCInfo(lcDecoder).noquote() << "A stream of" << path
                                << "starts past the first seconds; reading further for it";
    auto again = std::make_unique<InputState>(state->interrupted, state->reading, state->held,
                                              state->reportTo);
    const PlaylistGate::Pass kept = state->reading.gate ? state->reading.gate->reenter()
                                                        : PlaylistGate::Pass();
    opened.input.reset();
    return openOnce(path, streamInfo, std::move(again), Probing::LateStreams);
}

} // namespace

Opened open(const QString &path, StreamInfo streamInfo, const Interrupt &interrupted,
            const PlaylistReading &reading)
{
    return openReading(path, streamInfo,
                       std::make_unique<InputState>(interrupted, reading,
                                                    std::make_shared<HeldSegments>(), nullptr));
}

Opened openBeside(const AVFormatContext *input, const QString &path, StreamInfo streamInfo)
{
    InputState *beside = stateOf(input);
    if (!beside)
        return open(path, streamInfo);
    return openReading(path, streamInfo,
                       std::make_unique<InputState>(beside->interrupted, beside->reading,
                                                    beside->held, beside));
}

Opened openAgain(const AVFormatContext *input, const QString &path, StreamInfo streamInfo,
                 const Interrupt &interrupted)
{
    const InputState *state = stateOf(input);
    if (!state)
        return open(path, streamInfo, interrupted);
    return openReading(path, streamInfo,
                       std::make_unique<InputState>(interrupted, state->reading, state->held,
                                                    nullptr));
}

Opened reopen(FormatInputPtr input, const QString &path, StreamInfo streamInfo)
{
    const InputState *state = stateOf(input.get());
    const Interrupt interrupted = state ? state->interrupted : Interrupt();
    const PlaylistReading reading = state ? state->reading : PlaylistReading();
    // What the input held is held on for the reading from the start.
    const std::shared_ptr<HeldSegments> held = state ? state->held
                                                     : std::make_shared<HeldSegments>();
    // No other input takes the gate between the two.
    const PlaylistGate::Pass kept = reading.gate ? reading.gate->reenter() : PlaylistGate::Pass();
    input.reset();
    return openReading(path, streamInfo,
                       std::make_unique<InputState>(interrupted, reading, held, nullptr));
}

Interrupt interruptOf(const AVFormatContext *input)
{
    const InputState *state = stateOf(input);
    return state ? state->interrupted : Interrupt();
}

int keptStream(const AVFormatContext *input, AVMediaType type)
{
    const InputState *state = stateOf(input);
    if (!state)
        return -1;
    return type == AVMEDIA_TYPE_VIDEO    ? state->keptVideo
            : type == AVMEDIA_TYPE_AUDIO ? state->keptAudio
                                         : -1;
}

int sameStream(const AVFormatContext *input, int index, const AVFormatContext *again)
{
    if (!input || !again || index < 0 || unsigned(index) >= input->nb_streams)
        return -1;
    if (input->nb_streams == again->nb_streams)
        return index;
    const AVMediaType type = input->streams[index]->codecpar->codec_type;
    return keptStream(input, type) == index ? keptStream(again, type) : -1;
}

bool seeksInPlace(const AVFormatContext *input)
{
    const InputState *state = stateOf(input);
    return !state || !state->fragmentedSegments || !isPlaylistFormat(input->iformat);
}

QString givenUpProblem(const AVFormatContext *input)
{
    const InputState *state = stateOf(input);
    return state && state->givesUp() ? state->problem() : QString();
}
} // namespace MediaInput

void FormatInputDeleter::operator()(AVFormatContext *c) const
{
    AVIOContext *io = c->flags & AVFMT_FLAG_CUSTOM_IO ? c->pb : nullptr;
    avformat_close_input(&c);
    MediaInput::freeSourceIo(io);
}
