/*
 * Reads benchmark figures from JSON and judges, by name, how each changed between two runs.
 * parseRun skips entries without a string name but keeps one without a numeric value as NaN, which
 * compare then leaves unjudged. compareRuns walks the earlier run first, then appends names found
 * only in the later one.
 */
#include "BenchCompare.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace benchcompare {
namespace {

const Run::Figure *find(const Run &run, const QString &name) {
    for (const Run::Figure &f : run.figures)
        if (f.name == name)
            return &f;
    return nullptr;
}

Comparison compare(const Run::Figure &before, const Run::Figure &after, double marginPercent) {
    Comparison c{before.name, before.value, after.value, 0, Verdict::Same};
    // A zero baseline has no percentage, so even 0 to 5 stays Same with a change of 0.
    if (before.value == 0 || !std::isfinite(before.value) || !std::isfinite(after.value))
        return c;
    // Dividing by the magnitude keeps a rise positive on a negative baseline: -8 to -7 gives
    // +12.5.
    c.changePercent = 100.0 * (after.value - before.value) / std::fabs(before.value);
    // Positive gain means improvement. With lower better, 100 to 110 gives -10: Worse at a margin
    // of 5, Same at exactly 10.
    const double gain = after.higherIsBetter ? c.changePercent : -c.changePercent;
    if (gain < -marginPercent)
        c.verdict = Verdict::Worse;
    else if (gain > marginPercent)
        c.verdict = Verdict::Better;
    return c;
}

} // namespace

std::optional<Run> parseRun(const QByteArray &json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject() ||
        !doc.object().value("figures").isArray())
        return std::nullopt;
    Run run;
    run.tool = doc.object().value("tool").toString();
    for (const QJsonValue &v : doc.object().value("figures").toArray()) {
        const QJsonObject o = v.toObject();
        if (!o.value("name").isString())
            continue;
        run.figures.push_back({o.value("name").toString(), o.value("value").toDouble(std::nan("")),
                               o.value("unit").toString(), o.value("better").toString() == "higher"});
    }
    return run;
}

std::vector<Comparison> compareRuns(const Run &before, const Run &after, double marginPercent) {
    std::vector<Comparison> out;
    for (const Run::Figure &b : before.figures) {
        if (const Run::Figure *a = find(after, b.name))
            out.push_back(compare(b, *a, marginPercent));
        else
            out.push_back({b.name, b.value, 0, 0, Verdict::OnlyBefore});
    }
    for (const Run::Figure &a : after.figures) {
        if (!find(before, a.name))
            out.push_back({a.name, 0, a.value, 0, Verdict::OnlyAfter});
    }
    return out;
}

} // namespace benchcompare
