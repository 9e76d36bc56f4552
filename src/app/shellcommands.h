#pragma once

#include <variant>

namespace ondrix {
namespace cmd {

// The window's pages and the program's own options.
struct ShowPage {
    int page; // TabS21..TabS25 as 0..4
};
struct AllowSeveralCopies {
    bool checked;
};
// The save button: the file written, the autosave counted from now.
struct SaveSettings {};

} // namespace cmd

using ShellCommand = std::variant<cmd::ShowPage, cmd::AllowSeveralCopies, cmd::SaveSettings>;

enum class ShellTick { Autosave };

} // namespace ondrix
