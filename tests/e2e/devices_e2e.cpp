// The sound cards chosen on the "Audio" page, unplugged and plugged in again
// under the real program without a window: a temporary null sink stands for
// the radio's interface (its output) and a source remapped from its monitor
// for the receiver (its input). While they are absent nothing is keyed,
// nothing plays on the default card (the room's speakers) and nothing else is
// recorded; once back, the station listens and sends there.

#include "capture.h"
#include "headlessrun.h"
#include "ptyrig.h"
#include "testexit.h"
#include "tonefile.h"
#include "waituntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace ondrix::test;

namespace {

constexpr int kPatienceMs = 30000;

// Loads a module of the rig's sound server; its index, -1 when refused.
int loadModule(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("pactl"), QStringList{QStringLiteral("load-module")} + args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return -1;
    bool ok = false;
    const int index = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt(&ok);
    return ok ? index : -1;
}

void unloadModule(int& index) {
    if (index >= 0)
        QProcess::execute(QStringLiteral("pactl"),
                          {QStringLiteral("unload-module"), QString::number(index)});
    index = -1;
}

int peak(const std::vector<int16_t>& samples) {
    int m = 0;
    for (const int16_t v : samples)
        m = std::max(m, std::abs(static_cast<int>(v)));
    return m;
}

class ChosenDevices : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            << "the test rig is not running: scripts/rig.sh start, then source its env file";
        ASSERT_TRUE(dir.isValid() && shimDir.isValid() && radio.isValid());
        qputenv("ONDRIX_MODEMSHIM_DIR", QFile::encodeName(shimDir.path()));
        message = dir.filePath(QStringLiteral("balise.wav"));
        ASSERT_TRUE(writeToneFile(message, ToneFormat::Wav, Tone{1.0, 48000, 1, 1000.0, 0.5}));
        // A file cycle every 6 s keyed on RTS, recording between sendings,
        // on the cards chosen by name.
        ASSERT_TRUE(
            writeSettings(dir.path(),
                          {{"Param0", message},
                           {"Param25", "1"},
                           {"Param28", "6"},
                           {"Param34", "COM"},
                           {"Param44", "1"},
                           {"Param35", "REC ON"},
                           {"Param36", "-40"}},
                          {{"SortieAudio", "ondrix_radio"}, {"EntreeAudio", "ondrix_radio_in"}}));
    }
    void TearDown() override { unplug(); }

    void plugIn() {
        sink = loadModule(
            {QStringLiteral("module-null-sink"), QStringLiteral("sink_name=ondrix_radio")});
        source = loadModule({QStringLiteral("module-remap-source"),
                             QStringLiteral("master=ondrix_radio.monitor"),
                             QStringLiteral("source_name=ondrix_radio_in")});
    }
    void unplug() {
        unloadModule(source);
        unloadModule(sink);
    }
    bool keyed() const { return !ModemLines(shimDir.path(), radio.number()).log().empty(); }

    QTemporaryDir dir;
    QTemporaryDir shimDir;
    Pty radio;
    QString message;
    int sink = -1;
    int source = -1;
};

} // namespace

TEST_F(ChosenDevices, AbsentTheyAreWaitedForAndTakenUpWhenBack) {
    NullSinkRecorder room;
    ASSERT_TRUE(room.start()) << room.error().toStdString();
    HeadlessRun beacon(QStringLiteral(ONDRIX_EXE), dir.path(), QFile::encodeName(radio.path()));
    ASSERT_TRUE(beacon.waitStarted(kPatienceMs));
    const QString skipped = QStringLiteral("Sortie audio « ondrix_radio » absente : envoi sauté");
    const QString waiting =
        QStringLiteral("Entrée audio « ondrix_radio_in » absente : écoute en attente");
    ASSERT_TRUE(beacon.waitForLine(skipped, kPatienceMs)) << beacon.out().toStdString();
    ASSERT_TRUE(beacon.waitForLine(waiting, kPatienceMs)) << beacon.out().toStdString();
    // A second period goes by, skipped too and said no more.
    QThread::msleep(7000);
    EXPECT_EQ(beacon.lines().filter(skipped).size(), 1) << beacon.out().toStdString();
    EXPECT_EQ(beacon.lines().filter(waiting).size(), 1) << beacon.out().toStdString();
    EXPECT_FALSE(beacon.out().contains(QStringLiteral("PTT activé")));
    EXPECT_FALSE(keyed()) << "a carrier without the message";
    EXPECT_LT(peak(room.samples()), 300) << "the message played on the default card";
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("Enr*.wav")}).isEmpty())
        << "another card recorded";

    // Plugged in again: taken up at once for listening, and the next period
    // is sent there, keyed.
    plugIn();
    ASSERT_GE(sink, 0);
    ASSERT_GE(source, 0);
    NullSinkRecorder onRadio(QStringLiteral("ondrix_radio.monitor"));
    ASSERT_TRUE(onRadio.start()) << onRadio.error().toStdString();
    EXPECT_TRUE(beacon.waitForLine(QStringLiteral("Entrée audio rétablie"), kPatienceMs))
        << beacon.out().toStdString();
    ASSERT_TRUE(beacon.waitForLine(QStringLiteral("PTT relâché"), kPatienceMs))
        << beacon.out().toStdString();
    EXPECT_TRUE(keyed());
    EXPECT_TRUE(waitUntil(
        [&] { return spansHeardWhole(onRadio.samples(), NullSinkRecorder::kRate, 0.05, 0.3) >= 1; },
        std::chrono::seconds(30)))
        << "the message on the radio's card";
    EXPECT_LT(peak(room.samples()), 300) << "the message played on the default card";

    // Unplugged while the station runs: the next period is skipped, said
    // again, and not keyed.
    ModemLines(shimDir.path(), radio.number()).clearLog();
    unplug();
    // Said by the name it was last listed under.
    EXPECT_TRUE(waitUntil(
        [&] { return beacon.lines().filter(QStringLiteral("absente : envoi sauté")).size() == 2; },
        std::chrono::seconds(30)))
        << beacon.out().toStdString();
    EXPECT_FALSE(keyed());
    EXPECT_LT(peak(room.samples()), 300) << "the message played on the default card";
    beacon.terminate();
    EXPECT_EQ(beacon.waitExit(kPatienceMs), 0) << beacon.err().toStdString();
}

int main(int argc, char** argv) {
    // The child inherits the modem-line shim with the environment.
    ensureModemShim(argv);
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    exitAfterTests(RUN_ALL_TESTS());
}
