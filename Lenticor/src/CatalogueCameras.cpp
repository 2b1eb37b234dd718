#include "CatalogueCameras.h"

#include "MakerIdentity.h"

#include <algorithm>

namespace lenticor::detail {

std::string modelKey(std::string_view model, std::string_view makerKey) {
    std::string key;
    key.reserve(model.size());
    for (const char c : model) {
        if (c >= 'A' && c <= 'Z') key += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80) key += c;
    }
    std::string maker;
    for (const char c : makerKey)
        if (c != ' ') maker += c;
    if (!maker.empty() && key.size() > maker.size() && key.starts_with(maker)) key.erase(0, maker.size());
    return key;
}

CatalogueCameras::CatalogueCameras(const LTCatalogueContext& context) : context_(&context) {
    std::unordered_map<std::string, std::string> keys;
    makerKeys_.reserve(context.cameras.size());
    for (const auto& camera : context.cameras) {
        auto found = keys.find(camera.maker);
        if (found == keys.end()) found = keys.emplace(camera.maker, makerKey(camera.maker)).first;
        makerKeys_.push_back(found->second);
    }
    for (const auto& mount : context.mounts) compatible_[mount.name] = mount.compatible;
}

const LTCameraFit* CatalogueCameras::find(std::string_view maker, std::string_view model) const {
    if (context_ == nullptr || model.empty()) return nullptr;
    const std::string firm = makerKey(maker);
    const std::string wanted = modelKey(model, firm);
    if (wanted.empty()) return nullptr;
    const LTCameraFit* endingIn = nullptr;
    int endings = 0;
    for (std::size_t i = 0; i < context_->cameras.size(); ++i) {
        if (!firm.empty() && makerKeys_[i] != firm) continue;
        const std::string known = modelKey(context_->cameras[i].model, makerKeys_[i]);
        if (known == wanted) return &context_->cameras[i];
        if (wanted.size() >= 4 && known.ends_with(wanted)) {
            if (endingIn == nullptr || endingIn->mount != context_->cameras[i].mount) ++endings;
            endingIn = &context_->cameras[i];
        }
    }
    return endings == 1 ? endingIn : nullptr;
}

namespace {

// The model without what it says in brackets.
std::string_view withoutBrackets(std::string_view model) {
    const std::size_t open = model.find('(');
    return open == std::string_view::npos ? model : model.substr(0, open);
}

} // namespace

std::vector<const LTCameraFit*> CatalogueCameras::siblings(const LTCameraFit& camera) const {
    std::vector<const LTCameraFit*> found{&camera};
    if (context_ == nullptr) return found;
    const std::string firm = makerKey(camera.maker);
    const std::string body = modelKey(withoutBrackets(camera.model), firm);
    for (std::size_t i = 0; i < context_->cameras.size(); ++i) {
        const LTCameraFit& other = context_->cameras[i];
        if (&other == &camera || makerKeys_[i] != firm || other.mount == camera.mount) continue;
        if (modelKey(withoutBrackets(other.model), makerKeys_[i]) == body) found.push_back(&other);
    }
    return found;
}

bool CatalogueCameras::takes(const std::string& mount, const std::vector<std::string>& lensMounts) const {
    if (std::find(lensMounts.begin(), lensMounts.end(), mount) != lensMounts.end()) return true;
    const auto compatible = compatible_.find(mount);
    if (compatible == compatible_.end()) return false;
    return std::any_of(lensMounts.begin(), lensMounts.end(), [&](const std::string& lensMount) {
        return std::find(compatible->second.begin(), compatible->second.end(), lensMount) != compatible->second.end();
    });
}

bool CatalogueCameras::isFixedMount(const std::string& mount) const {
    return !mount.empty() && !compatible_.contains(mount);
}

} // namespace lenticor::detail
