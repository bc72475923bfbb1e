#pragma once
// Comparing the figures of two benchmark runs (BenchReport's JSON): which
// got worse, in the direction each figure is better, by more than a margin.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace benchcompare {

enum class Verdict { Worse, Better, Same, OnlyBefore, OnlyAfter };

struct Comparison {
    QString name;
    double before = 0;
    double after = 0;
    double changePercent = 0; // (after - before) / before, in percent
    Verdict verdict = Verdict::Same;
};

struct Run {
    QString tool;
    struct Figure {
        QString name;
        double value = 0;
        QString unit;
        bool higherIsBetter = false;
    };
    std::vector<Figure> figures;
};

// The run in a BenchReport JSON text; nothing when it is not one.
std::optional<Run> parseRun(const QByteArray &json);

// Every figure of either run, in the order of `before` then the new ones;
// a change within marginPercent is Same.
std::vector<Comparison> compareRuns(const Run &before, const Run &after, double marginPercent);

} // namespace benchcompare
