// Writes the consumer test's stand-in for the genuine Canon EOS 30D raw when
// Debian's rawtran-doc is not installed: a small DNG of our own with that
// camera's and lens's names and the shot's focal length and aperture, so that
// the consumer finds the same lens in the archive.
//
// Usage: consumer_write_dng FILE

#include "DngFixtures.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: consumer_write_dng FILE\n";
        return 2;
    }
    using namespace tests::helpers;
    DngDescription shot = bayerDng();
    shot.samples = rampSamples(std::size_t{shot.width} * shot.height);
    shot.make = "Canon";
    shot.model = "Canon EOS 30D";
    shot.exif.focalLength = Rational{22, 1};
    shot.exif.fNumber = Rational{22, 1};
    shot.exif.lensModel = "EF-S 18-55mm f/3.5-5.6";
    try {
        writeDngFile(shot, argv[1]);
    } catch (const std::exception& error) {
        std::cerr << "consumer_write_dng: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
