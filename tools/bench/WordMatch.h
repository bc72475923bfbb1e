#pragma once
// Compares decoded words with a generated recording's truth: a truth word is
// found when a decoded word on its channel carries the same preamble and
// characters and starts within the tolerance; decoded words matching no truth
// word are counted as wrong, and among them those that carry a word sent at
// that time on another channel (an image or a neighbour's word) as
// misplaced. Shared by the benchmark and the decoder tests.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Scene.h"
#include "engine/Demodulator.h"

namespace alebench {

struct WordMatch {
    int found = 0;
    int missed = 0;
    int wrong = 0;
    int misplaced = 0;      // of the wrong words: a word sent on another channel at that time
    std::vector<bool> hits; // of each truth word, whether it was found
    std::string report;     // one line per miss and per wrong word
};

inline std::string describeWord(const aledec::DecodedWord &w, double sampleRate) {
    std::string text;
    for (uint8_t c : w.chars)
        text += (c >= 0x20 && c < 0x7F) ? char(c) : '.';
    static const char *const kRoles[] = {"alone", "before", "held", "follower", "locked"};
    char fit[160];
    std::snprintf(fit, sizeof fit,
                  " contrast %.2f spread %.2f agree %d corr %d/%d disc %.2f/%.2f margin %.2f/%.2f %s",
                  double(w.fit.contrast), double(w.fit.spreadContrast), w.fit.agreement, w.fit.corrections[0],
                  w.fit.corrections[1], double(w.fit.discrepancy[0]), double(w.fit.discrepancy[1]),
                  double(w.fit.margin[0]), double(w.fit.margin[1]), kRoles[w.fit.role]);
    std::string typical;
    if (w.fit.typicalFit > 0)
        typical = " typical " + std::to_string(w.fit.typicalFit).substr(0, 4);
    return "ch " + std::to_string(w.channel) + " at " + std::to_string(double(w.sampleIndex) / sampleRate) +
           " s: p" + std::to_string(w.preamble) + " " + text + " ber " + std::to_string(w.ber) + fit +
           typical;
}

inline WordMatch matchWords(const std::vector<alegen::TruthWord> &truth,
                            const std::vector<aledec::DecodedWord> &words, double sampleRate,
                            double toleranceSeconds = 0.1) {
    WordMatch m;
    // Whether the decoded word carries the truth word, at its time.
    const auto sameWord = [&](const aledec::DecodedWord &w, const alegen::TruthWord &t) {
        return w.preamble == t.preamble && w.chars[0] == t.chars[0] && w.chars[1] == t.chars[1] &&
               w.chars[2] == t.chars[2] &&
               std::fabs(double(w.sampleIndex) - t.firstSample) / sampleRate <= toleranceSeconds;
    };
    std::vector<bool> used(words.size(), false);
    for (const auto &t : truth) {
        bool hit = false;
        for (size_t i = 0; i < words.size() && !hit; ++i) {
            if (used[i] || words[i].channel != t.channel || !sameWord(words[i], t))
                continue;
            used[i] = hit = true;
        }
        m.hits.push_back(hit);
        if (hit) {
            ++m.found;
        } else {
            ++m.missed;
            m.report += "missed ch " + std::to_string(t.channel) + " at " +
                        std::to_string(t.firstSample / sampleRate) + " s: " + t.text() + "\n";
        }
    }
    for (size_t i = 0; i < words.size(); ++i) {
        if (used[i])
            continue;
        ++m.wrong;
        const bool elsewhere = std::any_of(truth.begin(), truth.end(), [&](const alegen::TruthWord &t) {
            return t.channel != words[i].channel && sameWord(words[i], t);
        });
        m.misplaced += elsewhere ? 1 : 0;
        m.report += (elsewhere ? "misplaced " : "extra ") + describeWord(words[i], sampleRate) + "\n";
    }
    return m;
}

} // namespace alebench
