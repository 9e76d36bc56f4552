/*
 * Checks how the main presenter logs received DTMF digits. Digits reach `DtmfReception` either as
 * characters passed to `ChiffreDTMFRecu` or as synthesized tones pushed through the fake capture
 * input and polled by the recorder's timer. Each accepted digit adds a row to both the digit and
 * time lists of `DtmfLogState`, publishes a `DtmfReceived` event and turns the indicator on until
 * its timer turns it off. The fixture builds a `MainPresenter` over `FakeServices` and keeps a
 * reference to the log state. It also records each announced text. Other tests cover the threshold
 * slider, which maps to a decoder floor 35 dB lower, the decoding switch sharing the capture with
 * the recorder, and reading and writing Param45/Param46 in parametres.ini.
 */
#include "app/mainpresenter.h"
#include "support/dtmfsignals.h"
#include "support/fakeservices.h"
#include "support/presenterprobe.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

using namespace ondrix;
using namespace ondrix::test;

namespace {

// `FakeServices` is a base class, so it is built before the member `p`: `services()`, `clock`,
// `input`, `devices` and `dialogs` already exist when the presenter is built from them.
class DtmfLogTest : public ::testing::Test, protected FakeServices {
protected:
    MainPresenter p{services()};
    // Bound once to the presenter's state, so every later check reads the current values without
    // asking again.
    const DtmfLogState& log = PresenterProbe::states(p).get<DtmfLogState>();
    // Text of each `DtmfReceived` event, in the order published; other kinds are filtered out in
    // the constructor.
    QStringList said;

    DtmfLogTest() {
        // Subscribed before any test step runs, so no announcement is missed.
        p.events().subscribe([this](const Event& e) {
            if (e.kind == EventKind::DtmfReceived)
                said << e.text;
        });
    }
    // Feeds one character per call and stops at the terminating NUL, so an empty string feeds
    // nothing.
    void receive(const char* digits) {
        for (const char* c = digits; *c; ++c)
            PresenterProbe::get<DtmfReception>(p).ChiffreDTMFRecu(*c);
    }
    // The indicator timer's tick, if it is running, at `ms` from now.
    void after(qint64 ms) {
        // The clock moves first so the tick sees the elapsed time. The tick is skipped when the
        // timer is stopped, as a stopped timer would not fire; `after(0)` ticks without moving
        // time.
        clock.advanceMs(ms);
        if (log.indicatorTimer.enabled)
            p.tick(DtmfTick::Indicator);
    }
};

// Day and month are padded to two digits and the year has four. Hours, minutes and seconds are not
// padded, so 09:05:07 on 5 March gives "05/03/2026 - 9:5:7".
TEST(DtmfStamp, ShortDateThenTimeWithoutLeadingZeros) {
    const struct {
        QDate date;
        QTime time;
        const char* stamp;
    } cases[] = {
        {{2026, 3, 5}, {9, 5, 7}, "05/03/2026 - 9:5:7"},
        {{2026, 12, 13}, {0, 0, 0}, "13/12/2026 - 0:0:0"},
        {{2026, 12, 31}, {23, 59, 59}, "31/12/2026 - 23:59:59"},
        {{2027, 1, 1}, {10, 0, 30}, "01/01/2027 - 10:0:30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DtmfReception::stamp(QDateTime(c.date, c.time)), QString::fromUtf8(c.stamp));
}

// With the clock frozen, all three digits share one stamp, and the selection follows the newest
// row, index 2.
TEST_F(DtmfLogTest, DigitsAreLoggedRowForRowWithTheirTime) {
    clock.t = QDateTime(QDate(2026, 3, 5), QTime(9, 5, 7));
    receive("12#");
    EXPECT_EQ(log.digits, QStringList({"1", "2", "#"}));
    EXPECT_EQ(log.times, QStringList(3, "05/03/2026 - 9:5:7"));
    EXPECT_EQ(log.selectedRow, 2);
    EXPECT_EQ(log.indicator, kIndicatorOn);
    EXPECT_EQ(said, QStringList({"DTMF reçu : 1", "DTMF reçu : 2", "DTMF reçu : #"}));

    // Either list's row selects the same row in both.
    p.execute(cmd::ChooseDtmfDigitRow{0});
    // Choosing a row in either list sets the single `selectedRow` they share.
    EXPECT_EQ(log.selectedRow, 0);
    p.execute(cmd::ChooseDtmfTimeRow{1});
    EXPECT_EQ(log.selectedRow, 1);
    // Only rows 0 to 2 exist, so row 3 is ignored and the selection stays at 1.
    p.execute(cmd::ChooseDtmfTimeRow{3});
    EXPECT_EQ(log.selectedRow, 1);
}

// Control codes, punctuation, letters past D, non-ASCII, a negative code and one beyond the
// Unicode range: none of them adds a row, lights the indicator or announces anything.
TEST_F(DtmfLogTest, OnlyTheSixteenDtmfSymbolsAreLogged) {
    for (const int code : std::initializer_list<int>{0, 7, ' ', '+', '/', ':', '@', 'E', 'e', 'z',
                                                     0xE9, 0x263A, -1, 1 << 20})
        PresenterProbe::get<DtmfReception>(p).ChiffreDTMFRecu(code);
    EXPECT_TRUE(log.digits.isEmpty());
    EXPECT_TRUE(log.times.isEmpty());
    EXPECT_EQ(log.indicator, kIndicatorOff);
    EXPECT_TRUE(said.isEmpty());

    // Lowercase a to d are accepted and logged in uppercase.
    receive("0123456789*#ABCDabcd");
    EXPECT_EQ(log.digits.join(""), "0123456789*#ABCDABCD");
}

TEST_F(DtmfLogTest, TheLogKeepsTheNewestRowsOfBothListsTogether) {
    // Three more than the cap forces the three oldest rows out.
    const int n = DtmfLogState::kMaxRows + 3;
    for (int i = 0; i < n; ++i) {
        // Each digit comes one second after the last, so each row's stamp is distinct and shows
        // which digit it belongs to.
        clock.advanceMs(1000);
        PresenterProbe::get<DtmfReception>(p).ChiffreDTMFRecu('0' + i % 10);
    }
    ASSERT_EQ(log.digits.size(), DtmfLogState::kMaxRows);
    ASSERT_EQ(log.times.size(), DtmfLogState::kMaxRows);
    // Both lists drop their oldest rows together, and `droppedRows` counts how many went.
    EXPECT_EQ(log.droppedRows, 3);
    EXPECT_EQ(log.selectedRow, DtmfLogState::kMaxRows - 1);
    // Row 0 is now the fourth digit received, in both lists.
    EXPECT_EQ(log.digits.first(), "3");
    // Digit i=3 was received after four 1000 ms steps, so its stamp is the fake clock's start plus
    // 4 s; the expectation takes that start as 2026-12-04 14:05:00.
    EXPECT_EQ(log.times.first(),
              DtmfReception::stamp(QDateTime(QDate(2026, 12, 4), QTime(14, 5, 0)).addSecs(4)));
    // The newest row holds digit (n-1)%10, the last one sent.
    EXPECT_EQ(log.digits.last(), QString(QChar('0' + (n - 1) % 10)));
}

TEST_F(DtmfLogTest, TheIndicatorShowsRedForOneAndAHalfSecondsAfterTheLatestDigit) {
    p.execute(cmd::SetDtmfDecoding{true});
    // Turning decoding on does not start the timer; only a digit does.
    EXPECT_FALSE(log.indicatorTimer.enabled);
    receive("5");
    EXPECT_EQ(log.indicator, kIndicatorOn);
    EXPECT_TRUE(log.indicatorTimer.enabled);
    // The full 1500 ms window is left right after the digit.
    EXPECT_EQ(PresenterProbe::get<DtmfReception>(p).msToIndicator(), 1500);

    // A second digit 1 s later: red until 1.5 s after it.
    after(1000);
    receive("6");
    after(500);
    EXPECT_EQ(log.indicator, kIndicatorOn);
    after(999);
    EXPECT_EQ(log.indicator, kIndicatorOn);
    EXPECT_EQ(PresenterProbe::get<DtmfReception>(p).msToIndicator(), 1);
    after(1);
    EXPECT_EQ(log.indicator, kIndicatorOff);
    EXPECT_FALSE(log.indicatorTimer.enabled);
}

TEST_F(DtmfLogTest, DecodingOffLeavesTheIndicatorAsItIsAndStillLogs) {
    p.execute(cmd::SetDtmfDecoding{true});
    receive("7");
    // Switching off stops the timer but does not clear the red, so even 5 s later the indicator
    // stays on.
    p.execute(cmd::SetDtmfDecoding{false});
    EXPECT_FALSE(log.indicatorTimer.enabled);
    after(5000);
    EXPECT_EQ(log.indicator, kIndicatorOn);
    // Digits are still logged while decoding is off, but they do not restart the timer.
    receive("8");
    EXPECT_EQ(log.digits, QStringList({"7", "8"}));
    EXPECT_FALSE(log.indicatorTimer.enabled);
    // On again: the red goes 1.5 s after the latest digit, or at once.
    p.execute(cmd::SetDtmfDecoding{true});
    EXPECT_TRUE(log.indicatorTimer.enabled);
    after(1499);
    EXPECT_EQ(log.indicator, kIndicatorOn);
    after(1);
    EXPECT_EQ(log.indicator, kIndicatorOff);
    receive("9");
    // Digit 9's window ends 1.5 s after it, but 2 s pass with the timer stopped. On turning
    // decoding on, the first tick finds the window over and turns the indicator off at once.
    p.execute(cmd::SetDtmfDecoding{false});
    after(2000);
    p.execute(cmd::SetDtmfDecoding{true});
    after(0);
    EXPECT_EQ(log.indicator, kIndicatorOff);
}

// The label shows the slider's step; the tooltip of both, the level each
// tone must pass.
TEST_F(DtmfLogTest, TheThresholdSliderShowsAndSetsTheDecodersFloor) {
    // Default slider is -10, and the floor is the slider value minus 35: -10 gives -45 dBFS.
    EXPECT_EQ(log.threshold.value, -10);
    EXPECT_EQ(log.thresholdLabel, "Seuil : -10dB");
    EXPECT_EQ(log.threshold.toolTip, "Niveau minimal de chaque tonalité : -45 dBFS");
    EXPECT_DOUBLE_EQ(PresenterProbe::get<DtmfReception>(p).decoder().thresholdDbfs(), -45.0);
    // Each case gives a move and the value the slider keeps after it: -35 is held at -20 and 4 at
    // 0, so the floor stays between -55 and -35 dBFS.
    const struct {
        int moved, value;
        const char *label, *toolTip;
        double dbfs;
    } cases[] = {
        {-18, -18, "Seuil : -18dB", "Niveau minimal de chaque tonalité : -53 dBFS", -53.0},
        {-20, -20, "Seuil : -20dB", "Niveau minimal de chaque tonalité : -55 dBFS", -55.0},
        {-35, -20, "Seuil : -20dB", "Niveau minimal de chaque tonalité : -55 dBFS", -55.0},
        {4, 0, "Seuil : 0dB", "Niveau minimal de chaque tonalité : -35 dBFS", -35.0},
        {-10, -10, "Seuil : -10dB", "Niveau minimal de chaque tonalité : -45 dBFS", -45.0},
    };
    for (const auto& c : cases) {
        p.execute(cmd::SetDtmfThreshold{c.moved});
        EXPECT_EQ(log.threshold.value, c.value);
        EXPECT_EQ(log.thresholdLabel, c.label);
        EXPECT_EQ(log.threshold.toolTip, QString::fromUtf8(c.toolTip));
        // Param46 stores the value the slider kept, not the one asked for.
        EXPECT_EQ(p.params().get(46), QString::number(c.value));
        EXPECT_DOUBLE_EQ(PresenterProbe::get<DtmfReception>(p).decoder().thresholdDbfs(), c.dbfs);
    }
}

TEST_F(DtmfLogTest, DecodingKeepsTheCaptureRunningWithoutTheRecorder) {
    devices.onChanged();
    // Switching decoding on saves Param45 as "1". It opens the capture and starts the poll timer
    // with the recorder listening but not open.
    p.execute(cmd::SetDtmfDecoding{true});
    EXPECT_EQ(p.params().get(45), "1");
    EXPECT_TRUE(PresenterProbe::states(p).get<RecorderState>().listening);
    EXPECT_FALSE(PresenterProbe::states(p).get<RecorderState>().open);
    EXPECT_TRUE(input.isRunning());
    EXPECT_TRUE(PresenterProbe::states(p).get<RecorderState>().pollTimer.enabled);

    // The recorder opens on the same capture and closes again: the decoder
    // still listens.
    p.execute(cmd::SetRecordBetweenSendings{true});
    EXPECT_TRUE(PresenterProbe::states(p).get<RecorderState>().open);
    EXPECT_EQ(input.starts, 1);
    p.execute(cmd::SetRecordBetweenSendings{false});
    EXPECT_FALSE(PresenterProbe::states(p).get<RecorderState>().open);
    EXPECT_TRUE(input.isRunning());

    // Another input chosen on the "Audio" page: the decoder moves to it.
    // None chosen yet: the system's default.
    EXPECT_EQ(input.device, "");
    // Choosing input 1 restarts the capture on it, so `starts` becomes 2; choosing it again does
    // not restart it.
    p.execute(cmd::ChooseInput{1});
    EXPECT_EQ(input.device, "interne");
    EXPECT_EQ(input.starts, 2);
    p.execute(cmd::ChooseInput{1});
    EXPECT_EQ(input.starts, 2);
    EXPECT_TRUE(input.isRunning());

    // Switching off saves "0", stops the capture and stops polling.
    p.execute(cmd::SetDtmfDecoding{false});
    EXPECT_EQ(p.params().get(45), "0");
    EXPECT_FALSE(input.isRunning());
    EXPECT_FALSE(PresenterProbe::states(p).get<RecorderState>().pollTimer.enabled);
}

TEST_F(DtmfLogTest, AnInputThatCannotBeOpenedIsSaidOnceAndTriedAgain) {
    // The fake input refuses to start, so decoding is left not listening with the retry timer
    // armed.
    input.refuse = true;
    p.execute(cmd::SetDtmfDecoding{true});
    EXPECT_FALSE(PresenterProbe::states(p).get<RecorderState>().listening);
    EXPECT_TRUE(PresenterProbe::states(p).get<RecorderState>().inputRetryTimer.enabled);
    p.tick(RecorderTick::InputRetry);
    // After a refused retry, exactly one notice has been shown.
    EXPECT_EQ(dialogs.notices.size(), 1);
    input.refuse = false;
    // Once the input opens, listening resumes and the retry timer stops.
    p.tick(RecorderTick::InputRetry);
    EXPECT_TRUE(PresenterProbe::states(p).get<RecorderState>().listening);
    EXPECT_FALSE(PresenterProbe::states(p).get<RecorderState>().inputRetryTimer.enabled);
}

// Digits sent on the frequency, heard through the capture.
class DtmfHeardTest : public DtmfLogTest {
protected:
    // The capture's rate unless the settings say otherwise.
    static constexpr int kRate = 22050;
    // Hands the signal to the input one 60 ms block at a time, each polled
    // out 60 ms after the last, as the device and the recorder's timer do.
    void hear(const Samples& signal) {
        // With the capture stopped nothing is fed and the clock does not move, so decoding that is
        // off hears nothing.
        if (!input.isRunning())
            return;
        // Each block is appended to the fake device's FIFO before the 60 ms step and poll, so
        // every poll finds one fresh block.
        feedInCaptureBlocks(signal, kRate, 1, [this](std::span<const std::int16_t> block) {
            input.fifo.insert(input.fifo.end(), block.begin(), block.end());
            clock.advanceMs(60);
            p.tick(RecorderTick::Poll);
        });
    }
    // Both tones of each burst are at `dbfs`. The 100 ms of silence before and 200 ms after give
    // the decoder quiet edges around the digits.
    Samples digits(const char* keys, double dbfs = -10.0) const {
        DtmfBurst b;
        b.lowDbfs = b.highDbfs = dbfs;
        return SignalBuilder(kRate).silence(100).digits(keys, b).silence(200).mono();
    }
};

TEST_F(DtmfHeardTest, EverySixteenDigitsAreLoggedWithOrWithoutTheRecorder) {
    p.execute(cmd::SetDtmfDecoding{true});
    // The capture must run at the rate the signal was built for, or the tones would be heard at
    // other frequencies.
    ASSERT_EQ(input.rate, kRate);
    hear(digits("123A456B789C*0#D"));
    EXPECT_EQ(log.digits.join(""), "123A456B789C*0#D");
    // One announcement for each of the 16 symbols.
    EXPECT_EQ(said.size(), 16);

    // With the recorder listening on the same capture, its gain and filter
    // do not reach the decoder.
    p.execute(cmd::SetRecordBetweenSendings{true});
    // A high recorder gain is applied while listening; the next digits still decode as before.
    p.execute(cmd::SetGain{400});
    hear(digits("42"));
    EXPECT_EQ(log.digits.join(""), "123A456B789C*0#D42");
}

TEST_F(DtmfHeardTest, TheSwitchAndTheThresholdDecideWhatIsLogged) {
    // Decoding is still off, so `hear` returns at once and the capture stays stopped.
    hear(digits("1"));
    EXPECT_FALSE(input.isRunning());
    // Tones 3 dB either side of the floor: the default's first (the slider
    // untouched), then both ends'.
    const struct {
        std::optional<int> slider;
        double dbfs;
        bool found;
    } cases[] = {
        {std::nullopt, -42.0, true}, {std::nullopt, -48.0, false}, {0, -32.0, true},
        {0, -38.0, false},           {-20, -52.0, true},           {-20, -58.0, false},
    };
    p.execute(cmd::SetDtmfDecoding{true});
    for (const auto& c : cases) {
        // A slider move stays in force for the cases that follow, which is why the cases with no
        // move come first.
        if (c.slider)
            p.execute(cmd::SetDtmfThreshold{*c.slider});
        const auto before = log.digits.size();
        hear(digits("7", c.dbfs));
        EXPECT_EQ(log.digits.size() - before, c.found ? 1 : 0)
            << c.slider.value_or(log.threshold.value) << " " << c.dbfs;
    }
}

TEST_F(DtmfHeardTest, NothingIsDecodedOnTheAirNorJustAfter) {
    p.execute(cmd::SetDtmfDecoding{true});
    const auto onAir = [this](bool on) {
        PresenterProbe::states(p).get<RadioLinkState>().keyed = on;
    };
    // The station's own tones while it is keyed, and for 500 ms after.
    onAir(true);
    // Tones heard while the link is keyed are not logged.
    hear(digits("1234"));
    onAir(false);
    // This burst starts within 500 ms of release, so it is ignored too.
    hear(digits("1"));
    EXPECT_TRUE(log.digits.isEmpty());
    // 300 ms of silence carries the clock past the 500 ms hold-off before the next digit starts.
    hear(SignalBuilder(kRate).silence(300).mono());
    hear(digits("9"));
    EXPECT_EQ(log.digits.join(""), "9");
}

TEST_F(DtmfHeardTest, ALostInputIsSaidOnceAndDecodingResumesWhenItIsBack) {
    p.execute(cmd::SetDtmfDecoding{true});
    input.lost = true;
    // A lost input is noticed on the next poll: listening stops and the retry timer is armed.
    p.tick(RecorderTick::Poll);
    EXPECT_FALSE(PresenterProbe::states(p).get<RecorderState>().listening);
    EXPECT_TRUE(PresenterProbe::states(p).get<RecorderState>().inputRetryTimer.enabled);
    input.refuse = true;
    p.tick(RecorderTick::InputRetry);
    p.tick(RecorderTick::InputRetry);
    // Two refused retries after the loss still leave one notice in all.
    EXPECT_EQ(dialogs.notices.size(), 1);
    input.refuse = false;
    p.tick(RecorderTick::InputRetry);
    ASSERT_TRUE(input.isRunning());
    // Once the input is back, heard tones are decoded again.
    hear(digits("7"));
    EXPECT_EQ(log.digits.join(""), "7");
}

TEST(DtmfSettings, SwitchAndThresholdComeBackFromTheFile) {
    // p46 null: no Param46 line at all.
    const struct {
        // Only "1" in Param45 turns decoding on, and anything else is saved back as "0". An empty,
        // non-numeric or missing Param46 gives the default -10, and -50 is held at -20.
        const char *p45, *p46;
        bool decoding;
        int threshold;
        const char *saved45, *saved46;
    } cases[] = {
        {"1", "-18", true, -18, "1", "-18"}, {"0", "-5", false, -5, "0", "-5"},
        {"", "", false, -10, "0", "-10"},    {"oui", "-50", false, -20, "0", "-20"},
        {"1", "abc", true, -10, "1", "-10"}, {"1", nullptr, true, -10, "1", "-10"},
        {"1", "0", true, 0, "1", "0"},
    };
    for (const auto& c : cases) {
        // A new directory, file, set of fakes and presenter for each case, so no case sees
        // another's settings.
        QTemporaryDir d;
        QFile f(d.filePath("parametres.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray text = QByteArray("[Params]\nParam45=") + c.p45 + "\n";
        if (c.p46)
            text += QByteArray("Param46=") + c.p46 + "\n";
        f.write(text);
        f.close();
        FakeServices fs;
        MainPresenter q{fs.services()};
        q.setAppDir(d.path());
        // `start()` reads the file from the directory set just before it.
        q.start();
        const DtmfLogState& s = PresenterProbe::states(q).get<DtmfLogState>();
        EXPECT_EQ(s.decoding, c.decoding) << c.p45;
        const char* p46 = c.p46 ? c.p46 : "(absent)";
        EXPECT_EQ(s.threshold.value, c.threshold) << p46;
        // Label and tooltip are both derived from the value kept: the tooltip shows the value
        // minus 35 dBFS.
        EXPECT_EQ(s.thresholdLabel, "Seuil : " + QString::number(c.threshold) + "dB");
        EXPECT_EQ(s.threshold.toolTip, QStringLiteral("Niveau minimal de chaque tonalité : ") +
                                           QString::number(c.threshold - 35) + " dBFS")
            << p46;
        EXPECT_DOUBLE_EQ(PresenterProbe::get<DtmfReception>(q).decoder().thresholdDbfs(),
                         c.threshold - 35.0)
            << p46;
        // Decoding listens once start-up is over, recorder closed.
        EXPECT_EQ(fs.input.isRunning(), c.decoding);
        // Closing the form stops the capture and writes the values back, normalized as in
        // `saved45`/`saved46`.
        q.Form_Unload();
        EXPECT_FALSE(fs.input.isRunning());
        QSettings ini(d.filePath("parametres.ini"), QSettings::IniFormat);
        EXPECT_EQ(ini.value("Params/Param45").toString(), c.saved45);
        EXPECT_EQ(ini.value("Params/Param46").toString(), c.saved46);
    }
}

} // namespace
