#include "ProgressLine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <unistd.h>

namespace develop_road {

ProgressLine::ProgressLine(std::FILE* stream, std::string label)
    : stream_(stream), label_(std::move(label)), terminal_(::isatty(::fileno(stream)) == 1) {}

ProgressLine::~ProgressLine() {
    if (terminal_ && drawn_) {
        std::fputs("\r\033[K", stream_);
        std::fflush(stream_);
    }
}

void ProgressLine::update(double fraction, std::string_view stage) {
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    const int percent = static_cast<int>(clamped * 100.0);
    const bool newStage = stage != stage_;
    if (terminal_) {
        if (!newStage && percent == lastPercent_) return;
        std::fprintf(stream_, "\r\033[K%s: %.*s %d%%", label_.c_str(), static_cast<int>(stage.size()), stage.data(),
                     percent);
        drawn_ = true;
    } else {
        const int quarter = percent / 25;
        if (!newStage && quarter == lastQuarter_) return;
        std::fprintf(stream_, "%s: %.*s %d%%\n", label_.c_str(), static_cast<int>(stage.size()), stage.data(),
                     percent);
        lastQuarter_ = quarter;
    }
    std::fflush(stream_);
    stage_ = stage;
    lastPercent_ = percent;
}

} // namespace develop_road
