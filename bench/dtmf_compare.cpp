// Our DTMF decoder beside multimon-ng's on the same files. Each case is
// built at 22050 Hz mono 16-bit, written as raw s16le to DIR/NAME.raw, then
// decoded by our decoder (in this process, in 60 ms blocks as captured, at
// its default -45 dBFS threshold) and by `multimon-ng -t raw -a DTMF FILE`
// (which reads raw 22050 Hz s16le and prints "DTMF: 5" per digit).
//
// Scores: found = expected digits decoded in order (the longest common
// subsequence of expected and decoded), missed = expected - found, false =
// decoded - found (on a case that must be rejected, every digit is false).
//
// Usage: dtmf_compare DIR [MULTIMON]   (MULTIMON defaults to multimon-ng)

#include "dtmf/dtmfdecoder.h"

#include "dtmfsignals.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using ondrix::dtmf::DtmfDecoder;
using namespace ondrix::test;

namespace {

constexpr int kRate = 22050;

struct Case {
    std::string name;
    std::string expected;
    Samples samples;
};

struct Score {
    std::size_t found = 0;
    std::size_t missed = 0;
    std::size_t falses = 0;
};

std::size_t commonSubsequence(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1, 0);
    for (char ca : a) {
        std::size_t diagonal = 0;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = ca == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = above;
        }
    }
    return row[b.size()];
}

Score score(const std::string& expected, const std::string& decoded) {
    Score s;
    s.found = commonSubsequence(expected, decoded);
    s.missed = expected.size() - s.found;
    s.falses = decoded.size() - s.found;
    return s;
}

Case keyCase(const std::string& name, const DtmfBurst& burst, bool taken) {
    SignalBuilder signal(kRate);
    signal.silence(200.0).digits(kAllDtmfKeys, burst).silence(300.0);
    return {name, taken ? std::string(kAllDtmfKeys) : "", signal.mono()};
}

std::vector<Case> buildCases() {
    std::vector<Case> cases;
    cases.push_back(keyCase("16 keys 40/40 ms, -10 dBFS", {}, true));
    struct Shift {
        const char* name;
        double low;
        double high;
        bool taken;
    };
    for (const Shift& s :
         {Shift{"low +1.5%", 0.015, 0.0, true}, Shift{"low -1.5%", -0.015, 0.0, true},
          Shift{"high +1.5%", 0.0, 0.015, true}, Shift{"high -1.5%", 0.0, -0.015, true},
          Shift{"low +3.5%", 0.035, 0.0, false}, Shift{"low -3.5%", -0.035, 0.0, false},
          Shift{"high +3.5%", 0.0, 0.035, false}, Shift{"high -3.5%", 0.0, -0.035, false}}) {
        DtmfBurst burst;
        burst.lowShift = s.low;
        burst.highShift = s.high;
        // Rejections get long tones: the most chances to be taken.
        burst.onMs = burst.offMs = s.taken ? 40.0 : 100.0;
        cases.push_back(
            keyCase(std::string(s.name) + (s.taken ? " 40/40 ms" : " 100/100 ms"), burst, s.taken));
    }
    cases.push_back(keyCase("23 ms on, 60 ms off", {.onMs = 23.0, .offMs = 60.0}, false));
    cases.push_back(keyCase("twist high +4 dB", {.lowDbfs = -12.0, .highDbfs = -8.0}, true));
    cases.push_back(keyCase("twist high -8 dB", {.lowDbfs = -12.0, .highDbfs = -20.0}, true));
    {
        // Three rounds of the keys in one stretch of noise: 15 dB below the
        // pair in 0-4 kHz (white noise, so 4.4 dB more over 0-11 kHz).
        SignalBuilder signal(kRate);
        signal.silence(200.0);
        for (int round = 0; round < 3; ++round)
            signal.digits(kAllDtmfKeys, {}).silence(200.0);
        signal.noise(SignalBuilder::noisePowerFor(15.0, -10.0, -10.0, kRate), 1);
        const std::string keys(kAllDtmfKeys);
        cases.push_back({"15 dB SNR, 3 x 16 keys", keys + keys + keys, signal.mono()});
    }
    // The test tape's dynamic range: 54 bursts of digit 1, +3 down to -50
    // dBm0; the standard asks at least 35 taken.
    cases.push_back({"range tape +3..-50 dBm0", std::string(RangeTape::kBursts, RangeTape::kDigit),
                     RangeTape::build(kRate).mono()});
    for (unsigned seed : {1u, 2u, 3u})
        cases.push_back({"music piece " + std::to_string(seed) + " (120 s)", "",
                         synthesiseMusic(kRate, 120.0, seed)});
    for (const SpeechText& text : speechTexts()) {
        std::string error;
        Samples speech = synthesiseSpeech(text, &error);
        if (speech.empty()) {
            std::cerr << "speech " << text.name << ": " << error << "\n";
            continue;
        }
        const double seconds = static_cast<double>(speech.size()) / speechRate();
        char name[64];
        std::snprintf(name, sizeof name, "speech %s (%.0f s)", text.name.c_str(), seconds);
        cases.push_back({name, "", std::move(speech)});
    }
    return cases;
}

std::string fileName(const std::string& caseName) {
    std::string out;
    for (char c : caseName) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out += c;
        else if (c == '+')
            out += "plus";
        else if (c == '-')
            out += "minus";
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    return out + ".raw";
}

bool writeRaw(const std::string& path, const Samples& samples) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(samples.data()),
               static_cast<std::streamsize>(samples.size() * sizeof(std::int16_t)));
    return static_cast<bool>(file);
}

std::string ours(const Samples& samples) {
    DtmfDecoder decoder;
    std::string found;
    decoder.onDigit = [&found](char digit) { found += digit; };
    decoder.start(kRate, 1);
    feedInCaptureBlocks(samples, kRate, 1,
                        [&decoder](std::span<const std::int16_t> b) { decoder.feed(b); });
    return found;
}

// multimon-ng's digits for a file, or nullopt-like false when it cannot run.
bool multimon(const std::string& exe, const std::string& path, std::string& found) {
    const std::string command = "'" + exe + "' -q -t raw -a DTMF '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text(line);
        if (text.rfind("DTMF: ", 0) == 0 && text.size() >= 7)
            found += text[6];
    }
    return pclose(pipe) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: dtmf_compare DIR [MULTIMON]\n";
        return 2;
    }
    const std::string dir = argv[1];
    const std::string exe = argc > 2 ? argv[2] : "multimon-ng";

    std::printf("%-34s %8s | %-17s | %-17s\n", "", "", "ours", "multimon-ng");
    std::printf("%-34s %8s | %5s %5s %5s | %5s %5s %5s\n", "case", "expected", "found", "missed",
                "false", "found", "missed", "false");
    Score oursTotal, theirsTotal;
    std::size_t expectedTotal = 0;
    bool ok = true;
    for (const Case& c : buildCases()) {
        const std::string path = dir + "/" + fileName(c.name);
        if (!writeRaw(path, c.samples)) {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
        const Score a = score(c.expected, ours(c.samples));
        std::string theirs;
        if (!multimon(exe, path, theirs)) {
            std::cerr << "multimon-ng failed on " << path << "\n";
            ok = false;
        }
        const Score b = score(c.expected, theirs);
        std::printf("%-34s %8zu | %5zu %5zu %5zu | %5zu %5zu %5zu\n", c.name.c_str(),
                    c.expected.size(), a.found, a.missed, a.falses, b.found, b.missed, b.falses);
        expectedTotal += c.expected.size();
        for (auto [total, s] : {std::pair{&oursTotal, a}, std::pair{&theirsTotal, b}}) {
            total->found += s.found;
            total->missed += s.missed;
            total->falses += s.falses;
        }
    }
    std::printf("%-34s %8zu | %5zu %5zu %5zu | %5zu %5zu %5zu\n", "total", expectedTotal,
                oursTotal.found, oursTotal.missed, oursTotal.falses, theirsTotal.found,
                theirsTotal.missed, theirsTotal.falses);
    return ok ? 0 : 1;
}
