// The receive side's adapters on the rig: capture from its default input
// (the null sink's sound, as a radio's would come in), the sound device lists,
// where the station's sound goes, and the desktop's mixer.

#include "platform/desktoplauncher.h"
#include "platform/pulsecapture.h"
#include "platform/pulsesounddevices.h"
#include "platform/pushoutput.h"

#include "audiorig.h"
#include "capture.h"
#include "ownsoundserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    fifo.reset(5, 2); // 10 values: every step below crosses the end at some point
    qint16 next = 0;
    qint16 expected = 0;
    for (int round = 0; round < 20; ++round) {
        const auto in = counting(next, 6);
        fifo.write(in.data(), 6);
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
    fifo.reset(4, 2);
    const auto first = counting(0, 6);
    fifo.write(first.data(), 6);
    // Room for one frame: of these three frames, the first goes in.
    const auto more = counting(100, 6);
    fifo.write(more.data(), 6);
    EXPECT_EQ(fifo.available(), 8);
    EXPECT_EQ(fifo.dropped(), 4u);
    // Silence (a hole in what the server delivered) counts the same way.
    fifo.write(nullptr, 2);
    EXPECT_EQ(fifo.dropped(), 6u);

    std::vector<qint16> out(8);
    ASSERT_EQ(fifo.read(out.data(), 8), 8);
    EXPECT_EQ(out, (std::vector<qint16>{0, 1, 2, 3, 4, 5, 100, 101}));
    // Room again: what comes now goes in, silence as zeros.
    fifo.write(nullptr, 2);
    ASSERT_EQ(fifo.read(out.data(), 8), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    fifo.write(more.data(), 2);
    fifo.clear();
    EXPECT_EQ(fifo.available(), 0);
}

// The server's thread writes while the event loop's reads: nothing read is
// out of order, and what is neither read nor waiting was counted as dropped.
TEST(CaptureFifo, OneWriterAndOneReaderOnTwoThreads) {
    CaptureFifo fifo;
    fifo.reset(256, 1);
    constexpr int kBlocks = 500; // counted in 16 bits without wrapping
    constexpr int kBlock = 64;
    std::thread writer([&] {
        std::vector<qint16> block(kBlock);
        for (int b = 0; b < kBlocks; ++b) {
            for (int i = 0; i < kBlock; ++i)
                block[static_cast<size_t>(i)] = static_cast<qint16>(b * kBlock + i);
            fifo.write(block.data(), kBlock);
        }
    });
    qint64 taken = 0;
    int last = -1;
    bool ordered = true;
    std::vector<qint16> out(100);
    const auto drain = [&] {
        const qint64 n = fifo.read(out.data(), static_cast<qint64>(out.size()));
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
    EXPECT_EQ(taken + static_cast<qint64>(fifo.dropped()), static_cast<qint64>(kBlocks) * kBlock);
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
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                     QStringLiteral("sink_name=") + name_});
        if (pactl.waitForFinished(10000) && pactl.exitCode() == 0)
            module_ = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    }
    ~PluggedSink() { unplug(); }
    PluggedSink(const PluggedSink&) = delete;
    PluggedSink& operator=(const PluggedSink&) = delete;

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

INSTANTIATE_TEST_SUITE_P(
    Refusals, CaptureRefusal,
    ::testing::Values(Refusal{"ondrix_no_such_input", 48000, 1,
                              "périphérique d'entrée introuvable : ondrix_no_such_input"},
                      Refusal{"", 0, 1, "format de son invalide"},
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

// ------------------------------------------------------------ own server

// Points this process's new connections at another server while it lives.
class ServerAddress {
public:
    explicit ServerAddress(const QByteArray& address) : rig_(qgetenv("PULSE_SERVER")) {
        qputenv("PULSE_SERVER", address);
    }
    ~ServerAddress() { qputenv("PULSE_SERVER", rig_); }
    ServerAddress(const ServerAddress&) = delete;
    ServerAddress& operator=(const ServerAddress&) = delete;

private:
    QByteArray rig_;
};

// Neither a server that is not there nor one that does not answer holds the
// event loop up past the patience.
TEST(CaptureServer, NoServerAnsweringIsSaidQuickly) {
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen server" : "no server");
        OwnSoundServer server;
        QString why;
        if (frozen) {
            ASSERT_TRUE(server.start(&why)) << text(why);
        }
        ServerAddress address(server.address());
        std::unique_ptr<FrozenServer> freeze;
        if (frozen)
            freeze = std::make_unique<FrozenServer>(server.pid());
        PulseCapture capture;
        QElapsedTimer took;
        took.start();
        EXPECT_FALSE(capture.start(QString(), 48000, 1));
        EXPECT_LT(took.elapsed(), 3000);
        EXPECT_TRUE(
            capture.problem().startsWith(QStringLiteral("aucun serveur de son ne répond (")))
            << text(capture.problem());
        EXPECT_FALSE(capture.isRunning());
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
    ASSERT_TRUE(capture.start(QString(), 48000, 1)) << text(capture.problem());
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
    // Read at once, in the server's order.
    EXPECT_TRUE(listed(devices.inputs(), QStringLiteral("ondrix_in")));
    EXPECT_TRUE(listed(devices.outputs(), QStringLiteral("ondrix_out")));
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
    EXPECT_TRUE(listed(devices.outputs(), own));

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

// ------------------------------------------------------------ routing

struct Route {
    const char* device; // "card": the sink the test plugs in
    bool onCard;        // heard there, else on the default sink
};
void PrintTo(const Route& r, std::ostream* os) {
    *os << "\"" << r.device << "\"";
}

class OutputRouting : public RigTest, public ::testing::WithParamInterface<Route> {};

TEST_P(OutputRouting, PlaysWhereItIsSentOrOnTheDefault) {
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
                         ::testing::Values(Route{"", false}, Route{"card", true},
                                           Route{"ondrix_no_such_output", false}),
                         [](const auto& p) {
                             return std::string(p.param.device).empty()
                                        ? std::string("default")
                                        : std::string(p.param.device);
                         });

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
