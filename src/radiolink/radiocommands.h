#pragma once

#include <QString>

#include <variant>

namespace ondrix {
namespace cmd {

// How the transmitter is keyed, the port, the test button and the lock,
// the keyed line's timing, carrier detect.
struct KeyBySerialPort {};
struct KeyByVox {};
struct ChoosePttLine {
    int index;
};
struct ChoosePort {
    QString text;
};
struct TogglePttLock {};
struct PressTest {};
struct ReleaseTest {};
// Lead and tail in ms, the longest keying in s.
struct SetPttLead {
    int ms;
};
struct SetPttTail {
    int ms;
};
struct SetTransmitLimit {
    int seconds;
};
struct RefreshPorts {};
struct SearchPorts {};
struct SetCarrierDetect {
    bool checked;
};
struct ChooseCarrierLine {
    int index;
};

} // namespace cmd

using RadioCommand =
    std::variant<cmd::KeyBySerialPort, cmd::KeyByVox, cmd::ChoosePttLine, cmd::ChoosePort,
                 cmd::TogglePttLock, cmd::PressTest, cmd::ReleaseTest, cmd::SetPttLead,
                 cmd::SetPttTail, cmd::SetTransmitLimit, cmd::RefreshPorts, cmd::SearchPorts,
                 cmd::SetCarrierDetect, cmd::ChooseCarrierLine>;

// Commands that change how the transmitter is keyed, or close its port: they
// are refused while a cycle runs, whoever asks.
inline bool changesKeying(const RadioCommand& command) {
    return std::holds_alternative<cmd::KeyBySerialPort>(command) ||
           std::holds_alternative<cmd::KeyByVox>(command) ||
           std::holds_alternative<cmd::ChoosePttLine>(command) ||
           std::holds_alternative<cmd::ChoosePort>(command) ||
           std::holds_alternative<cmd::RefreshPorts>(command);
}

enum class RadioTick { Carrier, PortSearchRetry, PttTail, TransmitLimit };

} // namespace ondrix
