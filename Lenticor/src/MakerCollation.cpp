/*
 * Sorts maker names the way the user's language orders them, using an ICU collator. The locale
 * name is taken from the process or the environment, stripped to what ICU needs, and turned into a
 * collator for each sort. When no collator can be made, the names are sorted by their bytes
 * instead, so the caller gets a sorted list either way.
 */
#include "MakerCollation.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

namespace lenticor::detail {

namespace {

// "C.UTF-8" and its like count as no locale, just as "C" does; null and empty names do too.
bool namesLocale(const char* name) {
    if (name == nullptr || *name == '\0') return false;
    const std::string_view view(name);
    return view != "C" && view != "POSIX" && !view.starts_with("C.");
}

// "sv_SE.UTF-8@euro" → "sv_SE".
std::string withoutCodesetAndModifier(std::string_view name) {
    return std::string(name.substr(0, name.find_first_of(".@")));
}

std::unique_ptr<icu::Collator> makeCollator() {
    const std::string name = collationLocaleName();
    const icu::Locale locale = name.empty() ? icu::Locale::getRoot() : icu::Locale(name.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) return nullptr;
    return collator;
}

// ICU takes a signed 32-bit length, so a longer text is compared by its first 2147483647 bytes
// instead of having its size wrap.
icu::StringPiece piece(const std::string& text) {
    const std::size_t limit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    return icu::StringPiece(text.data(), static_cast<std::int32_t>(std::min(text.size(), limit)));
}

} // namespace

std::string collationLocaleName() {
    // Querying does not change the locale.
    const char* current = std::setlocale(LC_COLLATE, nullptr);
    // A program that has not called setlocale is in the "C" locale, which lands it in the
    // environment variables below.
    if (namesLocale(current)) return withoutCodesetAndModifier(current);
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        // The first variable that is set decides, even if it names no locale: LC_ALL=C with
        // LANG=sv_SE.UTF-8 gives the empty name, not "sv_SE".
        return namesLocale(value) ? withoutCodesetAndModifier(value) : std::string();
    }
    return {};
}

void sortByCollation(std::vector<std::string>& names) {
    const std::unique_ptr<icu::Collator> collator = makeCollator();
    if (!collator) {
        std::sort(names.begin(), names.end());
        return;
    }
    std::sort(names.begin(), names.end(), [&collator](const std::string& a, const std::string& b) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult order = collator->compareUTF8(piece(a), piece(b), status);
        // std::sort does not keep equal elements in their order, so names the collation holds
        // equal are settled by their bytes. A failed comparison is settled the same way.
        if (U_FAILURE(status) || order == UCOL_EQUAL) return a < b;
        return order == UCOL_LESS;
    });
}

} // namespace lenticor::detail
