// The receive side's adapters on the rig: capture from its default input
// (the null sink's sound, as a radio's would come in), the sound device lists,
// where the station's sound goes, and the desktop's mixer.

#include "platform/desktoplauncher.h"
#include "platform/pulsecapture.h"
#include "platform/pulseconnection.h"
#include "platform/pulsesounddevices.h"
#include "platform/pushoutput.h"

#include "audiorig.h"
#include "capture.h"
#include "loopprobe.h"
#include "ownsoundserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace ondrix;
using namespace ondrix::test;

namespace {

constexpr double kToneHz = 1000.0;
constexpr double kToneLevel = 0.5;
constexpr double kThreshold = 0.05;

std::string text(const QString& s) {
    return s.toStdString();
}

// ------------------------------------------------------------ the FIFO

std::vector<qint16> counting(qint16 from, qint64 count) {
    std::vector<qint16> v(static_cast<size_t>(count));
    for (qint64 i = 0; i < count; ++i)
        v[static_cast<size_t>(i)] = static_cast<qint16>(from + i);
    return v;
}

TEST(CaptureFifo, KeepsTheOrderAcrossTheEndOfItsBuffer) {
    CaptureFifo fifo;
    fifo.reset(5, 2, 1000); // 10 values: every step below crosses the end at some point
    qint16 next = 0;
    qint16 expected = 0;
    for (int round = 0; round < 20; ++round) {
        const auto in = counting(next, 6);
        fifo.write(in.data(), 6, 0);
        next = static_cast<qint16>(next + 6);
        std::vector<qint16> out(10, -1);
        ASSERT_EQ(fifo.available(), 6);
        // Taken in two unequal parts, as a reader asking for odd amounts.
        ASSERT_EQ(fifo.read(out.data(), 4), 4);
        ASSERT_EQ(fifo.read(out.data() + 4, 10), 2);
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(out[static_cast<size_t>(i)], expected++) << "round " << round;
    }
    EXPECT_EQ(fifo.dropped(), 0u);
}

TEST(CaptureFifo, WhenFullDropsTheNewestWholeFramesAndCountsThem) {
    CaptureFifo fifo;
    fifo.reset(4, 2, 1000);
    const auto first = counting(0, 6);
    fifo.write(first.data(), 6, 0);
    // Room for one frame: of these three frames, the first goes in.
    const auto more = counting(100, 6);
    fifo.write(more.data(), 6, 0);
    EXPECT_EQ(fifo.available(), 8);
    EXPECT_EQ(fifo.dropped(), 4u);
    // Silence (a hole in what the server delivered) counts the same way.
    fifo.write(nullptr, 2, 0);
    EXPECT_EQ(fifo.dropped(), 6u);

    std::vector<qint16> out(8);
    ASSERT_EQ(fifo.read(out.data(), 8), 8);
    EXPECT_EQ(out, (std::vector<qint16>{0, 1, 2, 3, 4, 5, 100, 101}));
    // Room again: what comes now goes in, silence as zeros.
    fifo.write(nullptr, 2, 0);
    ASSERT_EQ(fifo.read(out.data(), 8), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    fifo.write(more.data(), 2, 0);
    fifo.clear();
    EXPECT_EQ(fifo.available(), 0);
}

// The server's thread writes while the event loop's reads: nothing read is
// out of order, what is neither read nor waiting was counted as dropped, and
// the time given for each value read is the one its write was stamped with
// (each value is its own index; at 1000 Hz mono a value is a millisecond).
TEST(CaptureFifo, OneWriterAndOneReaderOnTwoThreads) {
    CaptureFifo fifo;
    fifo.reset(256, 1, 1000);
    constexpr int kBlocks = 500; // counted in 16 bits without wrapping
    constexpr int kBlock = 64;
    std::thread writer([&] {
        std::vector<qint16> block(kBlock);
        for (int b = 0; b < kBlocks; ++b) {
            for (int i = 0; i < kBlock; ++i)
                block[static_cast<size_t>(i)] = static_cast<qint16>(b * kBlock + i);
            fifo.write(block.data(), kBlock, static_cast<qint64>(b) * kBlock * 1000);
        }
    });
    qint64 taken = 0;
    int last = -1;
    bool ordered = true;
    bool timed = true;
    std::vector<qint16> out(100);
    const auto drain = [&] {
        const qint64 at = fifo.nextHeardUs();
        const qint64 n = fifo.read(out.data(), static_cast<qint64>(out.size()));
        if (n > 0)
            timed = timed && at == static_cast<qint64>(out[0]) * 1000;
        for (qint64 i = 0; i < n; ++i) {
            const int v = out[static_cast<size_t>(i)];
            // A drop skips ahead, never back.
            ordered = ordered && v > last;
            last = v;
        }
        taken += n;
        return n;
    };
    while (taken + static_cast<qint64>(fifo.dropped()) < static_cast<qint64>(kBlocks) * kBlock) {
        if (drain() == 0)
            std::this_thread::yield();
    }
    writer.join();
    drain();
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(timed) << "a value read was given another write's time";
    EXPECT_EQ(taken + static_cast<qint64>(fifo.dropped()), static_cast<qint64>(kBlocks) * kBlock);
}

// Each write carries when its first frame was heard; a value read later is
// timed from its own write, however long it waited, at the FIFO's rate.
TEST(CaptureFifo, TimesEachValueFromTheWriteItCameIn) {
    CaptureFifo fifo;
    fifo.reset(6, 2, 1000); // a frame a millisecond; 12 values, crossed below
    EXPECT_EQ(fifo.nextHeardUs(), 0) << "a time before anything was written";
    struct Step {
        qint64 read;     // values taken before looking (0: none)
        qint64 expected; // the next value's time then
    };
    const auto check = [&](const char* what, const std::vector<Step>& steps) {
        SCOPED_TRACE(what);
        std::vector<qint16> out(12);
        for (const Step& step : steps) {
            ASSERT_EQ(fifo.read(out.data(), step.read), step.read);
            EXPECT_EQ(fifo.nextHeardUs(), step.expected) << "after reading " << step.read;
        }
    };
    const auto values = counting(0, 12);
    // Two writes apart in time (a delivery late, or values dropped between).
    fifo.write(values.data(), 6, 100'000);
    fifo.write(values.data(), 4, 500'000);
    check("two writes", {{0, 100'000}, {4, 102'000}, {2, 500'000}, {2, 501'000}});
    // Nothing waits: where the last write would have gone on.
    check("drained", {{2, 502'000}});

    // Round the end of the buffer, a hole (silence) keeps the clock.
    fifo.write(values.data(), 8, 600'000);
    fifo.write(nullptr, 2, 604'000);
    fifo.write(values.data(), 2, 605'000);
    check("across the end", {{6, 603'000}, {2, 604'000}, {2, 605'000}});

    // A write dropped whole (no room) leaves no time behind; the next one
    // kept brings its own.
    fifo.clear();
    fifo.write(values.data(), 12, 700'000);
    fifo.write(values.data(), 4, 800'000);
    EXPECT_EQ(fifo.dropped(), 4u);
    check("full", {{12, 706'000}});
    fifo.write(values.data(), 2, 900'000);
    check("after the drop", {{0, 900'000}, {2, 901'000}});

    // What a clear dropped is not timed either.
    fifo.write(values.data(), 4, 950'000);
    fifo.clear();
    fifo.write(values.data(), 2, 990'000);
    check("after a clear", {{0, 990'000}});
}

// ------------------------------------------------------------ helpers

// A tone at kToneLevel, given to a PushOutput.
class Tone {
public:
    Tone(int rate, double seconds) : rate_(rate), frames_(static_cast<qint64>(seconds * rate)) {}
    PushOutput::Source source() {
        return [this](float* out, qsizetype max) -> qsizetype {
            const qint64 n = std::min<qint64>(max, frames_ - given_);
            if (n == 0 && given_ == frames_)
                return PushOutput::kEnded;
            for (qint64 i = 0; i < n; ++i, ++given_)
                out[i] =
                    static_cast<float>(kToneLevel * std::sin(2.0 * std::numbers::pi * kToneHz *
                                                             static_cast<double>(given_) / rate_));
            return static_cast<qsizetype>(n);
        };
    }

private:
    int rate_;
    qint64 frames_;
    qint64 given_ = 0;
};

// Plays `seconds` of tone on `output` and waits until it has been heard.
::testing::AssertionResult playTone(PushOutput& output, double seconds) {
    constexpr int kRate = 48000;
    Tone tone(kRate, seconds);
    bool drained = false;
    bool failed = false;
    output.onDrained = [&] { drained = true; };
    output.onFailed = [&](PushOutput::Failure) { failed = true; };
    if (!output.start(kRate, 1, tone.source()))
        return ::testing::AssertionFailure() << "no output: " << text(output.problem());
    (void)QTest::qWaitFor([&] { return drained || failed; }, 5000);
    output.onDrained = nullptr;
    output.onFailed = nullptr;
    if (!drained)
        return ::testing::AssertionFailure() << (failed ? "the output failed" : "never drained");
    return ::testing::AssertionSuccess();
}

// Channel `channel` of interleaved values.
std::vector<int16_t> channelOf(const std::vector<qint16>& values, int channels, int channel) {
    std::vector<int16_t> out;
    out.reserve(values.size() / static_cast<size_t>(channels));
    for (size_t i = static_cast<size_t>(channel); i < values.size();
         i += static_cast<size_t>(channels))
        out.push_back(values[i]);
    return out;
}

// Frequency from the zero crossings over [fromS, toS).
double frequency(const std::vector<int16_t>& samples, int rate, double fromS, double toS) {
    const auto from = static_cast<size_t>(fromS * rate);
    const auto to = std::min(samples.size(), static_cast<size_t>(toS * rate));
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    return crossings / (2.0 * (toS - fromS));
}

// Takes everything the capture holds.
void takeAll(PulseCapture& capture, std::vector<qint16>& into) {
    const qint64 n = capture.available();
    const size_t at = into.size();
    into.resize(at + static_cast<size_t>(n));
    into.resize(at + static_cast<size_t>(capture.read(into.data() + at, n)));
}

// A sink plugged in for the test's time, as a card would be. Named after the
// process, so that test binaries sharing a rig do not take each other's.
class PluggedSink {
public:
    PluggedSink()
        : name_(QStringLiteral("ondrix_test_card_%1").arg(QCoreApplication::applicationPid())) {
        plug();
    }
    ~PluggedSink() { unplug(); }
    PluggedSink(const PluggedSink&) = delete;
    PluggedSink& operator=(const PluggedSink&) = delete;

    // Plugged in again, under the same name.
    void plug() {
        if (!module_.isEmpty())
            return;
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                     QStringLiteral("sink_name=") + name_});
        if (pactl.waitForFinished(10000) && pactl.exitCode() == 0)
            module_ = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    }
    bool plugged() const { return !module_.isEmpty(); }
    QString name() const { return name_; }
    QString monitor() const { return name_ + QStringLiteral(".monitor"); }
    void unplug() {
        if (module_.isEmpty())
            return;
        QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module_});
        module_.clear();
    }

private:
    QString name_;
    QString module_;
};

class RigTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString problem = rigProblem();
        ASSERT_TRUE(problem.isEmpty()) << text(problem);
    }
};

// ------------------------------------------------------------ capture

struct Format {
    int rate;
    int channels;
};
void PrintTo(const Format& f, std::ostream* os) {
    *os << f.rate << " Hz, " << f.channels << " ch";
}

class CaptureFormat : public RigTest, public ::testing::WithParamInterface<Format> {};

TEST_P(CaptureFormat, HearsAToneAtTheAskedFormat) {
    const auto [rate, channels] = GetParam();
    PulseCapture capture;
    ASSERT_TRUE(capture.start(QString(), rate, channels)) << text(capture.problem());
    EXPECT_TRUE(capture.isRunning());
    PushOutput output;
    ASSERT_TRUE(playTone(output, 0.4));
    std::vector<qint16> values;
    // Until the tone is over for sure, however late the capture runs.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            takeAll(capture, values);
            return spansHeardWhole(channelOf(values, channels, channels - 1), rate, kThreshold,
                                   0.1) >= 1;
        },
        5000));
    EXPECT_EQ(capture.droppedValues(), 0u);
    EXPECT_FALSE(capture.failed()) << text(capture.problem());
    ASSERT_EQ(values.size() % static_cast<size_t>(channels), 0u);

    for (int c = 0; c < channels; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        const auto heard = channelOf(values, channels, c);
        const auto spans = soundSpans(heard, rate, kThreshold, 0.05);
        ASSERT_EQ(spans.size(), 1u) << describe(spans);
        EXPECT_NEAR(spans[0].length(), 0.4, 0.05) << describe(spans);
        const double from = spans[0].start + 0.05;
        const double to = spans[0].end - 0.05;
        EXPECT_NEAR(rms(heard, rate, from, to), kToneLevel / std::numbers::sqrt2, 0.05);
        EXPECT_NEAR(frequency(heard, rate, from, to), kToneHz, 20.0);
    }
    capture.stop();
    EXPECT_FALSE(capture.isRunning());
    EXPECT_EQ(capture.available(), 0);
    capture.stop(); // twice is harmless
}

INSTANTIATE_TEST_SUITE_P(Formats, CaptureFormat,
                         ::testing::Values(Format{22050, 1}, Format{48000, 2}), [](const auto& p) {
                             return std::to_string(p.param.rate) + "Hz" +
                                    std::to_string(p.param.channels) + "ch";
                         });

// The event loop held up (here: not reading for 1.5 s) loses nothing: the
// server's thread keeps filling the FIFO.
TEST_F(RigTest, AReaderThatStallsLosesNothing) {
    constexpr int kRate = 48000;
    constexpr int kChannels = 2;
    PulseCapture capture;
    ASSERT_TRUE(capture.start(QString(), kRate, kChannels)) << text(capture.problem());
    QElapsedTimer since;
    since.start();
    QTest::qWait(1500);
    const double stalledS = static_cast<double>(since.elapsed()) / 1000.0;
    const auto valuesFor = [](double seconds) { return seconds * kRate * kChannels; };
    // Everything captured during the stall arrives, whatever the server's
    // delivery lags by (a fragment, the null sink's block).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return static_cast<double>(capture.available()) >= valuesFor(stalledS - 0.15); },
        3000))
        << capture.available() << " values after " << stalledS << " s";
    const double nowS = static_cast<double>(since.elapsed()) / 1000.0;
    const qint64 waiting = capture.available();
    EXPECT_LE(static_cast<double>(waiting), valuesFor(nowS + 0.25));
    EXPECT_EQ(waiting % kChannels, 0);
    EXPECT_EQ(capture.droppedValues(), 0u);
    EXPECT_FALSE(capture.failed()) << text(capture.problem());
}

struct Refusal {
    const char* device;
    int rate;
    int channels;
    const char* problem;
};
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << "\"" << r.device << "\" " << r.rate << " Hz " << r.channels << " ch";
}

class CaptureRefusal : public RigTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CaptureRefusal, StartSaysWhy) {
    const Refusal& r = GetParam();
    PulseCapture capture;
    EXPECT_FALSE(capture.start(QString::fromUtf8(r.device), r.rate, r.channels));
    EXPECT_EQ(text(capture.problem()), r.problem);
    EXPECT_FALSE(capture.isRunning());
    EXPECT_FALSE(capture.failed());
    // The refusal leaves the capture usable.
    EXPECT_TRUE(capture.start(QString(), 48000, 1)) << text(capture.problem());
    EXPECT_TRUE(capture.problem().isEmpty()) << text(capture.problem());
}

INSTANTIATE_TEST_SUITE_P(Refusals, CaptureRefusal,
                         ::testing::Values(Refusal{"", 0, 1, "format de son invalide"},
                                           Refusal{"", 48000, 0, "format de son invalide"}),
                         [](const auto& p) { return "case" + std::to_string(p.index); });

// The operator's chosen input unplugged: lost, not silently replaced.
TEST_F(RigTest, ANamedInputUnpluggedIsLost) {
    PluggedSink card;
    ASSERT_TRUE(card.plugged());
    PulseCapture capture;
    ASSERT_TRUE(capture.start(card.monitor(), 48000, 1)) << text(capture.problem());
    EXPECT_TRUE(QTest::qWaitFor([&] { return capture.available() > 0; }, 3000));
    EXPECT_FALSE(capture.failed());
    card.unplug();
    EXPECT_TRUE(QTest::qWaitFor([&] { return capture.failed(); }, 5000));
    EXPECT_EQ(text(capture.problem()), "le périphérique d'entrée a disparu");
    EXPECT_TRUE(capture.isRunning());
    EXPECT_GT(capture.available(), 0) << "what came before the loss is gone";
}

// The operator's chosen input absent: the start does not wait to find out;
// the capture fails then, saying which, and works once the input is there.
TEST_F(RigTest, ANamedInputAbsentFailsAndCapturesOnceItIsThere) {
    PluggedSink card;
    ASSERT_TRUE(card.plugged());
    card.unplug();
    PulseCapture capture;
    ASSERT_TRUE(capture.start(card.monitor(), 48000, 1)) << text(capture.problem());
    EXPECT_TRUE(QTest::qWaitFor([&] { return capture.failed(); }, 5000));
    EXPECT_EQ(text(capture.problem()),
              "périphérique d'entrée introuvable : " + text(card.monitor()));
    EXPECT_TRUE(capture.isRunning());

    card.plug();
    ASSERT_TRUE(card.plugged());
    ASSERT_TRUE(capture.start(card.monitor(), 48000, 1)) << text(capture.problem());
    EXPECT_TRUE(QTest::qWaitFor([&] { return capture.available() > 0; }, 3000));
    EXPECT_FALSE(capture.failed()) << text(capture.problem());
}

// The station tells its own sending from another's by when a block was heard.
// A reader held up for 1.5 s (the FIFO holds 4 s) still learns when the tone
// in a block was played, not when the block was read.
TEST_F(RigTest, CaptureTimesAreWhenTheSoundWasHeardNotWhenItWasRead) {
    constexpr int kRate = 22050;
    constexpr qint64 kBlock = kRate * 60 / 1000;
    // The capture's own latency and the output's coming up are well within it.
    constexpr qint64 kSlackMs = 250;
    const auto nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    PulseCapture capture;
    ASSERT_TRUE(capture.start(QString(), kRate, 1)) << text(capture.problem());
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.available() > 0; }, 3000));
    std::vector<qint16> before;
    takeAll(capture, before);

    PushOutput output;
    const qint64 startedMs = nowMs();
    ASSERT_TRUE(playTone(output, 0.3));
    const qint64 drainedMs = nowMs();
    // Not read until 2.5 s of sound wait in the FIFO (it holds 4 s).
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.available() >= kRate * 5 / 2; }, 10000));

    std::vector<qint16> block(static_cast<size_t>(kBlock));
    qint64 firstMs = -1;
    qint64 lastMs = -1;
    qint64 blocks = 0;
    qint64 onsetMs = -1;
    while (capture.available() >= kBlock) {
        const qint64 at = capture.nextCapturedMs();
        ASSERT_EQ(capture.read(block.data(), kBlock), kBlock);
        if (firstMs < 0)
            firstMs = at;
        lastMs = at;
        ++blocks;
        for (qint64 i = 0; i < kBlock && onsetMs < 0; ++i)
            if (std::abs(block[static_cast<size_t>(i)]) > kThreshold * 32767)
                onsetMs = at + i * 1000 / kRate;
    }
    const qint64 readMs = nowMs();
    ASSERT_GE(onsetMs, 0) << "the tone was not heard";
    // Played after start(), over 0.3 s before the output said it was heard.
    EXPECT_GT(onsetMs, startedMs - kSlackMs) << "started at " << startedMs;
    EXPECT_LT(onsetMs, drainedMs - 300 + kSlackMs) << "drained at " << drainedMs;
    EXPECT_GT(readMs - onsetMs, 1500) << "read at " << readMs;
    std::cout << "[ measured ] onset stamped " << onsetMs - startedMs << " ms after start(), "
              << drainedMs - 300 - onsetMs << " ms before the drained time less the tone\n";
    // Blocks read in one burst keep the times they were heard at, 60 ms apart.
    EXPECT_NEAR(static_cast<double>(lastMs - firstMs), static_cast<double>((blocks - 1) * 60),
                static_cast<double>(kSlackMs));
}

// ------------------------------------------------------------ own server

// Starts `capture` again and again until one start is taken: a server that
// came back is found by the connection a refused start begins.
bool startOnceTaken(PulseCapture& capture) {
    return QTest::qWaitFor([&] { return capture.start(QString(), 48000, 1); }, 5000);
}

TEST(CaptureServer, NoServerIsRefusedAtOnce) {
    OwnSoundServer server; // never started: nothing listens at its address
    ServerAddress address(server.address());
    PulseCapture capture;
    EXPECT_FALSE(capture.start(QString(), 48000, 1));
    EXPECT_TRUE(capture.problem().startsWith(QStringLiteral("aucun serveur de son ne répond (")))
        << text(capture.problem());
    EXPECT_FALSE(capture.isRunning());
}

// A frozen server answers nothing: the start returns while it is still
// stopped, the capture fails within the patience, the next start is refused
// at once, and once the server runs again a later start captures. Whether
// the capture had been connected before the freeze or not.
TEST(CaptureServer, AFrozenServerNeverHoldsTheEventLoop) {
    for (const bool connectedBefore : {true, false}) {
        SCOPED_TRACE(connectedBefore ? "connected before" : "first start");
        OwnSoundServer server;
        QString why;
        ASSERT_TRUE(server.start(&why)) << text(why);
        ServerAddress address(server.address());
        PulseCapture capture;
        if (connectedBefore) {
            ASSERT_TRUE(capture.start(QString(), 48000, 1)) << text(capture.problem());
            ASSERT_TRUE(QTest::qWaitFor([&] { return capture.available() > 0; }, 3000));
            capture.stop();
        }
        {
            const FrozenServer frozen(server.pid());
            LoopProbe probe;
            QElapsedTimer took;
            took.start();
            EXPECT_TRUE(capture.start(QString(), 48000, 1)) << text(capture.problem());
            EXPECT_LT(took.elapsed(), 1000) << "start() waited for the frozen server";
            EXPECT_TRUE(QTest::qWaitFor([&] { return capture.failed(); }, 5000));
            EXPECT_EQ(text(capture.problem()), "le serveur de son ne répond pas");
            EXPECT_TRUE(capture.isRunning());

            took.restart();
            EXPECT_FALSE(capture.start(QString(), 48000, 1));
            EXPECT_LT(took.elapsed(), 1000) << "start() waited for the frozen server";
            EXPECT_EQ(text(capture.problem()), "le serveur de son ne répond pas");
            EXPECT_LT(probe.longestMs(), 1000) << "the event loop was held up";
        }
        EXPECT_TRUE(startOnceTaken(capture)) << text(capture.problem());
        EXPECT_TRUE(QTest::qWaitFor([&] { return capture.available() > 0; }, 3000));
        EXPECT_FALSE(capture.failed()) << text(capture.problem());
    }
}

TEST(CaptureServer, LostWithTheServerAndCapturesAgainOnceItIsBack) {
    OwnSoundServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << text(why);
    ServerAddress address(server.address());
    PulseCapture capture;
    ASSERT_TRUE(capture.start(QString(), 48000, 1)) << text(capture.problem());
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.available() > 0; }, 3000));

    server.kill();
    EXPECT_TRUE(QTest::qWaitFor([&] { return capture.failed(); }, 5000));
    EXPECT_EQ(text(capture.problem()), "le serveur de son s'est arrêté");
    EXPECT_FALSE(capture.start(QString(), 48000, 1));
    EXPECT_TRUE(capture.problem().startsWith(QStringLiteral("aucun serveur de son ne répond (")))
        << text(capture.problem());

    ASSERT_TRUE(server.start(&why)) << text(why);
    ASSERT_TRUE(startOnceTaken(capture)) << text(capture.problem());
    EXPECT_TRUE(QTest::qWaitFor([&] { return capture.available() > 0; }, 3000));
    EXPECT_FALSE(capture.failed()) << text(capture.problem());
}

// ------------------------------------------------------------ device lists

bool listed(const QList<SoundDevice>& devices, const QString& id) {
    return std::any_of(devices.begin(), devices.end(),
                       [&](const SoundDevice& d) { return d.id == id && !d.name.isEmpty(); });
}

TEST_F(RigTest, DeviceListsFollowTheCardsPluggedAndUnplugged) {
    PulseSoundDevices devices;
    int changes = 0;
    devices.onChanged = [&] { ++changes; };
    // They come with the connection, told once, whole.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 5000));
    EXPECT_FALSE(QTest::qWaitFor([&] { return changes > 1; }, 300));
    EXPECT_TRUE(listed(devices.inputs(), QStringLiteral("ondrix_in")));
    EXPECT_TRUE(listed(devices.outputs(), QStringLiteral("ondrix_out")));
    EXPECT_EQ(text(devices.defaultInput()), "ondrix_in");
    EXPECT_EQ(text(devices.defaultOutput()), "ondrix_out");
    // What an output sends is no input of the radio's.
    EXPECT_FALSE(listed(devices.inputs(), QStringLiteral("ondrix_out.monitor")));

    for (const bool plug : {true, false}) {
        SCOPED_TRACE(plug ? "plugged" : "unplugged");
        changes = 0;
        PluggedSink card;
        ASSERT_TRUE(card.plugged());
        if (plug) {
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return listed(devices.outputs(), card.name()); }, 5000));
        } else {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return listed(devices.outputs(), card.name()); }, 5000));
            changes = 0;
            card.unplug();
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return !listed(devices.outputs(), card.name()); }, 5000));
        }
        EXPECT_GT(changes, 0);
        EXPECT_FALSE(listed(devices.inputs(), card.monitor()));
    }

    QStringList routed;
    devices.routeOutput = [&](const QString& id) { routed << id; };
    devices.useOutput(QStringLiteral("ondrix_out"));
    devices.useOutput(QString());
    EXPECT_EQ(routed, (QStringList{QStringLiteral("ondrix_out"), QString()}));
}

// A sound server that restarts takes its devices with it and brings them
// back: the lists follow, without the station restarting.
TEST(DeviceListsServer, EmptyWithoutTheServerAndBackWithIt) {
    OwnSoundServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << text(why);
    ServerAddress address(server.address());
    PulseSoundDevices devices;
    int changes = 0;
    devices.onChanged = [&] { ++changes; };
    const QString own = QStringLiteral("own_out");
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(devices.outputs(), own); }, 5000));
    EXPECT_EQ(text(devices.defaultOutput()), "own_out");

    server.kill();
    EXPECT_TRUE(QTest::qWaitFor([&] { return devices.outputs().isEmpty(); }, 5000));
    EXPECT_TRUE(devices.inputs().isEmpty());
    EXPECT_GT(changes, 0);

    changes = 0;
    ASSERT_TRUE(server.start(&why)) << text(why);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(devices.outputs(), own); },
                                PulseSoundDevices::kRetryMs + 5000));
    EXPECT_GT(changes, 0);
}

void pactl(const QStringList& args) {
    QProcess::execute(QStringLiteral("pactl"), args);
}

// The server's default input and output (what an empty id stands for), kept
// as the server moves them. On a server of the test's own: the rig's
// defaults are left alone.
TEST(DeviceListsServer, DefaultDevicesFollowTheServer) {
    OwnSoundServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << text(why);
    ServerAddress address(server.address());
    PulseSoundDevices devices;
    int changes = 0;
    devices.onChanged = [&] { ++changes; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 5000));
    EXPECT_EQ(text(devices.defaultOutput()), "own_out");

    PluggedSink card; // on the test's server: pactl follows PULSE_SERVER
    ASSERT_TRUE(card.plugged());
    changes = 0;
    pactl({QStringLiteral("set-default-sink"), card.name()});
    pactl({QStringLiteral("set-default-source"), card.monitor()});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return devices.defaultOutput() == card.name() &&
                   devices.defaultInput() == card.monitor();
        },
        5000))
        << text(devices.defaultOutput()) << ", " << text(devices.defaultInput());
    EXPECT_GT(changes, 0);
}

// Made while the server is frozen, the lists neither hold up their maker nor,
// looking for the server again and again, the event loop; they come once it
// runs again.
TEST(DeviceListsServer, AFrozenServerHoldsNothingUp) {
    OwnSoundServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << text(why);
    ServerAddress address(server.address());
    std::unique_ptr<PulseSoundDevices> devices;
    {
        const FrozenServer frozen(server.pid());
        LoopProbe probe;
        QElapsedTimer took;
        took.start();
        devices = std::make_unique<PulseSoundDevices>();
        EXPECT_LT(took.elapsed(), 1000) << "made waiting for the frozen server";
        EXPECT_TRUE(devices->outputs().isEmpty());
        // Nothing listed past the patience and a look again.
        EXPECT_FALSE(QTest::qWaitFor([&] { return !devices->outputs().isEmpty(); },
                                     static_cast<int>(PulseConnection::kPatienceMs) +
                                         PulseSoundDevices::kRetryMs + 500));
        EXPECT_LT(probe.longestMs(), 1000) << "the event loop was held up";
    }
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return listed(devices->outputs(), QStringLiteral("own_out")); },
                        PulseSoundDevices::kRetryMs * 2 + 5000));
}

// ------------------------------------------------------------ routing

struct Route {
    const char* device; // "card": the sink the test plugs in
    bool onCard;        // heard there, else on the default sink
};
void PrintTo(const Route& r, std::ostream* os) {
    *os << "\"" << r.device << "\"";
}

class OutputRouting : public RigTest, public ::testing::WithParamInterface<Route> {};

TEST_P(OutputRouting, PlaysWhereItIsSent) {
    const Route& r = GetParam();
    PluggedSink card;
    ASSERT_TRUE(card.plugged());
    NullSinkRecorder onDefault;
    NullSinkRecorder onCard(card.monitor());
    ASSERT_TRUE(onDefault.start()) << text(onDefault.error());
    ASSERT_TRUE(onCard.start()) << text(onCard.error());

    PushOutput output;
    const QString device =
        std::string(r.device) == "card" ? card.name() : QString::fromUtf8(r.device);
    output.setOutputDevice(device);
    ASSERT_TRUE(playTone(output, 0.3));
    const auto heardOnDefault = stopWhenCaughtUp(onDefault, 0.1);
    const auto heardOnCard = stopWhenCaughtUp(onCard, 0.1);
    constexpr int kRate = NullSinkRecorder::kRate;
    EXPECT_NEAR(soundSeconds(heardOnCard, kRate, kThreshold), r.onCard ? 0.3 : 0.0, 0.05);
    EXPECT_NEAR(soundSeconds(heardOnDefault, kRate, kThreshold), r.onCard ? 0.0 : 0.3, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Routes, OutputRouting,
                         ::testing::Values(Route{"", false}, Route{"card", true}),
                         [](const auto& p) {
                             return std::string(p.param.device).empty()
                                        ? std::string("default")
                                        : std::string(p.param.device);
                         });

// The operator's chosen output absent: with the transmitter keyed, playing
// on the default one would put a dead carrier on the air and the message in
// the room. Nothing plays: the sound fails (or, the output known absent, is
// refused), saying which output is missing; plugged in again, it plays there.
TEST_F(RigTest, ANamedOutputAbsentPlaysNothingElsewhere) {
    PluggedSink card;
    ASSERT_TRUE(card.plugged());
    card.unplug();
    const std::string absent = "sortie audio « " + text(card.name()) + " » absente";
    NullSinkRecorder onDefault;
    ASSERT_TRUE(onDefault.start()) << text(onDefault.error());
    PushOutput output;
    output.setOutputDevice(card.name());
    bool drained = false;
    int failures = 0;
    output.onDrained = [&] { drained = true; };
    output.onFailed = [&](PushOutput::Failure) { ++failures; };
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        Tone tone(48000, 0.3);
        if (output.start(48000, 1, tone.source())) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return failures > 0 || drained; }, 5000));
            EXPECT_EQ(failures, 1);
            failures = 0;
        }
        EXPECT_EQ(text(output.problem()), absent);
        EXPECT_FALSE(output.isPlaying());
    }
    EXPECT_FALSE(drained);
    EXPECT_NEAR(soundSeconds(stopWhenCaughtUp(onDefault, 0.1), NullSinkRecorder::kRate, kThreshold),
                0.0, 0.01)
        << "heard on the default output";

    card.plug();
    ASSERT_TRUE(card.plugged());
    NullSinkRecorder onCard(card.monitor());
    ASSERT_TRUE(onCard.start()) << text(onCard.error());
    Tone tone(48000, 0.3);
    // The output learns of the card from the server's notice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return output.start(48000, 1, tone.source()); }, 5000))
        << text(output.problem());
    EXPECT_TRUE(QTest::qWaitFor([&] { return drained || failures > 0; }, 5000));
    EXPECT_TRUE(drained) << text(output.problem());
    EXPECT_NEAR(soundSeconds(stopWhenCaughtUp(onCard, 0.1), NullSinkRecorder::kRate, kThreshold),
                0.3, 0.05);
}

// Unplugged in the middle of a sound, the chosen output ends it: the sound
// is not moved to the default output.
TEST_F(RigTest, ANamedOutputUnpluggedMidSoundFailsTheSound) {
    PluggedSink card;
    ASSERT_TRUE(card.plugged());
    NullSinkRecorder onDefault;
    ASSERT_TRUE(onDefault.start()) << text(onDefault.error());
    PushOutput output;
    output.setOutputDevice(card.name());
    bool drained = false;
    int failures = 0;
    output.onDrained = [&] { drained = true; };
    output.onFailed = [&](PushOutput::Failure f) {
        ++failures;
        EXPECT_EQ(f, PushOutput::Failure::OutputStopped);
    };
    Tone tone(48000, 3.0);
    ASSERT_TRUE(output.start(48000, 1, tone.source())) << text(output.problem());
    ASSERT_TRUE(QTest::qWaitFor([&] { return output.heardUSecs() > 200000; }, 5000));
    card.unplug();
    EXPECT_TRUE(QTest::qWaitFor([&] { return failures > 0 || drained; }, 5000));
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(drained);
    EXPECT_EQ(text(output.problem()), "sortie audio « " + text(card.name()) + " » absente");
    // Nothing comes on the default output where the sound would have gone on.
    EXPECT_FALSE(QTest::qWaitFor(
        [&] {
            return soundSeconds(onDefault.samples(), NullSinkRecorder::kRate, kThreshold) > 0.01;
        },
        1500));
    EXPECT_NEAR(soundSeconds(stopWhenCaughtUp(onDefault, 0.1), NullSinkRecorder::kRate, kThreshold),
                0.0, 0.01)
        << "moved to the default output";
}

// ------------------------------------------------------------ mixer

// pavucontrol is looked for on the PATH and started with its page's tab,
// as a program of its own (no shell between).
TEST(DesktopLauncherMixer, StartsPavucontrolOnThePageAsked) {
    QTemporaryDir bin;
    const QString args = bin.filePath(QStringLiteral("args"));
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    qputenv("PATH", QFile::encodeName(bin.path()));
    DesktopLauncher launcher;
    EXPECT_FALSE(launcher.hasMixer());

    QFile fake(bin.filePath(QStringLiteral("pavucontrol")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(args) + "'\n");
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(launcher.hasMixer());

    launcher.openMixer(Launcher::MixerPage::Inputs);
    launcher.openMixer(Launcher::MixerPage::Outputs);
    QStringList lines;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile f(args);
            if (f.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
            return lines.size() >= 2;
        },
        5000));
    lines.sort(); // two programs of their own: either may write first
    EXPECT_EQ(lines, (QStringList{QStringLiteral("--tab=3"), QStringLiteral("--tab=4")}));
}

} // namespace
