/*
 * Turns the bytes of a `.strings` file into a table of keys and values, or into an error with a
 * line number. The bytes are first decoded to UTF-8 and checked, then a parser walks the text
 * once, reading a key, an optional '=' and value, and a ';' for each entry. The parser's position,
 * line and first error are shared by its methods: a helper that returns false has recorded the
 * reason, and parse() then gives up without a partial table.
 */
#include <Platform/StringsFile.h>

#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <string_view>
#include <vector>

namespace platform {
namespace {

enum class Encoding { UTF8, UTF16LE, UTF16BE };

// The text as UTF-8, or nothing when the bytes are not valid in their encoding.
std::optional<std::string> decodeText(std::span<const std::uint8_t> bytes) {
    Encoding encoding = Encoding::UTF8;
    std::size_t skip = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        skip = 3;
    } else if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        encoding = Encoding::UTF16LE, skip = 2;
    } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        encoding = Encoding::UTF16BE, skip = 2;
    } else if (bytes.size() >= 2 && bytes[0] == 0 && bytes[1] != 0) {
        encoding = Encoding::UTF16BE;  // an ASCII first character, big end first
    } else if (bytes.size() >= 2 && bytes[0] != 0 && bytes[1] == 0) {
        encoding = Encoding::UTF16LE;
    }
    bytes = bytes.subspan(skip);
    UErrorCode status = U_ZERO_ERROR;

    if (encoding == Encoding::UTF8) {
        const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Validate by converting: ICU refuses ill-formed UTF-8.
        int32_t units = 0;
        u_strFromUTF8(nullptr, 0, &units, text.data(), static_cast<int32_t>(text.size()), &status);
        // Overflow is the normal outcome of measuring with no buffer, so it is cleared; real
        // conversion errors remain.
        if (status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
        // NUL is refused because the parser's peek() uses '\0' to mean the end of the text.
        if (U_FAILURE(status) || text.find('\0') != std::string::npos) return std::nullopt;
        return text;
    }

    // UTF-16 units are two bytes long, so an odd count means a cut-off text.
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::vector<UChar> units(bytes.size() / 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
        units[i] = static_cast<UChar>(encoding == Encoding::UTF16LE ? (b << 8 | a) : (a << 8 | b));
    }
    int32_t length = 0;
    // The first call measures and the second converts. Unpaired surrogates make the first one
    // fail.
    u_strToUTF8(nullptr, 0, &length, units.data(), static_cast<int32_t>(units.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    status = U_ZERO_ERROR;
    std::string text(static_cast<std::size_t>(length), '\0');
    // The buffer has no room for ICU's terminator; that yields a warning, which U_FAILURE does not
    // count.
    u_strToUTF8(text.data(), length, nullptr, units.data(), static_cast<int32_t>(units.size()), &status);
    if (U_FAILURE(status) || text.find('\0') != std::string::npos) return std::nullopt;
    return text;
}

bool isBareWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_$+/:.-").find(c) != std::string_view::npos;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    StringsParseResult parse() {
        StringsTable table;
        for (;;) {
            if (!skipBlanks()) return failure();
            if (atEnd()) return StringsParseResult{std::move(table), {}};
            std::string key;
            if (!token(key)) return failure();
            if (!skipBlanks()) return failure();
            std::string value = key;  // `"key";` stands for `"key" = "key";`
            if (peek() == '=') {
                ++pos_;
                if (!skipBlanks() || !token(value) || !skipBlanks()) return failure();
            }
            if (peek() != ';') return fail("expected ';'"), failure();
            ++pos_;
            // A repeated key overwrites the earlier value, so the last entry wins.
            table.entries[std::move(key)] = std::move(value);
        }
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }

    bool fail(std::string reason) {
        // Keeps the first reason, which is the one closest to the cause.
        if (error_.reason.empty()) error_ = {line_, std::move(reason)};
        return false;
    }
    StringsParseResult failure() { return StringsParseResult{std::nullopt, error_}; }

    // Anything that may be a line end has to be passed through here, or be counted by hand, to
    // keep error lines right.
    void advance() {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
    }

    // Blanks, line ends and comments.
    bool skipBlanks() {
        while (!atEnd()) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                advance();
            } else if (text_.substr(pos_).starts_with("//")) {
                while (!atEnd() && peek() != '\n') advance();
            } else if (text_.substr(pos_).starts_with("/*")) {
                const std::size_t startLine = line_;
                pos_ += 2;
                while (!atEnd() && !text_.substr(pos_).starts_with("*/")) advance();
                // Reports the line where the comment began, not the end of the text.
                if (atEnd()) return line_ = startLine, fail("comment not closed");
                pos_ += 2;
            } else {
                break;
            }
        }
        return true;
    }

    bool token(std::string& out) {
        // Needed because parse() passes a value that already holds a copy of the key.
        out.clear();
        if (peek() == '"') return quoted(out);
        while (!atEnd() && isBareWordChar(peek())) out += text_[pos_++];
        // An empty bare word is an error; an empty quoted string is fine and has returned above.
        return !out.empty() || fail(atEnd() ? "unexpected end of text" : "expected a quoted string");
    }

    bool quoted(std::string& out) {
        const std::size_t startLine = line_;
        ++pos_;
        for (;;) {
            if (atEnd()) return line_ = startLine, fail("string not closed");
            const char c = peek();
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c != '\\') {
                out += c;
                advance();
                continue;
            }
            ++pos_;
            // escape() reads a character without checking for the end, so a trailing backslash
            // must be caught here.
            if (atEnd()) return fail("string not closed");
            if (!escape(out)) return false;
        }
    }

    bool escape(std::string& out) {
        const char c = text_[pos_++];
        switch (c) {
        case 'a': out += '\a'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'v': out += '\v'; return true;
        case 'U':
        case 'u': return unicodeEscape(out);
        // A backslash before a line end keeps the line end in the string; the line is counted here
        // because advance() was bypassed.
        case '\n': ++line_; out += '\n'; return true;
        default: break;
        }
        if (c >= '0' && c <= '7') {
            UChar32 code = c - '0';
            // Up to three octal digits name a code point, not a raw byte: \351 is 3*64 + 5*8 + 1 =
            // 233, stored as the two UTF-8 bytes C3 A9.
            for (int i = 0; i < 2 && peek() >= '0' && peek() <= '7'; ++i) code = code * 8 + (text_[pos_++] - '0');
            if (code == 0) return fail("a NUL character cannot be held");
            return appendCodePoint(out, code);
        }
        out += c;  // \" \\ \' and any other character stand for themselves
        return true;
    }

    bool hex4(UChar32& unit) {
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            // At the end of the text peek() gives '\0', which is no hex digit, so a short escape
            // fails without reading past the end.
            const int digit = hexDigit(peek());
            if (digit < 0) return fail("\\u needs four hex digits");
            unit = unit * 16 + digit;
            ++pos_;
        }
        return true;
    }

    // \uXXXX is a UTF-16 unit; a high surrogate must be followed by \uXXXX of a low one.
    bool unicodeEscape(std::string& out) {
        UChar32 unit = 0;
        if (!hex4(unit)) return false;
        if (U16_IS_LEAD(unit)) {
            UChar32 trail = 0;
            if (!(text_.substr(pos_).starts_with("\\u") || text_.substr(pos_).starts_with("\\U")))
                return fail("unpaired surrogate");
            pos_ += 2;
            if (!hex4(trail)) return false;
            if (!U16_IS_TRAIL(trail)) return fail("unpaired surrogate");
            return appendCodePoint(out, U16_GET_SUPPLEMENTARY(unit, trail));
        }
        if (U16_IS_TRAIL(unit)) return fail("unpaired surrogate");
        if (unit == 0) return fail("a NUL character cannot be held");
        return appendCodePoint(out, unit);
    }

    // The macro does no checking; callers must have ruled out NUL and lone surrogates.
    static bool appendCodePoint(std::string& out, UChar32 code) {
        char buffer[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(buffer, length, code);
        out.append(buffer, static_cast<std::size_t>(length));
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    StringsParseError error_;
};

} // namespace

StringsParseResult parseStringsFile(std::span<const std::uint8_t> bytes) {
    const std::optional<std::string> text = decodeText(bytes);
    if (!text) return StringsParseResult{std::nullopt, {1, "not valid UTF-8 or UTF-16 text"}};
    return Parser(*text).parse();
}

} // namespace platform
