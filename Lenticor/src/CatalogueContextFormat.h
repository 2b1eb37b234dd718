#pragma once

#include "ArchiveBinding.h"

#include <Lenticor/LTArchiveOutcome.h>
#include <Lenticor/LTCatalogueContext.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The bytes of a companion file (LTCatalogueContext.h), apart from the file
// system. Little-endian:
//
//   "LTCX"  u16 version (2)  u16 zero  u32 payload bytes  u64 payload checksum
//   payload: u64 archive bytes, u64 archive digest,
//            count + texts, count + lenses, count + cameras, count + mounts
//     text:   count of bytes, the bytes (each distinct name once, in order of first use)
//     lens:   name maker, name model, count + name per mount,
//             f32 crop factor, f32 aspect ratio, f32 centre x, f32 centre y, name type
//     camera: name maker, name model, name variant, name mount, f32 crop factor
//     mount:  name, count + name per compatible mount
//
// A count is an unsigned LEB128 number below 2^32, a name the count that is
// its place among the texts. The archive's size and digest (ArchiveBinding.h)
// bind the companion to the one archive it describes; they lie under the
// checksum, so that damage to them reads as damage. The names of lensfun's
// database repeat (mounts, makers), so the table of texts about halves the
// file and the text checks a reader makes. The checksum tells a damaged file
// cheaply; the reader's own checks (texts as the writer takes them, finite
// numbers, counts bounded by the bytes that remain, names within the table,
// the payload ending where its length says) are for a forged one.
namespace lenticor::detail {

inline constexpr std::uint16_t kCatalogueContextVersion = 2;
inline constexpr std::size_t kCatalogueContextHeaderBytes = 20;
// The archive's size and digest at the start of the payload.
inline constexpr std::size_t kArchiveBindingBytes = 16;
// A companion larger than this is not read: far beyond what a catalogue of
// 65535 lenses with long names and many cameras needs.
inline constexpr std::uint64_t kLargestCatalogueContext = std::uint64_t{256} << 20;

// The file's bytes for `context`, bound to `archive`, in `bytes`, or a refusal (InvalidText: a
// name that is not UTF-8 or holds a control character, a number that is not
// finite, a crop factor or aspect ratio below zero; WriteFailed: beyond
// kLargestCatalogueContext) with `bytes` left empty.
LTArchiveOutcome encodeCatalogueContext(const LTCatalogueContext& context, const ArchiveBinding& archive,
                                        std::vector<std::uint8_t>& bytes);

// The context as the file holds it, for readers that look at a few of its
// names only (the lens matcher): every name is a place in the table of
// texts, which are views of the file's bytes, so equal places are equal names;
// a list of names is a run of `places`.
struct CatalogueContextTable {
    struct Run {
        std::uint32_t at = 0;
        std::uint32_t count = 0;
    };
    struct Lens {
        std::uint32_t maker = 0, model = 0;
        Run mounts;
        float cropFactor = 0, aspectRatio = 0, centreX = 0, centreY = 0;
        std::uint32_t type = 0;
    };
    struct Camera {
        std::uint32_t maker = 0, model = 0, variant = 0, mount = 0;
        float cropFactor = 0;
    };
    struct Mount {
        std::uint32_t name = 0;
        Run compatible;
    };

    ArchiveBinding archive;  // the archive it was written for
    std::vector<std::string_view> texts;
    std::vector<std::uint32_t> places;
    std::vector<Lens> lenses;
    std::vector<Camera> cameras;
    std::vector<Mount> mounts;

    std::span<const std::uint32_t> run(Run run) const { return {places.data() + run.at, run.count}; }
    LTLensFit lensFit(std::size_t index) const;
    LTCameraFit cameraFit(std::size_t index) const;
    LTMountFit mountFit(std::size_t index) const;
};

// The table of a whole file's bytes, which must outlive it, or nothing when
// they are not exactly one well-formed companion file of this version; then
// `problem`, when given, says what the file is instead, in words that follow
// its path ("is damaged: ...", "is of format version 1, ...").
std::optional<CatalogueContextTable> decodeCatalogueContextTable(std::span<const std::uint8_t> bytes,
                                                                 std::string* problem = nullptr);

// Whether `bytes` begin as a companion file of any version does.
bool beginsAsCatalogueContext(std::span<const std::uint8_t> bytes);

// The context in a whole file's bytes, or nothing when they are not exactly
// one well-formed companion file of this version. Its binding is not looked at.
std::optional<LTCatalogueContext> decodeCatalogueContext(std::span<const std::uint8_t> bytes);

// A whole file around `payload`: the header with its length and checksum.
std::vector<std::uint8_t> catalogueContextFile(std::span<const std::uint8_t> payload);

// The checksum the header carries for `payload`.
std::uint64_t catalogueContextChecksum(std::span<const std::uint8_t> payload);

// Why `path` must not take a companion file: anything but a free name or a
// regular file that begins as a companion file of any version ("PATH is a
// symbolic link; ..."). Symbolic links are refused whatever they lead to: a
// companion is written in its own place only.
std::optional<std::string> catalogueContextPlaceProblem(const std::string& path);

} // namespace lenticor::detail
