// ffmpegdelayloadprobe FILE THREADS
//
// Linked as reelforge is, FFmpeg loaded on first use: prints whether FFmpeg
// is loaded ("loaded 0"), then imports FILE on THREADS threads at once, each
// of which may be the first to call into FFmpeg, and prints each one's
// mediaSummary() line, then "loaded 1" when FFmpeg is loaded.
#include "mediasummary.h"
#include "platform/ffmpegdelayload.h"

#include <QCoreApplication>
#include <QVector>

#include <cstdio>
#include <thread>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE THREADS\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int threadCount = QByteArray(argv[2]).toInt();

    std::printf("loaded %d\n", int(FfmpegDelayLoad::isLoaded()));
    QVector<QByteArray> summaries(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&summaries, &path, i] { summaries[i] = mediaSummary(path); });
    for (std::thread &thread : threads)
        thread.join();
    for (const QByteArray &summary : summaries)
        std::printf("%s\n", summary.constData());
    std::printf("loaded %d\n", int(FfmpegDelayLoad::isLoaded()));
    return 0;
}
