/*
 * Turns a name template into a WAV model and a numbering field, picks the next free number in a
 * directory, matches a template's files, and finds the message files a recording must never
 * overwrite or delete.
 */
#include "audio/recordingname.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace ondrix::audio {

QString defaultNameTemplate() {
    return QStringLiteral("Enr###.wav");
}

bool validTemplate(const QString& t) {
    // Rejects an empty name, ".", any "..", more than 255 UTF-8 bytes, and any separator or
    // control character.
    if (t.isEmpty() || t == QLatin1String(".") || t.contains(QLatin1String("..")))
        return false;
    if (t.toUtf8().size() > 255)
        return false;
    for (const QChar c : t) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

RecordingName templateOf(const QString& t) {
    RecordingName r;
    // "Enr###.WAV" is kept as is, "Enr.mp3" becomes the fixed name "Enr.wav", and "Enr" becomes
    // "Enr###.wav".
    if (t.right(4).toLower() == QLatin1String(".wav"))
        r.model = t;
    else if (t.lastIndexOf(QLatin1Char('.')) >= 0 &&
             t.lastIndexOf(QLatin1Char('.')) == t.size() - 4)
        r.model = t.left(t.size() - 4) + QStringLiteral(".wav");
    else
        r.model = t + QStringLiteral("###.wav");
    const int first = r.model.indexOf(QLatin1Char('#'));
    if (first < 0) {
        r.name = r.model;
        return r;
    }
    // The field runs from the first '#' to the last, so "A#b#.wav" gives position 1 and length 3.
    const int last = r.model.lastIndexOf(QLatin1Char('#'));
    r.fieldPos = first;
    r.fieldLen = last - first + 1;
    return r;
}

RecordingName nextRecordingName(const QString& dir, const QString& t) {
    RecordingName r = templateOf(t);
    if (!r.numbered())
        return r;
    const QString prefix = r.model.left(r.fieldPos);
    const QString suffix = r.model.mid(r.fieldPos + r.fieldLen);
    // Numbers go on from the highest one present, so recordings keep their
    // order; past the field's end, the lowest free one. A name in use is
    // never taken: a split never overwrites.
    const QRegularExpression pattern = filesOf(r);
    std::vector<qint64> used;
    const QStringList names =
        dir.isEmpty() ? QStringList() : QDir(dir).entryList(QDir::Files | QDir::Hidden);
    for (const QString& n : names) {
        const auto m = pattern.match(n);
        if (m.hasMatch())
            used.push_back(m.captured(1).toLongLong());
    }
    std::sort(used.begin(), used.end());
    qint64 limit = 1;
    // 10 to the field's length, stopping at 10^9: a 3-digit field gives 1000.
    for (int i = 0; i < r.fieldLen && limit < 1'000'000'000; ++i)
        limit *= 10;
    qint64 number = (used.empty() ? 0 : used.back()) + 1;
    // With 3 digits and files 001, 002 and 999, the next number would be 1000. The scan of the
    // sorted numbers then takes the lowest gap, 3. With every number from 1 to 999 taken it stays
    // 1000, and the name is exhausted.
    if (number >= limit) {
        number = 1;
        for (const qint64 u : used) {
            if (u > number)
                break;
            if (u == number)
                ++number;
        }
    }
    if (number >= limit) {
        r.exhausted = true;
        return r;
    }
    r.number = static_cast<int>(number);
    // Zero-padded to the field's width: 7 in a 3-digit field gives "Enr007.wav".
    r.name = prefix + QStringLiteral("%1").arg(r.number, r.fieldLen, 10, QLatin1Char('0')) + suffix;
    return r;
}

QRegularExpression filesOf(const RecordingName& r) {
    const QString body = r.numbered()
                             ? QRegularExpression::escape(r.model.left(r.fieldPos)) +
                                   QStringLiteral("(\\d{") + QString::number(r.fieldLen) +
                                   QStringLiteral("})") +
                                   QRegularExpression::escape(r.model.mid(r.fieldPos + r.fieldLen))
                             : QRegularExpression::escape(r.model);
    // Anchored and case-insensitive, so "enr001.WAV" matches but "Enr0001.wav" and "xEnr001.wav"
    // do not.
    return QRegularExpression(QStringLiteral("^") + body + QStringLiteral("$"),
                              QRegularExpression::CaseInsensitiveOption);
}

QStringList messageFiles(const Params& params) {
    QStringList files;
    for (int i = 0; i < Params::kRecentFiles; ++i) {
        if (!params.get(i).isEmpty())
            files << QFileInfo(params.get(i)).absoluteFilePath();
    }
    return files;
}

bool samePath(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (fa.absoluteFilePath() == fb.absoluteFilePath())
        return true;
    // Canonical paths resolve links, but they need both files to exist.
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

} // namespace ondrix::audio
