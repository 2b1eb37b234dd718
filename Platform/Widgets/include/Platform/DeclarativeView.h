#pragma once

// View values of the declarative view framework that widget content is written
// in: immutable trees built from primitives (text, images, stacks, spacers,
// links) and modifiers. Every modifier returns a new value wrapping the old one,
// so the outermost modifier is the root of the tree, as the tests read it.

#include <Platform/Geometry.h>
#include <Platform/URL.h>

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::ui {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

struct Size {
    double width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct EdgeInsets {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A size offered to a view; an absent dimension asks for the view's ideal size.
struct ProposedSize {
    std::optional<double> width, height;
    friend bool operator==(const ProposedSize&, const ProposedSize&) = default;
};

enum class Edge : unsigned { top = 1, leading = 2, bottom = 4, trailing = 8 };

class EdgeSet {
public:
    constexpr EdgeSet() = default;
    constexpr EdgeSet(Edge edge) : bits_(static_cast<unsigned>(edge)) {}
    constexpr EdgeSet(std::initializer_list<Edge> edges) {
        for (Edge edge : edges) bits_ |= static_cast<unsigned>(edge);
    }
    static constexpr EdgeSet all() { return {Edge::top, Edge::leading, Edge::bottom, Edge::trailing}; }
    static constexpr EdgeSet vertical() { return {Edge::top, Edge::bottom}; }
    static constexpr EdgeSet horizontal() { return {Edge::leading, Edge::trailing}; }
    constexpr bool contains(Edge edge) const { return (bits_ & static_cast<unsigned>(edge)) != 0; }
    friend constexpr bool operator==(EdgeSet, EdgeSet) = default;

private:
    unsigned bits_ = 0;
};

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;
    static constexpr Alignment center() { return {}; }
    static constexpr Alignment leading() { return {HorizontalAlignment::leading, VerticalAlignment::center}; }
    static constexpr Alignment trailing() { return {HorizontalAlignment::trailing, VerticalAlignment::center}; }
    static constexpr Alignment top() { return {HorizontalAlignment::center, VerticalAlignment::top}; }
    static constexpr Alignment bottom() { return {HorizontalAlignment::center, VerticalAlignment::bottom}; }
    friend bool operator==(const Alignment&, const Alignment&) = default;
};

// Colours by name, and the sRGB initialiser.
struct Colors {
    static constexpr Color black{0, 0, 0, 1};
    static constexpr Color white{1, 1, 1, 1};
    static constexpr Color clear{0, 0, 0, 0};
    static constexpr Color sRGB(double red, double green, double blue, double opacity = 1) {
        return {red, green, blue, opacity};
    }
};

// Weights in the platform's order, lightest first.
enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
// The usual numeric weight: 100 for ultraLight up to 900 for black (regular 400, semibold 600).
int numericWeight(FontWeight weight);
// `standard` is the platform's default design.
enum class FontDesign { standard, serif, rounded, monospaced };

struct Font {
    double size = 17;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::standard;
    // The system font of `size` points.
    static Font system(double size, FontWeight weight = FontWeight::regular, FontDesign design = FontDesign::standard) {
        return {size, weight, design};
    }
    // What text uses when nothing sets a font.
    static Font body() { return {}; }
    friend bool operator==(const Font&, const Font&) = default;
};

enum class RoundedCornerStyle { circular, continuous };

// A rectangle with rounded corners; a plain rectangle has corner size zero.
struct RoundedRectangle {
    Size cornerSize;
    RoundedCornerStyle style = RoundedCornerStyle::continuous;
    explicit RoundedRectangle(double cornerRadius, RoundedCornerStyle cornerStyle = RoundedCornerStyle::continuous)
        : cornerSize{cornerRadius, cornerRadius}, style(cornerStyle) {}
    RoundedRectangle(Size corner, RoundedCornerStyle cornerStyle) : cornerSize(corner), style(cornerStyle) {}
    friend bool operator==(const RoundedRectangle&, const RoundedRectangle&) = default;
};

struct FillStyle {
    bool isEOFilled = false;
    bool isAntialiased = true;
    friend bool operator==(const FillStyle&, const FillStyle&) = default;
};

enum class ResizingMode { tile, stretch };
// How an aspect ratio meets the room offered: inside it (fit) or covering it (fill).
enum class AspectRatioMode { fit, fill };
enum class ContainerBackgroundPlacement { widget };

// The bounds of a flexible frame; absent bounds leave the child's own sizing in force.
struct FlexibleFrame {
    std::optional<double> minWidth{}, idealWidth{}, maxWidth{};
    std::optional<double> minHeight{}, idealHeight{}, maxHeight{};
    Alignment alignment = Alignment::center();
    friend bool operator==(const FlexibleFrame&, const FlexibleFrame&) = default;
};

// A key of the localized-string table, looked up when the text is laid out.
struct LocalizedStringKey {
    std::string key;
    LocalizedStringKey(const char* text) : key(text) {}
    LocalizedStringKey(std::string text) : key(std::move(text)) {}
    friend bool operator==(const LocalizedStringKey&, const LocalizedStringKey&) = default;
};

// What each node of a view tree holds, one `...Node` per primitive and
// modifier. Modifiers have one child, stacks any number, a link its label;
// text, images and spacers none.
struct TextNode {
    std::string content;                   // the key, or the text itself when verbatim
    bool verbatim = false;
    std::optional<std::string> tableName;  // absent: "Localizable"
};
struct NamedImageNode {
    std::string name;                          // an asset of the main bundle
    std::optional<ResizingMode> resizingMode;  // absent: not resizable
    EdgeInsets capInsets;
};
struct SpacerNode {
    std::optional<double> minLength;  // absent: the platform's default spacing
};
struct VStackNode {
    HorizontalAlignment alignment = HorizontalAlignment::center;
    std::optional<double> spacing;  // absent: the default spacing
};
struct HStackNode {
    VerticalAlignment alignment = VerticalAlignment::center;
    std::optional<double> spacing;
};
struct LinkNode {
    URL destination;
};
struct PaddingNode {
    EdgeSet edges;
    std::optional<double> length;  // absent: the default padding
};
struct FrameNode {
    std::optional<double> width, height;
    Alignment alignment;
};
struct FlexFrameNode {
    FlexibleFrame bounds;
};
struct AspectRatioNode {
    std::optional<double> ratio;  // width over height; absent: the child's own
    AspectRatioMode mode = AspectRatioMode::fit;
};
struct BackgroundNode {
    Color color;
};
struct ClipShapeNode {
    RoundedRectangle shape;
    FillStyle style;
};
struct ForegroundColorNode {
    std::optional<Color> color;
};
struct ForegroundStyleNode {
    Color style;
};
struct FontNode {
    std::optional<Font> font;
};
struct LineLimitNode {
    std::optional<int> limit;
};
struct MinimumScaleFactorNode {
    double factor = 1;
};
struct ContainerBackgroundNode {
    Color color;
    ContainerBackgroundPlacement placement = ContainerBackgroundPlacement::widget;
};

// A view value of any kind. Copies share the (immutable) tree.
class AnyView {
public:
    using Content = std::variant<TextNode, NamedImageNode, SpacerNode, VStackNode, HStackNode, LinkNode,
                                 PaddingNode, FrameNode, FlexFrameNode, AspectRatioNode, BackgroundNode,
                                 ClipShapeNode, ForegroundColorNode, ForegroundStyleNode, FontNode,
                                 LineLimitNode, MinimumScaleFactorNode, ContainerBackgroundNode>;

    explicit AnyView(Content content, std::vector<AnyView> children = {});
    // A view of our own: anything with a `body()` that gives a view.
    template <class V>
        requires(!std::derived_from<V, AnyView>) && requires(const V& view) {
            { view.body() } -> std::convertible_to<AnyView>;
        }
    AnyView(const V& view) : AnyView(AnyView(view.body())) {}

    const Content& content() const;
    const std::vector<AnyView>& children() const;
    // The `index`th child; the only one of a modifier.
    const AnyView& child(std::size_t index = 0) const { return children().at(index); }
    template <class T>
    const T* as() const {
        return std::get_if<T>(&content());
    }

    // Insets: the default padding (16 points) when no length is given.
    AnyView padding(std::optional<double> length = std::nullopt) const { return padding(EdgeSet::all(), length); }
    AnyView padding(EdgeSet edges, std::optional<double> length = std::nullopt) const;
    // A fixed frame: each given dimension is the view's size, the child is placed by `alignment`.
    AnyView frame(std::optional<double> width, std::optional<double> height,
                  Alignment alignment = Alignment::center()) const;
    AnyView frame(const FlexibleFrame& bounds) const;
    AnyView aspectRatio(std::optional<double> ratio, AspectRatioMode mode) const;
    AnyView scaledToFit() const { return aspectRatio(std::nullopt, AspectRatioMode::fit); }
    AnyView scaledToFill() const { return aspectRatio(std::nullopt, AspectRatioMode::fill); }
    AnyView background(Color color) const;
    AnyView clipShape(const RoundedRectangle& shape, FillStyle style = {}) const;
    AnyView foregroundColor(std::optional<Color> color) const;
    AnyView foregroundStyle(Color style) const;
    AnyView font(std::optional<Font> font) const;
    AnyView lineLimit(std::optional<int> limit) const;
    AnyView minimumScaleFactor(double factor) const;
    AnyView containerBackground(Color color, ContainerBackgroundPlacement placement) const;

private:
    struct Storage;
    AnyView wrapped(Content modifier) const;
    std::shared_ptr<const Storage> storage_;
};

// Text from a localized key of the main bundle, or verbatim.
class Text : public AnyView {
public:
    explicit Text(LocalizedStringKey key, std::optional<std::string> tableName = std::nullopt);
    static Text verbatim(std::string text);

private:
    explicit Text(TextNode text) : AnyView(std::move(text)) {}
};

// A named picture of the main bundle's assets, at its own size unless resizable.
class NamedImage : public AnyView {
public:
    explicit NamedImage(std::string name);
    NamedImage resizable(EdgeInsets capInsets = {}, ResizingMode mode = ResizingMode::stretch) const;

private:
    explicit NamedImage(NamedImageNode image) : AnyView(std::move(image)) {}
};

// Takes whatever room its stack has left along the stack's axis.
class Spacer : public AnyView {
public:
    explicit Spacer(std::optional<double> minLength = std::nullopt);
};

class VStack : public AnyView {
public:
    VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<AnyView> children);
    explicit VStack(std::vector<AnyView> children) : VStack(HorizontalAlignment::center, std::nullopt, std::move(children)) {}
};

class HStack : public AnyView {
public:
    HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<AnyView> children);
    explicit HStack(std::vector<AnyView> children) : HStack(VerticalAlignment::center, std::nullopt, std::move(children)) {}
};

// Opens `destination` when its label is tapped.
class Link : public AnyView {
public:
    Link(URL destination, AnyView label);
};

} // namespace platform::ui
