/*
 * Writes a described DNG into memory, hands the bytes to a develop object and unpacks it, so that
 * a test can start from a filled object and its sample buffer.
 */
#include "DevelopFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tests::dravik {

const std::uint16_t* developDng(DVKRawDevelop& develop, const helpers::DngDescription& description) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(helpers::writeDng(description));
    if (!develop.setupWithRawData(std::move(bytes))) {
        ADD_FAILURE() << "setup refused the written DNG";
        return nullptr;
    }
    const std::uint16_t* samples = develop.unpack();
    if (samples == nullptr) ADD_FAILURE() << "unpack failed on the written DNG";
    return samples;
}

} // namespace tests::dravik
