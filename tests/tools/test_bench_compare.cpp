// Benchmark reports: written as JSON, read back, and two runs compared in
// the direction each figure is better.
#include "BenchCompare.h"
#include "BenchReport.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using benchcompare::Verdict;
using benchreport::Better;

// Builds a report, writes it as JSON and parses that back, so each test that calls this also
// checks the round trip. The quotes in the tool name make the writer escape them.
benchcompare::Run run(std::initializer_list<benchreport::Figure> figures) {
    benchreport::Report report("bench \"x\"");
    for (const auto &f : figures)
        report.add(f.name, f.value, f.unit, f.better);
    const std::optional<benchcompare::Run> parsed =
        benchcompare::parseRun(QByteArray::fromStdString(report.json()));
    // EXPECT, not ASSERT, because this function returns a value; a failed parse is recorded and
    // the caller goes on with an empty run.
    EXPECT_TRUE(parsed.has_value());
    return parsed.value_or(benchcompare::Run{});
}

TEST(BenchCompare, NamesWhatGotWorseInEachFiguresDirection) {
    const auto before = run({{"frame", 100, "ns", Better::Lower},
                             {"speed", 50, "x", Better::Higher},
                             {"golay", 10, "ns", Better::Lower},
                             {"recall", 98, "%", Better::Higher},
                             {"gone", 1, "ns", Better::Lower}});
    const auto after = run({{"frame", 110, "ns", Better::Lower},
                            {"speed", 40, "x", Better::Higher},
                            {"golay", 10.3, "ns", Better::Lower},
                            {"recall", 99.9, "%", Better::Higher},
                            {"new", 2, "ns", Better::Lower}});
    // With a threshold of 5 percent, frame rises 10% where lower is better and speed falls 20%
    // where higher is better, so both are worse. The changes of golay (+3%) and recall (+1.9%)
    // stay inside it.
    const auto result = benchcompare::compareRuns(before, after, 5.0);
    struct Expected {
        const char *name;
        Verdict verdict;
    };
    // Order matters: figures come in the order of the earlier run, and those found only in the
    // later run follow.
    const Expected expected[] = {{"frame", Verdict::Worse},     {"speed", Verdict::Worse},
                                 {"golay", Verdict::Same},      {"recall", Verdict::Same},
                                 {"gone", Verdict::OnlyBefore}, {"new", Verdict::OnlyAfter}};
    ASSERT_EQ(result.size(), std::size(expected));
    for (std::size_t i = 0; i < result.size(); ++i) {
        EXPECT_EQ(result[i].name, expected[i].name);
        EXPECT_EQ(result[i].verdict, expected[i].verdict) << expected[i].name;
    }
    EXPECT_NEAR(result[0].changePercent, 10.0, 1e-9);
    // Swapped, frame goes from 110 to 100, about -9.1%, which is beyond the threshold in the good
    // direction.
    EXPECT_EQ(benchcompare::compareRuns(after, before, 5.0)[0].verdict, Verdict::Better);
}

TEST(BenchCompare, ToolNameEscapedAndNonFiniteValuesNeverWorse) {
    // JSON has no number for NaN, yet the figure must still be matched by name after the round
    // trip: a dropped one would come out as OnlyAfter, not Same.
    const auto before = run({{"a", std::numeric_limits<double>::quiet_NaN(), "ns", Better::Lower}});
    EXPECT_EQ(before.tool, "bench \"x\"");
    const auto after = run({{"a", 5, "ns", Better::Lower}});
    EXPECT_EQ(benchcompare::compareRuns(before, after, 5.0)[0].verdict, Verdict::Same);
}

TEST(BenchCompare, RejectsTextThatIsNotAReport) {
    // In turn: empty text, a top level that is no object, an object without figures, figures that
    // are no array, and malformed JSON.
    for (const char *text : {"", "[1,2]", "{\"tool\": \"x\"}", "{\"figures\": 3}", "{bad json"})
        EXPECT_FALSE(benchcompare::parseRun(text).has_value()) << text;
}

} // namespace
