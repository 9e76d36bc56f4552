#pragma once

#include <QString>

#include <variant>

namespace ondrix {
namespace cmd {

// The beacon cycle, its message file and its speech sending.
struct ToggleCycle {};
struct ChooseFileMode {};
struct ChooseSpeechMode {};
struct OpenMessageFile {};
struct ChooseRecentFile {
    int index;
};
struct SetPeriod {
    int seconds;
};
// The pointer over the period slider: its tip says the longest period.
struct PointAtPeriod {};
struct SetFileVolume {
    int value;
};
struct SetMute {
    bool checked;
};
// The countdown's tick interval, as typed; applied when confirmed.
struct EditTickInterval {
    QString text;
};
struct ApplyTickInterval {};
struct EditLongestPeriod {
    QString text;
};
struct SetRecordBetweenSendings {
    bool checked;
};
struct SetPriority {
    int index;
};
struct SetVoiceSpeed {
    int value;
};
struct SetVoiceVolume {
    int value;
};

} // namespace cmd

using CycleCommand =
    std::variant<cmd::ToggleCycle, cmd::ChooseFileMode, cmd::ChooseSpeechMode, cmd::OpenMessageFile,
                 cmd::ChooseRecentFile, cmd::SetPeriod, cmd::PointAtPeriod, cmd::SetFileVolume,
                 cmd::SetMute, cmd::EditTickInterval, cmd::ApplyTickInterval,
                 cmd::EditLongestPeriod, cmd::SetRecordBetweenSendings, cmd::SetPriority,
                 cmd::SetVoiceSpeed, cmd::SetVoiceVolume>;

enum class CycleTick { FileCountdown, SpeechCountdown, SpeechDuration };

} // namespace ondrix
