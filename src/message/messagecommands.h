#pragma once

#include <QChar>
#include <QString>

#include <variant>

namespace ondrix {
namespace cmd {

// ---- the speech message's text; positions count characters, `caret` is
// the number of characters before the caret
struct EditMessage {
    QString text;
};
struct ClickMessage {
    int caret;
};
struct DoubleClickMessage {
    int selStart;
    int selLength;
};
struct MessageFocused {};
struct MessageUnfocused {};
struct SelectAllMessage {};
// A line break typed in the message.
struct BreakMessageLine {
    int selStart;
    int selLength;
};
struct MoveMessageCaret {
    int caret;
};
struct ChooseTag {
    int index;
};
struct InsertTag {
    int selStart;
    int selLength;
};
struct SetReadWeather {
    bool checked;
};

// ---- voices
struct ChooseVoice {
    int index;
};
// Says a word in the voice chosen.
struct TryVoice {};
struct ToggleVoiceList {};
struct ReloadVoices {};
struct RepairSpeech {};
struct DismissSpeechProblem {};

// ---- operator details, fields 0..4
struct TypeInOperatorField {
    int field;
    QChar ch;
};
struct EditOperatorField {
    int field;
    QString text;
};
struct ClickOperatorField {
    int field;
};
// Any text field: shortcuts rest while one has the focus.
struct TextFieldFocused {};
struct TextFieldUnfocused {};

} // namespace cmd

using MessageEditCommand =
    std::variant<cmd::EditMessage, cmd::ClickMessage, cmd::DoubleClickMessage, cmd::MessageFocused,
                 cmd::MessageUnfocused, cmd::SelectAllMessage, cmd::BreakMessageLine,
                 cmd::MoveMessageCaret, cmd::ChooseTag, cmd::InsertTag, cmd::SetReadWeather>;
enum class MessageEditTick {};

using VoicesCommand = std::variant<cmd::ChooseVoice, cmd::TryVoice, cmd::ToggleVoiceList,
                                   cmd::ReloadVoices, cmd::RepairSpeech, cmd::DismissSpeechProblem>;
enum class VoicesTick {};

using OperatorCommand =
    std::variant<cmd::TypeInOperatorField, cmd::EditOperatorField, cmd::ClickOperatorField,
                 cmd::TextFieldFocused, cmd::TextFieldUnfocused>;
enum class OperatorTick {};

} // namespace ondrix
