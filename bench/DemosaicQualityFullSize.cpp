// Full-size timing of our default demosaic against LibRaw's AHD (see DemosaicQualityFullSize.h).

#include "DemosaicQualityFullSize.h"

#include "DemosaicQualityLibRaw.h"
#include "DemosaicQualityOurs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace bench {

// Gives one entry per raw, in the order given, also for those that fail: their error is set and
// the other raws still run. Our method is timed first, then LibRaw on the same file.
std::vector<FullSizeTiming> timeFullSize(const std::vector<std::string>& raws, unsigned cores, int runs) {
    std::vector<FullSizeTiming> timings;
    for (const std::string& raw : raws) {
        FullSizeTiming timing;
        timing.name = std::filesystem::path(raw).filename().string();
        const OurMosaic mosaic(raw);
        // Each step runs only if the one before it worked, so a file that cannot be unpacked costs
        // no demosaic runs.
        const OurDemosaic one = mosaic.ok() ? mosaic.demosaic("auto", 1, runs) : OurDemosaic{};
        const OurDemosaic all = one.ok ? mosaic.demosaic("auto", cores, runs) : OurDemosaic{};
        if (!mosaic.ok() || !one.ok || !all.ok) {
            // Names the first step that failed: unpacking, then the one-thread run, then the run
            // on all cores.
            timing.error = !mosaic.ok() ? "the develop object does not unpack it" : one.ok ? all.error : one.error;
            timings.push_back(std::move(timing));
            continue;
        }
        timing.method = one.method;
        timing.width = one.width;
        timing.height = one.height;
        timing.seconds1 = one.medianSeconds;
        timing.cpuSeconds1 = one.medianCpuSeconds;
        timing.leastCpuSeconds1 = one.leastCpuSeconds;
        timing.secondsAll = all.medianSeconds;
        std::vector<double> seconds, cpuSeconds;
        // The first run warms caches and is not counted.
        for (int run = 0; run <= std::max(runs, 1); ++run) {
            // Quality 3 is the one libRawMethodName calls AHD for a Bayer mosaic. Each run opens
            // and unpacks the file again, but only the interpolation stage is timed.
            const PeerDemosaic peer = libRawDemosaic(raw, 3);
            if (!peer.ok) {
                // Our times are already filled in at this point, so readers must test error before
                // using an entry.
                timing.error = "LibRaw AHD: " + peer.error;
                break;
            }
            if (run > 0) {
                seconds.push_back(peer.interpolateSeconds);
                cpuSeconds.push_back(peer.interpolateCpuSeconds);
            }
        }
        // Without this test a failure in the first run would leave both lists empty, and indexing
        // them would be undefined. With no error, at least one counted run is present.
        if (timing.error.empty()) {
            std::sort(seconds.begin(), seconds.end());
            timing.libRawAhdSeconds = seconds[seconds.size() / 2];
            // Processor times are sorted on their own, so their median may come from a different
            // run than the wall-time median. Sorting also puts the least time in front.
            std::sort(cpuSeconds.begin(), cpuSeconds.end());
            timing.libRawAhdCpuSeconds = cpuSeconds[cpuSeconds.size() / 2];
            timing.libRawAhdLeastCpuSeconds = cpuSeconds.front();
        }
        timings.push_back(std::move(timing));
    }
    return timings;
}

void printFullSize(const std::vector<FullSizeTiming>& timings, unsigned cores) {
    std::printf("\nfull size: our default against LibRaw's AHD interpolation stage (one thread) on the original raws, "
                "demosaic step only; ratios of median wall times, and at one thread of median and least processor times (cpu 1, least 1)\n");
    // The widths match the rows below: "%8.1f ms" takes 11 characters and "%8.2fx" takes 9. Change
    // the two formats together.
    std::printf("  %-40s %-11s %-10s %11s %11s %11s %9s %9s %9s %9s\n", "file", "size", "ours", "LibRaw AHD", "ours 1 t",
                ("ours " + std::to_string(cores) + " t").c_str(), "ratio 1", "ratio all", "cpu 1", "least 1");
    for (const FullSizeTiming& t : timings) {
        if (!t.error.empty()) {
            std::printf("  %-40s skipped: %s\n", t.name.c_str(), t.error.c_str());
            continue;
        }
        const std::string size = std::to_string(t.width) + "x" + std::to_string(t.height);
        // Ratios are our time over LibRaw's, so below 1 means ours is faster: 120 ms against 200
        // ms prints 0.60x. LibRaw's single-thread time is the divisor for the all-cores ratio as
        // well.
        std::printf("  %-40s %-11s %-10s %8.1f ms %8.1f ms %8.1f ms %8.2fx %8.2fx %8.2fx %8.2fx\n", t.name.c_str(), size.c_str(),
                    t.method.c_str(), t.libRawAhdSeconds * 1e3, t.seconds1 * 1e3, t.secondsAll * 1e3,
                    t.seconds1 / t.libRawAhdSeconds, t.secondsAll / t.libRawAhdSeconds,
                    t.cpuSeconds1 / t.libRawAhdCpuSeconds, t.leastCpuSeconds1 / t.libRawAhdLeastCpuSeconds);
    }
}

}  // namespace bench
