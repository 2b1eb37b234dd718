#pragma once

// lensfun-style XML written by the tests themselves: a small database of two
// makers and a few files that are wrong in one way each.

#include <filesystem>
#include <string>
#include <string_view>

namespace tests::helpers {

// acme.xml: "Acme Zoom 24-70mm f/2.8" with ranges, a German model name and
// every kind of calibration; bolt.xml: "Bolt Prime 50mm f/1.8", no
// calibrations and no range elements.
void writeLensfunFixture(const std::filesystem::path& directory);

// A one-lens database file whose line `kFaultyLine` is `faultyLine`.
inline constexpr int kFaultyLine = 5;
std::string lensFileWithLine(std::string_view faultyLine);

// A file whose XML breaks on line 4: <model> closed by </maker>.
inline constexpr std::string_view kMalformedXml =
    "<lensdatabase version=\"1\">\n"
    "    <lens>\n"
    "        <maker>Acme</maker>\n"
    "        <model>Oops</maker>\n"
    "    </lens>\n"
    "</lensdatabase>\n";

void writeText(const std::filesystem::path& file, std::string_view text);

} // namespace tests::helpers
