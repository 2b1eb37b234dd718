/*
 * Splits URL text into scheme, authority, path, query and fragment, and joins them again. The
 * parts are kept percent-encoded, and text_ is the joined form, so whoever changes a part must
 * call rebuild afterwards. The path is decoded only on the way out, in path(), which
 * lastPathComponent builds on.
 */
#include <Platform/URL.h>

#include "PercentEncoding.h"

#include <filesystem>
#include <system_error>

namespace platform {

using detail::URLPart;

std::optional<URL> URL::URLWithString(std::string_view text) {
    URL url;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view scheme = text.substr(0, colon);
    const bool schemeStartsWithLetter = (scheme[0] >= 'a' && scheme[0] <= 'z') || (scheme[0] >= 'A' && scheme[0] <= 'Z');
    // '%' is ruled out separately, so an escape in the scheme is refused whatever the validator
    // accepts.
    if (!schemeStartsWithLetter || !detail::isValidEncoded(scheme, URLPart::Scheme) || scheme.find('%') != std::string_view::npos)
        return std::nullopt;
    url.scheme_ = scheme;

    std::string_view rest = text.substr(colon + 1);
    // The fragment is cut off before the query is looked for, because a '?' after '#' belongs to
    // the fragment: "a:b#c?d" has the fragment "c?d" and no query.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        const std::string_view fragment = rest.substr(hash + 1);
        if (!detail::isValidEncoded(fragment, URLPart::Fragment)) return std::nullopt;
        url.fragment_ = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        const std::string_view query = rest.substr(question + 1);
        if (!detail::isValidEncoded(query, URLPart::Query)) return std::nullopt;
        url.query_ = std::string(query);
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        const std::string_view authority = rest.substr(0, slash);
        if (!detail::isValidEncoded(authority, URLPart::Authority)) return std::nullopt;
        url.authority_ = std::string(authority);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    if (!detail::isValidEncoded(rest, URLPart::Path)) return std::nullopt;
    url.path_ = rest;
    url.rebuild();
    return url;
}

URL URL::fileURLWithPath(std::string_view path) {
    std::filesystem::path full{std::string(path)};
    if (full.is_relative()) {
        std::error_code ignored;
        full = std::filesystem::current_path(ignored) / full;
    }
    URL url;
    url.scheme_ = "file";
    url.authority_ = std::string();
    url.path_ = detail::percentEncode(full.string(), URLPart::Path);
    url.rebuild();
    return url;
}

bool URL::isFileURL() const {
    if (scheme_.size() != 4) return false;
    // Setting bit 0x20 folds ASCII capitals, so "FILE" matches too: 'F' is 0x46 and becomes 0x66,
    // 'f'.
    for (std::size_t i = 0; i < 4; ++i)
        if ((scheme_[i] | 0x20) != "file"[i]) return false;
    return true;
}

// Falls back to the encoded text when decoding fails. Trailing slashes go, so "/a/b/" gives
// "/a/b", but a lone "/" stays.
std::string URL::path() const {
    std::string decoded = detail::percentDecode(path_).value_or(path_);
    while (decoded.size() > 1 && decoded.back() == '/') decoded.pop_back();
    return decoded;
}

std::string URL::lastPathComponent() const {
    const std::string full = path();
    if (full.empty() || full == "/") return full;
    const auto slash = full.rfind('/');
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

URL URL::URLByAppendingPathComponent(std::string_view component) const {
    URL url = *this;
    // Adds a slash only when the path does not end in one, so "/a" and "/a/" both lead to "/a/b".
    // The query and fragment are carried over.
    if (url.path_.empty() || url.path_.back() != '/') url.path_ += '/';
    url.path_ += detail::percentEncode(component, URLPart::Path);
    url.rebuild();
    return url;
}

// An absent part differs from an empty one: an empty query still writes its '?', an absent one
// writes nothing.
void URL::rebuild() {
    text_ = scheme_ + ':';
    if (authority_) text_ += "//" + *authority_;
    text_ += path_;
    if (query_) text_ += '?' + *query_;
    if (fragment_) text_ += '#' + *fragment_;
}

} // namespace platform
