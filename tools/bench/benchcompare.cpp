// benchcompare: the figures of two benchmark runs side by side, naming what
// got worse by more than the margin; exit status 1 when anything did.
//
//   benchcompare BEFORE.json AFTER.json [--margin PERCENT]   (default 5)

#include "BenchCompare.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace {

// Gives nullopt both when the file can't be opened and when parseRun rejects its contents; the
// reason has already gone to stderr, so main only has to stop.
std::optional<benchcompare::Run> load(const char *path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return std::nullopt;
    }
    std::optional<benchcompare::Run> run = benchcompare::parseRun(file.readAll());
    if (!run)
        std::fprintf(stderr, "%s is not a benchmark report\n", path);
    return run;
}

const char *verdictText(benchcompare::Verdict v) {
    switch (v) {
    case benchcompare::Verdict::Worse: return "WORSE";
    case benchcompare::Verdict::Better: return "better";
    case benchcompare::Verdict::Same: return "";
    case benchcompare::Verdict::OnlyBefore: return "only before";
    case benchcompare::Verdict::OnlyAfter: return "only after";
    }
    return "";
}

} // namespace

int main(int argc, char **argv) {
    double margin = 5.0;
    // argc counts the program name, so the option is accepted only after both file names: 3
    // arguments keep the 5% margin, 5 replace it, and anything else prints the usage.
    if (argc == 5 && QByteArray(argv[3]) == "--margin")
        margin = std::atof(argv[4]);
    else if (argc != 3) {
        std::fprintf(stderr, "usage: benchcompare BEFORE.json AFTER.json [--margin PERCENT]\n");
        return 2;
    }
    // Both files are loaded before either is checked, so one run reports problems with both.
    const auto before = load(argv[1]);
    const auto after = load(argv[2]);
    // Status 2 keeps a failed comparison distinct from status 1, a measured slowdown.
    if (!before || !after)
        return 2;
    bool worse = false;
    for (const benchcompare::Comparison &c : benchcompare::compareRuns(*before, *after, margin)) {
        std::printf("%-60s %12.4g %12.4g %+7.1f%%  %s\n", qPrintable(c.name), c.before, c.after,
                    c.changePercent, verdictText(c.verdict));
        // Keeps going after the first Worse so the whole table is printed; figures found in only
        // one run don't affect the exit status.
        worse = worse || c.verdict == benchcompare::Verdict::Worse;
    }
    if (worse)
        std::printf("Worse by more than %.1f%%: see the lines marked WORSE.\n", margin);
    return worse ? 1 : 0;
}
