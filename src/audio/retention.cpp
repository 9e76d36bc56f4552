/*
 * Lists one directory once, keeps only the regular files whose whole name matches the template,
 * sorts them oldest first, and deletes from the front until neither the age limit nor the size
 * limit calls for it. Kept paths are turned into device and inode pairs before the listing, so any
 * spelling of a kept file is recognised. Deletions and failures are published on the event bus.
 * failureSaid_ carries the names already reported from one run to the next, so repeated runs on
 * the same object do not repeat an error. The settings helpers read both limits from [Station] and
 * keep the RetentionLimits default for any value that is not a whole number from 0.
 */
#include "audio/retention.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ondrix::audio {

const QString kRetentionMaxMbKey = QStringLiteral("EnregMaxMo");
const QString kRetentionMaxDaysKey = QStringLiteral("EnregMaxJours");

namespace {

constexpr qint64 kMsPerDay = 86'400'000;

// A negative number is refused like a value integer() cannot read, so "-5" leaves the key at its
// default.
std::optional<int> wholeFromZero(const QString& text) {
    const auto v = SettingsApplying::integer(text);
    if (!v || *v < 0)
        return std::nullopt;
    return v;
}

QString quoted(const QString& name) {
    return QStringLiteral("« ") + name + QStringLiteral(" »");
}

// The common errno values get a short French reason; any other value falls back to the C library's
// message, decoded from the local encoding.
QString reasonFor(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
        return QStringLiteral("accès refusé");
    case EROFS:
        return QStringLiteral("disque en lecture seule");
    case EBUSY:
        return QStringLiteral("fichier occupé");
    case EIO:
        return QStringLiteral("erreur d'entrée-sortie");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

// raw is kept beside the decoded name so that unlinkat receives the exact bytes read from the
// directory, not a re-encoded name.
struct Recording {
    QByteArray raw; // the name as the file system holds it
    QString name;
    qint64 bytes = 0;
    qint64 mtimeNs = 0;
    bool kept = false;
};

struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FileId&) const = default;
};

// Owns the DIR handle so that every early return in run closes it; copying is deleted so the
// handle is closed exactly once.
class Directory {
public:
    explicit Directory(const QString& path)
        : dir_(::opendir(QFile::encodeName(path).constData())) {}
    ~Directory() {
        if (dir_)
            ::closedir(dir_);
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

} // namespace

// Both keys accept only what wholeFromZero accepts; the size defaults to kDefaultMaxMb (2000) and
// the age to 0, which means no limit.
void declareRetentionSettings(SettingsRegistry::Owner& owner) {
    const auto accept = [](const QString& t) { return wholeFromZero(t).has_value(); };
    owner.key(SettingKey::station(kRetentionMaxMbKey),
              QString::number(RetentionLimits::kDefaultMaxMb), accept);
    owner.key(SettingKey::station(kRetentionMaxDaysKey), QStringLiteral("0"), accept);
}

RetentionLimits retentionLimits(const Params& params) {
    RetentionLimits limits;
    if (const auto mb = wholeFromZero(params.station.value(kRetentionMaxMbKey)))
        limits.maxMb = *mb;
    if (const auto days = wholeFromZero(params.station.value(kRetentionMaxDaysKey)))
        limits.maxDays = *days;
    return limits;
}

RetentionOutcome RecordingRetention::run(const QString& dir, const QRegularExpression& files,
                                         const QStringList& keep, const RetentionLimits& limits,
                                         const QDateTime& now) {
    RetentionOutcome out;
    // An empty directory, like one that cannot be opened, gives an outcome with listed false and
    // zero counts.
    if (dir.isEmpty())
        return out;
    const Directory d(dir);
    if (!d.get())
        return out;
    out.listed = true;
    // fstatat and unlinkat work relative to this descriptor, so names are resolved in the
    // directory that was actually listed.
    const int dfd = ::dirfd(d.get());

    // Kept files are known by their identity, not their spelling: a message
    // chosen through a link to the folder, by a path with "..", or as another
    // hard link of a recording, is still the same file.
    std::vector<FileId> kept;
    // A keep path that stat cannot reach adds no identity.
    for (const QString& path : keep) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            kept.push_back({st.st_dev, st.st_ino});
    }

    std::vector<Recording> recordings;
    // Entries marked DT_UNKNOWN are let through because some file systems do not fill d_type;
    // fstatat below decides for them.
    while (const dirent* e = ::readdir(d.get())) {
        // Links and folders are not recordings: no need to read their names.
        if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN)
            continue;
        const QByteArray raw(e->d_name);
        QString name = QFile::decodeName(raw);
        const QRegularExpressionMatch m = files.match(name);
        // The match must span the whole name: a pattern that finds "Enr001" inside
        // "Enr001.wav.bak" does not select that file.
        if (!m.hasMatch() || m.capturedStart() != 0 || m.capturedLength() != name.size())
            continue;
        struct stat st {};
        // With AT_SYMLINK_NOFOLLOW a link is judged as itself, so a link to a recording is neither
        // counted nor deleted.
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        const FileId id{st.st_dev, st.st_ino};
        // The apparent size: what the operator reads in a file list.
        recordings.push_back({raw, std::move(name), static_cast<qint64>(st.st_size),
                              qint64{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec,
                              std::find(kept.begin(), kept.end(), id) != kept.end()});
        // The total covers every matching file, kept ones included, before any deletion.
        out.bytes += static_cast<qint64>(st.st_size);
    }
    // Files with the same modification time are ordered by name, so the deletion order does not
    // depend on readdir's order.
    std::sort(recordings.begin(), recordings.end(), [](const Recording& a, const Recording& b) {
        return a.mtimeNs != b.mtimeNs ? a.mtimeNs < b.mtimeNs : a.name < b.name;
    });
    out.recordings = static_cast<int>(recordings.size());

    const qint64 nowMs = now.toMSecsSinceEpoch();
    // Ages are compared in milliseconds and must be strictly greater: with maxDays 30, a file is
    // due once it is more than 2 592 000 000 ms old.
    const auto tooOld = [&](const Recording& r) {
        return limits.maxDays > 0 &&
               nowMs - r.mtimeNs / 1'000'000 > static_cast<qint64>(limits.maxDays) * kMsPerDay;
    };
    // This reads out.bytes, which drops with each deletion, so it is checked again for every file;
    // maxMb 2000 gives a limit of 2 000 000 000 bytes.
    const auto tooMuch = [&] { return limits.maxMb > 0 && out.bytes > limits.maxBytes(); };

    QSet<QString> failing;
    bool oldLeft = false;
    // Oldest first: the files over the age limit come before every other, so
    // once neither limit calls for a deletion none will.
    for (const Recording& r : recordings) {
        const bool old = tooOld(r);
        if (!old && !tooMuch())
            break;
        // A kept file stays in the total; when it was over the age limit, withinLimits ends up
        // false.
        if (r.kept) {
            oldLeft = oldLeft || old;
            continue;
        }
        const RetentionReason reason = old ? RetentionReason::Age : RetentionReason::Size;
        if (::unlinkat(dfd, r.raw.constData(), 0) != 0) {
            const int err = errno;
            if (err == ENOENT) {
                // Deleted by someone else since the listing: gone all the same.
                out.bytes -= r.bytes;
                --out.recordings;
                continue;
            }
            // A file that cannot be deleted stays in out.bytes and out.recordings.
            oldLeft = oldLeft || old;
            out.failed << r.name;
            failing.insert(r.name);
            // The error is published only for names that were not already reported in the previous
            // run.
            if (!failureSaid_.contains(r.name)) {
                const QString text = QStringLiteral("Impossible de supprimer l'enregistrement ") +
                                     quoted(r.name) + QStringLiteral(" : ") + reasonFor(err);
                events_.publish(EventKind::Error, text);
            }
            continue;
        }
        out.bytes -= r.bytes;
        --out.recordings;
        out.deleted.push_back({r.name, r.bytes, reason});
        // The reason shown is the limit passed, for example "30 jours", "1 jour" or "2000 Mo".
        const QString why =
            reason == RetentionReason::Age
                ? QString::number(limits.maxDays) +
                      (limits.maxDays == 1 ? QStringLiteral(" jour") : QStringLiteral(" jours"))
                : QString::number(limits.maxMb) + QStringLiteral(" Mo");
        events_.publish(EventKind::Info, QStringLiteral("Enregistrement supprimé (plus de ") + why +
                                             QStringLiteral(") : ") + quoted(r.name));
    }
    // A file that stopped failing (deleted, or no longer due) is said again
    // if it fails later.
    failureSaid_ = std::move(failing);
    // False when an old file remained because it was kept or failed to delete, or when the total
    // is still over the size limit.
    out.withinLimits = !oldLeft && !tooMuch();
    return out;
}

} // namespace ondrix::audio
