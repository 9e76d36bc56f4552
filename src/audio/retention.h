#pragma once

// How much of the disk the recordings may take: a limit on the total size of
// a template's recordings ([Station] EnregMaxMo) and on their age
// ([Station] EnregMaxJours). An unattended station records for months; a
// busy channel must not fill the disk until every write fails.

#include "core/events.h"
#include "core/params.h"
#include "core/settingsregistry.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace ondrix::audio {

// Sizes the operator reads in "Mo" are decimal megabytes (1 MB = 1 000 000
// bytes), as file managers and disk makers count them.
constexpr qint64 kBytesPerMb = 1'000'000;

struct RetentionLimits {
    static constexpr int kDefaultMaxMb = 2000;
    // Total size of the template's recordings, in MB; 0: no limit.
    qint64 maxMb = kDefaultMaxMb;
    // Age of a recording (its last write), in days; 0: no limit.
    int maxDays = 0;
    qint64 maxBytes() const { return maxMb * kBytesPerMb; }
};

// [Station] EnregMaxMo and EnregMaxJours, whole numbers from 0: declared by
// the recorder's owner (any other value reads as the default).
extern const QString kRetentionMaxMbKey;
extern const QString kRetentionMaxDaysKey;
void declareRetentionSettings(SettingsRegistry::Owner& owner);
// The limits as the settings hold them; a key not read yet gives its default.
RetentionLimits retentionLimits(const Params& params);

enum class RetentionReason {
    // Older than EnregMaxJours.
    Age,
    // The recordings together were over EnregMaxMo.
    Size,
};

struct RetentionDeletion {
    QString name;
    qint64 bytes = 0;
    RetentionReason reason = RetentionReason::Size;
};

struct RetentionOutcome {
    // The directory could be listed.
    bool listed = false;
    // What was deleted, oldest first.
    std::vector<RetentionDeletion> deleted;
    // Recordings that are due to go but could not be deleted.
    QStringList failed;
    // The template's recordings left, kept files included, and their total.
    int recordings = 0;
    qint64 bytes = 0;
    // Both limits hold now. False when the files that may not be deleted (a
    // message, the recording in progress, a failed deletion) keep one of them
    // exceeded.
    bool withinLimits = true;
};

// One pass deletes the oldest recordings of a template (by last write, ties
// by name) until both limits hold. A recording is a regular file of `dir`
// whose whole name matches `files` (audio::filesOf); links, folders and
// other names are neither deleted nor counted. The files of `keep` (absolute
// paths: the message files Param0 to Param7, the file being recorded) are
// never deleted but count in the total: they take the same disk.
//
// Each deletion is an Info event, "Enregistrement supprimé (plus de 2000 Mo)
// : « Enr001.wav »" or "(plus de 30 jours)"; a deletion that fails is an
// Error event, said once until that file stops failing.
class RecordingRetention {
public:
    explicit RecordingRetention(const EventBus& events) : events_(events) {}

    // `now` is the wall clock (Clock::now): ages are measured against it.
    RetentionOutcome run(const QString& dir, const QRegularExpression& files,
                         const QStringList& keep, const RetentionLimits& limits,
                         const QDateTime& now);

private:
    const EventBus& events_;
    // Names whose failure to delete was said.
    QSet<QString> failureSaid_;
};

} // namespace ondrix::audio
