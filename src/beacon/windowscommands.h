#pragma once

#include <QString>

#include <variant>

namespace ondrix {
namespace cmd {

// The daily time windows 0..2; time fields by their index in
// TimeWindowsState::fields.
struct EnableTimeWindow {
    int window;
    bool checked;
};
struct ShowTimeWindow {
    int window;
};
struct EditTimeField {
    int field;
    QString text;
};
struct TimeFieldFocused {
    int field;
};
struct TimeFieldUnfocused {
    int field;
};

} // namespace cmd

using TimeWindowsCommand =
    std::variant<cmd::EnableTimeWindow, cmd::ShowTimeWindow, cmd::EditTimeField,
                 cmd::TimeFieldFocused, cmd::TimeFieldUnfocused>;

enum class TimeWindowsTick { Clock };

} // namespace ondrix
