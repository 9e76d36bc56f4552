#pragma once

#include "core/params.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The recordings' names: what a template such as "Enr###.wav" gives, which
// files it names, and which files a recording must never touch.
namespace ondrix::audio {

// The template used when none is given.
QString defaultNameTemplate();

// What a file-name template resolves to (NomFichierSuivant).
struct RecordingName {
    // The template ending in ".wav" (ModeleNom).
    QString model;
    // The file to record to; empty when none could be formed.
    QString name;
    // Position (0-based) and length of the run of "#"; length 0: a fixed name.
    int fieldPos = 0;
    int fieldLen = 0;
    int number = 0;
    // Every number of the field is taken.
    bool exhausted = false;
    bool numbered() const { return fieldLen > 0; }
};

// A template's model and numbering field, without looking for a name.
RecordingName templateOf(const QString& nameTemplate);
// The next free name of a template in `dir`: numbers go on from the highest
// one present; past the field's end, the lowest free one.
RecordingName nextRecordingName(const QString& dir, const QString& nameTemplate);
// Whether a template can be used: a file name in the application directory
// only.
bool validTemplate(const QString& nameTemplate);
// The files a template names, whatever their number (captured) and case.
QRegularExpression filesOf(const RecordingName& r);

// The application's message files (Param0 to Param7), absolute.
QStringList messageFiles(const Params& params);
// The same file, by name or through a link.
bool samePath(const QString& a, const QString& b);

} // namespace ondrix::audio
