/*
 * Collects figures in the order they are added and writes them out as hand-built JSON text.
 * Strings pass through quoted and values through number, so names with quotes or non-finite values
 * still give valid syntax.
 */
#include "BenchReport.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace benchreport {
namespace {

std::string quoted(const std::string &text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            // The unsigned cast keeps UTF-8 bytes from 0x80 up, negative where char is signed, out
            // of this branch.
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// JSON has no NaN or infinity: such a value is written as null.
std::string number(double value) {
    if (!std::isfinite(value))
        return "null";
    char text[32];
    // Six significant digits survive: 1234567 becomes 1.23457e+06, so smaller differences vanish
    // from a later comparison.
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

} // namespace

void Report::add(std::string name, double value, std::string unit, Better better) {
    figures_.push_back({std::move(name), value, std::move(unit), better});
}

std::string Report::json() const {
    std::string out = "{\"tool\": " + quoted(tool_) + ", \"figures\": [";
    for (std::size_t i = 0; i < figures_.size(); ++i) {
        const Figure &f = figures_[i];
        out += i ? ",\n  " : "\n  ";
        out += "{\"name\": " + quoted(f.name) + ", \"value\": " + number(f.value) +
               ", \"unit\": " + quoted(f.unit) +
               ", \"better\": " + (f.better == Better::Lower ? "\"lower\"" : "\"higher\"") + "}";
    }
    return out + "\n]}\n";
}

bool Report::write(const std::string &path) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << json();
    // Closing flushes the buffer, so a failed final write shows in the stream state tested next,
    // as a failed open does.
    file.close();
    if (!file) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace benchreport
