/*
 * Reads and replaces the query of a URL as a list of name and value pairs. It works directly on
 * the encoded query inside the wrapped URL: reading splits first and decodes each piece after,
 * writing encodes each piece and then joins.
 */
#include <Platform/URLComponents.h>

#include "PercentEncoding.h"

namespace platform {

using detail::URLPart;

std::optional<URLComponents> URLComponents::componentsWithString(std::string_view text) {
    auto url = URL::URLWithString(text);
    if (!url) return std::nullopt;
    return URLComponents(std::move(*url));
}

std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
    if (!url_.query_) return std::nullopt;
    std::vector<URLQueryItem> items;
    const std::string& query = *url_.query_;
    std::size_t start = 0;
    // Runs up to and including the size, since a start equal to it means an empty last piece. For
    // "a=1" the end is 3 and the next start 4, which stops the loop.
    while (start <= query.size()) {
        const auto end = std::min(query.find('&', start), query.size());
        const std::string_view piece = std::string_view(query).substr(start, end - start);
        if (!piece.empty()) {
            // Only the first '=' separates, so "a=b=c" has the value "b=c". "a" has no value,
            // while "a=" has an empty one.
            const auto equals = piece.find('=');
            const std::string_view name = piece.substr(0, equals);
            URLQueryItem item{detail::percentDecode(name).value_or(std::string(name)), std::nullopt};
            if (equals != std::string_view::npos) {
                const std::string_view value = piece.substr(equals + 1);
                item.value = detail::percentDecode(value).value_or(std::string(value));
            }
            items.push_back(std::move(item));
        }
        start = end + 1;
    }
    return items;
}

// No list removes the query altogether; an empty list leaves an empty query, whose '?' stays in
// the text.
void URLComponents::setQueryItems(const std::optional<std::vector<URLQueryItem>>& items) {
    if (!items) {
        url_.query_.reset();
    } else {
        std::string query;
        bool first = true;
        for (const URLQueryItem& item : *items) {
            if (!first) query += '&';
            first = false;
            query += detail::percentEncode(item.name, URLPart::QueryItem);
            if (item.value) query += '=' + detail::percentEncode(*item.value, URLPart::QueryItem);
        }
        url_.query_ = std::move(query);
    }
    url_.rebuild();
}

} // namespace platform
