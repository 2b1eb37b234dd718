/*
 * Checks that URLs and query strings survive a trip through their escaped text form. File paths go
 * from plain text to an escaped URL and back through the parser; query items go through
 * URLComponents, its string and a second parse. Table rows also give the exact escaped text, so an
 * encoder and a decoder that are wrong in the same way still fail.
 */
#include <Platform/URL.h>
#include <Platform/URLComponents.h>

#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(URL, FilePathsAreEscapedAndDecodedBack) {
    struct Case {
        const char* path;
        const char* expectedString;
        const char* lastComponent;
        // Differs from path just for "/tmp/dir/": the trailing slash stays in the URL text, but
        // path() drops it, while the root keeps its own.
        const char* decodedPath;
    };
    const Case cases[] = {
        {"/tmp/a.jpg", "file:///tmp/a.jpg", "a.jpg", "/tmp/a.jpg"},
        {"/tmp/with space/ü.png", "file:///tmp/with%20space/%C3%BC.png", "ü.png", "/tmp/with space/ü.png"},
        {"/tmp/100%?#.jpg", "file:///tmp/100%25%3F%23.jpg", "100%?#.jpg", "/tmp/100%?#.jpg"},
        {"/tmp/dir/", "file:///tmp/dir/", "dir", "/tmp/dir"},
        {"/", "file:///", "/", "/"},
    };
    for (const Case& c : cases) {
        const URL url = URL::fileURLWithPath(c.path);
        EXPECT_EQ(url.absoluteString(), c.expectedString) << c.path;
        EXPECT_TRUE(url.isFileURL());
        EXPECT_EQ(url.lastPathComponent(), c.lastComponent) << c.path;
        const auto reparsed = URL::URLWithString(url.absoluteString());
        ASSERT_TRUE(reparsed) << c.path;
        EXPECT_EQ(reparsed->path(), c.decodedPath);
    }
}

TEST(URL, ParsingRejectsWhatIsNotAnAbsoluteURL) {
    // In turn: empty text, no scheme, an empty scheme, a scheme starting with a digit, a raw
    // space, a cut-off escape, an escape that is not hex, and raw non-ASCII bytes, which would
    // have to come in as %C3%BC.
    for (const char* text : {"", "no-scheme", ":nothing", "1abc:/x", "file:///a b", "file:///a%2", "file:///a%zz",
                             "http://host/\xC3\xBC"}) {
        EXPECT_FALSE(URL::URLWithString(text)) << text;
    }
    const auto web = URL::URLWithString("HTTPS://example.com/pics/a.jpg?x=1#top");
    ASSERT_TRUE(web);
    EXPECT_FALSE(web->isFileURL());
    EXPECT_EQ(web->path(), "/pics/a.jpg");
    // The scheme is matched without regard to case.
    EXPECT_TRUE(URL::URLWithString("FILE:///x")->isFileURL());
}

TEST(URL, AppendingAComponentEscapesIt) {
    const URL directory = URL::fileURLWithPath("/data/group/");
    EXPECT_EQ(directory.URLByAppendingPathComponent("PhotosExtension").absoluteString(),
              "file:///data/group/PhotosExtension");
    // The base has no trailing slash here, so one is put in between; the directory above ends in
    // one and gets no second.
    const URL file = URL::fileURLWithPath("/data").URLByAppendingPathComponent("a b#?.jpg");
    EXPECT_EQ(file.absoluteString(), "file:///data/a%20b%23%3F.jpg");
    EXPECT_EQ(file.lastPathComponent(), "a b#?.jpg");
}

TEST(URLComponents, QueryItemsAreEncodedSoThatTheyRoundTrip) {
    struct Case {
        std::vector<URLQueryItem> items;
        // A name without a value is written without "=", an empty value keeps it, so nullopt and
        // "" read back as different items. "+" becomes %2B, while "/" and "?" may stand raw in a
        // query.
        const char* expected;
    };
    const Case cases[] = {
        {{{"target", "batch"}}, "tovrascheme://extension?target=batch"},
        {{{"target", "editor"}}, "tovrascheme://extension?target=editor"},
        {{{"a&b", "c=d"}, {"plus", "1+1"}}, "tovrascheme://extension?a%26b=c%3Dd&plus=1%2B1"},
        {{{"q", "x y#z%"}, {"flag", std::nullopt}}, "tovrascheme://extension?q=x%20y%23z%25&flag"},
        {{{"name", "Ärger/?"}}, "tovrascheme://extension?name=%C3%84rger/?"},
        {{{"", ""}, {"b", ""}}, "tovrascheme://extension?=&b="},
    };
    for (const Case& c : cases) {
        auto components = URLComponents::componentsWithString("tovrascheme://extension");
        ASSERT_TRUE(components);
        components->setQueryItems(c.items);
        EXPECT_EQ(components->string(), c.expected);
        const auto url = components->URL();
        ASSERT_TRUE(url);
        const auto reread = URLComponents::componentsWithString(url->absoluteString());
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->queryItems(), c.items) << c.expected;
    }
}

TEST(URLComponents, ReplacingOrRemovingTheQuery) {
    auto components = URLComponents::componentsWithString("tovrascheme://extension?old=1#frag");
    ASSERT_TRUE(components);
    components->setQueryItems(std::vector{URLQueryItem::queryItemWithName("target", "batch")});
    EXPECT_EQ(components->string(), "tovrascheme://extension?target=batch#frag");
    // nullopt takes the "?" away along with the items, and the fragment stays.
    components->setQueryItems(std::nullopt);
    EXPECT_EQ(components->string(), "tovrascheme://extension#frag");
    EXPECT_FALSE(components->queryItems());
    EXPECT_FALSE(URLComponents::componentsWithString("not a url"));
}

} // namespace
