/*
 * Measures the free space left for recordings and decides whether recording may start or go on.
 * SystemFreeSpace asks statvfs; SpaceGuard keeps whether recording is suspended, the latest
 * reading and when it was taken. beforeStart() and check() both go through read(), but at
 * different paces, and read() suspends or resumes with a gap between the two limits so the state
 * does not flap. Each change publishes one event.
 */
#include "audio/freespace.h"

#include <QFile>

#include <cerrno>
#include <sys/statvfs.h>

namespace ondrix::audio {

namespace {

QString megabytes(qint64 bytes) {
    // Integer division truncates: 150,999,999 bytes show as "150 Mo libres".
    return QString::number(bytes / 1'000'000) + QStringLiteral(" Mo libres");
}

} // namespace

std::optional<qint64> SystemFreeSpace::availableBytes(const QString& path) const {
    struct statvfs fs {};
    int r;
    do {
        r = ::statvfs(QFile::encodeName(path).constData(), &fs);
    } while (r != 0 && errno == EINTR);
    if (r != 0)
        return std::nullopt;
    // Blocks free to an ordinary user times the fragment size: 50,000 blocks of 4096 bytes give
    // 204,800,000 bytes.
    return static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
}

SpaceGuard::SpaceGuard(const FreeSpace& space, const Clock& clock, const EventBus& events,
                       SpaceGuardLimits limits)
    : space_(space), clock_(clock), events_(events), limits_(limits) {}

void SpaceGuard::setDirectory(const QString& dir) {
    if (dir == dir_)
        return;
    dir_ = dir;
    // Forgetting the last read time makes the next call read the new directory at once; setting
    // the same directory keeps the pace.
    lastReadMs_.reset();
}

bool SpaceGuard::due() const {
    // With no reading yet, a read is always due.
    return !lastReadMs_ || clock_.monotonicMs() - *lastReadMs_ >= limits_.readEveryMs;
}

SpaceDecision SpaceGuard::beforeStart() {
    // While recording is allowed every start reads; while suspended a start reads only when one is
    // due, and otherwise is refused with no notice.
    if (!suspended_ || due())
        return read();
    return {false, {}};
}

SpaceDecision SpaceGuard::check() {
    if (due())
        return read();
    // Between readings the last verdict stands, with no notice.
    return {!suspended_, {}};
}

SpaceDecision SpaceGuard::read() {
    // Nothing is read and no time is kept, so the next call tries again.
    if (dir_.isEmpty())
        return {!suspended_, {}};
    lastReadMs_ = clock_.monotonicMs();
    last_ = space_.availableBytes(dir_);
    SpaceDecision decision;
    if (last_) {
        // With the default limits, 190 MB suspends recording, 210 MB while suspended keeps it
        // suspended, and 225 MB resumes it. An unknown reading changes nothing.
        if (!suspended_ && *last_ < limits_.suspendBelowBytes) {
            suspended_ = true;
            decision.notice = QStringLiteral("Disque presque plein (") + megabytes(*last_) +
                              QStringLiteral(") : enregistrement suspendu");
            events_.publish(EventKind::Error, decision.notice);
        } else if (suspended_ && *last_ >= limits_.resumeFromBytes) {
            suspended_ = false;
            events_.publish(EventKind::Info, QStringLiteral("Espace disque disponible (") +
                                                 megabytes(*last_) +
                                                 QStringLiteral(") : enregistrement repris"));
        }
    }
    decision.allowed = !suspended_;
    return decision;
}

} // namespace ondrix::audio
