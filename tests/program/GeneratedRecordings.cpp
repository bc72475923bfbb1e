/*
 * Turns a plan of calls into a recording on disk plus the message lines a decoder should give for
 * it, and reads such lines back out of decoded text. Each planned call becomes one transmission of
 * a generated scene, its start nudged so the time-out's second is unambiguous. Expected times are
 * then taken from the generator's own word list, not from the plan, before the samples go to the
 * chosen recorder writer. Both directions yield the same three text fields, so tests can compare
 * them directly.
 */
#include "GeneratedRecordings.h"

#include "AleFrames.h"
#include "NamedRecordingWriters.h"
#include "Scene.h"
#include "SdrConsoleWriters.h"
#include "VendorChunkWriters.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ale::e2e {
namespace {

// Seconds from one word's start to the next. It only helps choose start times; expected times come
// from the generator's truth.
constexpr double kWordSeconds = 0.392;

// An empty `to` selects a sounding here and in expectedText, so the two tests must change
// together.
std::vector<uint32_t> wordsOf(const CallPlan &call) {
    if (call.to.empty())
        return alegen::soundingWords(call.from, 3, false);
    alegen::CallSpec setup;
    setup.to = call.to;
    setup.from = call.from;
    setup.scanWords = 3;
    return alegen::callWords(setup);
}

QString expectedText(const CallPlan &call) {
    const QString from = QString::fromStdString(call.from);
    if (call.to.empty())
        return QStringLiteral("TWAS ") + from;
    return QStringLiteral("TO ") + QString::fromStdString(call.to) + QStringLiteral(" | TIS ") + from;
}

QString frequencyText(double dialHz) {
    return QString::number(std::abs(dialHz) / 1000.0, 'f', 1) +
           (dialHz < 0 ? QStringLiteral(" LSB") : QStringLiteral(" USB"));
}

QString utcText(int64_t unixSeconds) {
    // UTC keeps the text independent of the machine's time zone. The pattern must match the
    // message lines, since times are compared as strings.
    return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A start near the planned one whose last word, plus the dead time, lies
// half way between two whole seconds.
double alignedStart(const CallPlan &call, size_t wordCount, int deadTime) {
    // With a start of 1.0, ten words and a dead time of 4, this is 1.0 + 9 * 0.392 + 4 = 8.528;
    // the shift is then -0.028 and the start 0.972. wordCount must be at least 1, because the
    // subtraction is unsigned.
    const double lastWord = call.startSeconds + double(wordCount - 1) * kWordSeconds + deadTime;
    double shift = 0.5 - (lastWord - std::floor(lastWord));
    // Keeps the call off the very beginning of the recording. A whole second leaves the fraction
    // at one half: a start of 0.5 with a shift of -0.4 becomes 1.1, not 0.1.
    if (call.startSeconds + shift < 0.2)
        shift += 1.0;
    return call.startSeconds + shift;
}

std::filesystem::path write(const RecordingPlan &plan, const alerec::RecordingSpec &setup,
                            const alerec::SampleSource &source) {
    // Only the vendor chunk layouts take the plan's stamps; the other writers ignore them.
    const auto vendorChunk = [&](alerec::VendorChunkLayout layout) {
        return alerec::writeVendorChunkWav(setup, source, layout, plan.stamps);
    };
    switch (plan.writer) {
    case Writer::SdrSharp: return alerec::writeSdrSharpWav(setup, source);
    case Writer::GqrxRaw: return alerec::writeGqrxRaw(setup, source);
    case Writer::Sdrpp: return alerec::writeSdrppWav(setup, source);
    case Writer::SdrConnectRiff:
        return alerec::writeSdrConnectWav(setup, source, alerec::SdrConnectLayout::Riff);
    case Writer::SdrConnectRf64:
        return alerec::writeSdrConnectWav(setup, source, alerec::SdrConnectLayout::Rf64);
    case Writer::WinRadio: return alerec::writeWinRadioDdc(setup, source);
    case Writer::RfSpace: return vendorChunk(alerec::VendorChunkLayout::RfSpace);
    case Writer::RfSpaceData: return vendorChunk(alerec::VendorChunkLayout::RfSpaceData);
    case Writer::Perseus: return vendorChunk(alerec::VendorChunkLayout::Perseus);
    case Writer::Elad: return vendorChunk(alerec::VendorChunkLayout::Elad);
    case Writer::Studio1: return vendorChunk(alerec::VendorChunkLayout::Studio1);
    case Writer::Studio1Format2: return vendorChunk(alerec::VendorChunkLayout::Studio1Format2);
    case Writer::SdrConsoleWav:
        return alerec::writeSdrConsoleWav(setup, source, alerec::SdrConsoleLayout::Wav);
    case Writer::SdrConsoleRf64:
        return alerec::writeSdrConsoleWav(setup, source, alerec::SdrConsoleLayout::Rf64);
    }
    // Reached only by a value outside the enumerators, as every case above returns.
    throw std::logic_error("unknown writer");
}

} // namespace

WrittenRecording writeRecording(const RecordingPlan &plan, const QString &folder, int deadTimeSeconds) {
    alegen::SceneSpec scene;
    scene.sampleRate = plan.sampleRate;
    scene.centreHz = plan.centreHz;
    scene.startUnix = double(plan.startUnix);
    scene.seconds = plan.seconds;
    // Seeding from the start time makes a repeated plan use the same seed.
    scene.seed = uint64_t(plan.startUnix);
    for (const CallPlan &call : plan.calls) {
        alegen::Transmission tx;
        // The channel is the call's index in the plan, which is how the truth words are matched to
        // their call below.
        tx.channel = int64_t(scene.transmissions.size());
        tx.dialHz = call.dialHz;
        tx.words = wordsOf(call);
        tx.startSeconds = alignedStart(call, tx.words.size(), deadTimeSeconds);
        tx.snrDb = 15;
        scene.transmissions.push_back(std::move(tx));
    }
    alegen::SceneGenerator generator(scene);

    WrittenRecording written;
    for (size_t i = 0; i < plan.calls.size(); ++i) {
        double lastWord = -1;
        size_t words = 0;
        for (const alegen::TruthWord &word : generator.truth()) {
            if (word.channel == int64_t(i)) {
                lastWord = std::max(lastWord, word.startUnix - double(plan.startUnix));
                ++words;
            }
        }
        // Comparing word counts stops a call cut short by the recording's end from producing an
        // expectation.
        if (words != scene.transmissions[i].words.size())
            throw std::logic_error("a call does not fit in the recording");
        // The first whole second at or after the dead time: 8.5 gives 9. Being half a second from
        // either neighbour, small rounding differences cannot change it.
        const auto closedAt = int64_t(std::ceil(lastWord + deadTimeSeconds));
        if (closedAt > plan.seconds - 1)
            throw std::logic_error("a call is not closed inside the recording");
        written.expected.push_back({frequencyText(plan.calls[i].dialHz), utcText(plan.startUnix + closedAt),
                                    expectedText(plan.calls[i])});
    }
    const alerec::RecordingSpec setup{QDir(folder).absolutePath().toStdString(), plan.startUnix,
                                      plan.centreHz, plan.sampleRate, plan.format};
    written.path = QString::fromStdString(
        write(plan, setup, [&](std::span<std::complex<float>> out) { return generator.fill(out); }).string());
    return written;
}

std::vector<Message> messagesIn(const QString &text, QStringList *others) {
    // Captures frequency with sideband, time and text. The digits before the closing bracket must
    // be present but are not kept, so they play no part in comparisons.
    static const QRegularExpression line(
        QStringLiteral(R"(^\[(\d+\.\d (?:USB|LSB)) (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) \d\d+\] (.+)$)"));
    std::vector<Message> messages;
    for (const QString &row : text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = line.match(row);
        if (match.hasMatch())
            messages.push_back({match.captured(1), match.captured(2), match.captured(3)});
        else if (others)
            others->append(row);
    }
    return messages;
}

// Frequencies sort as text, so "10010.0 USB" comes before "7010.0 USB"; that is enough for
// comparing two lists sorted alike.
std::vector<Message> sorted(std::vector<Message> messages) {
    std::sort(messages.begin(), messages.end());
    return messages;
}

} // namespace ale::e2e
