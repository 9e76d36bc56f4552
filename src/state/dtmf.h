#pragma once

#include "state/viewtypes.h"

#include <QStringList>

namespace ondrix {

// The DTMF reception log on the "DTMF" page: the digits heard on the
// receiver with their time, the reception indicator, the decoding switch
// and its threshold.
struct DtmfLogState {
    // ListHDTMF / ListDTMF: row n of both is the same digit, oldest first.
    QStringList times;
    QStringList digits;
    // The row selected in both lists (-1: none).
    int selectedRow = -1;
    // Rows dropped from the top since the start (the log keeps the newest
    // kMaxRows): a view keeps its lists in step without reloading them.
    qint64 droppedRows = 0;
    static constexpr int kMaxRows = 5000;

    // ShapeDTMF: red after a digit, green otherwise.
    Colour indicator = kIndicatorOff;
    // CheckDTMF "Activer le décodage".
    bool decoding = false;
    // SeuilDTMF2 and lblSeuil: the decoder's threshold, 1 dB a step. The
    // level each tone must pass (DtmfReception::thresholdDbfs) is the
    // tooltip of both. Without a saved value: the middle of the slider.
    static constexpr int kDefaultThreshold = -10;
    SliderState threshold{-20, 0, kDefaultThreshold, true,
                          QStringLiteral("Niveau minimal de chaque tonalité : -45 dBFS")};
    QString thresholdLabel = QStringLiteral("Seuil : -10dB");
    // TimerRXDTMF: turns the indicator green again.
    TimerState indicatorTimer{false, 1500};

    bool operator==(const DtmfLogState&) const = default;
};

} // namespace ondrix
