/*
 * Declares a ToneOutput that is also a QObject, for playing the logic's own samples; all its state
 * sits behind the owned Impl pointer `d`, so callers see only the ToneOutput calls.
 */
#pragma once

#include "core/toneoutput.h"

#include <QObject>

#include <memory>

namespace ondrix {

// The logic's own samples (tone pairs) played through a PushOutput.
class PushToneOutput : public QObject, public ToneOutput {
    Q_OBJECT
public:
    explicit PushToneOutput(QObject* parent = nullptr);
    // Declared here and defined where Impl is complete, as unique_ptr of an incomplete type
    // requires.
    ~PushToneOutput() override;

    bool play(std::span<const float> samples, int rate) override;
    bool playFrom(Source source, int rate) override;
    void stop() override;
    bool isPlaying() const override;
    void setLeadSilenceMs(int ms) override;
    void setOutputDevice(const QString& id) override;
    void setVolume(int volume) override;
    int volume() const override;
    void setMute(bool mute) override;
    bool mute() const override;
    QString problem() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ondrix
