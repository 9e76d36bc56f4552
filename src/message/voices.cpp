/*
 * Lists the speech engine's voices into SpeechState, applies the saved choice and runs the
 * engine-trouble frame. ChargerVoix rebuilds the list from scratch. When the engine is missing it
 * reports this once and saves the "Erreur" mark; when no voices are installed it switches the
 * cycle to file mode. ListVoix_Click selects a voice, saves its index and sets or clears
 * startBlocked unless a cycle is running. CmdProbOK_Click clears the failure mark, writes the
 * settings and restarts the program.
 */
#include "message/voices.h"

#include "core/vbtext.h"

namespace ondrix {

const QString VoiceCatalogue::kMsgErreurChargement =
    QStringLiteral("Erreur de chargement, la synthèse vocale ne sera pas active.");
const QString VoiceCatalogue::kMsgAucuneVoix = QStringLiteral("Aucune voix de synthèse installée");

namespace {} // namespace

VoiceCatalogue::VoiceCatalogue(State state, Params& params, Services services)
    : speech_(state.speech), cycle_(state.cycle), file_(state.file), shell_(state.shell),
      params_(params), s_(services) {}

// Several ids map to the same language name; any id not listed, including 0, gives "Autre langue".
QString VoiceCatalogue::languageName(int id) {
    switch (id) {
    case 1033:
    case 2057:
        return QStringLiteral("Anglais");
    case 1036:
    case 2060:
    case 3084:
    case 4108:
        return QStringLiteral("Français");
    case 1031:
        return QStringLiteral("Allemand");
    case 1034:
    case 3082:
        return QStringLiteral("Espagnol");
    case 1040:
        return QStringLiteral("Italien");
    case 1043:
        return QStringLiteral("Néerlandais");
    case 1046:
    case 2070:
        return QStringLiteral("Portugais");
    default:
        return QStringLiteral("Autre langue");
    }
}

// Names shorter than 9 characters get two tabs so the columns line up: "French" with gender 1 and
// language 1036 gives "French\t\tFemme\tFrançais". An empty name gives "Voix invalide".
QString VoiceCatalogue::voiceLine(const QString& name, int gender, int language) {
    if (name.isEmpty())
        return QStringLiteral("Voix invalide");
    return name + (name.size() < 9 ? QStringLiteral("\t\t") : QStringLiteral("\t")) +
           (gender == 1 ? QStringLiteral("Femme") : QStringLiteral("Homme")) +
           QStringLiteral("\t") + languageName(language);
}

// An 11-character name leaves the label blank; it is not cut short.
void VoiceCatalogue::setLblNomVoix(const QString& caption) {
    // The label has room for ten characters.
    speech_.voiceNameLabel = caption.size() > 10 ? QString() : caption;
}

void VoiceCatalogue::ChargerVoix() {
    // The list is cleared first, so a reload never appends to the old list or keeps an old index.
    speech_.voiceList.items.clear();
    speech_.voiceList.index = -1;
    speech_.voiceList.text.clear();
    speech_.voiceIds.clear();

    if (!s_.engine.available()) {
        // The dialog and the saved mark happen only while engineFailed is false, so the failure is
        // reported once until the mark is cleared.
        if (!speech_.engineFailed) {
            s_.dialogs.message(kMsgErreurChargement);
            speech_.engineFailed = true;
            params_.set(Params::kSpeechFailure, QStringLiteral("Erreur"));
        }
        speech_.speedSlider.enabled = false;
    } else {
        const int count = s_.engine.voiceCount();
        if (count < 1) {
            s_.dialogs.message(kMsgAucuneVoix);
            speech_.tabEnabled = false;
            shell_.loadingVisible = false;
            // With no voice the program runs in file mode.
            cycle_.mode = MessageMode::File;
            cycle_.speechFrameVisible = false;
            cycle_.speechProblemFrameVisible = false;
            cycle_.fileFrameVisible = true;
            file_.volumeSlider.enabled = true;
            speech_.volumeSlider.enabled = false;
        } else {
            // The caption counts from 0, so with 3 voices it shows 0/3, 1/3 and 2/3.
            for (int i = 0; i < count; ++i) {
                shell_.loadingCaption = QStringLiteral("Chargement des voix...\n") +
                                        QString::number(i) + QStringLiteral("/") +
                                        QString::number(count);
                speech_.voiceList.items << voiceLine(
                    s_.engine.voiceName(i), s_.engine.voiceGender(i), s_.engine.voiceLanguage(i));
                // voiceIds runs parallel to the items and holds each voice's language id as text.
                speech_.voiceIds << QString::number(s_.engine.voiceLanguage(i));
            }
        }
        // A saved value that is not a number, or that falls outside 0 to count-1, selects nothing;
        // with no voices, every value falls outside.
        const QString saved = params_.get(Params::kVoice);
        if (!saved.isEmpty()) {
            const auto v = toNumber(saved);
            // An index beyond the voices installed now selects no voice.
            if (v && *v >= 0 && *v < speech_.voiceList.items.size())
                ListVoix_Click(static_cast<int>(roundEven(*v)));
        }
    }
    shell_.loadingCaption = QStringLiteral("Lancement...");
    shell_.loadingVisible = false;
}

void VoiceCatalogue::ListVoix_Click(int index) {
    // An out-of-range index is ignored and the current choice stays.
    if (index < 0 || index >= speech_.voiceList.items.size())
        return;
    speech_.voiceList.index = index;
    speech_.voiceList.text = speech_.voiceList.items[index];
    s_.engine.voiceLanguage(index);
    const SpeechResult r = s_.engine.selectVoice(index);
    // A voice chosen while a cycle runs must not hide its stop button.
    const bool running = cycle_.running || cycle_.speaking;
    // An unusable voice is not saved and blocks a start, but only while no cycle is running.
    if (r == SpeechResult::VoiceUnusable) {
        if (!running)
            cycle_.startBlocked = true;
        setLblNomVoix(QStringLiteral("Erreur !"));
        return;
    }
    // NotCreated or Refused neither saves the voice nor changes the label, yet they still clear
    // the start block below.
    if (r == SpeechResult::Ok) {
        params_.set(Params::kVoice, QString::number(index));
        setLblNomVoix(s_.engine.voiceName(index));
    }
    if (!running)
        cycle_.startBlocked = false;
}

void VoiceCatalogue::ListVoix_DblClick() {
    s_.engine.speak(QStringLiteral("Bonjour"));
}

void VoiceCatalogue::LblNomVoix_Click() {
    // The voice list and the tag list are always opposite: toggling one shows or hides the other.
    speech_.voiceListVisible = !speech_.voiceListVisible;
    speech_.tagListVisible = !speech_.voiceListVisible;
}

void VoiceCatalogue::CmdResoudreProb_Click() {
    s_.dialogs.message(
        QStringLiteral("En installant le fichier 'lhttsfrf.exe' téléchargeable sur internet."));
}

void VoiceCatalogue::CmdProbOK_Click() {
    // Any answer other than Ok leaves the settings and the program as they are.
    if (s_.dialogs.message(QStringLiteral("L'application va redémarrer."), MsgButtons::OkCancel) !=
        MsgAnswer::Ok)
        return;
    // With the mark cleared, the restarted run sees engineFailed as false, tries loading again and
    // reports the failure again if it persists.
    params_.set(Params::kSpeechFailure, QString());
    // Without a writer the restart still happens, and nothing is saved; the result of
    // writeSettings is ignored.
    if (settingsWriter_)
        static_cast<void>(settingsWriter_->writeSettings());
    s_.program.restart();
}

} // namespace ondrix
