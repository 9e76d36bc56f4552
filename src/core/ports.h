#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace ondrix {

// What features of the same rank (the receive side, the DTMF decoder, the
// beacon) ask of one another. A feature above the one that needs something
// implements the interface that one declares in its own folder; these are
// the ones whose user and implementer cannot see each other's headers.

// Whether the station is on the air now: something holds the transmitter or
// our own sound is going out (under VOX nothing is keyed). The recorder and
// the DTMF decoder must not take the station's own signal for a caller's.
class OnAir {
public:
    virtual ~OnAir() = default;
    virtual bool onAir() const = 0;
};

// Every feature that can put the station on the air adds itself; the
// question is asked of them all.
class OnAirBoard : public OnAir {
public:
    void add(const OnAir& source) { sources_.push_back(&source); }
    bool onAir() const override {
        for (const OnAir* s : sources_)
            if (s->onAir())
                return true;
        return false;
    }

private:
    std::vector<const OnAir*> sources_;
};

// Blocks of what the capture heard, oldest first; `heard` is false for a
// block of the station's own sending.
class CapturedBlocks {
public:
    virtual ~CapturedBlocks() = default;
    virtual void feed(std::span<const std::int16_t> block, int channels, int rate, bool heard) = 0;
};

// Keeps the capture running for a user other than the recorder's panel.
class CaptureKeeper {
public:
    virtual ~CaptureKeeper() = default;
    virtual void keepCapture(bool on) = 0;
};

// The output chosen for everything played, when it is absent: its name, else
// empty.
class OutputPresence {
public:
    virtual ~OutputPresence() = default;
    virtual QString absentOutput() const = 0;
};

// The settings written now (before a restart).
class SettingsWriter {
public:
    virtual ~SettingsWriter() = default;
    virtual bool writeSettings() = 0;
};

} // namespace ondrix
