#pragma once

#include <QString>
#include <QtGlobal>

// How the recorder panel writes its figures, as the French version shows them.
namespace ondrix::audio {

// "#0.00" or "#00.00" (`intDigits` digits before the comma) with a decimal
// comma: "-12,34".
QString fixedText(double v, int intDigits);
// "# ### ###": groups of three with a space.
QString groupedText(qint64 v);
// "hh:mm:ss".
QString hmsText(qint64 seconds);
// « name », as file names are quoted in messages.
QString quoted(const QString& name);

} // namespace ondrix::audio
