#pragma once

// The system's sound devices as the sound server lists them, kept up to date
// by its notifications. Not through Qt Multimedia: Qt 6.4's QMediaDevices
// lists them but never says they changed, and its connection to the server
// does not come back after the server restarts.

#include "audio/audioinput.h"

#include <QObject>

#include <functional>
#include <memory>

namespace ondrix {

// - Nothing waits long for the server: the connection begins at
//   construction, which waits at most kFirstListsMs for the first lists
//   (empty until they come), then they follow the server's notifications. onChanged comes from the
//   event loop whenever the lists or the server's default devices differ from what was last told,
//   including their first arrival.
// - Without a server (none, or one that does not answer within
//   PulseConnection::kPatienceMs), both lists and the defaults are empty;
//   the server is looked for again every kRetryMs, and its lists come back
//   with it.
// - The inputs leave out the server's monitors of its outputs: what the
//   station sends is no input of the radio's.
class PulseSoundDevices : public QObject, public SoundDevices {
    Q_OBJECT
public:
    static constexpr int kRetryMs = 2000;
    // The longest the first lists are waited for at construction.
    static constexpr int kFirstListsMs = 40;

    explicit PulseSoundDevices(QObject* parent = nullptr);
    ~PulseSoundDevices() override;

    QList<SoundDevice> inputs() const override;
    QList<SoundDevice> outputs() const override;
    QString defaultInput() const override;
    QString defaultOutput() const override;
    // Hands `id` to routeOutput: the station knows what plays.
    void useOutput(const QString& id) override;

    // Set by the station: sends what it plays to the output `id` (empty: the
    // default one).
    std::function<void(const QString& id)> routeOutput;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ondrix
