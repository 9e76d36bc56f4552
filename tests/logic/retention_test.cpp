// The recordings' retention on temporary folders (ages set with utimensat,
// large sizes as sparse files), with message files, the recording in progress
// and foreign files among them; the free-space guard with a fake reading, and
// once on a small tmpfs of its own (a private mount namespace in a child).

#include "audio/freespace.h"
#include "audio/recordingname.h"
#include "audio/retention.h"
#include "audio/wavwriter.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace ondrix;
using namespace ondrix::audio;
using namespace ondrix::test;

namespace {

// Decimal megabytes, as the limits and messages count them: a limit of 2000 gives maxBytes() of
// 2'000'000'000, and a 600 * MB file counts as exactly 600 toward it.
constexpr qint64 MB = 1'000'000;
// Seconds in a day. File ages are given in seconds before the fake clock's now, so 30 * kDay + 1
// is one second past thirty days.
constexpr qint64 kDay = 86'400;

// The recorder's own pattern for a template: "Enr###.wav" matches three
// digits, in any case of the letters.
QRegularExpression filesOf(const QString& model) {
    // A template with '#' gets a numbered field running from its first '#' to its last:
    // "Enr###.wav" gives fieldPos 3 and fieldLen 3. Without any '#' the field keeps
    // RecordingName's defaults, and the "a fixed name" case shows that the pattern then takes
    // "balise.wav" alone and not "balise2.wav".
    audio::RecordingName r;
    r.model = model;
    const auto first = model.indexOf(QLatin1Char('#'));
    if (first >= 0) {
        r.fieldPos = static_cast<int>(first);
        r.fieldLen = static_cast<int>(model.lastIndexOf(QLatin1Char('#')) - first + 1);
    }
    return audio::filesOf(r);
}

// One bus event, reduced to what the tests compare. The defaulted == lets whole vectors of them be
// checked with EXPECT_EQ.
struct Said {
    EventKind kind;
    QString text;
    bool operator==(const Said&) const = default;
};

// Gtest finds this to print a Said in failure messages. Every kind other than Error is printed as
// "Info: ".
void PrintTo(const Said& s, std::ostream* os) {
    *os << (s.kind == EventKind::Error ? "Error: " : "Info: ") << s.text.toStdString();
}

// Short builders for the expected events in the case tables.
Said info(const QString& text) {
    return {EventKind::Info, text};
}
Said error(const QString& text) {
    return {EventKind::Error, text};
}

// Each test gets an empty temporary folder and a fake clock whose time sets every file's age. It
// also gets a bus whose events SetUp appends to said, in the order they were published.
class RetentionTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeClock clock;
    EventBus bus;
    std::vector<Said> said;

    void SetUp() override {
        // An ASSERT in SetUp ends the test before its body runs if no folder could be made.
        ASSERT_TRUE(dir.isValid());
        bus.subscribe([this](const Event& e) { said.push_back({e.kind, e.text}); });
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // A file of `bytes` (sparse) last written `ageS` seconds (and `ageNs`)
    // before the clock's now.
    void make(const QString& name, qint64 bytes, qint64 ageS, long ageNs = 0) {
        // The size comes from resize, which extends the empty file without writing data, so
        // hundreds of megabytes cost little real space. The age is set after close because
        // resizing changes the modification time.
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        ASSERT_TRUE(f.resize(bytes));
        f.close();
        setAge(name, ageS, ageNs);
    }
    void setAge(const QString& name, qint64 ageS, long ageNs = 0) {
        // The fake now is split into whole seconds and a millisecond remainder, which is turned
        // into nanoseconds; ageNs is taken from that, and a negative result borrows a second. For
        // example, with a remainder of 250 ms and ageNs of 300'000'000, 250'000'000 − 300'000'000
        // = −50'000'000, so tv_nsec becomes 950'000'000 and tv_sec drops by one.
        const qint64 nowMs = clock.t.toMSecsSinceEpoch();
        timespec when{static_cast<time_t>(nowMs / 1000 - ageS),
                      static_cast<long>(nowMs % 1000) * 1'000'000 - ageNs};
        if (when.tv_nsec < 0) {
            when.tv_nsec += 1'000'000'000;
            --when.tv_sec;
        }
        // Access and modification times both get the same instant.
        const timespec times[2] = {when, when};
        // AT_SYMLINK_NOFOLLOW would set the times of a link itself rather than of its target. make
        // and setAge only name regular files here.
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), times,
                              AT_SYMLINK_NOFOLLOW),
                  0)
            << name.toStdString();
    }
    // Lists every entry, hidden and system ones included, without "." and "..", sorted by name. A
    // before/after comparison then shows exactly what a run removed.
    QStringList names() const {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDir::Name);
    }
};

} // namespace

// Each case runs retention once on a fresh folder. It then checks the events, the deletions, what
// is left on disk and the totals reported.
TEST_F(RetentionTest, DeletesTheOldestRecordingsUntilBothLimitsHold) {
    struct File {
        QString name;
        qint64 bytes;
        qint64 ageS;
        // A message file (Param0..7) or the recording in progress.
        bool kept = false;
    };
    // limits is {maxMb, maxDays}: a 0 turns that limit off, and {} takes 2000 MB with no age
    // limit. withinLimits is what the outcome must report after the deletions.
    struct Case {
        const char* title;
        QString model;
        std::vector<File> files;
        RetentionLimits limits;
        std::vector<Said> events;
        bool withinLimits = true;
    };
    // Size trace of the default case: five files of 600 MB make 3000 MB. Enr001 (5 days) goes,
    // leaving 2400, then Enr002 (4 days), leaving 1800, which is within 2000. The "exactly at the
    // size limit" case shows that a total equal to the limit (2 MB of 2) deletes nothing.
    const QString bySize = QStringLiteral("Enregistrement supprimé (plus de %1 Mo) : « %2 »");
    // The age limit is "more than", to the second: at 30 days, 30 * kDay + 1 is deleted and
    // exactly 30 * kDay stays. In "too old first, then too much", Enr001 and Enr002 go by age,
    // leaving 1.5 + 1.5 + 1 = 4 MB over a 3 MB limit. The oldest remaining file, Enr003, then goes
    // by size and 2.5 MB stay.
    const QString byAge = QStringLiteral("Enregistrement supprimé (plus de %1) : « %2 »");
    // Kept files count toward the total but are passed over. In "messages and the recording in
    // progress", 5 MB over a 3 MB limit removes Enr002 and then Enr003, leaving exactly 3. When
    // kept files alone exceed a limit, the deletable files still go and withinLimits comes back
    // false. Equal ages fall back on name order, so Enr001 goes before Enr002.
    const Case cases[] = {
        {"within both limits",
         "Enr###.wav",
         {{"Enr001.wav", 1 * MB, 3 * kDay}, {"Enr002.wav", 1 * MB, 2 * kDay}},
         {2, 7},
         {}},
        {"2000 MB by default, oldest first",
         "Enr###.wav",
         {{"Enr003.wav", 600 * MB, 3 * kDay},
          {"Enr001.wav", 600 * MB, 5 * kDay},
          {"Enr005.wav", 600 * MB, 1 * kDay},
          {"Enr002.wav", 600 * MB, 4 * kDay},
          {"Enr004.wav", 600 * MB, 2 * kDay}},
         {},
         {info(bySize.arg(2000).arg("Enr001.wav")), info(bySize.arg(2000).arg("Enr002.wav"))}},
        {"by age only: more than 30 days, to the second",
         "Enr###.wav",
         {{"Enr001.wav", 5 * MB, 40 * kDay},
          {"Enr002.wav", 5 * MB, 30 * kDay + 1},
          {"Enr003.wav", 5 * MB, 30 * kDay},
          {"Enr004.wav", 5 * MB, 1 * kDay}},
         {0, 30},
         {info(byAge.arg("30 jours", "Enr001.wav")), info(byAge.arg("30 jours", "Enr002.wav"))}},
        {"one day",
         "Enr###.wav",
         {{"Enr001.wav", 1, 2 * kDay}, {"Enr002.wav", 1, 3600}},
         {0, 1},
         {info(byAge.arg("1 jour", "Enr001.wav"))}},
        {"too old first, then too much",
         "Enr###.wav",
         {{"Enr001.wav", 1 * MB, 10 * kDay},
          {"Enr002.wav", 1 * MB, 8 * kDay},
          {"Enr003.wav", 1'500'000, 3 * kDay},
          {"Enr004.wav", 1'500'000, 2 * kDay},
          {"Enr005.wav", 1 * MB, 1 * kDay}},
         {3, 7},
         {info(byAge.arg("7 jours", "Enr001.wav")), info(byAge.arg("7 jours", "Enr002.wav")),
          info(bySize.arg(3).arg("Enr003.wav"))}},
        {"exactly at the size limit",
         "Enr###.wav",
         {{"Enr001.wav", 1 * MB, 2 * kDay}, {"Enr002.wav", 1 * MB, kDay}},
         {2, 0},
         {}},
        {"age decides, not the number; equal ages by name",
         "Enr###.wav",
         {{"Enr003.wav", 1 * MB, 5 * kDay},
          {"Enr002.wav", 1 * MB, 3 * kDay},
          {"Enr001.wav", 1 * MB, 3 * kDay}},
         {1, 0},
         {info(bySize.arg(1).arg("Enr003.wav")), info(bySize.arg(1).arg("Enr001.wav"))}},
        {"messages and the recording in progress count but stay",
         "Enr###.wav",
         {{"Enr001.wav", 2 * MB, 9 * kDay, true},
          {"Enr002.wav", 1 * MB, 8 * kDay},
          {"Enr003.wav", 1 * MB, 7 * kDay},
          {"Enr004.wav", 1 * MB, 0, true}},
         {3, 0},
         {info(bySize.arg(3).arg("Enr002.wav")), info(bySize.arg(3).arg("Enr003.wav"))}},
        {"kept files alone over the limits",
         "Enr###.wav",
         {{"Enr001.wav", 5 * MB, 10 * kDay, true}, {"Enr002.wav", 1 * MB, 3600}},
         {3, 1},
         {info(bySize.arg(3).arg("Enr002.wav"))},
         false},
        // ENR005.WAV is one of the template's files: the recorder's names
        // are case-blind (it numbers after it too). The others are not.
        {"only the template's regular files",
         "Enr###.wav",
         {{"Enr001.wav", 1 * MB, 5 * kDay},
          {"ENR005.WAV", 1 * MB, 4 * kDay},
          {"Enr002.wav", 1 * MB, 1 * kDay},
          {"message.wav", 500 * MB, 100 * kDay},
          {"Zbalise.wav", 500 * MB, 100 * kDay},
          {"notes.txt", 500 * MB, 100 * kDay},
          {"Enr12.wav", 500 * MB, 100 * kDay},
          {"Enr0001.wav", 500 * MB, 100 * kDay},
          {"xEnr003.wav", 500 * MB, 100 * kDay},
          {"Enr004.wav.bak", 500 * MB, 100 * kDay},
          {"Enr007.wav~", 500 * MB, 100 * kDay}},
         {2, 3},
         {info(byAge.arg("3 jours", "Enr001.wav")), info(byAge.arg("3 jours", "ENR005.WAV"))}},
        {"a fixed name",
         "balise.wav",
         {{"balise.wav", 3 * MB, 2 * kDay},
          {"balise2.wav", 3 * MB, 9 * kDay},
          {"Enr001.wav", 3 * MB, 9 * kDay}},
         {1, 0},
         {info(bySize.arg(1).arg("balise.wav"))}},
    };
    // removeRecursively deletes the folder itself, so mkpath recreates it before each case. said
    // is emptied so that each case sees only its own events.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        said.clear();
        QStringList keep;
        QStringList expectedLeft;
        // Every file is made with its size and age. Kept ones also go into keep, by full path.
        for (const File& f : c.files) {
            make(f.name, f.bytes, f.ageS);
            if (f.kept)
                keep << path(f.name);
        }
        // A link and a folder named as recordings: neither deleted nor counted.
        ASSERT_TRUE(QFile::link(path(c.files.front().name), path("Enr900.wav")));
        ASSERT_TRUE(QDir(dir.path()).mkdir("Enr901.wav"));
        // This listing is taken after the link and the folder are made, so both are expected to
        // survive the run.
        const QStringList before = names();

        // run gets the folder, the template's pattern, the kept paths, the limits and the fake
        // now. The outcome holds the deletions in the order they were made, the failures, the
        // totals left and whether both limits now hold.
        RecordingRetention retention(bus);
        const RetentionOutcome out =
            retention.run(dir.path(), filesOf(c.model), keep, c.limits, clock.now());

        EXPECT_TRUE(out.listed);
        EXPECT_EQ(said, c.events);
        // The deleted names are read back from the expected messages: the text after "« ", with
        // its last two characters (" »") chopped. So "…: « Enr001.wav »" gives "Enr001.wav". The
        // outcome must list them in the same order as the events.
        QStringList gone;
        for (const Said& s : c.events)
            gone << s.text.section(QStringLiteral("« "), 1).chopped(2);
        QStringList deleted;
        for (const RetentionDeletion& d : out.deleted)
            deleted << d.name;
        EXPECT_EQ(deleted, gone);
        // What should remain is the earlier listing less each deleted name. removeOne drops one
        // entry per name.
        QStringList left = before;
        for (const QString& g : gone)
            left.removeOne(g);
        EXPECT_EQ(names(), left);
        EXPECT_TRUE(out.failed.isEmpty());
        EXPECT_EQ(out.withinLimits, c.withinLimits);
        // The totals are recomputed from the case: files that match the template and were not
        // deleted, kept ones included, while the link and the folder never count. In "messages and
        // the recording in progress" that is Enr001 and Enr004, 3 MB over 2 recordings.
        qint64 bytes = 0;
        int recordings = 0;
        const QRegularExpression pattern = filesOf(c.model);
        for (const File& f : c.files) {
            if (pattern.match(f.name).hasMatch() && !gone.contains(f.name)) {
                bytes += f.bytes;
                ++recordings;
            }
        }
        EXPECT_EQ(out.bytes, bytes);
        EXPECT_EQ(out.recordings, recordings);
    }
}

// Three 2 MB files face a 2 MB limit. Enr001 is kept through a link to the folder and Enr002
// through a path with "..", so only Enr003 may go; 4 MB remain and the limits do not hold. The
// kept path to Enr009 names no file and changes nothing.
TEST_F(RetentionTest, KeptFilesAreKnownWhateverPathNamesThem) {
    make("Enr001.wav", 2 * MB, 3 * kDay);
    make("Enr002.wav", 2 * MB, 2 * kDay);
    make("Enr003.wav", 2 * MB, 1 * kDay);
    // The link lives in a second temporary folder, so the listing of dir does not include it.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString link = other.filePath("station");
    ASSERT_TRUE(QFile::link(dir.path(), link));
    // A message chosen through a link to the folder, one as a relative path
    // with "..", and a kept path that does not exist.
    const QStringList keep{link + "/Enr001.wav",
                           dir.path() + "/../" + QFileInfo(dir.path()).fileName() + "/Enr002.wav",
                           path("Enr009.wav")};
    RecordingRetention retention(bus);
    const RetentionOutcome out =
        retention.run(dir.path(), filesOf("Enr###.wav"), keep, {2, 0}, clock.now());
    // Enr003 is the newest file, yet it is the only one deleted, because the other two are kept.
    EXPECT_EQ(names(), (QStringList{"Enr001.wav", "Enr002.wav"}));
    EXPECT_FALSE(out.withinLimits);
}

namespace {

// A recording the system refuses to delete: immutable as root, in a
// read-only folder otherwise. Undone when it goes out of scope.
class Undeletable {
public:
    // As root, a read-only folder does not stop a deletion, so the file itself is made immutable.
    // For anyone else, the folder loses its write permission (0555), which blocks removing any
    // entry in it. ok_ records whether the chosen step worked.
    Undeletable(const QString& file, const QString& folder) : file_(file), folder_(folder) {
        if (::geteuid() == 0) {
            immutable_ = setImmutable(true);
            ok_ = immutable_;
        } else {
            ok_ = ::chmod(QFile::encodeName(folder_).constData(), 0555) == 0;
        }
    }
    // Undone on scope exit, including when the test returns early through GTEST_SKIP.
    ~Undeletable() { release(); }
    // Copies are forbidden so that the change is undone exactly once.
    Undeletable(const Undeletable&) = delete;
    Undeletable& operator=(const Undeletable&) = delete;
    bool ok() const { return ok_; }
    // Calling this twice does nothing the second time, because ok_ is cleared after undoing; the
    // destructor after an explicit release is therefore harmless. The folder is set back to 0755,
    // whatever its mode was before.
    void release() {
        if (!ok_)
            return;
        if (immutable_)
            setImmutable(false);
        else
            ::chmod(QFile::encodeName(folder_).constData(), 0755);
        ok_ = false;
    }

private:
    QString file_, folder_;
    bool ok_ = false;
    bool immutable_ = false;

    // Reads the file's attribute flags, sets or clears the immutable bit and writes them back. A
    // failed open, read or write gives false, and after a successful open the descriptor is closed
    // on every path.
    bool setImmutable(bool on) {
        const int fd = ::open(QFile::encodeName(file_).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
};

} // namespace

// Enr002 is kept and counted, so the 2 MB total is over the 1 MB limit and Enr001 must be deleted.
// While it cannot be, each run reports it as failed and still counts its bytes, yet the error is
// published only on the first pass.
TEST_F(RetentionTest, AFailedDeletionIsSaidOnceUntilItStopsFailing) {
    make("Enr001.wav", 1 * MB, 3 * kDay);
    make("Enr002.wav", 1 * MB, 0);
    const QStringList keep{path("Enr002.wav")};
    const RetentionLimits limits{1, 0};
    const QString failed = "Impossible de supprimer l'enregistrement « Enr001.wav » : accès refusé";
    RecordingRetention retention(bus);
    {
        // The block scope ends the refusal before the next run.
        Undeletable stuck(path("Enr001.wav"), dir.path());
        // GTEST_SKIP returns from the test body, so stuck's destructor still restores the folder.
        if (!stuck.ok())
            GTEST_SKIP() << "no way to make a file undeletable here";
        for (int pass = 0; pass < 3; ++pass) {
            const RetentionOutcome out =
                retention.run(dir.path(), filesOf("Enr###.wav"), keep, limits, clock.now());
            EXPECT_EQ(out.failed, QStringList{"Enr001.wav"});
            EXPECT_TRUE(out.deleted.empty());
            EXPECT_FALSE(out.withinLimits);
            EXPECT_EQ(out.bytes, 2 * MB);
        }
        EXPECT_EQ(said, std::vector<Said>{error(failed)});
    }
    // Deletable again: deleted, and a later failure is said again.
    const RetentionOutcome out =
        retention.run(dir.path(), filesOf("Enr###.wav"), keep, limits, clock.now());
    EXPECT_TRUE(out.withinLimits);
    make("Enr000.wav", 1 * MB, 4 * kDay);
    {
        Undeletable stuck(path("Enr000.wav"), dir.path());
        // An ASSERT fits here: the first part already proved that the refusal can be set up.
        ASSERT_TRUE(stuck.ok());
        (void)retention.run(dir.path(), filesOf("Enr###.wav"), keep, limits, clock.now());
    }
    EXPECT_EQ(said, (std::vector<Said>{
                        error(failed),
                        info("Enregistrement supprimé (plus de 1 Mo) : « Enr001.wav »"),
                        error("Impossible de supprimer l'enregistrement « Enr000.wav » : "
                              "accès refusé"),
                    }));
}

// An empty path and a folder that does not exist both give listed false, no deletion and no event.
TEST_F(RetentionTest, NoFolderNoPass) {
    RecordingRetention retention(bus);
    for (const QString& d : {QString(), path("missing")}) {
        const RetentionOutcome out =
            retention.run(d, filesOf("Enr###.wav"), {}, {1, 1}, clock.now());
        EXPECT_FALSE(out.listed);
        EXPECT_TRUE(out.deleted.empty());
    }
    EXPECT_TRUE(said.empty());
}

// The two keys belong to owner "recorder" and raise no registry problem. Each case reads one text
// through both keys. Missing, negative, non-numeric or present-but-empty text falls back to 2000
// MB and 0 days, while "0" and "500" are kept as written.
TEST(RetentionSettings, DeclaredWithDefaultsAndWholeNumbersFromZero) {
    SettingsRegistry registry;
    auto owner = registry.owner("recorder");
    declareRetentionSettings(owner);
    const SettingKey mb = SettingKey::station("EnregMaxMo");
    const SettingKey days = SettingKey::station("EnregMaxJours");
    ASSERT_NE(registry.find(mb), nullptr);
    ASSERT_NE(registry.find(days), nullptr);
    EXPECT_EQ(registry.find(mb)->owner, "recorder");
    EXPECT_TRUE(registry.problems().filter("EnregMax").isEmpty());

    struct Case {
        QString text;
        bool present;
        QString mbRead, daysRead;
    };
    const Case cases[] = {
        {"", false, "2000", "0"},  {"500", true, "500", "500"},     {"0", true, "0", "0"},
        {"-1", true, "2000", "0"}, {"beaucoup", true, "2000", "0"}, {"", true, "2000", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // valueRead takes the key, the text from the file and whether the key was there at all.
        const QString mbRead = registry.valueRead(mb, c.text, c.present);
        const QString daysRead = registry.valueRead(days, c.text, c.present);
        EXPECT_EQ(mbRead, c.mbRead);
        EXPECT_EQ(daysRead, c.daysRead);
        // The values read are put in the station section and turned into limits. Each limit must
        // equal the number read, e.g. "500" gives maxMb 500 and maxDays 500.
        Params params;
        params.station.insert("EnregMaxMo", mbRead);
        params.station.insert("EnregMaxJours", daysRead);
        const RetentionLimits limits = retentionLimits(params);
        EXPECT_EQ(limits.maxMb, c.mbRead.toLongLong());
        EXPECT_EQ(limits.maxDays, c.daysRead.toInt());
    }
    // Before the settings are read: the defaults.
    const RetentionLimits none = retentionLimits(Params{});
    EXPECT_EQ(none.maxMb, 2000);
    EXPECT_EQ(none.maxDays, 0);
    // maxBytes() is maxMb times 1'000'000.
    EXPECT_EQ(none.maxBytes(), 2'000'000'000);
}

// ---------------------------------------------------------------- free space

TEST(SpaceGuard, SuspendsBelow200MbAndResumesFrom220ReadingAtMostOnceASecond) {
    // The fake answers with bytes, std::nullopt when the reading is unknown. It records in asked
    // each folder it was asked about, so readings can be counted.
    FakeFreeSpace space;
    FakeClock clock;
    EventBus bus;
    std::vector<Said> said;
    bus.subscribe([&](const Event& e) { said.push_back({e.kind, e.text}); });
    // Built with its default thresholds, which the table pins down: suspend below 200 MB, resume
    // from 220 MB, and read at most once per second.
    SpaceGuard guard(space, clock, bus);

    enum class Ask { Start, Check };
    // Each step advances the clock by afterMs, sets the next reading and asks beforeStart or
    // check. It then states whether a reading must have been taken, whether recording is allowed
    // and the one event expected.
    struct Step {
        qint64 afterMs;
        std::optional<qint64> free;
        Ask ask;
        bool read;
        bool allowed;
        std::optional<Said> event; // also the notice, when suspending
    };
    // %1 is the free space in whole megabytes, rounded down: 199'999'999 bytes shows as 199.
    const QString full = "Disque presque plein (%1 Mo libres) : enregistrement suspendu";
    const QString back = "Espace disque disponible (%1 Mo libres) : enregistrement repris";
    // Trace: 60 + 939 ms makes 999 ms with no reading; one more ms reaches a second, and the
    // 199'999'999 reading suspends. A start 60 ms later does not read. At 1000 ms, 210 MB lies
    // between the thresholds, so the guard stays suspended; 219'999'999 is still short, and 220 MB
    // resumes. Once recording is allowed, a start reads at once, and 205 MB keeps recording on. An
    // unknown reading changes nothing. 150 MB suspends, and further low or unknown readings say
    // nothing more.
    const Step steps[] = {
        {0, 500 * MB, Ask::Start, true, true, {}},
        // Within a second of the last reading: none.
        {60, 150 * MB, Ask::Check, false, true, {}},
        {939, 150 * MB, Ask::Check, false, true, {}},
        {1, 199'999'999, Ask::Check, true, false, error(full.arg(199))},
        // Suspended: a start does not read again within the second.
        {60, 500 * MB, Ask::Start, false, false, {}},
        {940, 210 * MB, Ask::Start, true, false, {}},
        {1000, 219'999'999, Ask::Check, true, false, {}},
        {1000, 220 * MB, Ask::Check, true, true, info(back.arg(220))},
        // A start reads at once, and between the two figures recording goes on.
        {10, 205 * MB, Ask::Start, true, true, {}},
        {10, 205 * MB, Ask::Start, true, true, {}},
        // Unknown: no change either way.
        {1000, std::nullopt, Ask::Check, true, true, {}},
        {1000, 150 * MB, Ask::Check, true, false, error(full.arg(150))},
        // Once per filling.
        {1000, 100 * MB, Ask::Check, true, false, {}},
        {1000, std::nullopt, Ask::Start, true, false, {}},
        {1000, 0, Ask::Start, true, false, {}},
    };

    // No folder yet: nothing read, allowed.
    EXPECT_TRUE(guard.beforeStart().allowed);
    // Before setDirectory the guard has no folder: both calls allow recording and nothing is read.
    EXPECT_TRUE(guard.check().allowed);
    EXPECT_TRUE(space.asked.isEmpty());
    guard.setDirectory("/station");

    for (const Step& s : steps) {
        // The step's index in the table, used for the trace.
        const auto i = &s - steps;
        SCOPED_TRACE("step " + std::to_string(i));
        clock.advanceMs(s.afterMs);
        space.bytes = s.free;
        said.clear();
        // asked grows by one per reading, so the difference shows whether this call read.
        const auto readsBefore = space.asked.size();
        const SpaceDecision d = s.ask == Ask::Start ? guard.beforeStart() : guard.check();
        EXPECT_EQ(space.asked.size() - readsBefore, s.read ? 1 : 0);
        EXPECT_EQ(d.allowed, s.allowed);
        // suspended() must mirror the decision of every call.
        EXPECT_EQ(guard.suspended(), !s.allowed);
        if (s.event) {
            EXPECT_EQ(said, std::vector<Said>{*s.event});
        } else {
            // The streamed text runs only when the expectation fails, that is when said is not
            // empty, so front() has an element.
            EXPECT_TRUE(said.empty()) << said.front().text.toStdString();
        }
        // Only a suspending step carries a notice in the decision, with the same text as its error
        // event. Resuming and quiet steps leave the notice empty.
        const bool suspends = s.event && s.event->kind == EventKind::Error;
        EXPECT_EQ(d.notice, suspends ? s.event->text : QString());
    }
    // Every reading was for the folder given to setDirectory.
    EXPECT_EQ(space.asked.filter("/station").size(), space.asked.size());
}

namespace {

// What the child found wrong, one line each; empty when all went well.
struct ChildReport {
    // Holds the child's exit status, or 128 plus the signal number when a signal ended it. It is
    // -1 when pipe or fork failed in the parent.
    int status = 0;
    std::string failures;
};

// The exit status by which the child reports that it could not get a tmpfs of its own; the caller
// turns it into a skipped test.
constexpr int kSkipStatus = 77;

// Runs `body` in a child of its own with a private mount namespace and a
// tmpfs of `size` mounted on `at` (as root, or in a user namespace of its
// own). The mount ends with the child.
ChildReport inPrivateTmpfs(const QString& at, const char* size,
                           const std::function<std::string()>& body) {
    // The child writes its failure lines into this pipe, and the parent reads until end of file.
    int out[2];
    if (::pipe(out) != 0)
        return {-1, "no pipe"};
    // Everything the child needs is computed before fork. The effective ids are read in the
    // parent, so that the maps written after unshare name the ids outside the new user namespace.
    const QByteArray target = QFile::encodeName(at);
    const std::string options = std::string("size=") + size;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t pid = ::fork();
    if (pid < 0)
        return {-1, "no fork"};
    // In the child, a private mount namespace is tried alone first, which needs privilege.
    // Otherwise a new user namespace comes with it, and in that namespace the caller is root.
    if (pid == 0) {
        ::close(out[0]);
        bool isolated = ::unshare(CLONE_NEWNS) == 0;
        if (!isolated && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
            // The files made must belong to someone the namespace knows.
            const auto put = [](const char* file, const std::string& text) {
                const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
                const bool ok =
                    fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
                if (fd >= 0)
                    ::close(fd);
                return ok;
            };
            // In the new user namespace, id 0 is mapped to the caller's uid and gid, one id each.
            // setgroups must be denied before an unprivileged process may write gid_map, and each
            // write must go through whole.
            isolated = put("/proc/self/setgroups", "deny") &&
                       put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                       put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
        }
        // Private first, so the mount reaches no other namespace.
        if (!isolated || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", target.constData(), "tmpfs", 0, options.c_str()) != 0)
            ::_exit(kSkipStatus);
        // body runs only once the tmpfs is mounted. Its failure text is sent whole, or the exit
        // status is 1. _exit leaves without running the forked copy's exit handlers.
        const std::string failures = body();
        const bool sent = ::write(out[1], failures.data(), failures.size()) ==
                          static_cast<ssize_t>(failures.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(out[1]);
    ChildReport report;
    char buffer[4096];
    ssize_t n;
    // Reads until end of file or an error other than EINTR, appending every chunk.
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            report.failures.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    // Retried while a signal interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // For example, a child ended by signal 9 gives 137.
    report.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return report;
}

} // namespace

// The real statvfs on an 8 MiB tmpfs, a 96 kHz stereo recording filling it
// block by block: the guard stops it before any write fails, says so once,
// and allows recording again once the file is deleted.
TEST(SpaceGuard, StopsARecordingBeforeARealFileSystemIsFull) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The mount point is a folder in a temporary directory. The tmpfs over it exists only in the
    // child's namespace.
    const QString at = dir.filePath("small");
    ASSERT_TRUE(QDir().mkpath(at));

    // The body runs in the child, where gtest assertions would not reach the parent. Each failed
    // check is therefore added as a line to the text returned.
    const ChildReport report = inPrivateTmpfs(at, "8m", [&at]() -> std::string {
        std::string failures;
        const auto expect = [&failures](bool ok, const std::string& what) {
            if (!ok)
                failures += what + "\n";
        };
        // 8 MiB is the "8m" given to the mount, and an empty tmpfs must report all of it
        // available.
        constexpr qint64 kSize = 8 * 1024 * 1024;
        SystemFreeSpace space;
        const std::optional<qint64> empty = space.availableBytes(at);
        expect(empty == kSize, "empty tmpfs reads " + std::to_string(empty.value_or(-1)));
        expect(!space.availableBytes(at + "/missing"), "a missing folder reads a figure");

        FakeClock clock;
        EventBus bus;
        std::vector<Said> said;
        bus.subscribe([&](const Event& e) { said.push_back({e.kind, e.text}); });
        // Thresholds for this small disk: suspend below 3 MB, resume from 4 MB, and read at most
        // every 1000 ms.
        SpaceGuard guard(space, clock, bus, {3 * MB, 4 * MB, 1000});
        guard.setDirectory(at);

        const WavFormat format{96000, 2};
        // One block holds 60 ms of audio: 96000 × 60 / 1000 = 5760 frames of four bytes each
        // across two channels, which is 23 040 bytes.
        const std::vector<char> block(static_cast<size_t>(96000 * 60 / 1000 * 4), 'a');
        WavWriter writer;
        expect(guard.beforeStart().allowed, "refused on an empty disk");
        expect(writer.CreerWav(at + "/Enr001.wav", format) == WavResult::Ok, "no file");
        // Each block advances the clock 60 ms, so check reads after every 17 blocks (1020 ms is
        // the first multiple past 1000), with 391 680 bytes written between readings. The loop
        // ends at the first refusal, at a failed write, or after 1000 blocks.
        int blocks = 0;
        for (; blocks < 1000; ++blocks) {
            if (writer.AjouterWav(block.data(), static_cast<qint64>(block.size())) !=
                WavResult::Ok) {
                expect(false, "a write failed after " + std::to_string(blocks) +
                                  " blocks: " + writer.lastError().toStdString());
                break;
            }
            clock.advanceMs(60);
            if (!guard.check().allowed)
                break;
        }
        // close must succeed too, while the disk still has room.
        expect(writer.close() == WavResult::Ok, "close failed");
        // The previous reading was at least 3 MB, and 17 blocks were written after it. The lower
        // bound allows one block more than that.
        const qint64 left = space.availableBytes(at).value_or(-1);
        // Stopped at the first reading below 3 MB, read every 17 blocks
        // (1020 ms) of 23 040 bytes.
        expect(left < 3 * MB && left > 3 * MB - 18 * 23'040,
               "stopped with " + std::to_string(left) + " bytes free");
        // %1 is left / MB, the free megabytes rounded down, and the event must be published once.
        expect(said == std::vector<Said>{error(
                           QString("Disque presque plein (%1 Mo libres) : enregistrement suspendu")
                               .arg(left / MB))},
               "suspension not said once");
        // While suspended, a new recording is refused without another reading.
        expect(!guard.beforeStart().allowed, "a new recording allowed");

        said.clear();
        // Deleting the file frees the tmpfs again. A second on the clock lets check read, and 8
        // MiB (8 388 608 bytes) free shows as 8 MB.
        QFile::remove(at + "/Enr001.wav");
        clock.advanceMs(1000);
        expect(guard.check().allowed, "not allowed again once the file is gone");
        expect(said == std::vector<Said>{info(
                           "Espace disque disponible (8 Mo libres) : enregistrement repris")},
               "return not said");
        return failures;
    });
    // A skip status means the child never mounted the tmpfs. Any other non-zero status or any
    // failure text fails the test.
    if (report.status == kSkipStatus)
        GTEST_SKIP() << "no tmpfs of our own can be mounted here";
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.failures, "");
}
