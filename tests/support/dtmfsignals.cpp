#include "dtmfsignals.h"

#include <espeak-ng/speak_lib.h>

#include <fstream>
#include <sstream>

namespace ondrix::test {

namespace {

// espeak-ng keeps one engine per process: set up on first use, kept.
int engineRate() {
    static const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 500, nullptr, 0);
    return rate;
}

int collect(short* wav, int count, espeak_EVENT* events) {
    if (wav && count > 0 && events) {
        auto* out = static_cast<Samples*>(events->user_data);
        out->insert(out->end(), wav, wav + count);
    }
    return 0;
}

} // namespace

std::vector<SpeechText> speechTexts() {
    const std::string dir = ONDRIX_SPEECH_DIR;
    std::vector<SpeechText> texts;
    for (const std::string language : {"fr", "en", "de", "es", "it"}) {
        const std::string path = dir + "/" + language + ".txt";
        texts.push_back({language, language, 50, path});
        // Harmonics of a high voice are spaced like tone pairs.
        texts.push_back({language + "_f4", language + "+f4", 90, path});
    }
    return texts;
}

int speechRate() {
    return engineRate();
}

Samples synthesiseSpeech(const SpeechText& text, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return Samples{};
    };
    std::ifstream file(text.path);
    if (!file)
        return fail("cannot read " + text.path);
    std::stringstream content;
    content << file.rdbuf();
    const std::string words = content.str();
    if (engineRate() <= 0)
        return fail("espeak-ng did not start");
    if (espeak_SetVoiceByName(text.voice.c_str()) != EE_OK)
        return fail("no espeak-ng voice " + text.voice);
    espeak_SetParameter(espeakPITCH, text.pitch, 0);
    espeak_SetSynthCallback(collect);
    Samples out;
    if (espeak_Synth(words.c_str(), words.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                     nullptr, &out) != EE_OK)
        return fail("espeak-ng could not read " + text.path);
    if (out.empty())
        return fail("espeak-ng gave no sound for " + text.path);
    return out;
}

} // namespace ondrix::test
