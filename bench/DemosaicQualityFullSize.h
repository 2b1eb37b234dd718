#pragma once
// Speed on whole camera pictures: our default demosaic (at one thread and at
// all cores) and LibRaw's AHD interpolation stage on the original raw files at
// their full size, in the same run. Times only: without a ground truth there
// is nothing to score.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct FullSizeTiming {
    std::string name;
    std::string error;           // empty when both sides ran
    std::uint32_t width = 0;     // our picture's size
    std::uint32_t height = 0;
    std::string method;          // what our default resolved to
    double seconds1 = 0;         // ours, one thread
    double secondsAll = 0;       // ours, all cores
    double libRawAhdSeconds = 0; // LibRaw's AHD interpolation stage (one thread)
    // Processor time of the same, ours at one thread: steadier than the wall
    // time on a machine shared with other work.
    double cpuSeconds1 = 0;
    double libRawAhdCpuSeconds = 0;
    // The least processor times of the runs.
    double leastCpuSeconds1 = 0;
    double libRawAhdLeastCpuSeconds = 0;
};

std::vector<FullSizeTiming> timeFullSize(const std::vector<std::string>& raws, unsigned cores, int runs);
void printFullSize(const std::vector<FullSizeTiming>& timings, unsigned cores);

}  // namespace bench
