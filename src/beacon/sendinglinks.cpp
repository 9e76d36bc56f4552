#include "beacon/sendinglinks.h"

namespace ondrix {

const QString SendingTexts::kMsgModeCOM = QStringLiteral("Sélectionner un mode pour le port COM");
const QString OutputTroubles::kMsgSortieIndisponible =
    QStringLiteral("Sortie audio indisponible : ");

bool OutputTroubles::outputPresent() {
    const QString absent = presence_ ? presence_->absentOutput() : QString();
    if (absent.isEmpty()) {
        absentSaid_ = false;
        return true;
    }
    if (!absentSaid_) {
        absentSaid_ = true;
        dialogs_.notify(QStringLiteral("Sortie audio « ") + absent +
                        QStringLiteral(" » absente : envoi sauté"));
    }
    return false;
}

void OutputTroubles::sayProblem(const QString& reason) {
    // An unattended station meets this at every period until a sound server
    // comes back: said once, without waiting for anyone.
    if (problemSaid_)
        return;
    problemSaid_ = true;
    dialogs_.notify(kMsgSortieIndisponible + reason);
}

} // namespace ondrix
