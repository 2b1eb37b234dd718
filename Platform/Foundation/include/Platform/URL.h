#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An absolute URL, kept in its percent-encoded form. Paths handed in as text
// are encoded here; `path()` and `lastPathComponent()` hand them back decoded.
class URL {
public:
    // Nothing for text that is not an absolute URL (no scheme, a character that
    // must be escaped, a broken percent escape).
    static std::optional<URL> URLWithString(std::string_view text);
    // A file URL for a path; a relative path is taken against the working directory.
    static URL fileURLWithPath(std::string_view path);

    const std::string& absoluteString() const { return text_; }
    const std::string& scheme() const { return scheme_; }
    bool isFileURL() const;
    // The decoded path without a trailing slash ("/" stays "/").
    std::string path() const;
    // The last element of `path()`: "" for an empty path, "/" for the root.
    std::string lastPathComponent() const;
    // This URL with one more path element; characters a path may not hold are escaped.
    URL URLByAppendingPathComponent(std::string_view component) const;

    friend bool operator==(const URL& a, const URL& b) { return a.text_ == b.text_; }

private:
    URL() = default;
    void rebuild();

    std::string text_;
    std::string scheme_;
    std::optional<std::string> authority_;
    std::string path_;  // percent-encoded
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;

    friend class URLComponents;
};

} // namespace platform
