/*
 * Tests RecordingsList against fake clock, dialogs, launcher and current recording, through a
 * fixture that rebuilds the list over a fresh temporary folder for each test. Each test writes
 * files, calls refresh so state.files matches the disk, then drives the list by clicks, keys or
 * calls and checks both the disk and the shared RecorderState. Info events from the bus are
 * gathered in infos, and dialog notices in dialogs.notices, so a refused action can be told from a
 * done one.
 */
#include "audio/recordingslist.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ondrix;
using namespace ondrix::audio;
using namespace ondrix::test;

namespace {

// Reports whatever path the test assigns as the file being recorded.
class FakeCurrent : public CurrentRecording {
public:
    QString path;
    QString currentPath() const override { return path; }
};

class RecordingsListTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeClock clock;
    FakeDialogs dialogs;
    EventBus events;
    FakeLauncher launcher;
    RecorderState state;
    Params params;
    FakeCurrent current;
    // Declared after every dependency, since members are built in declaration order and the list
    // takes them in its constructor.
    RecordingsList list{state, params, {clock, dialogs, events, launcher}, current};
    QStringList infos;

    RecordingsListTest() {
        list.setDirectory(dir.path());
        // Only Info texts are kept, which is where a successful deletion reports itself.
        events.subscribe([this](const Event& e) {
            if (e.kind == EventKind::Info)
                infos << e.text;
        });
    }
    void makeFile(const QString& name, qint64 bytes = 10) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, '\0'));
    }
    // Sorted by name ignoring case, the order state.files is compared against.
    QStringList wavs() const {
        return QDir(dir.path()).entryList({"*.wav"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    }
};

TEST_F(RecordingsListTest, DeletesOnlyARecordingOfTheTemplateNotWrittenNorSent) {
    struct Case {
        const char* what;
        QString selected; // empty: none, the last row is taken
        QString notice;   // empty: deleted
    };
    // Enr002 is the current recording, Enr003 is parameter slot 0 (a beacon message), and
    // annonce.wav misses the Enr### template, so only Enr001 and the default last row Enr004 may
    // be deleted.
    const Case cases[] = {
        {"the selected recording", "Enr001.wav", ""},
        {"the last one, none selected", "", ""},
        {"the file being written", "Enr002.wav",
         "« Enr002.wav » est en cours d'enregistrement : il n'est pas supprimé."},
        {"a message of the beacon", "Enr003.wav",
         "« Enr003.wav » est un message de la balise : il n'est pas supprimé."},
        {"a file the template does not name", "annonce.wav",
         "« annonce.wav » n'est pas un enregistrement « Enr###.wav » : il n'est pas supprimé."},
    };
    // Files are rewritten each round because an earlier case may have deleted one.
    for (const Case& c : cases) {
        for (const char* n :
             {"annonce.wav", "Enr001.wav", "Enr002.wav", "Enr003.wav", "Enr004.wav"})
            makeFile(QString::fromUtf8(n));
        current.path = dir.filePath("Enr002.wav");
        params.set(0, dir.filePath("Enr003.wav"));
        dialogs.notices.clear();
        infos.clear();
        list.refresh();
        // An empty selected name gives indexOf -1, a click that selects no row.
        list.click(static_cast<int>(state.files.indexOf(c.selected)));
        const QStringList before = wavs();
        list.deleteSelected();
        const QString target = c.selected.isEmpty() ? QStringLiteral("Enr004.wav") : c.selected;
        if (c.notice.isEmpty()) {
            EXPECT_FALSE(wavs().contains(target)) << c.what;
            EXPECT_EQ(wavs().size(), before.size() - 1) << c.what;
            EXPECT_EQ(infos, QStringList{"Enregistrement supprimé : « " + target + " »"}) << c.what;
            EXPECT_TRUE(dialogs.notices.isEmpty()) << c.what;
            // The list shows it gone, the last row selected.
            EXPECT_EQ(state.files, wavs()) << c.what;
            EXPECT_EQ(state.selectedFile, state.files.size() - 1) << c.what;
        } else {
            EXPECT_EQ(wavs(), before) << c.what;
            EXPECT_EQ(dialogs.notices, QStringList{c.notice}) << c.what;
            EXPECT_TRUE(infos.isEmpty()) << c.what;
        }
        // Clears the selection so the next case starts from none.
        list.click(-1);
    }
}

TEST_F(RecordingsListTest, TheDeleteKeyDeletesAndOtherKeysDoNot) {
    makeFile("Enr001.wav");
    makeFile("Enr002.wav");
    list.refresh();
    // Any other key code leaves both files; the delete key with no row chosen removes the last
    // row, Enr002.
    list.keyDown(RecordingsList::kDeleteKey + 1);
    EXPECT_EQ(wavs().size(), 2);
    list.keyDown(RecordingsList::kDeleteKey);
    EXPECT_EQ(wavs(), QStringList{"Enr001.wav"});
}

TEST_F(RecordingsListTest, TheOperatorsRowIsKeptByNameWhileTheListGrows) {
    makeFile("Enr002.wav");
    makeFile("Enr003.wav");
    list.refresh();
    list.click(0);
    makeFile("Enr001.wav");
    list.refresh();
    // Enr002 moved from row 0 to row 1 when Enr001 appeared, yet selectLast keeps it because the
    // choice is held by name.
    list.selectLast();
    EXPECT_EQ(state.files.value(state.selectedFile), QStringLiteral("Enr002.wav"));
    // Gone from the disk: the choice is forgotten.
    QFile::remove(dir.filePath("Enr002.wav"));
    list.refresh();
    list.selectLast();
    // Without the choice, the last row of Enr001 and Enr003 is taken.
    EXPECT_EQ(state.selectedFile, 1);
}

TEST_F(RecordingsListTest, PurgeTakesSmallRecordingsButNeverTheCurrentOneNorAMessage) {
    // 10-byte files fall under this threshold and the 5000-byte one does not.
    state.minSize.value = 1; // ko
    makeFile("Enr001.wav", 10);
    makeFile("Enr002.wav", 10);
    makeFile("Enr003.wav", 10);
    makeFile("Enr004.wav", 5000);
    makeFile("petit.wav", 10);
    current.path = dir.filePath("Enr002.wav");
    params.set(0, dir.filePath("Enr003.wav"));
    // Not while "Enregistrer ici" is ticked.
    state.recordChecked = true;
    list.purgeSmallFiles();
    EXPECT_EQ(wavs().size(), 5);
    state.recordChecked = false;
    list.purgeSmallFiles();
    // Only Enr001 goes: Enr002 is being written, Enr003 is a message, Enr004 is large and
    // petit.wav is outside the template.
    EXPECT_EQ(wavs(), QStringList({"Enr002.wav", "Enr003.wav", "Enr004.wav", "petit.wav"}));
    EXPECT_EQ(state.files, wavs());
}

TEST_F(RecordingsListTest, ADoubleClickOpensTheRowsFile) {
    makeFile("Enr001.wav");
    list.refresh();
    // Row 1 is past the only row, so only one file is opened.
    list.open(0);
    list.open(1);
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], dir.filePath("Enr001.wav"));
}

} // namespace
