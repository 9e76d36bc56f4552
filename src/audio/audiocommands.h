#pragma once

#include <QString>

#include <variant>

namespace ondrix {
namespace cmd {

// ---- the sound devices (the "Audio" page)
struct ChooseInput {
    int index;
};
struct ChooseOutput {
    int index;
};
struct OpenInputMixer {};
struct OpenOutputMixer {};

// ---- the recorder
struct SetSquelch {
    int value;
};
struct ChooseRecorderInput {
    int index;
};
struct ChooseRecordingRate {
    int index;
};
struct SetStereo {
    bool checked;
};
struct SetFilter {
    bool checked;
};
struct SetSpectrum {
    bool checked;
};
struct SetRecording {
    bool checked;
};
struct SetGain {
    int value;
};
// Recordings smaller than this (KB) are cleaned up.
struct SetSmallFileSize {
    int value;
};
struct SetFileNameTemplate {
    QString text;
};
// The system's recording mixer.
struct OpenRecordingMixer {};
struct OpenRecording {
    int row;
};
// A row of the recordings chosen by the operator (-1: none): what a deletion
// deletes.
struct SelectRecording {
    int row;
};
// "Suppr.": the row chosen, else the last.
struct DeleteRecording {};
// The list's Delete key: the same, then the last row chosen.
struct DeleteRecordingFromList {};
// The pointer over the list chooses its last row.
struct PointAtRecordings {};
// The recorder panel hidden by "Non" to its closing question shown again.
struct ShowRecorder {};
// A click on the level meter clears its saturation mark.
struct ClearSaturation {};
// The panel's close button.
struct CloseRecorder {};
// Whether a meter is watched: without one the capture is polled at the
// blocks' pace.
struct SetMeterShown {
    bool checked;
};

} // namespace cmd

using SoundDevicesCommand =
    std::variant<cmd::ChooseInput, cmd::ChooseOutput, cmd::OpenInputMixer, cmd::OpenOutputMixer>;
enum class SoundDevicesTick {};

using RecorderCommand =
    std::variant<cmd::SetSquelch, cmd::ChooseRecorderInput, cmd::ChooseRecordingRate,
                 cmd::SetStereo, cmd::SetFilter, cmd::SetSpectrum, cmd::SetRecording, cmd::SetGain,
                 cmd::SetSmallFileSize, cmd::SetFileNameTemplate, cmd::OpenRecordingMixer,
                 cmd::OpenRecording, cmd::SelectRecording, cmd::DeleteRecording,
                 cmd::DeleteRecordingFromList, cmd::PointAtRecordings, cmd::ShowRecorder,
                 cmd::ClearSaturation, cmd::CloseRecorder, cmd::SetMeterShown>;

// Capture polling and meter (20 ms), squelch closing (2 s), clean-up of
// small files (10 s), another try at a lost input (5 s).
enum class RecorderTick { Poll, SquelchClose, SmallFilePurge, InputRetry };

} // namespace ondrix
