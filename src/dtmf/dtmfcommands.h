#pragma once

#include <variant>

namespace ondrix {
namespace cmd {

// DTMF heard on the receiver: the switch, the threshold, a row chosen
// (clicked, or brought in by the keys) in either list.
struct SetDtmfDecoding {
    bool checked;
};
struct SetDtmfThreshold {
    int value;
};
struct ChooseDtmfDigitRow {
    int row;
};
struct ChooseDtmfTimeRow {
    int row;
};

} // namespace cmd

using DtmfCommand = std::variant<cmd::SetDtmfDecoding, cmd::SetDtmfThreshold,
                                 cmd::ChooseDtmfDigitRow, cmd::ChooseDtmfTimeRow>;

// The reception indicator back to green.
enum class DtmfTick { Indicator };

} // namespace ondrix
