#pragma once
// The cameras and mounts of a catalogue's companion, ready for lookups by the
// names a raw file gives.

#include <Lenticor/LTCatalogueContext.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lenticor::detail {

class CatalogueCameras {
public:
    CatalogueCameras() = default;
    explicit CatalogueCameras(const LTCatalogueContext& context);

    // The camera of that maker and model: the same firm (MakerIdentity.h) and
    // the same model once case, punctuation, blanks and the maker's name are
    // set aside ("NIKON D7100" and "Nikon D7100"), or else the one model that
    // ends in the given one ("FC2103" and "Mavic Air FC2103"). Nothing when the
    // catalogue does not know it.
    const LTCameraFit* find(std::string_view maker, std::string_view model) const;

    // The cameras that are the same body with another fixed lens, `camera`
    // itself first: a phone's "iPhone XS" and "iPhone XS (tele)".
    std::vector<const LTCameraFit*> siblings(const LTCameraFit& camera) const;

    // True when a camera of `mount` takes lenses of any of `lensMounts`.
    bool takes(const std::string& mount, const std::vector<std::string>& lensMounts) const;

    // True when no <mount> declares `mount`: the mount of a camera with a fixed
    // lens, which only its own lens fits.
    bool isFixedMount(const std::string& mount) const;

private:
    const LTCatalogueContext* context_ = nullptr;
    std::vector<std::string> makerKeys_;   // one per camera
    std::unordered_map<std::string, std::vector<std::string>> compatible_;
};

// The text of a model that tells it from others: lowercase letters and digits
// only, the maker's own name at the start left out.
std::string modelKey(std::string_view model, std::string_view makerKey);

} // namespace lenticor::detail
