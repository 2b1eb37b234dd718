#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A directory of resources with localized-string tables in
// `<language>.lproj/<table>.strings`.
class Bundle {
public:
    // `preferredLanguages` in order of preference, as language codes ("de",
    // "en-GB"); only the part before '-' or '_' is matched against the tables.
    Bundle(std::filesystem::path directory, std::vector<std::string> preferredLanguages);

    // The running program's bundle: the directory given to `setMainBundle`, or
    // the program's own directory, with the languages of the environment.
    static Bundle& mainBundle();
    static void setMainBundle(std::filesystem::path directory, std::vector<std::string> preferredLanguages);
    // Languages from LANGUAGE, LC_ALL, LC_MESSAGES and LANG (POSIX order), then English.
    static std::vector<std::string> languagesFromEnvironment();

    const std::filesystem::path& bundlePath() const { return directory_; }
    // The first preferred language the bundle has a table directory for, else "en".
    std::string localization() const;
    // Every file a reader of the bundle may open: those at its top (an
    // interface description) and one level down (the tables in
    // `<language>.lproj`, pictures in `Assets`). Lets a program that writes
    // files make sure it never writes over one of them.
    std::vector<std::filesystem::path> resourceFiles() const;

    // The text for `key` in `table` (default "Localizable"): the preferred
    // language's entry, else the English one, else `value` when not empty,
    // else the key itself.
    std::string localizedStringForKey(std::string_view key, std::string_view value,
                                      std::string_view table = {}) const;

private:
    const std::map<std::string, std::string>& tableFor(const std::string& language, const std::string& table) const;

    std::filesystem::path directory_;
    std::vector<std::string> preferredLanguages_;
    mutable std::mutex cacheMutex_;
    mutable std::map<std::string, std::map<std::string, std::string>> cache_;
};

} // namespace platform
