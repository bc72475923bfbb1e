// alegen: writes a generated wide-band I/Q recording with ALE transmissions
// and the list of words sent (truth) next to it. See --help.
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AleFrames.h"
#include "RecordingWriters.h"
#include "Scene.h"
#include "SdrConsoleWriters.h"
#include "VendorChunkWriters.h"
#include "codec/AleWord.h"

namespace {

// This text is printed as it stands by --help, and its defaults are not read from the code. A
// default changed in run or parseTx has to be changed here by hand as well.
const char *kHelp = R"(alegen: generate an I/Q recording with ALE transmissions.

Usage: alegen [options] --tx TRANSMISSION [--tx TRANSMISSION ...]

Recording:
  --out DIR          folder to write into (default: .)
  --writer NAME      sdrsharp (WAV, default) | gqrx-raw (float32, no header) | gqrx-wav
                     | sdrconsole (WAV) | sdrconsole-rf64
  --format F         s16 (default) | s24 | f32 | s32; gqrx-raw needs f32
  --writer NAME      with vendor chunks (integer formats only): rfspace | rfspace-data
                     | perseus (--rate 125000, 250000, 500000, 1000000 or 2000000)
                     | elad | studio1 | studio1-format2 (s16 or s24)
  --rate HZ          sample rate, complex samples per second (default 48000)
  --centre HZ        centre frequency in Hz (default 7000000)
  --start UNIX       Unix seconds of the first sample, a whole number (default 1767225600)
  --seconds S        length in seconds (default 10)
  --ppm P            recorder sample-rate error in ppm (default 0)
  --seed N           noise and fading seed (default 1)
  --no-noise         leave out the white noise
  --carrier HZ:DB    a steady carrier at HZ, DB above the noise in 3 kHz (repeatable)
  --clicks N:DB      impulsive noise: N clicks a second, each 200 us of white noise
                     DB above the noise (default 40)
  --silence A:B      exact zeros from A to B seconds (repeatable): a muted receiver
  --clip LEVEL       the receiver's converter clips I and Q each at LEVEL times
                     full scale (default: no clipping; integer formats saturate at 1)

Transmission (--tx, comma-separated key=value pairs):
  dial=HZ            dial frequency in Hz; negative means LSB (required)
  channel=N          channel number in the truth (default: order of --tx, from 0)
  start=S            seconds from the recording start to the first symbol (default 1)
  snr=DB             signal power / noise power in 3 kHz (default 10)
  offset=HZ          transmitter frequency error as heard in the audio (default 0)
  fading=1           two equal Rayleigh paths 2 ms apart, 1 Hz fading
  kind=call          scanning call (default): to=ADDR from=ADDR scan=N (TO words
                     of the first 3 characters, default 3), twas=1 (conclude with
                     TWAS instead of TIS), lqa=KA:MP:SINAD:BER (a link-quality CMD
                     word after the leading call), msg=TEXT (message words there)
  kind=sounding      from=ADDR repeats=N (default 3), tis=1 (TIS instead of TWAS)
  kind=words         words=HEX/HEX/... 24-bit words sent as given

The truth is written to <recording>.truth.tsv. Both paths are printed.
)";

// Thrown for anything wrong with the command line. It does not derive from std::exception, so main
// needs its own handler for it, which also gives it a separate exit code.
struct UsageError {
    std::string message;
};

// Reads the whole text as a double; what only names the value in the error. std::from_chars
// ignores the locale and skips no leading space or plus sign, and the pointer test refuses a tail,
// so "10dB" and an empty text both fail. It does accept "inf" and "nan", which is why isfinite is
// tested too.
double number(std::string_view text, std::string_view what) {
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
        throw UsageError{"bad number for " + std::string(what) + ": " + std::string(text)};
    return v;
}

// Same whole-text rule as number, for integers: "1e6" and "2.0" fail, as does a value outside 64
// bits. A minus sign is accepted. With base 16 the digits come bare, since from_chars stops at the
// x of a "0x" prefix and the rest then counts as a tail.
int64_t integer(std::string_view text, std::string_view what, int base = 10) {
    int64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        throw UsageError{"bad integer for " + std::string(what) + ": " + std::string(text)};
    return v;
}

// Keeps empty parts, so the result has at least one element: "a,,b" gives three parts and an empty
// text gives one empty part. The parts are views into text, whose characters must outlive them.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t begin = 0;
    for (;;) {
        const size_t at = text.find(sep, begin);
        parts.push_back(
            text.substr(begin, at == std::string_view::npos ? std::string_view::npos : at - begin));
        if (at == std::string_view::npos)
            return parts;
        // After a separator at the very end, begin equals the size of the text. find and substr
        // both allow that, and the last part comes out empty.
        begin = at + 1;
    }
}

// Turns one --tx value into a transmission. All pairs go into a map first, so their order does not
// matter; each key is then removed as it is used, and whatever is left at the end is an error. A
// key that belongs to another kind, such as repeats= with kind=call, is therefore refused rather
// than ignored.
alegen::Transmission parseTx(std::string_view setup, int64_t defaultChannel) {
    std::map<std::string, std::string, std::less<>> kv;
    for (std::string_view item : split(setup, ',')) {
        // Only the first '=' separates, so a value may itself contain one. A comma cannot appear
        // in a value, not even in msg=, because the split on commas comes first.
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            throw UsageError{"--tx item without '=': " + std::string(item)};
        // A key given twice keeps its last value.
        kv[std::string(item.substr(0, eq))] = std::string(item.substr(eq + 1));
    }
    auto take = [&](const char *key) -> std::optional<std::string> {
        const auto it = kv.find(key);
        if (it == kv.end())
            return std::nullopt;
        // The value is copied out before the erase, which destroys the string in the map. The
        // erase is what lets the check for leftover keys work.
        std::string v = it->second;
        kv.erase(it);
        return v;
    };
    alegen::Transmission tx;
    const auto dial = take("dial");
    if (!dial)
        throw UsageError{"--tx needs dial="};
    tx.dialHz = number(*dial, "dial");
    tx.channel = defaultChannel;
    if (auto v = take("channel"))
        tx.channel = integer(*v, "channel");
    tx.startSeconds = 1.0;
    if (auto v = take("start"))
        tx.startSeconds = number(*v, "start");
    // Without snr=, offset= or fading= the field keeps the default that Transmission itself gives
    // it.
    if (auto v = take("snr"))
        tx.snrDb = number(*v, "snr");
    if (auto v = take("offset"))
        tx.offsetHz = number(*v, "offset");
    if (auto v = take("fading"))
        tx.fading = integer(*v, "fading") != 0;

    const std::string kind = take("kind").value_or("call");
    if (kind == "call") {
        alegen::CallSpec call;
        call.to = take("to").value_or("ABC");
        call.from = take("from").value_or("XYZ");
        call.scanWords = int(integer(take("scan").value_or("3"), "scan"));
        // The key is the reverse of the field: twas=1 makes concludeWithTis false, and a missing
        // key counts as 0, which gives TIS. The tis key of a sounding is used directly.
        call.concludeWithTis = integer(take("twas").value_or("0"), "twas") == 0;
        // The link-quality word is added before the message words, whichever of lqa= and msg= came
        // first in the option.
        if (auto v = take("lqa")) {
            const auto f = split(*v, ':');
            if (f.size() != 4)
                throw UsageError{"lqa= needs KA:MP:SINAD:BER"};
            call.middle.push_back(aledec::codec::lqaWord(int(integer(f[0], "KA")), int(integer(f[1], "MP")),
                                                         int(integer(f[2], "SINAD")),
                                                         int(integer(f[3], "BER"))));
        }
        if (auto v = take("msg")) {
            const auto words = alegen::messageWords(*v);
            call.middle.insert(call.middle.end(), words.begin(), words.end());
        }
        tx.words = alegen::callWords(call);
    } else if (kind == "sounding") {
        tx.words = alegen::soundingWords(take("from").value_or("XYZ"),
                                         int(integer(take("repeats").value_or("3"), "repeats")),
                                         integer(take("tis").value_or("0"), "tis") != 0);
    } else if (kind == "words") {
        const auto v = take("words");
        if (!v)
            throw UsageError{"kind=words needs words="};
        // Only the low 24 bits of each word are kept, so 1ABCDEF is sent as ABCDEF. An empty item,
        // as in "A//B", fails in integer.
        for (std::string_view w : split(*v, '/'))
            tx.words.push_back(uint32_t(integer(w, "word", 16)) & 0xFFFFFF);
    } else {
        throw UsageError{"unknown kind: " + kind};
    }
    // The map is sorted, so of several unknown keys the alphabetically first one is reported.
    if (!kv.empty())
        throw UsageError{"unknown --tx key: " + kv.begin()->first};
    return tx;
}

// "A:B", or "A" when B has a default.
std::pair<double, double> numberPair(std::string_view text, std::string_view what,
                                     std::optional<double> second) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        // With a default of 40, "20" gives {20, 40} and "20:30" gives {20, 30}; without a default
        // a lone number is an error.
        if (!second)
            throw UsageError{std::string(what) + " needs two numbers, A:B"};
        return {number(text, what), *second};
    }
    // Only the first colon splits, so for "1:2:3" the second half is "2:3", which number refuses.
    return {number(text.substr(0, colon), what), number(text.substr(colon + 1), what)};
}

// Reads all options into the scene, then checks them, and only then builds the generator and calls
// a writer, which pulls the samples through source. Bad input leaves by UsageError.
int run(int argc, char **argv) {
    alegen::SceneSpec scene;
    scene.centreHz = 7000000;
    scene.startUnix = 1767225600;
    std::string folder = ".";
    std::string writer = "sdrsharp";
    std::string format = "s16";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Steps i past the value, so the loop does not read it as an option. The next argument is
        // taken whatever it looks like, even if it starts with "--".
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                throw UsageError{"missing value after " + std::string(arg)};
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return 0;
        } else if (arg == "--out") {
            folder = value();
        } else if (arg == "--writer") {
            writer = value();
        } else if (arg == "--format") {
            format = value();
        } else if (arg == "--rate") {
            scene.sampleRate = number(value(), "--rate");
        } else if (arg == "--centre") {
            scene.centreHz = number(value(), "--centre");
        } else if (arg == "--start") {
            // Parsed as an integer so that a fraction is refused, then held as a double in the
            // scene and turned back into an integer for the recording.
            scene.startUnix = double(integer(value(), "--start"));
        } else if (arg == "--seconds") {
            scene.seconds = number(value(), "--seconds");
        } else if (arg == "--ppm") {
            scene.ppm = number(value(), "--ppm");
        } else if (arg == "--seed") {
            scene.seed = uint64_t(integer(value(), "--seed"));
        } else if (arg == "--no-noise") {
            scene.noise = false;
        } else if (arg == "--carrier") {
            const auto [hz, db] = numberPair(value(), "--carrier", std::nullopt);
            scene.carriers.push_back({hz, db});
        } else if (arg == "--clicks") {
            const auto [perSecond, db] = numberPair(value(), "--clicks", 40.0);
            if (!(perSecond >= 0))
                throw UsageError{"--clicks needs a rate of 0 or more"};
            scene.clicks.perSecond = perSecond;
            scene.clicks.aboveNoiseDb = db;
        } else if (arg == "--silence") {
            const auto [from, to] = numberPair(value(), "--silence", std::nullopt);
            scene.silences.push_back({from, to});
        } else if (arg == "--clip") {
            scene.clipLevel = number(value(), "--clip");
            if (!(scene.clipLevel > 0))
                throw UsageError{"--clip needs a positive level"};
        } else if (arg == "--tx") {
            // The default channel is the number of transmissions already stored. An explicit
            // channel= does not shift the count: after a first --tx with channel=7, the second
            // still defaults to 1.
            scene.transmissions.push_back(parseTx(value(), int64_t(scene.transmissions.size())));
        } else {
            throw UsageError{"unknown option: " + std::string(arg)};
        }
    }
    // Tested after the loop, so the defaults are covered as well as given values.
    if (!(scene.sampleRate > 0) || !(scene.seconds > 0))
        throw UsageError{"--rate and --seconds must be positive"};
    const auto sampleFormat = alerec::parseFormatName(format);
    if (!sampleFormat)
        throw UsageError{"unknown format: " + format};

    // Source holds this generator by reference and the truth is taken from it afterwards, so it
    // has to stay alive until both files are written.
    alegen::SceneGenerator generator(scene);
    alerec::RecordingSpec rec{folder, int64_t(scene.startUnix), scene.centreHz, scene.sampleRate,
                              *sampleFormat};
    const alerec::SampleSource source = [&](std::span<std::complex<float>> out) {
        return generator.fill(out);
    };
    std::filesystem::path path;
    // The vendor chunk names are tried first; a name that is not one of them gives an empty
    // optional and falls through to the comparisons below.
    if (const auto layout = alerec::vendorChunkLayoutNamed(writer))
        path = alerec::writeVendorChunkWav(rec, source, *layout);
    else if (writer == "sdrsharp")
        path = alerec::writeSdrSharpWav(rec, source);
    else if (writer == "gqrx-raw")
        path = alerec::writeGqrxRaw(rec, source);
    else if (writer == "gqrx-wav")
        path = alerec::writeGqrxWav(rec, source);
    else if (writer == "sdrconsole")
        path = alerec::writeSdrConsoleWav(rec, source, alerec::SdrConsoleLayout::Wav);
    else if (writer == "sdrconsole-rf64")
        path = alerec::writeSdrConsoleWav(rec, source, alerec::SdrConsoleLayout::Rf64);
    else
        throw UsageError{"unknown writer: " + writer};
    // += appends to the file name without touching its extension, so "x.wav" becomes
    // "x.wav.truth.tsv". The operator /= would make a path inside a folder instead.
    std::filesystem::path truthPath = path;
    truthPath += ".truth.tsv";
    alegen::writeTruthTsv(truthPath, generator.truth());
    // Only the two paths go to standard output, recording first, one per line; errors go to
    // standard error, so a script can read the paths directly.
    std::cout << path.string() << '\n' << truthPath.string() << '\n';
    return 0;
}

} // namespace

// Exit codes: 0 for success or --help, 2 for a bad command line, 1 for a std::exception, such as a
// failure while writing.
int main(int argc, char **argv) {
    try {
        return run(argc, argv);
    } catch (const UsageError &e) {
        std::cerr << "alegen: " << e.message << "\n(see alegen --help)\n";
        return 2;
    } catch (const std::exception &e) {
        std::cerr << "alegen: " << e.what() << '\n';
        return 1;
    }
}
