#pragma once

#include <Platform/URL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One `name=value` pair of a query, held decoded; `value` is absent for a bare name.
struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;

    static URLQueryItem queryItemWithName(std::string name, std::optional<std::string> value) {
        return URLQueryItem{std::move(name), std::move(value)};
    }
    friend bool operator==(const URLQueryItem&, const URLQueryItem&) = default;
};

// The parts of a URL, to be taken apart and put back together.
class URLComponents {
public:
    // Nothing for text that is not a well-formed absolute URL.
    static std::optional<URLComponents> componentsWithString(std::string_view text);

    // The query as decoded items, split at '&' and at the first '=' of each;
    // absent when the URL has no query.
    std::optional<std::vector<URLQueryItem>> queryItems() const;
    // Replaces the query: each name and value is percent-encoded so that '&',
    // '=', '+', '#', '%', blanks and non-ASCII text survive the round trip.
    // Absent removes the query.
    void setQueryItems(const std::optional<std::vector<URLQueryItem>>& items);

    std::string string() const { return url_.absoluteString(); }
    std::optional<platform::URL> URL() const { return url_; }

private:
    explicit URLComponents(platform::URL url) : url_(std::move(url)) {}
    platform::URL url_;
};

} // namespace platform
