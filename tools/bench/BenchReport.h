#pragma once
// The figures of one benchmark run, written as JSON so two runs can be
// compared (benchcompare names what got slower):
//   {"tool": "...", "figures": [{"name": "...", "value": 1.5, "unit": "ns", "better": "lower"}, ...]}

#include <string>
#include <vector>

namespace benchreport {

enum class Better { Lower, Higher };

struct Figure {
    std::string name;
    double value = 0;
    std::string unit;
    Better better = Better::Lower;
};

class Report {
public:
    explicit Report(std::string tool) : tool_(std::move(tool)) {}
    void add(std::string name, double value, std::string unit, Better better);
    const std::vector<Figure> &figures() const { return figures_; }
    std::string json() const;
    // Writes json() to path; false (with a line on stderr) when it cannot.
    bool write(const std::string &path) const;

private:
    std::string tool_;
    std::vector<Figure> figures_;
};

} // namespace benchreport
