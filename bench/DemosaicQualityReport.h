#pragma once
// What demosaic_quality prints and writes: one table per file and mosaic
// (method, CPSNR, time at one thread and at all cores), then the summary of
// our default and best against LibRaw's best, and the same as JSON for
// bench/table.py.

#include "DemosaicGroundTruth.h"
#include "DemosaicQualityEvaluation.h"
#include "DemosaicQualityScore.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace bench {

struct FileScores {
    std::string path;
    std::string name;
    TruthOrigin origin;
    std::uint32_t truthWidth = 0;
    std::uint32_t truthHeight = 0;
    std::vector<MosaicScores> mosaics;
};

void printFileTables(const FileScores& file, unsigned cores);
void printSummary(const std::vector<FileScores>& files);
nlohmann::json reportJson(const std::vector<FileScores>& files, const EvaluationSettings& settings);

}  // namespace bench
