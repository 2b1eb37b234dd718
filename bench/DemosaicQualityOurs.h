#pragma once
// Our side: a ground-truth mosaic DNG opened once through the develop object
// and demosaiced through Render's public entry point, timed around the call.

#include <Dravik/DVKRawDevelop.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct OurDemosaic {
    bool ok = false;
    std::string error;
    std::string method;         // what the method name resolved to ("auto" -> ...)
    std::vector<float> rgb;     // of the last run
    std::uint32_t width = 0;    // of the picture
    std::uint32_t height = 0;
    double medianSeconds = 0;   // wall time of demosaicPicture, median of the runs
    double medianCpuSeconds = 0; // the calling thread's processor time, median of the runs (all of it at one thread)
    double leastCpuSeconds = 0;  // and the least of the runs: the least disturbed by other work
};

// The calling thread's processor time: unlike the wall time, not stretched
// while other programs hold the processor.
double threadCpuSeconds();

class OurMosaic {
public:
    explicit OurMosaic(const std::filesystem::path& dng);
    bool ok() const { return sensor_ != nullptr; }

    // `runs` timed calls of demosaicPicture with `method` on `threads` threads, after one untimed.
    OurDemosaic demosaic(const std::string& method, unsigned threads, int runs) const;

private:
    DVKRawDevelop develop_;
    const std::uint16_t* sensor_ = nullptr;
};

}  // namespace bench
