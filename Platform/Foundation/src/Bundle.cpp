/*
 * Finds translated strings in `.strings` tables kept in folders such as `de.lproj` under a bundle
 * directory, and lists the files of that directory. A lookup takes the first preferred language
 * that has a folder, loads and caches its table, then tries English, and at last falls back to the
 * given value or the key. A process-wide bundle is made on first use from the executable's
 * directory and the environment, unless a caller has set one. One mutex guards that shared slot; a
 * bundle's own mutex guards its cache.
 */
#include <Platform/Bundle.h>

#include <Platform/StringsFile.h>

#include <Platform/detail/FileReading.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace platform {
namespace {

constexpr const char* developmentLanguage = "en";

// "de_DE.UTF-8" -> "de"; "C" and "POSIX" say nothing about a language.
std::string languageCode(std::string_view name) {
    // Without a separator the search gives npos and substr takes the whole name; "zh-Hans" becomes
    // "zh".
    const auto end = name.find_first_of("_-.@");
    std::string code(name.substr(0, end));
    if (code == "C" || code == "POSIX") return {};
    return code;
}

std::filesystem::path executableDirectory() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path(error) : exe.parent_path();
}

std::unique_ptr<Bundle>& mainBundleSlot() {
    static std::unique_ptr<Bundle> bundle;
    return bundle;
}

std::mutex& mainBundleMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

Bundle::Bundle(std::filesystem::path directory, std::vector<std::string> preferredLanguages)
    : directory_(std::move(directory)), preferredLanguages_(std::move(preferredLanguages)) {}

Bundle& Bundle::mainBundle() {
    std::lock_guard lock(mainBundleMutex());
    auto& slot = mainBundleSlot();
    if (!slot) slot = std::make_unique<Bundle>(executableDirectory(), languagesFromEnvironment());
    return *slot;
}

// Destroys the bundle held so far, so references from earlier mainBundle() calls must not be used
// afterwards.
void Bundle::setMainBundle(std::filesystem::path directory, std::vector<std::string> preferredLanguages) {
    std::lock_guard lock(mainBundleMutex());
    mainBundleSlot() = std::make_unique<Bundle>(std::move(directory), std::move(preferredLanguages));
}

// Languages in order of preference, without duplicates. With LANGUAGE="de:fr" and
// LANG="fr_FR.UTF-8" (no LC_ variables set) the result is de, fr, en; with LANG="C" the LANGUAGE
// list is skipped and just en is left.
std::vector<std::string> Bundle::languagesFromEnvironment() {
    std::vector<std::string> languages;
    auto add = [&](std::string_view name) {
        std::string code = languageCode(name);
        if (!code.empty() && std::find(languages.begin(), languages.end(), code) == languages.end())
            languages.push_back(std::move(code));
    };
    // LANGUAGE is a colon-separated list and counts only with a locale set.
    const char* all = std::getenv("LC_ALL");
    const char* messages = std::getenv("LC_MESSAGES");
    const char* lang = std::getenv("LANG");
    // An empty variable counts as unset: LC_ALL wins over LC_MESSAGES, which wins over LANG.
    const char* locale = all && *all ? all : messages && *messages ? messages : lang;
    if (const char* list = std::getenv("LANGUAGE"); list && *list && locale && languageCode(locale) != "") {
        std::string_view rest(list);
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            add(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        }
    }
    if (locale) add(locale);
    add(developmentLanguage);
    return languages;
}

// Covers the directory itself and one level of folders below it, in whatever order the file system
// yields; anything deeper is left out.
std::vector<std::filesystem::path> Bundle::resourceFiles() const {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    // Entries that cannot be listed hold nothing a reader could open either.
    auto collect = [&files](const fs::path& directory, bool descend, auto& self) -> void {
        std::error_code error;
        fs::directory_iterator entry(directory, fs::directory_options::skip_permission_denied, error);
        for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
            // Kept apart from `error`, so an entry whose kind cannot be told is listed as a file
            // and does not end the loop.
            std::error_code kind;
            if (entry->is_directory(kind)) {
                if (descend) self(entry->path(), false, self);
            } else {
                files.push_back(entry->path());
            }
        }
    };
    collect(directory_, true, collect);
    return files;
}

std::string Bundle::localization() const {
    for (const std::string& language : preferredLanguages_) {
        const std::string code = languageCode(language);
        std::error_code error;
        if (!code.empty() && std::filesystem::is_directory(directory_ / (code + ".lproj"), error)) return code;
    }
    return developmentLanguage;
}

// The reference outlives the lock, so cached tables must stay in place and unchanged while the
// bundle lives.
const std::map<std::string, std::string>& Bundle::tableFor(const std::string& language, const std::string& table) const {
    const std::string cacheKey = language + '/' + table;
    std::lock_guard lock(cacheMutex_);
    if (auto found = cache_.find(cacheKey); found != cache_.end()) return found->second;
    std::map<std::string, std::string> entries;
    if (const auto bytes = detail::readRegularFile(directory_ / (language + ".lproj") / (table + ".strings"))) {
        // A table that does not parse is as good as none: keys show themselves.
        if (auto parsed = parseStringsFile(*bytes); parsed.table) entries = std::move(parsed.table->entries);
    }
    // Missing and unparsable tables are stored as empty ones, so their files are not tried again.
    return cache_.emplace(cacheKey, std::move(entries)).first->second;
}

std::string Bundle::localizedStringForKey(std::string_view key, std::string_view value, std::string_view table) const {
    const std::string tableName = table.empty() ? "Localizable" : std::string(table);
    const std::string wanted(key);
    // When localization() already gives "en", the second round merely repeats the search in the
    // cached table.
    for (const std::string& language : {localization(), std::string(developmentLanguage)}) {
        const auto& entries = tableFor(language, tableName);
        if (auto found = entries.find(wanted); found != entries.end()) return found->second;
    }
    return value.empty() ? wanted : std::string(value);
}

} // namespace platform
