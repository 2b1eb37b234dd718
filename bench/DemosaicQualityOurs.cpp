// Our demosaic methods on a ground-truth mosaic (see DemosaicQualityOurs.h).

#include "DemosaicQualityOurs.h"

#include <Render/Demosaic.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace bench {

// Times one demosaic method on a mosaic that is unpacked once, in the constructor, and reused by
// each later demosaic() call. A null sensor_ marks a failed setup, and demosaic() then returns an
// error before it builds a request. Otherwise it reads the wall clock and this thread's processor
// clock around each demosaicPicture call, and sorts the times to pick medians. The picture handed
// back is the last run's.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

OurMosaic::OurMosaic(const std::filesystem::path& dng) {
    if (develop_.setupWithRawFile(dng.string())) sensor_ = develop_.unpack();
}

OurDemosaic OurMosaic::demosaic(const std::string& method, unsigned threads, int runs) const {
    OurDemosaic result;
    if (!ok()) {
        result.error = "the develop object did not unpack the mosaic";
        return result;
    }
    render::DemosaicRequest request;
    request.develop = &develop_;
    request.sensor = sensor_;
    request.whiteBalance = develop_.whiteBalance();
    // A raw that names no as-shot balance is demosaicked with none: the
    // speed does not depend on it.
    if (!(request.whiteBalance[0] > 0 && request.whiteBalance[1] > 0 && request.whiteBalance[2] > 0))
        request.whiteBalance = simd_float4{1, 1, 1, 1};
    request.method = method;
    request.threads = threads;
    std::vector<double> seconds, cpuSeconds;
    // The first run warms caches and is not counted.
    for (int run = 0; run <= std::max(runs, 1); ++run) {
        const double cpuStart = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        render::DemosaicOutcome outcome = render::demosaicPicture(request);
        // With runs = 5 the loop makes six calls and records five. A value below 1 still records
        // one, so the indexing and front() after the loop have an element to read.
        if (run > 0) {
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            cpuSeconds.push_back(threadCpuSeconds() - cpuStart);
        }
        if (!outcome.ok) {
            result.error = outcome.error;
            return result;
        }
        result.method = outcome.method;
        result.width = outcome.picture.width;
        result.height = outcome.picture.height;
        result.rgb = std::move(outcome.picture.samples);
    }
    std::sort(seconds.begin(), seconds.end());
    // With an even count this takes the upper of the two middle values: of four sorted times, the
    // one at index 2.
    result.medianSeconds = seconds[seconds.size() / 2];
    std::sort(cpuSeconds.begin(), cpuSeconds.end());
    result.medianCpuSeconds = cpuSeconds[cpuSeconds.size() / 2];
    result.leastCpuSeconds = cpuSeconds.front();
    result.ok = true;
    return result;
}

}  // namespace bench
