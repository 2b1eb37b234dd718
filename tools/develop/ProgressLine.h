#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace develop_road {

// Progress of long work on the error stream, never on the report's stream. On
// a terminal one line is redrawn in place; otherwise a plain line is written
// when a stage begins and at every further quarter of the work, so that logs
// stay short.
class ProgressLine {
public:
    ProgressLine(std::FILE* stream, std::string label);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void update(double fraction, std::string_view stage);

private:
    std::FILE* stream_;
    std::string label_;
    bool terminal_;
    std::string stage_;
    int lastPercent_ = -1;
    int lastQuarter_ = -1;
    bool drawn_ = false;
};

} // namespace develop_road
