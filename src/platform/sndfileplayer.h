#pragma once

#include "beacon/fileplayer.h"

#include <QObject>

#include <memory>

namespace ondrix {

// Message-file player: libsndfile decodes WAV and MP3, a PushOutput plays it.
class SndfilePlayer : public QObject, public FilePlayer {
    Q_OBJECT
public:
    explicit SndfilePlayer(QObject* parent = nullptr);
    ~SndfilePlayer() override;

    void open(const QString& path) override;
    PlayResult play() override;
    void stop() override;
    bool isPlaying() const override;
    double position() const override;
    double duration() const override;
    void setVolume(int volume) override;
    int volume() const override;
    void setMute(bool mute) override;
    bool mute() const override;
    void setLeadSilenceMs(int ms) override;
    QString outputProblem() const override;
    // The output the plays started from now on go to (see PushOutput).
    void setOutputDevice(const QString& id);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ondrix
