/*
 * Holds two lens database documents as constants and writes them to disk, or builds a one-lens
 * document in memory. writeLensfunFixture passes both constants to writeText, which replaces
 * whatever a file held. lensFileWithLine only returns text, so its caller decides where that goes.
 */
#include "LensfunFixture.h"

#include <fstream>
#include <stdexcept>

namespace tests::helpers {

namespace {

// The German model stands before the plain one, so a reader that takes the first model gets the
// translation. Focal 50 has a distortion entry in both calibration blocks, poly3 and then poly5.
constexpr std::string_view kAcme = R"(<?xml version="1.0" encoding="utf-8"?>
<lensdatabase version="1">
    <mount>
        <name>Acme X</name>
    </mount>
    <lens>
        <maker>Acme</maker>
        <model lang="de">Acme Zoom 24-70mm f/2.8 (Standardzoom)</model>
        <model>Acme Zoom 24-70mm f/2.8</model>
        <mount>Acme X</mount>
        <cropfactor>1</cropfactor>
        <focal min="24" max="70"/>
        <aperture min="2.8" max="22"/>
        <calibration>
            <distortion model="ptlens" focal="24" a="0.01" b="-0.02" c="0.03"/>
            <distortion model="poly3" focal="50" k1="-0.004"/>
            <real-focal-length focal="24" real-focal="24.6"/>
            <tca model="poly3" focal="24" br="0.0001" cr="0.001" vr="1.0002" bb="-0.0002" cb="-0.001" vb="0.9998"/>
            <tca model="linear" focal="70" kr="1.0004"/>
            <vignetting model="pa" focal="24" aperture="2.8" distance="10" k1="-0.5" k2="0.2" k3="-0.1"/>
        </calibration>
        <calibration>
            <distortion model="poly5" focal="50" k1="-0.005" k2="0.0007"/>
        </calibration>
    </lens>
</lensdatabase>
)";

// Here the translated maker follows the plain one, the opposite order to kAcme's models.
constexpr std::string_view kBolt = R"(<?xml version="1.0" encoding="utf-8"?>
<lensdatabase version="1">
    <lens>
        <maker>Bolt</maker>
        <maker lang="ru">Болт</maker>
        <model>Bolt Prime 50mm f/1.8</model>
        <mount>Bolt M</mount>
    </lens>
</lensdatabase>
)";

} // namespace

void writeText(const std::filesystem::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so the check below also catches a write that fails late; a
    // failed open has already set the same state.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void writeLensfunFixture(const std::filesystem::path& directory) {
    writeText(directory / "acme.xml", kAcme);
    writeText(directory / "bolt.xml", kBolt);
}

std::string lensFileWithLine(std::string_view faultyLine) {
    return "<lensdatabase version=\"1\">\n"
           "    <lens>\n"
           "        <maker>Acme</maker>\n"
           "        <model>Acme 35mm f/2</model>\n" +
           std::string(faultyLine) +
           "\n"
           "    </lens>\n"
           "</lensdatabase>\n";
}

} // namespace tests::helpers
