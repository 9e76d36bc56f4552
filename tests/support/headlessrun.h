#pragma once

// The real program without a window (ondrix --headless) run as a child
// process on a prepared application directory, its output read as it comes.

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>

namespace ondrix::test {

// Writes DIR/parametres.ini: `params` under [Params], `station` under
// [Station] (left out when empty). False when the file cannot be written.
bool writeSettings(const QString& dir, const QMap<QString, QString>& params,
                   const QMap<QString, QString>& station = {});

class HeadlessRun {
public:
    // `exe`: the program; `serialPorts`: ONDRIX_SERIAL_PORTS for it. The
    // child has no display, as on a station without a screen.
    HeadlessRun(const QString& exe, const QString& dir, const QByteArray& serialPorts = {});
    ~HeadlessRun();
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    bool waitStarted(int ms);
    bool running() const;
    std::chrono::steady_clock::time_point launchedAt() const { return started_; }
    qint64 pid() const;

    // Waits until a line of its output contains `text`; false after `ms` or
    // when the program has ended.
    bool waitForLine(const QString& text, int ms);
    void terminate();
    // The exit status, or -1 when it did not end normally within `ms`.
    int waitExit(int ms);

    QString out();
    QString err() const { return err_; }
    QStringList lines();

private:
    void readOut();

    QProcess proc_;
    QString out_;
    QString err_;
    std::chrono::steady_clock::time_point started_;
};

} // namespace ondrix::test
