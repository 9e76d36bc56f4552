/*
 * Formats the recorder panel's figures as display text: two-decimal numbers with a comma, digits
 * grouped by three, elapsed time and file names in guillemets.
 */
#include "audio/recordertexts.h"

#include <cmath>

namespace ondrix::audio {

QString fixedText(double v, int intDigits) {
    // The sign is set aside and put back only when the rounded value is not zero, so -0.004 gives
    // "0,00". With intDigits 2, 3.1 gives "03,10".
    const double r = std::round(std::fabs(v) * 100.0) / 100.0;
    QString s = QString::number(r, 'f', 2);
    const int dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0 && dot < intDigits)
        s.prepend(QString(intDigits - dot, QLatin1Char('0')));
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    if (v < 0 && r != 0.0)
        s.prepend(QLatin1Char('-'));
    return s;
}

QString groupedText(qint64 v) {
    QString digits = QString::number(v);
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(' '));
    return digits;
}

QString hmsText(qint64 s) {
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString quoted(const QString& name) {
    return QStringLiteral("« ") + name + QStringLiteral(" »");
}

} // namespace ondrix::audio
