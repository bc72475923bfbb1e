/*
 * Keeps a list of word sightings on two mirrored positions and weighs the positions against each
 * other by summed power. notePair adds or merges an entry, noteWord only raises the second-image
 * power of entries already there, and forget drops old ones. history sums the entries for two
 * given positions, and mirroredByStronger calls it for the noted partners of one position. Entries
 * that start together with the word being judged are left out, so it does not vote for itself.
 */
#include "demod/ImageMemory.h"

#include <algorithm>
#include <cstdlib>

#include "demod/WordRules.h"

namespace aledec::demod {

bool samePosition(BinPosition p, BinPosition q, int tolerance) {
    return p.direction == q.direction && std::abs(p.bin - q.bin) <= tolerance;
}

namespace {

// Where the second image of a call at `call` lies if `mirror` is its image.
BinPosition secondImage(BinPosition call, BinPosition mirror) {
    return {secondImageBin(call.bin, mirror.bin), -call.direction};
}

} // namespace

void ImageMemory::notePair(uint32_t word, int64_t firstTick, const BinPosition (&at)[2],
                           const float (&power)[2], const float (&second)[2], int tolerance) {
    for (Pair &p : pairs_) {
        if (p.word != word || !startTogether(p.firstTick - firstTick))
            continue;
        // The two positions may arrive in either order: with order 1, at[1] is compared with
        // p.at[0] and its powers go to slot 0. Taking the maximum keeps a repeated report from
        // counting twice in history.
        for (int order = 0; order < 2; ++order) {
            const int a = order;
            const int b = 1 - order;
            if (samePosition(p.at[0], at[a], tolerance) && samePosition(p.at[1], at[b], tolerance)) {
                p.power[0] = std::max(p.power[0], power[a]);
                p.power[1] = std::max(p.power[1], power[b]);
                p.second[0] = std::max(p.second[0], second[a]);
                p.second[1] = std::max(p.second[1], second[b]);
                return;
            }
        }
    }
    pairs_.push_back({word, firstTick, {at[0], at[1]}, {power[0], power[1]}, {second[0], second[1]}});
}

void ImageMemory::noteWord(uint32_t word, int64_t firstTick, BinPosition at, float power, int tolerance) {
    for (Pair &p : pairs_) {
        if (p.word != word || !startTogether(p.firstTick - firstTick))
            continue;
        // The search goes on after a match, since one word may lie at the second image of several
        // pairs.
        for (int i = 0; i < 2; ++i)
            if (samePosition(secondImage(p.at[i], p.at[1 - i]), at, tolerance))
                p.second[i] = std::max(p.second[i], power);
    }
}

void ImageMemory::history(BinPosition a, BinPosition b, int64_t firstTick, int tolerance, float &aStrength,
                          float &bStrength) const {
    // [0]: every noted word; [1]: those of the word's own transmission.
    float strength[2][2] = {};
    for (const Pair &p : pairs_) {
        const int64_t dt = p.firstTick - firstTick;
        if (startTogether(dt))
            continue;
        for (int i = 0; i < 2; ++i) {
            if (samePosition(p.at[i], a, tolerance) && samePosition(p.at[1 - i], b, tolerance)) {
                // A word on the same grid enters both sums, any other only sum 0.
                for (int own = 0; own <= int(onOneWordGrid(dt)); ++own) {
                    strength[own][0] += p.power[i] + p.second[i];
                    strength[own][1] += p.power[1 - i] + p.second[1 - i];
                }
                break;
            }
        }
    }
    // Sums of 5 and 2 over all words but 1 and 3 on the grid give 1 and 3. Without a matching
    // entry both results are 0.
    const bool ownSeen = strength[1][0] + strength[1][1] > 0;
    aStrength = strength[ownSeen][0];
    bStrength = strength[ownSeen][1];
}

bool ImageMemory::mirroredByStronger(BinPosition at, int64_t firstTick, int tolerance,
                                     const std::function<bool(BinPosition)> &busy) const {
    for (const Pair &p : pairs_) {
        if (startTogether(p.firstTick - firstTick))
            continue;
        for (int i = 0; i < 2; ++i) {
            if (!samePosition(p.at[i], at, tolerance) || busy(p.at[1 - i]))
                continue;
            float own = 0;
            float mirror = 0;
            history(at, p.at[1 - i], firstTick, tolerance, own, mirror);
            // Equal strengths do not make `at` an image.
            if (own < mirror)
                return true;
        }
    }
    return false;
}

void ImageMemory::forget(int64_t tick) {
    std::erase_if(pairs_, [&](const Pair &p) { return p.firstTick < tick; });
}

} // namespace aledec::demod
