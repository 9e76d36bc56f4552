// The beacon's options alone, on a fake recorder window and priority.
#include "beacon/beaconoptions.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

using namespace ondrix;
using namespace ondrix::test;

namespace {

// One BeaconOptions on the options, shell page and cycle states, with fakes standing in for the
// recorder window and the process priority.
class BeaconOptionsTest : public ::testing::Test {
protected:
    FakeRecorderWindow recorder;
    FakePriority priority;
    OptionsState options;
    ShellState shell;
    CycleState cycle;
    Params params;
    BeaconOptions beaconOptions{BeaconOptions::State{options, shell, cycle}, params,
                                BeaconOptions::Services{recorder, priority}};
};

} // namespace

TEST_F(BeaconOptionsTest, RecordingBetweenSendingsRaisesThePriorityAndShowsItsPage) {
    // Turning recording on shows the recorder once, stores "REC ON", asks for and stores priority
    // 0, and shows the audio page.
    beaconOptions.chkRec_Click(true);
    EXPECT_TRUE(options.recordBetweenSendings);
    EXPECT_EQ(recorder.shows, 1);
    EXPECT_EQ(params.get(Params::kRec), "REC ON");
    EXPECT_EQ(priority.set_, std::vector<int>({0}));
    EXPECT_EQ(params.get(Params::kPriority), "0");
    EXPECT_EQ(shell.currentPage, ShellState::kAudioPage);

    // An open recorder has its listening toggled instead.
    options.recorderOpen = true;
    // Turning it off toggles listening on the open recorder, stores "REC OFF", sets the index to 2
    // and returns to the general page.
    beaconOptions.chkRec_Click(false);
    EXPECT_EQ(recorder.listens, 1);
    EXPECT_EQ(params.get(Params::kRec), "REC OFF");
    EXPECT_EQ(options.priorityIndex, 2);
    EXPECT_EQ(shell.currentPage, ShellState::kGeneralPage);
}

TEST_F(BeaconOptionsTest, ARefusedPriorityIsStoredAndTheOneInForceShown) {
    struct Case {
        bool refuse;
        int asked;
        int shown;
        const char* refusal;
    };
    // A refused 0 leaves 2 shown, with the refusal text; 3 is accepted; 7 is outside the list, so
    // it is stored but not applied.
    const Case cases[] = {
        {true, 0, 2,
         "Le système a refusé « Priorité Haute » : la priorité en vigueur reste « Priorité "
         "Normale »."},
        {false, 3, 3, ""},
        {true, 7, 7, ""}, // out of the list: not applied, still stored
    };
    for (const Case& c : cases) {
        priority.refuse = c.refuse;
        beaconOptions.ComboPriorite_Change(c.asked);
        EXPECT_EQ(options.priorityIndex, c.shown) << c.asked;
        EXPECT_EQ(options.priorityRefusal, c.refusal) << c.asked;
        EXPECT_EQ(params.get(Params::kPriority), QString::number(c.asked));
    }
    // Only 0 and 3 reached the priority fake; 7 was never asked of it.
    EXPECT_EQ(priority.set_, std::vector<int>({0, 3}));
}

TEST_F(BeaconOptionsTest, TheLongestPeriodFieldKeepsOnlyNumbers) {
    const std::pair<const char*, const char*> cases[] = {
        {"beaucoup", "1800"}, {"3600", "3600"}, {"", "1800"}};
    for (auto [in, out] : cases) {
        beaconOptions.TxtTpsMax_Change(in);
        EXPECT_EQ(cycle.longestPeriodText, out) << in;
    }
}
