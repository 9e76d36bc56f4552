#pragma once

// A sound server of the test's own, on a socket of its own, with one null
// sink (own_out): the test stops it, kills it or freezes it and starts it
// again, as a desktop session, an upgrade or a crash does to the real one,
// without touching the rig's server that other tests play on.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <sys/types.h>

namespace ondrix::test {

// Points this process's new connections at another server while it lives.
class ServerAddress {
public:
    explicit ServerAddress(const QByteArray& address) : rig_(qgetenv("PULSE_SERVER")) {
        qputenv("PULSE_SERVER", address);
    }
    ~ServerAddress() { qputenv("PULSE_SERVER", rig_); }
    ServerAddress(const ServerAddress&) = delete;
    ServerAddress& operator=(const ServerAddress&) = delete;

private:
    QByteArray rig_;
};

class OwnSoundServer {
public:
    OwnSoundServer() = default;
    // Killed, not asked: a frozen server would not hear the request.
    ~OwnSoundServer() { kill(); }
    OwnSoundServer(const OwnSoundServer&) = delete;
    OwnSoundServer& operator=(const OwnSoundServer&) = delete;

    // What PULSE_SERVER takes to reach it.
    QByteArray address() const;
    pid_t pid() const { return static_cast<pid_t>(server_.processId()); }

    // Starts it and waits until it answers; false (with the reason) if it
    // does not within a few seconds.
    bool start(QString* why);
    // Asked to end, as a session ending does.
    void stop();
    // Gone at once, as a crash.
    void kill();

private:
    QString socket() const;
    QTemporaryDir dir_;
    QProcess server_;
};

} // namespace ondrix::test
