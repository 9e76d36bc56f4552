/*
 * Three feature modules turn the message tab's commands into changes of shared state. Each
 * connect() stores pointers to state taken from Links, and each execute() uses std::visit to send
 * a command variant to one handler per alternative. MessageEditModule edits SpeechState's text and
 * selection and copies the text into the Params::kTexte setting. VoicesModule builds a
 * VoiceCatalogue in connect() and forwards its commands to it. OperatorModule keeps the operator's
 * fields in the settings and copies them into details_ on each changes(). connect() must run
 * before the other calls, because they dereference what it stores.
 */
#include "message/messagemodules.h"

#include "message/tags.h"
#include "state/shell.h"

#include <algorithm>

namespace ondrix {

// ---------------------------------------------------------------- message text

bool MessageEditModule::connect(Links& links) {
    speech_ = &links.get<SpeechState>();
    shell_ = &links.get<ShellState>();
    return true;
}

// The sequence number moves on at every call, so two identical selections in a row still count as
// a change of state.
void MessageEditModule::selectInMessage(int start, int length) {
    speech_->selectionStart = start;
    speech_->selectionLength = length;
    ++speech_->selectionSeq;
}

void MessageEditModule::replaceInMessage(int selStart, int selLength, const QString& with) {
    QString t = speech_->text;
    // Both ends are clamped to the text. With "abc", selStart 5 gives start 3 and length 0, so the
    // new text is appended; a negative selLength becomes 0, which is a plain insertion.
    const int start = std::clamp(selStart, 0, static_cast<int>(t.size()));
    t.replace(start, std::clamp(selLength, 0, static_cast<int>(t.size()) - start), with);
    speech_->text = t;
    // The setting is kept equal to the text the operator sees.
    context_.params.set(Params::kTexte, t);
    // This leaves an empty selection just after the inserted text. Replacing (1, 0) in "ab" with
    // ". " gives "a. b" with the caret at 3.
    selectInMessage(start + static_cast<int>(with.size()), 0);
}

void MessageEditModule::execute(const Command& command) {
    SpeechState& speech = *speech_;
    std::visit(Overloaded{
                   [&](const cmd::EditMessage& c) {
                       speech.text = c.text;
                       context_.params.set(Params::kTexte, c.text);
                   },
                   [&](const cmd::ClickMessage& c) {
                       speech.voiceListVisible = false;
                       speech.tagListVisible = true;
                       // A click inside a tag such as "[Date]" selects the whole tag; a click
                       // outside any tag leaves the selection alone.
                       if (const auto sel = TrouverCrochet(speech.text, c.caret))
                           selectInMessage(sel->first, sel->second);
                   },
                   [&](const cmd::DoubleClickMessage& c) {
                       const int all = static_cast<int>(speech.text.size());
                       // The whole text is selected only if it is not already, so the sequence
                       // number is not bumped for nothing.
                       if (!(c.selStart == 0 && c.selLength == all))
                           selectInMessage(0, all);
                   },
                   [&](const cmd::MessageFocused&) {
                       speech.voiceListVisible = false;
                       speech.tagListVisible = true;
                       // Shortcuts stay off while the message field has focus, so the keys typed
                       // go into the text.
                       shell_->shortcutsActive = false;
                   },
                   [&](const cmd::MessageUnfocused&) { shell_->shortcutsActive = true; },
                   [&](const cmd::SelectAllMessage&) {
                       // An empty message gets no selection.
                       if (!speech.text.isEmpty())
                           selectInMessage(0, static_cast<int>(speech.text.size()));
                   },
                   // The message stays on one line: a line break typed becomes ". ".
                   [&](const cmd::BreakMessageLine& c) {
                       replaceInMessage(c.selStart, c.selLength, QStringLiteral(". "));
                   },
                   [&](const cmd::MoveMessageCaret& c) {
                       if (const auto sel = TrouverCrochet(speech.text, c.caret))
                           selectInMessage(sel->first, sel->second);
                   },
                   [&](const cmd::ChooseTag& c) {
                       auto& tags = speech.tagList;
                       // An index out of range becomes -1, and value(-1) gives an empty string, so
                       // InsertTag would then just delete the selection.
                       tags.index = (c.index >= 0 && c.index < tags.items.size()) ? c.index : -1;
                       tags.text = tags.items.value(tags.index);
                   },
                   [&](const cmd::InsertTag& c) {
                       replaceInMessage(c.selStart, c.selLength, speech.tagList.text);
                   },
                   [&](const cmd::SetReadWeather& c) { speech.readWeather = c.checked; },
               },
               command);
}

// ---------------------------------------------------------------- voices

bool VoicesModule::connect(Links& links) {
    speech_ = &links.get<SpeechState>();
    // The catalogue needs the linked state, so it is built here; voices_ is empty until connect()
    // has run.
    voices_.emplace(VoiceCatalogue::State{*speech_, links.get<CycleState>(),
                                          links.get<FileMessageState>(), links.get<ShellState>()},
                    context_.params,
                    VoiceCatalogue::Services{links.get<SpeechEngine>(), context_.dialogs,
                                             links.get<ProgramControl>()});
    // The speech repair restarts the program: the settings go first.
    voices_->setSettingsWriter(&links.get<SettingsWriter>());
    return true;
}

void VoicesModule::declareSettings(SettingsRegistry& registry) {
    voices_->declareSettings(registry);
}

void VoicesModule::openDevices() {
    // The failure mark saved in the settings is read before the voices are loaded, so ChargerVoix
    // does not show its load-error dialog again for a failure already reported.
    speech_->engineFailed = context_.params.get(Params::kSpeechFailure) == QLatin1String("Erreur");
    voices_->ChargerVoix();
}

void VoicesModule::execute(const Command& command) {
    VoiceCatalogue& v = *voices_;
    std::visit(Overloaded{
                   [&](const cmd::ChooseVoice& c) { v.ListVoix_Click(c.index); },
                   [&](const cmd::TryVoice&) { v.ListVoix_DblClick(); },
                   [&](const cmd::ToggleVoiceList&) { v.LblNomVoix_Click(); },
                   [&](const cmd::ReloadVoices&) { v.ChargerVoix(); },
                   [&](const cmd::RepairSpeech&) { v.CmdResoudreProb_Click(); },
                   [&](const cmd::DismissSpeechProblem&) { v.CmdProbOK_Click(); },
               },
               command);
}

// ---------------------------------------------------------------- operator details

OperatorModule::OperatorModule(ModuleContext& context) : context_(context), info_(context.params) {
    // The operator fields get their default values in the settings when the module is constructed.
    OperatorInfo::setDefaults(context.params);
    context.own(details_);
}

bool OperatorModule::connect(Links& links) {
    shell_ = &links.get<ShellState>();
    return true;
}

void OperatorModule::changes(bool all, Features& out) {
    // The details live in the settings arrays: copied for the page first.
    static_assert(OperatorDetailsState::kFields == Params::kOmCount);
    // Every field is copied on each pass, so an edit made through setOM shows up at the next
    // changes().
    for (int i = 0; i < OperatorDetailsState::kFields; ++i)
        details_.fields[static_cast<size_t>(i)] = context_.params.getOM(i);
    drawn_.check(details_, all, out);
}

void OperatorModule::execute(const Command& command) {
    std::visit(Overloaded{
                   [&](const cmd::TypeInOperatorField& c) { info_.keyPress(c.field, c.ch); },
                   [&](const cmd::EditOperatorField& c) { context_.params.setOM(c.field, c.text); },
                   [&](const cmd::ClickOperatorField& c) { info_.click(c.field); },
                   [&](const cmd::TextFieldFocused&) { shell_->shortcutsActive = false; },
                   [&](const cmd::TextFieldUnfocused&) { shell_->shortcutsActive = true; },
               },
               command);
}

} // namespace ondrix
