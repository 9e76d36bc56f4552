// The settings registry: every key owned once, appliers run where their
// step's order places them, and what a value read becomes.

#include "core/settingsregistry.h"
#include "support/fakeservices.h"
#include "support/presenterprobe.h"

#include <gtest/gtest.h>

using namespace ondrix;
using namespace ondrix::test;

namespace {

// Validator given to key() for [Station] Niveau below: it accepts a text only when
// SettingsApplying::integer can parse it, so "12" passes while "douze" and an empty text are
// refused.
bool isInteger(const QString& text) {
    return SettingsApplying::integer(text).has_value();
}

// Every Param key owned by "all" except those in `left`.
void declareAllBut(SettingsRegistry& r, std::initializer_list<int> left) {
    // Leaving every key but the listed ones to a single owner lets each case add exactly one fault
    // on top, so the expected problems list holds that fault's lines alone.
    auto all = r.owner(QStringLiteral("all"));
    for (int i = 0; i < Params::kCount; ++i) {
        if (std::find(left.begin(), left.end(), i) == left.end())
            all.param(i);
    }
}

} // namespace

// Building the real presenter on fake services registers the program's own declarations; an empty
// joined string means no problem was found, and any failure prints every problem line.
TEST(SettingsRegistry, TheProgramsDeclarationsOwnEveryKeyOnceAndPlaceEveryApplier) {
    FakeServices fakes;
    MainPresenter p(fakes.services());
    EXPECT_EQ(PresenterProbe::settings(p).registry().problems().join('\n').toStdString(), "");
}

TEST(SettingsRegistry, ProblemsNameEachFaultyDeclaration) {
    struct Case {
        const char* what;
        std::function<void(SettingsRegistry&)> declare;
        QString problem;
    };
    // These cases check declarations only, and no step is applied, so the appliers never need to
    // do anything.
    const auto noop = [](const SettingsApplying&) {};
    const std::vector<Case> cases{
        {"a key declared twice",
         [](SettingsRegistry& r) {
             declareAllBut(r, {});
             // Param8 already belongs to "all", so this second claim is reported with both owners,
             // in declaration order.
             r.owner("radio").param(8);
         },
         "Param8 is declared by all and radio"},
        {"a key nobody declares", [](SettingsRegistry& r) { declareAllBut(r, {19}); },
         "Param19 has no owner"},
        {"a key outside the file",
         [](SettingsRegistry& r) {
             declareAllBut(r, {});
             r.owner("late").param(66);
         },
         "Param66 (late) is not a key of the file"},
        {"an applier for another feature's key",
         [noop](SettingsRegistry& r) {
             declareAllBut(r, {});
             r.owner("radio").apply(LoadStep::Radio, 8, noop);
         },
         "radio applies Param8, which all owns"},
        {"an applier for an undeclared [Station] key",
         [noop](SettingsRegistry& r) {
             declareAllBut(r, {});
             // A station key that nobody owns gives two problems, one for ownership and one
             // because SoundInput does not place it, joined in that order.
             r.owner("audio").apply(LoadStep::SoundInput, SettingKey::station("EntreeAudio"), noop);
         },
         "audio applies [Station] EntreeAudio, which nobody owns\n"
         "[Station] EntreeAudio is applied at a step that does not place it"},
        {"an applier for a key kept as read",
         [noop](SettingsRegistry& r) {
             declareAllBut(r, {36});
             // 36 is left out of "all" so that keptAsRead() is its only owner; owning it that way
             // still forbids giving it an applier.
             r.owner("recorder").keptAsRead(36).apply(LoadStep::Radio, 36, noop);
         },
         "recorder applies Param36, which it keeps as read"},
        {"an applier at a step that does not place its key",
         [noop](SettingsRegistry& r) {
             declareAllBut(r, {});
             // The same key and applier pass at LoadStep::Radio in the other cases, so only the
             // step chosen here makes this a problem.
             r.owner("all").apply(LoadStep::Speech, 8, noop);
         },
         "Param8 is applied at a step that does not place it"},
        {"two appliers in one place",
         [noop](SettingsRegistry& r) {
             declareAllBut(r, {});
             r.owner("all").apply(LoadStep::Radio, 8, noop).apply(LoadStep::Radio, 8, noop);
         },
         "Param8 has two appliers in one step"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsRegistry r;
        c.declare(r);
        EXPECT_EQ(r.problems().join('\n').toStdString(), c.problem.toStdString());
    }
    SettingsRegistry clean;
    declareAllBut(clean, {});
    // Owning a station key with key() and giving it no applier is not a fault, unlike the
    // undeclared applier case above.
    clean.owner("audio").key(SettingKey::station("EntreeAudio"));
    EXPECT_TRUE(clean.problems().isEmpty());
}

TEST(SettingsRegistry, AppliersRunInTheirStepsOrderWhateverTheDeclarationOrder) {
    SettingsRegistry r;
    QStringList ran;
    const auto record = [&ran](const QString& name) {
        return [&ran, name](const SettingsApplying&) { ran << name; };
    };
    // Declared by two owners, each in the reverse of the step's order.
    r.owner("b")
        .params(40, 6)
        .apply(LoadStep::Radio, 45, record("45"))
        .apply(LoadStep::Radio, 40, record("40"));
    // Within Radio the expected run is 0, 8, 40, 9, 45, which follows the step's own order, not
    // which owner came first or the order of the apply() calls. Key 12, which Radio does not
    // place, runs after all of them, and its Style applier does not run because only Radio is
    // applied here.
    r.owner("a")
        .params(0, 13)
        .apply(LoadStep::Radio, 12, record("12 unplaced"))
        .apply(LoadStep::Radio, 9, record("9"))
        .apply(LoadStep::Radio, 8, record("8"))
        .apply(LoadStep::Style, 12, record("12 at its own step"))
        .apply(LoadStep::Radio, 0, record("0"));
    const Params read;
    // The step descriptor comes from loadingSteps() so that applyStep() gets the step's real
    // order. Only Radio runs, over default Params.
    for (const LoadingStep& step : SettingsRegistry::loadingSteps()) {
        if (step.id == LoadStep::Radio)
            r.applyStep(step, SettingsApplying(read, {}));
    }
    EXPECT_EQ(ran.join(", ").toStdString(), "0, 8, 40, 9, 45, 12 unplaced");
}

TEST(SettingsRegistry, ANewFeaturesStationKeyRunsAfterTheStepsOwnKeysWithoutBeingAProblem) {
    SettingsRegistry r;
    declareAllBut(r, {});
    QStringList ran;
    // Declaring the key with key() and placing it through applyAfter() is what keeps problems()
    // empty, unlike an apply() at a step that does not place the key.
    r.owner("new feature")
        .key(SettingKey::station("Compteur"))
        .applyAfter(LoadStep::Radio, "Compteur",
                    [&ran](const SettingsApplying&) { ran << "Compteur"; });
    EXPECT_TRUE(r.problems().isEmpty()) << r.problems().join("\n").toStdString();
    const Params read;
    for (const LoadingStep& step : SettingsRegistry::loadingSteps()) {
        if (step.id == LoadStep::Radio)
            r.applyStep(step, SettingsApplying(read, {}));
    }
    EXPECT_EQ(ran, QStringList{"Compteur"});
}

TEST(SettingsRegistry, AValueReadIsKeptOrGivesWayToTheDefault) {
    SettingsRegistry r;
    // Cases on Param42 fall back to "32" and cases on Param8 stay empty, so kPortsToScan has a
    // default and kPTTLine has none.
    r.owner("radio").param(Params::kPortsToScan, "32").param(Params::kPTTLine);
    r.owner("recorder").keptAsRead(36);
    r.owner("audio")
        .key(SettingKey::station("Niveau"), "7", isInteger)
        .key(SettingKey::station("EntreeAudio"), "défaut");
    struct Case {
        const char* what;
        SettingKey key;
        QString text;
        bool present;
        QString value;
    };
    const std::vector<Case> cases{
        {"Param missing: its default", SettingKey::param(42), "", false, "32"},
        {"Param found", SettingKey::param(42), "8", true, "8"},
        {"Param with no default stays empty", SettingKey::param(8), "", false, ""},
        {"Param kept as read", SettingKey::param(36), "-30", true, "-30"},
        {"Param nobody declares keeps its text", SettingKey::param(19), "x", true, "x"},
        {"[Station] missing: its default", SettingKey::station("Niveau"), "", false, "7"},
        {"[Station] found", SettingKey::station("Niveau"), "12", true, "12"},
        {"[Station] name in another case", SettingKey::station("niveau"), "12", true, "12"},
        {"[Station] refused: its default", SettingKey::station("Niveau"), "douze", true, "7"},
        {"[Station] empty and refused", SettingKey::station("Niveau"), "", true, "7"},
        {"[Station] any text kept", SettingKey::station("EntreeAudio"), "Carte USB (2) ; é", true,
         "Carte USB (2) ; é"},
        {"[Station] empty on purpose", SettingKey::station("EntreeAudio"), "", true, ""},
        {"[Station] missing text key", SettingKey::station("EntreeAudio"), "", false, "défaut"},
    };
    // valueRead() returns the default only when the text is absent or refused by the key's
    // validator. A present text is kept even when empty, station names match in any case, and keys
    // kept as read or declared by nobody keep their text unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r.valueRead(c.key, c.text, c.present).toStdString(), c.value.toStdString());
    }
}
