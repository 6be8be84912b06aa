/*
 * Loads the FFmpeg libraries at run time instead of at program start, and gives the program
 * forwarder functions with FFmpeg's own C names. Each forwarder resolves its real function on its
 * first call through resolve(), which loads all five libraries first if they are not yet loaded.
 * loadOnceShown() can start that load earlier, on the thread pool once the main window is first
 * exposed. std::call_once makes the load happen once, whichever thread comes first, and the loaded
 * flag, stored with release and read with acquire, lets later callers skip it. A missing library
 * or function ends the program with qFatal.
 */
#include "platform/ffmpegdelayload.h"

#include "utils/kelwidgetsutils.h"

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

#include <QDebug>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThreadPool>

#include <atomic>
#include <mutex>

#include <dlfcn.h>

namespace {

// This library links none of the GUI's others, so its category is its own.
Q_LOGGING_CATEGORY(lcFfmpegLoad, "reel.ffmpeg", QtInfoMsg)

// By the major versions the program was built against; the ones a library
// depends on come before it, so each is found already loaded.
const char *const LibraryFiles[] = {
        "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
        "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
        "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
        "libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR),
};
// Five entries; handles has one slot for each, in the same order.
constexpr int LibraryCount = int(sizeof(LibraryFiles) / sizeof(LibraryFiles[0]));

// A thread calling loadLibraries() while another is loading waits in call_once until that load is
// done, so no caller sees handles half filled.
std::once_flag loadOnce;
// Set only after every handle is written; the release store pairs with the acquire loads in
// resolve() and isLoaded().
std::atomic<bool> loaded{false};
// Written once under loadOnce, read only after it.
void *handles[LibraryCount] = {};

// reason only names, in the log line, what started the load; when a load has already run, the call
// returns at once and its reason is unused.
void loadLibraries(const char *reason)
{
    // Capturing the pointer is enough: call_once runs the lambda before it returns, while the
    // caller's string is still alive.
    std::call_once(loadOnce, [reason] {
        QElapsedTimer timer;
        timer.start();
        // RTLD_NOW binds every symbol at load time, so a library that cannot be fully bound fails
        // here and not at some later call.
        for (int i = 0; i < LibraryCount; ++i) {
            // Kept local: the program reaches the functions through its own
            // forwarders only, and no other library looks for them by name.
            handles[i] = dlopen(LibraryFiles[i], RTLD_NOW | RTLD_LOCAL);
            // qFatal aborts, so loaded never becomes true while a handle is missing.
            if (!handles[i])
                qFatal("Cannot load FFmpeg's %s: %s", LibraryFiles[i], dlerror());
        }
        loaded.store(true, std::memory_order_release);
        // The time covers all five dlopen calls, giving a line such as FFmpeg loaded in 40 ms once
        // the main window was shown.
        qCInfo(lcFfmpegLoad).noquote() << "FFmpeg loaded in" << timer.elapsed() << "ms" << reason;
    });
}

// Looks a name up in each handle in load order and returns the first match; av_frame_alloc, for
// example, is found through the libavutil handle.
void *resolve(const char *name)
{
    // Fast path: once loaded is true, call_once is skipped. Otherwise the reason names the
    // function, as in at the first call of av_read_frame, and the temporary QByteArray lives until
    // loadLibraries() returns.
    if (!loaded.load(std::memory_order_acquire))
        loadLibraries((QByteArray("at the first call of ") + name).constData());
    for (void *handle : handles) {
        if (void *function = dlsym(handle, name))
            return function;
    }
    // qFatal does not return; the return only completes the function.
    qFatal("FFmpeg's libraries have no function %s", name);
    return nullptr;
}

} // namespace

namespace FfmpegDelayLoad {

bool isLoaded()
{
    return loaded.load(std::memory_order_acquire);
}

void loadOnceShown(QWidget *window)
{
    // Returns at once when the libraries are already in, for example after an FFmpeg call made
    // before this.
    if (isLoaded())
        return;
    // The load runs on the global thread pool so the window's first paint does not wait for
    // dlopen; a forwarder called meanwhile blocks in call_once until that load ends.
    KelUtils::callOnceExposed(window, [] {
        QThreadPool::globalInstance()->start(
                [] { loadLibraries("once the main window was shown"); });
    });
}

} // namespace FfmpegDelayLoad

// Every FFmpeg function the program calls, as its header declares it; the
// build fails on one left out. Each looks up the library's own once.
// clang-format off
#define REEL_FORWARD(ret, name, params, args)                                          \
    ret name params                                                                    \
    {                                                                                  \
        static const auto real = reinterpret_cast<decltype(&name)>(resolve(#name));    \
        return real args;                                                              \
    }

extern "C" {
// Each forwarder keeps its real function in a function-local static, set thread-safely on the
// first call and reused after that. decltype(&name) takes the type from FFmpeg's declaration, so a
// signature that differs from the header does not compile. extern "C" keeps FFmpeg's C names, so
// the program's calls link to these forwarders.
REEL_FORWARD(int, av_buffersink_get_frame, (AVFilterContext *a0, AVFrame *a1), (a0, a1))
REEL_FORWARD(int, av_buffersink_get_sample_rate, (const AVFilterContext *a0), (a0))
REEL_FORWARD(int, av_buffersink_get_samples, (AVFilterContext *a0, AVFrame *a1, int a2), (a0, a1, a2))
REEL_FORWARD(AVRational, av_buffersink_get_time_base, (const AVFilterContext *a0), (a0))
REEL_FORWARD(int, av_buffersrc_add_frame_flags, (AVFilterContext *a0, AVFrame *a1, int a2), (a0, a1, a2))
REEL_FORWARD(int, av_buffersrc_close, (AVFilterContext *a0, int64_t a1, unsigned int a2), (a0, a1, a2))
REEL_FORWARD(int, av_channel_layout_compare, (const AVChannelLayout *a0, const AVChannelLayout *a1), (a0, a1))
REEL_FORWARD(int, av_channel_layout_copy, (AVChannelLayout *a0, const AVChannelLayout *a1), (a0, a1))
REEL_FORWARD(void, av_channel_layout_default, (AVChannelLayout *a0, int a1), (a0, a1))
REEL_FORWARD(int, av_channel_layout_describe, (const AVChannelLayout *a0, char *a1, size_t a2), (a0, a1, a2))
REEL_FORWARD(void, av_channel_layout_uninit, (AVChannelLayout *a0), (a0))
REEL_FORWARD(void, av_dict_free, (AVDictionary **a0), (a0))
REEL_FORWARD(AVDictionaryEntry *, av_dict_get, (const AVDictionary *a0, const char *a1, const AVDictionaryEntry *a2, int a3), (a0, a1, a2, a3))
REEL_FORWARD(int, av_dict_set, (AVDictionary **a0, const char *a1, const char *a2, int a3), (a0, a1, a2, a3))
REEL_FORWARD(double, av_display_rotation_get, (const int32_t *a0), (a0))
REEL_FORWARD(int, av_find_best_stream, (AVFormatContext *a0, enum AVMediaType a1, int a2, int a3, const AVCodec **a4, int a5), (a0, a1, a2, a3, a4, a5))
REEL_FORWARD(AVProgram *, av_find_program_from_stream, (AVFormatContext *a0, AVProgram *a1, int a2), (a0, a1, a2))
REEL_FORWARD(AVFrame *, av_frame_alloc, (), ())
REEL_FORWARD(void, av_frame_free, (AVFrame **a0), (a0))
REEL_FORWARD(void, av_frame_unref, (AVFrame *a0), (a0))
REEL_FORWARD(void, av_free, (void *a0), (a0))
REEL_FORWARD(int, av_get_bytes_per_sample, (enum AVSampleFormat a0), (a0))
REEL_FORWARD(const char *, av_get_pix_fmt_name, (enum AVPixelFormat a0), (a0))
REEL_FORWARD(const char *, av_get_sample_fmt_name, (enum AVSampleFormat a0), (a0))
REEL_FORWARD(AVRational, av_guess_frame_rate, (AVFormatContext *a0, AVStream *a1, AVFrame *a2), (a0, a1, a2))
REEL_FORWARD(unsigned int, av_int_list_length_for_size, (unsigned int a0, const void *a1, uint64_t a2), (a0, a1, a2))
REEL_FORWARD(void *, av_malloc, (size_t a0), (a0))
REEL_FORWARD(int, av_opt_set, (void *a0, const char *a1, const char *a2, int a3), (a0, a1, a2, a3))
REEL_FORWARD(int, av_opt_set_bin, (void *a0, const char *a1, const uint8_t *a2, int a3, int a4), (a0, a1, a2, a3, a4))
REEL_FORWARD(AVPacket *, av_packet_alloc, (), ())
REEL_FORWARD(void, av_packet_free, (AVPacket **a0), (a0))
REEL_FORWARD(void, av_packet_rescale_ts, (AVPacket *a0, AVRational a1, AVRational a2), (a0, a1, a2))
REEL_FORWARD(void, av_packet_unref, (AVPacket *a0), (a0))
REEL_FORWARD(int, av_read_frame, (AVFormatContext *a0, AVPacket *a1), (a0, a1))
REEL_FORWARD(int, av_probe_input_buffer2, (AVIOContext *a0, const AVInputFormat **a1, const char *a2, void *a3, unsigned int a4, unsigned int a5), (a0, a1, a2, a3, a4, a5))
REEL_FORWARD(int64_t, av_rescale_q, (int64_t a0, AVRational a1, AVRational a2), (a0, a1, a2))
REEL_FORWARD(int, av_seek_frame, (AVFormatContext *a0, int a1, int64_t a2, int a3), (a0, a1, a2, a3))
REEL_FORWARD(char *, av_strdup, (const char *a0), (a0))
REEL_FORWARD(uint8_t *, av_stream_get_side_data, (const AVStream *a0, enum AVPacketSideDataType a1, size_t *a2), (a0, a1, a2))
REEL_FORWARD(int, av_strerror, (int a0, char *a1, size_t a2), (a0, a1, a2))
REEL_FORWARD(AVCodecContext *, avcodec_alloc_context3, (const AVCodec *a0), (a0))
REEL_FORWARD(const AVCodec *, avcodec_find_decoder, (enum AVCodecID a0), (a0))
REEL_FORWARD(void, avcodec_flush_buffers, (AVCodecContext *a0), (a0))
REEL_FORWARD(void, avcodec_free_context, (AVCodecContext **a0), (a0))
REEL_FORWARD(const char *, avcodec_get_name, (enum AVCodecID a0), (a0))
REEL_FORWARD(int, avcodec_open2, (AVCodecContext *a0, const AVCodec *a1, AVDictionary **a2), (a0, a1, a2))
REEL_FORWARD(int, avcodec_parameters_to_context, (AVCodecContext *a0, const AVCodecParameters *a1), (a0, a1))
REEL_FORWARD(int, avcodec_receive_frame, (AVCodecContext *a0, AVFrame *a1), (a0, a1))
REEL_FORWARD(int, avcodec_send_packet, (AVCodecContext *a0, const AVPacket *a1), (a0, a1))
REEL_FORWARD(const AVFilter *, avfilter_get_by_name, (const char *a0), (a0))
REEL_FORWARD(AVFilterGraph *, avfilter_graph_alloc, (), ())
REEL_FORWARD(int, avfilter_graph_config, (AVFilterGraph *a0, void *a1), (a0, a1))
REEL_FORWARD(int, avfilter_graph_create_filter, (AVFilterContext **a0, const AVFilter *a1, const char *a2, const char *a3, void *a4, AVFilterGraph *a5), (a0, a1, a2, a3, a4, a5))
REEL_FORWARD(void, avfilter_graph_free, (AVFilterGraph **a0), (a0))
REEL_FORWARD(int, avfilter_graph_parse_ptr, (AVFilterGraph *a0, const char *a1, AVFilterInOut **a2, AVFilterInOut **a3, void *a4), (a0, a1, a2, a3, a4))
REEL_FORWARD(AVFilterInOut *, avfilter_inout_alloc, (), ())
REEL_FORWARD(void, avfilter_inout_free, (AVFilterInOut **a0), (a0))
REEL_FORWARD(int, avfilter_link, (AVFilterContext *a0, unsigned int a1, AVFilterContext *a2, unsigned int a3), (a0, a1, a2, a3))
REEL_FORWARD(AVFormatContext *, avformat_alloc_context, (), ())
REEL_FORWARD(void, avformat_close_input, (AVFormatContext **a0), (a0))
REEL_FORWARD(int, avformat_find_stream_info, (AVFormatContext *a0, AVDictionary **a1), (a0, a1))
REEL_FORWARD(void, avformat_free_context, (AVFormatContext *a0), (a0))
REEL_FORWARD(int, avformat_open_input, (AVFormatContext **a0, const char *a1, const AVInputFormat *a2, AVDictionary **a3), (a0, a1, a2, a3))
REEL_FORWARD(int, avformat_seek_file, (AVFormatContext *a0, int a1, int64_t a2, int64_t a3, int64_t a4, int a5), (a0, a1, a2, a3, a4, a5))
REEL_FORWARD(AVIOContext *, avio_alloc_context, (unsigned char *a0, int a1, int a2, void *a3, int (*a4)(void *, uint8_t *, int), int (*a5)(void *, uint8_t *, int), int64_t (*a6)(void *, int64_t, int)), (a0, a1, a2, a3, a4, a5, a6))
REEL_FORWARD(void, avio_context_free, (AVIOContext **a0), (a0))
REEL_FORWARD(void, sws_freeContext, (struct SwsContext *a0), (a0))
REEL_FORWARD(struct SwsContext *, sws_getCachedContext, (struct SwsContext *a0, int a1, int a2, enum AVPixelFormat a3, int a4, int a5, enum AVPixelFormat a6, int a7, SwsFilter *a8, SwsFilter *a9, const double *a10), (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10))
REEL_FORWARD(struct SwsContext *, sws_getContext, (int a0, int a1, enum AVPixelFormat a2, int a3, int a4, enum AVPixelFormat a5, int a6, SwsFilter *a7, SwsFilter *a8, const double *a9), (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9))
REEL_FORWARD(int, sws_scale, (struct SwsContext *a0, const uint8_t *const *a1, const int *a2, int a3, int a4, uint8_t *const *a5, const int *a6), (a0, a1, a2, a3, a4, a5, a6))
}
// clang-format on
