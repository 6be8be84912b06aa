#include "core/player/platform/audiomodule/bufferedaudiooutput.h"

#include "drivenaudiooutput.h"

#include <QtTest>

namespace {

constexpr qint64 Second = 10000000;
constexpr qint64 Step = Second / 50;
constexpr int SampleFrames = 1024;
constexpr int Rate = DrivenDevice::SampleRate;

qint64 frameTime(qint64 frame)
{
    return frame * Second / Rate;
}

// Sound whose every frame holds its number counted from the sound's first,
// plus one, so that silence (0) and a frame dropped or played twice show.
AudioSample countedSample(qint64 soundFrom, qint64 firstFrame)
{
    AudioSample sample;
    sample.time = soundFrom + frameTime(firstFrame);
    sample.duration = frameTime(SampleFrames);
    QVector<float> values;
    for (int i = 0; i < SampleFrames; ++i)
        values << float(firstFrame + i + 1) << float(firstFrame + i + 1);
    sample.data = QByteArray(reinterpret_cast<const char *>(values.constData()),
                             int(values.size() * sizeof(float)));
    return sample;
}

// Frame values of what the device played, its first channel.
QVector<float> frames(const QByteArray &played)
{
    QVector<float> values;
    const auto *data = reinterpret_cast<const float *>(played.constData());
    for (int i = 0; i < played.size() / DrivenDevice::BytesPerFrame; ++i)
        values << data[i * DrivenDevice::Channels];
    return values;
}

struct OpenedOutput
{
    OpenedOutput()
    {
        const AudioMediaType type = output.mediaTypes().first();
        opened = output.setCurrentType(type) && output.openWriter() && output.beginWriting()
                && output.pauseClock();
    }

    // Whole steps, at least the ticks; returns the time played.
    qint64 play(qint64 ticks)
    {
        qint64 played = 0;
        for (; played < ticks; played += Step)
            device->play(Step);
        return played;
    }
    qint64 clock() const
    {
        qint64 time = -1;
        output.clockTime(&time);
        return time;
    }

    std::shared_ptr<DrivenDevice> device = std::make_shared<DrivenDevice>();
    DrivenAudioOutput output{device};
    bool opened = false;
};

} // namespace

class TestBufferedAudioOutput : public QObject
{
    Q_OBJECT

private slots:
    void soundPlaysAtItsTime_data();
    void soundPlaysAtItsTime();
    void soundBehindAStarvedDeviceResumesAtTheClock();
};

void TestBufferedAudioOutput::soundPlaysAtItsTime_data()
{
    QTest::addColumn<qint64>("startAt");
    QTest::addColumn<qint64>("idle");
    QTest::addColumn<qint64>("soundFrom");
    QTest::addColumn<qint64>("silence");
    QTest::addColumn<int>("firstFrameHeard");
    QTest::addColumn<qint64>("clockAtSound");

    // The device asks for sound from the clock's start; 9 samples of sound
    // are written after it has played `idle` without any, then played out.
    // clockAtSound: the clock's reading when the first sound heard plays.
    QTest::newRow("sound 3 s after the start: silence until its time")
            << qint64(0) << qint64(0) << 3 * Second << 3 * Second << 0 << 3 * Second;
    QTest::newRow("first sound written after the clock started: none of it late")
            << qint64(0) << 3 * Second / 10 << qint64(0) << qint64(0) << 0 << qint64(0);
    QTest::newRow("sound from before the start: played from the start")
            << Second << qint64(0) << Second - Second / 100 << qint64(0) << Rate / 100 << Second;
}

// Sound plays at its time on the device: the clock runs through a silence
// before a sound that starts late, instead of jumping to it, and the first
// sound after the clock's start plays from that start, none of it dropped as
// late however long it took to come.
void TestBufferedAudioOutput::soundPlaysAtItsTime()
{
    QFETCH(qint64, startAt);
    QFETCH(qint64, idle);
    QFETCH(qint64, soundFrom);
    QFETCH(qint64, silence);
    QFETCH(int, firstFrameHeard);
    QFETCH(qint64, clockAtSound);

    OpenedOutput out;
    QVERIFY(out.opened);
    QVERIFY(out.output.startClock(startAt));
    out.play(idle);
    constexpr int Samples = 9;
    for (int i = 0; i < Samples; ++i)
        QVERIFY(out.output.write(countedSample(soundFrom, qint64(i) * SampleFrames)));
    out.device->play(0);
    const qint64 played = out.play(silence + frameTime(Samples * SampleFrames - firstFrameHeard));

    const QVector<float> heard = frames(out.device->played());
    const int zeros = int(std::find_if(heard.begin(), heard.end(), [](float v) { return v != 0; })
                          - heard.begin());
    const QString figures = QStringLiteral("%1 frames of silence, then frame %2 of %3 frames")
                                    .arg(zeros)
                                    .arg(zeros < heard.size() ? heard[zeros] - 1 : -1)
                                    .arg(heard.size());
    QVERIFY2(qAbs(zeros - DrivenDevice::ticksToBytes(silence) / DrivenDevice::BytesPerFrame) <= 1,
             qPrintable(figures));
    QVERIFY2(zeros < heard.size() && qAbs(heard[zeros] - 1 - firstFrameHeard) <= 1,
             qPrintable(figures));
    // Every frame after the first, once and in order.
    for (int i = zeros + 1; i < heard.size(); ++i)
        QCOMPARE(heard[i], heard[i - 1] + 1);
    QCOMPARE(heard.size() - zeros, Samples * SampleFrames - int(heard[zeros]) + 1);
    // The clock reads the time of the sound heard, then runs on by itself.
    QVERIFY2(qAbs(out.clock() - (clockAtSound + played - silence)) < Second / 1000,
             qPrintable(QString::number(out.clock())));
}

// A writer that fell behind the device: what comes too late for the clock is
// dropped, and the sound goes on from where the clock stands, without a
// silence for what was dropped and without the clock stepping back.
void TestBufferedAudioOutput::soundBehindAStarvedDeviceResumesAtTheClock()
{
    OpenedOutput out;
    QVERIFY(out.opened);
    QVERIFY(out.output.startClock(0));
    for (int i = 0; i < 9; ++i)
        QVERIFY(out.output.write(countedSample(0, qint64(i) * SampleFrames)));
    out.device->play(0);
    out.play(Second / 2);
    const int before = out.device->played().size() / DrivenDevice::BytesPerFrame;
    QCOMPARE(before, 9 * SampleFrames);

    // Paused meanwhile, so that the writes need not wait for room.
    QVERIFY(out.output.pauseClock());
    for (int i = 9; i < 40; ++i)
        QVERIFY(out.output.write(countedSample(0, qint64(i) * SampleFrames)));
    QVERIFY(out.output.startClock(AudioOutput::ResumePosition));
    out.play(Second / 10);
    const QVector<float> heard = frames(out.device->played());
    QVERIFY(heard.size() > before);
    // The first sample heard again is the one the clock stood in when the
    // device asked for sound, a step after the resume.
    const qint64 resumedAt = frameTime(qint64(heard[before]) - 1);
    const qint64 asked = Second / 2 + Step;
    QVERIFY2(resumedAt <= asked && resumedAt > asked - frameTime(SampleFrames),
             qPrintable(QString::number(resumedAt)));
    QVERIFY2(out.clock() > Second / 2 + Second / 10 - frameTime(SampleFrames),
             qPrintable(QString::number(out.clock())));
}

QTEST_GUILESS_MAIN(TestBufferedAudioOutput)
#include "tst_bufferedaudiooutput.moc"
