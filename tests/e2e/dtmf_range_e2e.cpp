// The DTMF receiver's range end to end: the real program without a window
// (ondrix --headless) listens on the rig's input with "Activer le décodage"
// saved and no threshold saved, while the dynamic-range procedure of the DTMF
// test tape (digit 1 in 50 ms bursts, both tones from +3 down to -50 dBm0 in
// 1 dB steps, 54 bursts) is played on the null sink, as a receiver would put
// it on the station's input. Its "DTMF reçu : 1" lines are the bursts taken;
// the standard asks at least 35.
//
// ONDRIX_E2E_DTMF_SLIDER=N saves Param46=N first and only reports the figure,
// for measuring the slider's other positions the same way.

#include "capture.h"
#include "dtmfsignals.h"
#include "headlessrun.h"
#include "tonefile.h"
#include "waituntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <signal.h>

using namespace ondrix::test;

namespace {

// How long the child may take to start, to say a line or to end: an
// instrumented build on a loaded machine needs many times what the program
// does. Only a failure ever waits this long.
constexpr int kPatienceMs = 30000;

// One value of the [Params] section, read plainly: the test must not read
// the file through the code under test.
QString savedParam(const QString& dir, const QString& key) {
    QFile f(QDir(dir).filePath(QStringLiteral("parametres.ini")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    bool inParams = false;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inParams = line == QLatin1String("[Params]");
        else if (inParams && line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return {};
}

// One run of `ondrix --headless --dir DIR`, its output read as it comes.
class Station : public HeadlessRun {
public:
    explicit Station(const QString& dir) : HeadlessRun(QStringLiteral(ONDRIX_EXE), dir) {}
    bool waitStarted() { return HeadlessRun::waitStarted(kPatienceMs); }
    // The digits of its "DTMF reçu : X" lines, in order.
    QString digitsHeard() {
        QString digits;
        for (const QString& line : lines())
            if (line.contains(QStringLiteral("DTMF reçu : ")))
                digits += line.right(1);
        return digits;
    }
};

class DtmfRange : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            << "the test rig is not running: scripts/rig.sh start, then source its env file";
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(other.isValid());
        message = dir.filePath(QStringLiteral("balise.wav"));
        ASSERT_TRUE(writeToneFile(message, ToneFormat::Wav, Tone{1.5, 48000, 1, 1000.0, 0.5}));
    }

    // Starts the station and waits until its own sending has been heard on
    // the null sink and is over, and 700 ms more (past its after-sending
    // guard): what plays next is another station.
    std::unique_ptr<Station> startPastOwnSending() {
        if (!rec.start()) {
            ADD_FAILURE() << rec.error().toStdString();
            return nullptr;
        }
        auto station = std::make_unique<Station>(dir.path());
        const bool heard =
            station->waitStarted() &&
            station->waitForLine(QStringLiteral("Émission du fichier"), kPatienceMs) &&
            waitUntil(
                [&] {
                    return spansHeardWhole(rec.samples(), NullSinkRecorder::kRate, 0.05, 1.4) >=
                               1 ||
                           !station->running();
                },
                std::chrono::seconds(30)) &&
            station->running();
        if (!heard) {
            ADD_FAILURE() << station->out().toStdString();
            return nullptr;
        }
        QThread::msleep(700);
        return station;
    }

    QTemporaryDir dir;
    QTemporaryDir other;
    QString message;
    NullSinkRecorder rec;
};

} // namespace

TEST_F(DtmfRange, TheDefaultThresholdTakesAtLeast35OfTheTapesBursts) {
    const QByteArray slider = qgetenv("ONDRIX_E2E_DTMF_SLIDER");
    // The tape after a second of silence (the player takes a moment to
    // start), then a loud '#': once it is heard, so is all the tape.
    constexpr int kRate = 48000;
    SignalBuilder tape = RangeTape::build(kRate, 1000.0, 300.0);
    tape.pair('#', {.onMs = 60.0, .offMs = 300.0});
    const QString tapeFile = other.filePath(QStringLiteral("bande.wav"));
    ASSERT_TRUE(writeSamplesFile(tapeFile, tape.mono(), kRate));
    // A file cycle with a long period, no recorder, decoding on; the
    // threshold never set.
    QMap<QString, QString> params{{"Param0", message},
                                  {"Param25", "1"},
                                  {"Param28", "600"},
                                  {"Param34", "VOX ON"},
                                  {"Param45", "1"}};
    if (!slider.isEmpty())
        params.insert(QStringLiteral("Param46"), QString::fromLatin1(slider));
    ASSERT_TRUE(writeSettings(dir.path(), params));

    const auto station = startPastOwnSending();
    ASSERT_TRUE(station);
    ASSERT_EQ(QProcess::execute(QStringLiteral("paplay"), {tapeFile}), 0);
    EXPECT_TRUE(station->waitForLine(QStringLiteral("DTMF reçu : #"), kPatienceMs))
        << station->out().toStdString();
    station->terminate();
    EXPECT_EQ(station->waitExit(kPatienceMs), 0) << station->err().toStdString();

    const QString digits = station->digitsHeard();
    const auto taken = digits.count(QLatin1Char(RangeTape::kDigit));
    // Nothing but the tape's digit and the end mark.
    EXPECT_EQ(digits, QString(taken, QLatin1Char(RangeTape::kDigit)) + QLatin1Char('#'))
        << station->out().toStdString();
    std::printf("measure: range tape end to end, slider %s: %lld of %d bursts\n",
                slider.isEmpty() ? "default" : slider.constData(), static_cast<long long>(taken),
                RangeTape::kBursts);
    if (slider.isEmpty()) {
        EXPECT_GE(taken, 35) << station->out().toStdString();
        // The default is what is saved when nothing was.
        EXPECT_EQ(savedParam(dir.path(), QStringLiteral("Param46")), QStringLiteral("-10"));
    }
}
