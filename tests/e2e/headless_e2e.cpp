// The real program without a window (ondrix --headless), run as a child
// process on a prepared application directory: its sendings are recorded on
// the rig's null sink, its event lines read from its output, and what it
// leaves behind (exit status, settings file, serial port) checked.

#include "capture.h"
#include "dtmfsignals.h"
#include "headlessrun.h"
#include "ptyrig.h"
#include "testexit.h"
#include "tonefile.h"
#include "waituntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ondrix::test;

namespace {

const QString kDejaLance = QStringLiteral("Le logiciel est déjà lancé !");

// How long a child may take to start, to say a line or to end: the program
// needs a few seconds at most, an instrumented build on a loaded machine many
// times that. Only a failure ever waits this long.
constexpr int kPatienceMs = 30000;

// Sections of an INI file: section name -> key -> value. Plain on purpose:
// the test must not read the file through the code under test.
QMap<QString, QMap<QString, QString>> readIni(const QString& path) {
    QMap<QString, QMap<QString, QString>> ini;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ini;
    QString section;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            ini[section];
        } else if (const int eq = line.indexOf(QLatin1Char('=')); eq > 0) {
            ini[section][line.left(eq)] = line.mid(eq + 1);
        }
    }
    return ini;
}

struct FileStamp {
    QByteArray bytes;
    timespec mtime{};
    bool operator==(const FileStamp& o) const {
        return bytes == o.bytes && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

FileStamp stamp(const QString& path) {
    FileStamp s;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        s.bytes = f.readAll();
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        s.mtime = st.st_mtim;
    return s;
}

// One run of `ondrix --headless --dir DIR`, its output read as it comes.
class Beacon : public HeadlessRun {
public:
    explicit Beacon(const QString& dir, const QByteArray& serialPorts = QByteArray())
        : HeadlessRun(QStringLiteral(ONDRIX_EXE), dir, serialPorts) {}
    bool waitStarted() { return HeadlessRun::waitStarted(kPatienceMs); }
};

class HeadlessEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            << "the test rig is not running: scripts/rig.sh start, then source its env file";
        ASSERT_TRUE(dir.isValid());
        // A space and an accent, as operators' folders have them.
        tone = dir.filePath(QStringLiteral("message d'essai é.wav"));
        ASSERT_TRUE(writeToneFile(tone, ToneFormat::Wav, Tone{1.0, 48000, 1, 1000.0, 0.5}));
    }
    QString ini() const { return dir.filePath(QStringLiteral("parametres.ini")); }

    QTemporaryDir dir;
    QString tone;
};

} // namespace

TEST_F(HeadlessEndToEnd, RunsTheStoredFileCycleAndSavesEverythingOnSigterm) {
    // VOX keying: the cycle runs from the settings alone, with no serial port
    // in the way (keyed sendings are checked by the two-copies tests).
    ASSERT_TRUE(writeSettings(dir.path(), {{"Param0", tone},
                                           {"Param25", "1"},
                                           {"Param28", "6"},
                                           {"Param15", "1000"},
                                           {"Param34", "VOX ON"}}));
    NullSinkRecorder rec;
    ASSERT_TRUE(rec.start()) << rec.error().toStdString();

    Beacon beacon(dir.path());
    ASSERT_TRUE(beacon.waitStarted());
    ASSERT_TRUE(beacon.waitForLine(QStringLiteral("Émission du fichier"), kPatienceMs))
        << beacon.out().toStdString();
    // Sendings at 0, 7 and 14 s: on until the third is heard whole.
    const bool heard = waitUntil(
        [&] {
            return spansHeardWhole(rec.samples(), NullSinkRecorder::kRate, 0.05, 0.5) >= 3 ||
                   !beacon.running();
        },
        std::chrono::seconds(40));
    ASSERT_TRUE(beacon.running()) << "it stopped by itself: " << beacon.out().toStdString();
    EXPECT_TRUE(heard) << "three sendings not heard within 40 s";
    EXPECT_FALSE(beacon.out().contains(QStringLiteral("Arrêt"))) << "it stopped by itself";
    beacon.terminate();
    const int status = beacon.waitExit(kPatienceMs);
    const std::vector<int16_t> samples = rec.stop();
    EXPECT_EQ(status, 0) << beacon.err().toStdString();

    const std::vector<double> on = onsets(samples, NullSinkRecorder::kRate, 0.05, 0.5);
    ASSERT_EQ(on.size(), 3u) << "onsets heard: " << on.size();
    // One sending per period, not one a whole second early or late: the logic
    // tests hold the exact period; bench/headless_onset measures the start.
    const double expected[] = {0.0, 7.0, 14.0};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(on[i] - on[0], expected[i], 0.9) << "sending " << i;
    std::printf("measure: headless launch to first onset: %.0f ms\n",
                (on[0] - rec.secondsAt(beacon.launchedAt())) * 1000.0);

    // One line per event, the time first; the sendings and the stop said.
    const QRegularExpression line(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\S"));
    const QStringList lines = beacon.lines();
    for (const QString& l : lines)
        EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
    EXPECT_EQ(
        lines.filter(QStringLiteral("Émission du fichier « ") + tone + QStringLiteral(" »")).size(),
        3);
    EXPECT_EQ(lines.filter(QStringLiteral("Cycle démarré")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("Arrêt demandé (SIGTERM)")).size(), 1);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("Arrêt terminé")))
        << beacon.out().toStdString();

    // The shut-down wrote the whole settings file, what was read kept.
    const auto written = readIni(ini());
    const auto& params = written.value(QStringLiteral("Params"));
    for (int i = 0; i < 66; ++i)
        EXPECT_TRUE(params.contains(QStringLiteral("Param") + QString::number(i))) << "Param" << i;
    const auto& om = written.value(QStringLiteral("Informations OM"));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(om.contains(QStringLiteral("ParamOM") + QString::number(i))) << "ParamOM" << i;
    EXPECT_EQ(params.value(QStringLiteral("Param0")), tone);
    EXPECT_EQ(params.value(QStringLiteral("Param28")), QStringLiteral("6"));
    EXPECT_EQ(params.value(QStringLiteral("Param34")), QStringLiteral("VOX ON"));
    // Nothing left behind by the single-instance lock.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".ondrix.lock"))));
}

TEST_F(HeadlessEndToEnd, EndsWithAClearMessageWhenTheCycleCannotStart) {
    struct Case {
        const char* what;
        QMap<QString, QString> params; // Param0 "<text>": a text file named as a sound
        const char* says;
    };
    const Case cases[] = {
        {"no file chosen", {{"Param25", "1"}, {"Param34", "VOX ON"}}, "Aucun fichier de message"},
        {"the file is gone",
         {{"Param0", "/nonexistent/balise.wav"}, {"Param25", "1"}, {"Param34", "VOX ON"}},
         "Fichier de message introuvable : /nonexistent/balise.wav"},
        {"not a sound file",
         {{"Param0", "<text>"}, {"Param25", "1"}, {"Param34", "VOX ON"}},
         "Le cycle n'a pas pu démarrer : Fichier ou nom de fichier nom vailde"},
        {"speech with no text",
         {{"Param25", "2"}, {"Param34", "VOX ON"}},
         "Aucun texte de message"},
    };
    const QString text = dir.filePath(QStringLiteral("notes.wav"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ceci n'est pas un son\n");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QMap<QString, QString> params = c.params;
        if (params.value(QStringLiteral("Param0")) == QLatin1String("<text>"))
            params[QStringLiteral("Param0")] = text;
        ASSERT_TRUE(writeSettings(dir.path(), params));
        Beacon beacon(dir.path());
        ASSERT_TRUE(beacon.waitStarted());
        EXPECT_EQ(beacon.waitExit(kPatienceMs), 1);
        EXPECT_TRUE(beacon.err().contains(QString::fromUtf8(c.says))) << beacon.err().toStdString();
        EXPECT_FALSE(beacon.out().contains(QStringLiteral("Cycle démarré")))
            << beacon.out().toStdString();
        // The shut-down ran: the file was written whole.
        EXPECT_TRUE(
            readIni(ini()).value(QStringLiteral("Params")).contains(QStringLiteral("Param65")));
    }
}

namespace {

// Who opens a device node: inotify reports every open(2) of it, whichever
// process makes it.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0)
            wd_ = inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool isValid() const { return wd_ >= 0; }
    int opens() {
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0)
                return opens_;
            for (ssize_t i = 0; i < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
                if (e->mask & IN_OPEN)
                    ++opens_;
                i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int fd_ = -1;
    int wd_ = -1;
    int opens_ = 0;
};

class TwoCopies : public HeadlessEndToEnd {
protected:
    void SetUp() override {
        HeadlessEndToEnd::SetUp();
        ASSERT_TRUE(shimDir.isValid());
        ASSERT_TRUE(first.isValid() && second.isValid());
        qputenv("ONDRIX_MODEMSHIM_DIR", QFile::encodeName(shimDir.path()));
    }
    // A running file cycle keyed on port 1 through RTS: each copy opens its
    // port at its first sending.
    void settings(const char* instances) {
        ASSERT_TRUE(writeSettings(dir.path(), {{"Param0", tone},
                                               {"Param25", "1"},
                                               {"Param28", "6"},
                                               {"Param34", "COM"},
                                               {"Param44", "1"},
                                               {"Param14", instances}}));
    }

    QTemporaryDir shimDir;
    Pty first;  // the first copy's port 1
    Pty second; // the second copy's port 1
};

} // namespace

TEST_F(TwoCopies, TheSecondEndsAtOnceWithoutTouchingTheSettingsOrItsPort) {
    settings("0");
    Beacon one(dir.path(), QFile::encodeName(first.path()));
    ASSERT_TRUE(one.waitForLine(QStringLiteral("PTT activé"), kPatienceMs))
        << one.out().toStdString();
    const FileStamp before = stamp(ini());
    OpenWatch opens(second.path());
    ASSERT_TRUE(opens.isValid());

    Beacon two(dir.path(), QFile::encodeName(second.path()));
    EXPECT_EQ(two.waitExit(kPatienceMs), 1);
    EXPECT_EQ(two.err().trimmed(), kDejaLance);
    EXPECT_TRUE(two.out().isEmpty()) << two.out().toStdString();
    EXPECT_TRUE(stamp(ini()) == before) << "the second copy changed the settings file";
    EXPECT_EQ(opens.opens(), 0) << "the second copy opened its serial port";
    EXPECT_TRUE(ModemLines(shimDir.path(), second.number()).log().empty());

    // The first copy runs on, and stops cleanly.
    EXPECT_FALSE(one.out().contains(QStringLiteral("Arrêt")));
    one.terminate();
    EXPECT_EQ(one.waitExit(kPatienceMs), 0) << one.err().toStdString();
}

TEST_F(TwoCopies, BothRunWhenSeveralCopiesAreAllowed) {
    settings("1");
    Beacon one(dir.path(), QFile::encodeName(first.path()));
    ASSERT_TRUE(one.waitForLine(QStringLiteral("PTT activé"), kPatienceMs))
        << one.out().toStdString();
    OpenWatch opens(second.path());
    ASSERT_TRUE(opens.isValid());

    Beacon two(dir.path(), QFile::encodeName(second.path()));
    ASSERT_TRUE(two.waitForLine(QStringLiteral("PTT activé"), kPatienceMs))
        << two.out().toStdString() << two.err().toStdString();
    // What the refusal above is checked against: a copy that runs opens its port.
    EXPECT_GE(opens.opens(), 1);
    EXPECT_FALSE(ModemLines(shimDir.path(), second.number()).log().empty());

    one.terminate();
    two.terminate();
    EXPECT_EQ(one.waitExit(kPatienceMs), 0) << one.err().toStdString();
    EXPECT_EQ(two.waitExit(kPatienceMs), 0) << two.err().toStdString();
}

namespace {

// Two adapters on ptys, and the by-id folder udev would make for them.
class RememberedAdapter : public HeadlessEndToEnd {
protected:
    void SetUp() override {
        HeadlessEndToEnd::SetUp();
        ASSERT_TRUE(shimDir.isValid() && byId.isValid());
        ASSERT_TRUE(other.isValid() && chosen.isValid());
        qputenv("ONDRIX_MODEMSHIM_DIR", QFile::encodeName(shimDir.path()));
        qputenv("ONDRIX_SERIAL_BY_ID", QFile::encodeName(byId.path()));
        adapter = byId.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART_A9XK2L-if00-port0"));
        // A file cycle keyed on RTS, saved when the adapter was port 1.
        ASSERT_TRUE(writeSettings(dir.path(), {{"Param0", tone},
                                               {"Param25", "1"},
                                               {"Param28", "6"},
                                               {"Param34", "COM"},
                                               {"Param44", "1"}}));
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("[Station]\nPortSerie=" + QFile::encodeName(adapter) + '\n');
    }
    void TearDown() override { qunsetenv("ONDRIX_SERIAL_BY_ID"); }
    QByteArray ports() const { return QFile::encodeName(other.path() + ',' + chosen.path()); }

    QTemporaryDir shimDir;
    QTemporaryDir byId;
    QString adapter;
    Pty other;  // port 1 now: another interface
    Pty chosen; // the adapter the operator chose, port 2 now
};

} // namespace

TEST_F(RememberedAdapter, IsKeyedAtTheNumberItHasNow) {
    ASSERT_TRUE(QFile::link(chosen.path(), adapter));
    Beacon beacon(dir.path(), ports());
    ASSERT_TRUE(beacon.waitForLine(QStringLiteral("PTT relâché"), kPatienceMs))
        << beacon.out().toStdString();
    EXPECT_TRUE(beacon.out().contains(QStringLiteral("Adaptateur série ") + adapter +
                                      QStringLiteral(" : port 2 (port 1 enregistré).")))
        << beacon.out().toStdString();
    EXPECT_FALSE(ModemLines(shimDir.path(), chosen.number()).log().empty());
    EXPECT_TRUE(ModemLines(shimDir.path(), other.number()).log().empty())
        << "another interface keyed";
    beacon.terminate();
    EXPECT_EQ(beacon.waitExit(kPatienceMs), 0) << beacon.err().toStdString();
    const auto written = readIni(ini());
    EXPECT_EQ(written.value(QStringLiteral("Params")).value(QStringLiteral("Param44")), "2");
    EXPECT_EQ(written.value(QStringLiteral("Station")).value(QStringLiteral("PortSerie")), adapter);
}

TEST_F(RememberedAdapter, AbsentItIsSaidAndNothingElseIsKeyed) {
    // Unplugged: udev has removed its link.
    OpenWatch opens(other.path());
    ASSERT_TRUE(opens.isValid());
    Beacon beacon(dir.path(), ports());
    ASSERT_TRUE(beacon.waitForLine(QStringLiteral("Émission du fichier"), kPatienceMs))
        << beacon.out().toStdString();
    EXPECT_EQ(beacon.lines().filter(QStringLiteral("Adaptateur série absent : ") + adapter).size(),
              1)
        << beacon.out().toStdString();
    EXPECT_FALSE(beacon.out().contains(QStringLiteral("PTT activé")));
    EXPECT_EQ(opens.opens(), 0) << "the saved number's device was opened";
    EXPECT_TRUE(ModemLines(shimDir.path(), other.number()).log().empty());
    EXPECT_TRUE(ModemLines(shimDir.path(), chosen.number()).log().empty());
    beacon.terminate();
    EXPECT_EQ(beacon.waitExit(kPatienceMs), 0) << beacon.err().toStdString();
    const auto written = readIni(ini());
    EXPECT_EQ(written.value(QStringLiteral("Params")).value(QStringLiteral("Param44")), "1");
    EXPECT_EQ(written.value(QStringLiteral("Station")).value(QStringLiteral("PortSerie")), adapter);
}

// ---------------------------------------------------------------- listening

namespace {

// The recordings of `dir` and what each holds, read plainly: the data chunk's
// 16-bit samples, found by walking the RIFF chunks.
struct Recording {
    QString name;
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
    double seconds() const {
        return rate && channels ? double(samples.size()) / channels / rate : 0.0;
    }
};

std::vector<Recording> recordings(const QString& dir) {
    std::vector<Recording> out;
    for (const QString& name :
         QDir(dir).entryList({QStringLiteral("Enr*.wav")}, QDir::Files, QDir::Name)) {
        QFile f(QDir(dir).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray b = f.readAll();
        Recording r;
        r.name = name;
        const auto u32 = [&](qsizetype at) {
            return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(b.constData() + at));
        };
        for (qsizetype at = 12; at + 8 <= b.size();) {
            const QByteArray id = b.mid(at, 4);
            const qsizetype size = u32(at + 4);
            if (id == "fmt ") {
                r.channels = qFromLittleEndian<quint16>(
                    reinterpret_cast<const uchar*>(b.constData() + at + 10));
                r.rate = static_cast<int>(u32(at + 12));
            } else if (id == "data") {
                const qsizetype n = std::min(size, b.size() - at - 8) / 2;
                r.samples.resize(static_cast<size_t>(n));
                std::memcpy(r.samples.data(), b.constData() + at + 8, static_cast<size_t>(n) * 2);
            }
            at += 8 + size + (size & 1);
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Seconds from the first to the last sample louder than `fraction` of full scale.
double loudSpan(const Recording& r, double fraction) {
    const auto limit = static_cast<int>(32768 * fraction);
    qsizetype first = -1, last = -1;
    for (size_t i = 0; i < r.samples.size(); ++i) {
        if (std::abs(int(r.samples[i])) > limit) {
            if (first < 0)
                first = static_cast<qsizetype>(i);
            last = static_cast<qsizetype>(i);
        }
    }
    return first < 0 ? 0.0 : double(last - first) / r.channels / r.rate;
}

// The frequency of the tone a recording holds, from the sign changes of its
// first channel over its loud part.
double toneHz(const Recording& r) {
    int changes = 0;
    int sign = 0;
    for (size_t i = 0; i < r.samples.size(); i += static_cast<size_t>(r.channels)) {
        const int v = r.samples[i];
        const int now = v > 0 ? 1 : v < 0 ? -1 : 0;
        if (now != 0 && sign != 0 && now != sign)
            ++changes;
        if (now != 0)
            sign = now;
    }
    const double span = loudSpan(r, 0.05);
    return span > 0 ? changes / 2.0 / span : 0.0;
}

class ListeningStation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            << "the test rig is not running: scripts/rig.sh start, then source its env file";
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(other.isValid());
        message = dir.filePath(QStringLiteral("balise.wav"));
        ASSERT_TRUE(writeToneFile(message, ToneFormat::Wav, Tone{1.5, 48000, 1, 1000.0, 0.5}));
        // What another station sends: outside the application directory.
        heard = other.filePath(QStringLiteral("correspondant.wav"));
        ASSERT_TRUE(writeToneFile(heard, ToneFormat::Wav, Tone{3.0, 48000, 1, 700.0, 0.5}));
        // A file cycle with a long period, recording between sendings, the
        // squelch at −40 dB.
        ASSERT_TRUE(writeSettings(dir.path(), {{"Param0", message},
                                               {"Param25", "1"},
                                               {"Param28", "600"},
                                               {"Param34", "VOX ON"},
                                               {"Param35", "REC ON"},
                                               {"Param36", "-40"}}));
    }
    // Waits until the station's own message has been heard on the null sink
    // and is over (half a second of silence after it).
    static bool ownSendingHeard(NullSinkRecorder& rec, Beacon& beacon) {
        return beacon.waitForLine(QStringLiteral("Émission du fichier"), kPatienceMs) &&
               waitUntil(
                   [&] {
                       return spansHeardWhole(rec.samples(), NullSinkRecorder::kRate, 0.05, 1.4) >=
                                  1 ||
                              !beacon.running();
                   },
                   std::chrono::seconds(30)) &&
               beacon.running();
    }
    // Starts the station and waits until its own sending is over, and 700 ms
    // more (past its after-sending guard): what plays next is another station.
    std::unique_ptr<Beacon> startPastOwnSending() {
        if (!rec.start()) {
            ADD_FAILURE() << rec.error().toStdString();
            return nullptr;
        }
        auto beacon = std::make_unique<Beacon>(dir.path());
        if (!beacon->waitStarted() || !ownSendingHeard(rec, *beacon)) {
            ADD_FAILURE() << beacon->out().toStdString();
            return nullptr;
        }
        QThread::msleep(700);
        return beacon;
    }
    // Plays a file on the sound server's default output, as a receiver would
    // put it on the station's input.
    static bool play(const QString& file) {
        return QProcess::execute(QStringLiteral("paplay"), {file}) == 0;
    }

    QTemporaryDir dir;
    QTemporaryDir other;
    QString message;
    QString heard;
    NullSinkRecorder rec;
};

} // namespace

TEST_F(ListeningStation, DoesNotRecordItsOwnSending) {
    const auto beacon = startPastOwnSending();
    ASSERT_TRUE(beacon);
    // Another station heard after it: the one recording made is of that one
    // (700 Hz), and the station's own message (1000 Hz) made none.
    ASSERT_TRUE(play(heard));
    ASSERT_TRUE(beacon->waitForLine(QStringLiteral("Enregistrement : fin"), kPatienceMs))
        << beacon->out().toStdString();
    beacon->terminate();
    EXPECT_EQ(beacon->waitExit(kPatienceMs), 0) << beacon->err().toStdString();
    const std::vector<Recording> files = recordings(dir.path());
    ASSERT_EQ(files.size(), 1u) << beacon->out().toStdString();
    EXPECT_NEAR(toneHz(files.front()), 700.0, 20.0);
    EXPECT_EQ(beacon->lines().filter(QStringLiteral("Enregistrement : début")).size(), 1);
}

TEST_F(ListeningStation, RecordsAWholeTransmissionInOneFile) {
    // After its own sending, another station is heard for 3 s.
    const auto beacon = startPastOwnSending();
    ASSERT_TRUE(beacon);
    ASSERT_TRUE(play(heard));
    ASSERT_TRUE(beacon->waitForLine(QStringLiteral("Enregistrement : fin"), kPatienceMs))
        << beacon->out().toStdString();
    beacon->terminate();
    EXPECT_EQ(beacon->waitExit(kPatienceMs), 0) << beacon->err().toStdString();

    const std::vector<Recording> files = recordings(dir.path());
    ASSERT_EQ(files.size(), 1u) << beacon->out().toStdString();
    const Recording& r = files.front();
    EXPECT_EQ(r.name, QStringLiteral("Enr001.wav"));
    EXPECT_EQ(r.rate, 22050);
    EXPECT_EQ(r.channels, 1);
    // The whole tone, from its first block, and at most the squelch's
    // closing delay (two 2 s checks) after it.
    EXPECT_GE(loudSpan(r, 0.25), 2.9);
    EXPECT_GE(r.seconds(), 2.9);
    EXPECT_LE(r.seconds(), 3.0 + 4.2);
    const QStringList lines = beacon->lines();
    EXPECT_EQ(lines.filter(QStringLiteral("Enregistrement : début « Enr001.wav »")).size(), 1);
    EXPECT_EQ(lines
                  .filter(QRegularExpression(
                      QStringLiteral("Enregistrement : fin « Enr001.wav » \\(\\d+ s\\)")))
                  .size(),
              1);
    std::printf("measure: recording of a 3.0 s transmission: %.2f s\n", r.seconds());
}

int main(int argc, char** argv) {
    // The children inherit the modem-line shim with the environment.
    ensureModemShim(argv);
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    exitAfterTests(RUN_ALL_TESTS());
}

// Digits sent on the frequency reach the window-less station's output, one
// line each, while it listens with its recorder closed.
TEST_F(ListeningStation, PrintsEachDigitHeard) {
    // A second of silence first: the player takes a moment to start.
    const QString sent = other.filePath(QStringLiteral("dtmf.wav"));
    constexpr const char* kKeys = "123A456B789C*0#D";
    DtmfBurst burst;
    burst.onMs = burst.offMs = 60;
    ASSERT_TRUE(writeSamplesFile(
        sent, SignalBuilder(22050).silence(1000).digits(kKeys, burst).silence(300).mono(), 22050));
    ASSERT_TRUE(writeSettings(dir.path(), {{"Param0", message},
                                           {"Param25", "1"},
                                           {"Param28", "600"},
                                           {"Param34", "VOX ON"},
                                           {"Param45", "1"},
                                           {"Param46", "-10"}}));
    const auto beacon = startPastOwnSending();
    ASSERT_TRUE(beacon);
    ASSERT_TRUE(play(sent));
    EXPECT_TRUE(beacon->waitForLine(QStringLiteral("DTMF reçu : D"), kPatienceMs))
        << beacon->out().toStdString();
    beacon->terminate();
    EXPECT_EQ(beacon->waitExit(kPatienceMs), 0) << beacon->err().toStdString();
    QString digits;
    for (const QString& line : beacon->lines().filter(QStringLiteral("DTMF reçu : ")))
        digits += line.right(1);
    EXPECT_EQ(digits, QString::fromLatin1(kKeys)) << beacon->out().toStdString();
    // No recorder was asked for: none opened, nothing recorded.
    EXPECT_TRUE(recordings(dir.path()).empty());
    // The switch and the threshold are kept as they were.
    const auto ini = readIni(QDir(dir.path()).filePath(QStringLiteral("parametres.ini")));
    EXPECT_EQ(ini[QStringLiteral("Params")][QStringLiteral("Param45")], QStringLiteral("1"));
    EXPECT_EQ(ini[QStringLiteral("Params")][QStringLiteral("Param46")], QStringLiteral("-10"));
}
