/*
 * Runs a private pulseaudio server for tests, with nothing from the user's session. Its runtime,
 * state, config and home all sit in the temporary directory `dir_`. It listens on the unix socket
 * `native` in that directory and has one null sink, `own_out`. `start` returns only once `pactl
 * info` gets an answer from it, or gives the failure text in `why`. `stop` asks it to end and
 * falls back on `kill`.
 */
#include "ownsoundserver.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

namespace ondrix::test {

QByteArray OwnSoundServer::address() const {
    // The form clients give in PULSE_SERVER, as the readiness check below does.
    return "unix:" + QFile::encodeName(socket());
}

QString OwnSoundServer::socket() const {
    return dir_.filePath(QStringLiteral("native"));
}

bool OwnSoundServer::start(QString* why) {
    QDir(dir_.path()).mkpath(QStringLiteral("xdg/pulse"));
    QDir(dir_.path()).mkpath(QStringLiteral("home"));
    // Nothing of the user's session: no other server found, no settings read.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("xdg")));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir_.filePath(QStringLiteral("xdg/pulse")));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), dir_.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("PULSE_CONFIG_PATH"), dir_.filePath(QStringLiteral("home")));
    // Without these, the server cannot attach to the session's display or D-Bus.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QString::fromLatin1(name));
    server_.setProcessEnvironment(env);
    // Merged, so that its stderr log ends up in the failure text read below.
    server_.setProcessChannelMode(QProcess::MergedChannels);
    // Stays in the foreground so QProcess owns it and never exits when idle; `-n` skips the
    // default script, so only the socket and the null sink are loaded, and anonymous auth lets
    // clients connect without a cookie.
    server_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                   QStringLiteral("-n"),
                   QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 "
                                  "auth-cookie-enabled=0 socket=") +
                       socket(),
                   QStringLiteral("--load=module-null-sink sink_name=own_out")});
    if (!server_.waitForStarted(10000)) {
        *why = server_.errorString();
        return false;
    }
    // Retries `pactl info` against this server for up to 10 s, each try waiting up to 5 s, until
    // one exits with 0.
    const bool answers = QTest::qWaitFor(
        [&] {
            QProcess info;
            QProcessEnvironment client = QProcessEnvironment::systemEnvironment();
            client.insert(QStringLiteral("PULSE_SERVER"), QString::fromUtf8(address()));
            info.setProcessEnvironment(client);
            info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
            return info.waitForFinished(5000) && info.exitCode() == 0;
        },
        10000);
    if (!answers)
        *why = QString::fromLocal8Bit(server_.readAll());
    return answers;
}

void OwnSoundServer::stop() {
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    // Gives a graceful end 10 s before forcing it.
    if (!server_.waitForFinished(10000))
        kill();
}

void OwnSoundServer::kill() {
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.kill();
    server_.waitForFinished(10000);
}

} // namespace ondrix::test
