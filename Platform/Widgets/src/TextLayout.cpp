/*
 * Fits text into a width and height with Pango, and draws the fitted lines with cairo. fitText
 * tries the full size first, then the largest smaller scale allowed, and at last cuts the text
 * with an ellipsis. Its result carries the finished lines, point size and line height, from which
 * drawText lays out each line again without wrapping. All entry points share one Engine and hold
 * its mutex for as long as they use Pango objects. That mutex is not recursive, so none of them
 * may be called while it is held.
 */
#include <Platform/TextLayout.h>

#include "TextEngine.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace platform::ui {
namespace {

constexpr const char* family = "DejaVu Sans";
constexpr const char* ellipsis = "\u2026";

struct ObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
using Layout = std::unique_ptr<PangoLayout, ObjectUnref>;

struct FontDescriptionFree {
    void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};

// The file of the system's upright, normal-width `family` face of `weight`, if it has exactly that.
std::optional<std::string> systemFontFile(int weight) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // This returns the nearest font, not necessarily the one asked for. If the family is not
    // installed the match names another, so everything that matters is compared below.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<std::string> file;
    FcChar8* foundFamily = nullptr;
    FcChar8* foundFile = nullptr;
    int foundWeight = -1, foundWidth = -1, foundSlant = -1;
    // The strings found here belong to `match`, which is why the path is copied into `file` before
    // the pattern is destroyed.
    if (FcPatternGetString(match, FC_FAMILY, 0, &foundFamily) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &foundFile) == FcResultMatch &&
        FcPatternGetInteger(match, FC_WEIGHT, 0, &foundWeight) == FcResultMatch &&
        FcPatternGetInteger(match, FC_WIDTH, 0, &foundWidth) == FcResultMatch &&
        FcPatternGetInteger(match, FC_SLANT, 0, &foundSlant) == FcResultMatch &&
        std::string_view(reinterpret_cast<const char*>(foundFamily)) == family && foundWeight == weight &&
        foundWidth == FC_WIDTH_NORMAL && foundSlant == FC_SLANT_ROMAN)
        file = reinterpret_cast<const char*>(foundFile);
    FcPatternDestroy(match);
    return file;
}

// One font map and context for the life of the process, used under a lock:
// Pango's objects are not thread-safe.
class Engine {
public:
    static Engine& shared() {
        static Engine* engine = new Engine;  // never destroyed: layouts may be drawn until exit
        return *engine;
    }

    // Taken by the callers: layout and faceName do not lock. It has to be held until the layouts
    // obtained are released too.
    std::mutex mutex;

    // Stays empty when either face is missing; layout then asks for a sans-serif fallback as well.
    const std::vector<std::string>& files() const { return files_; }

    // Sets no width, so the text breaks only at its own line breaks until the caller adds one.
    // `pointSize` is the final size, already scaled; font.size is not read here.
    Layout layout(std::string_view text, const Font& font, double pointSize) const {
        Layout layout(pango_layout_new(context_));
        std::unique_ptr<PangoFontDescription, FontDescriptionFree> description(pango_font_description_new());
        pango_font_description_set_family(description.get(), files_.empty() ? "DejaVu Sans,sans-serif" : family);
        pango_font_description_set_weight(description.get(), static_cast<PangoWeight>(numericWeight(font.weight)));
        pango_font_description_set_absolute_size(description.get(), pointSize * PANGO_SCALE);
        pango_layout_set_font_description(layout.get(), description.get());
        // Hyphens that Pango would add at breaks inside words are turned off, since they are not
        // part of the text that gets copied and measured line by line.
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
        pango_layout_set_attributes(layout.get(), attributes);
        // The layout holds its own reference by now; the attribute inserted above belongs to the
        // list.
        pango_attr_list_unref(attributes);
        pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
        return layout;
    }

    // Loads the font that the description resolves to and names that one, which can differ from
    // the family asked for. The size is dropped, so the name stands for the face alone; it is
    // empty if no font loads.
    std::string faceName(const Font& font) const {
        Layout probe = layout("", font, font.size);
        PangoFont* loaded = pango_font_map_load_font(map_, context_, pango_layout_get_font_description(probe.get()));
        if (!loaded) return {};
        std::unique_ptr<PangoFontDescription, FontDescriptionFree> described(pango_font_describe(loaded));
        g_object_unref(loaded);
        pango_font_description_unset_fields(described.get(), PANGO_FONT_MASK_SIZE);
        char* text = pango_font_description_to_string(described.get());
        std::string name(text);
        g_free(text);
        return name;
    }

private:
    Engine() {
        const auto regular = systemFontFile(FC_WEIGHT_REGULAR);
        const auto bold = systemFontFile(FC_WEIGHT_BOLD);
        map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (regular && bold) {
            // A private configuration with just these two faces: other installed
            // fonts (condensed or light cuts of the same family) never get picked.
            FcConfig* config = FcConfigCreate();
            // Only files that fontconfig accepts are recorded.
            for (const std::string* file : {&*regular, &*bold})
                if (FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file->c_str()))) files_.push_back(*file);
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), config);
            FcConfigDestroy(config);  // the font map holds its own reference
        }
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map_), 72);  // a point is a unit
        context_ = pango_font_map_create_context(map_);
        // Without hinting, and with the rounding of glyph positions off below, advances grow in
        // proportion to the size. The search in fit relies on widths that change smoothly with the
        // scale.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context_, FALSE);
        // A fixed language keeps line breaking and font choice independent of the process's
        // locale.
        pango_context_set_language(context_, pango_language_from_string("en"));
    }

    PangoFontMap* map_ = nullptr;
    PangoContext* context_ = nullptr;
    std::vector<std::string> files_;
};

double toPoints(int units) {
    return static_cast<double>(units) / PANGO_SCALE;
}

std::string trimmedEnd(std::string_view text) {
    // Text of nothing but whitespace becomes empty. Spaces left at a wrapped line's end thus count
    // neither for its width nor when it is drawn.
    const auto end = text.find_last_not_of(" \t\r\n");
    return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

// The lines of one try at one size.
struct Attempt {
    // The three vectors run in parallel, one entry for each line.
    std::vector<std::string> lines;
    std::vector<double> widths;
    std::vector<int> starts;  // byte offsets of the lines in the text
    double lineHeight = 0;
};

// Works on one text for one call, with the engine's mutex already held. Engine and style are kept
// by reference and must outlive it.
class Fitter {
public:
    Fitter(const Engine& engine, std::string_view text, const TextStyle& style, std::optional<double> width,
           std::optional<double> height)
        : engine_(engine), text_(text), style_(style), width_(width), height_(height) {}

    TextFit fit() const {
        // Keeps the scale above 0 and never enlarges the text. At exactly 1 the search is skipped,
        // as that size has just failed.
        const double minimum = std::clamp(style_.minimumScaleFactor, 0.01, 1.0);
        if (Attempt whole = attempt(1, PANGO_WRAP_WORD); fits(whole)) return result(whole, 1, false);
        if (minimum < 1) {
            Attempt smallest = attempt(minimum, PANGO_WRAP_WORD);
            if (fits(smallest)) {
                // The largest scale that still fits, to a thousandth of the size.
                double fitting = minimum, failing = 1;
                // `fitting` has been tried and fits, `failing` has not fitted, and `smallest`
                // holds the lines for `fitting`. From a minimum of 0.5 the gap halves nine times,
                // down to about 0.00098.
                while (failing - fitting > 0.001) {
                    const double middle = (fitting + failing) / 2;
                    Attempt tried = attempt(middle, PANGO_WRAP_WORD);
                    if (fits(tried)) fitting = middle, smallest = std::move(tried);
                    else failing = middle;
                }
                return result(smallest, fitting, false);
            }
        }
        return truncated(minimum);
    }

private:
    double pointSize(double scale) const { return style_.font.size * scale; }

    double measure(std::string_view line, double scale) const {
        PangoRectangle logical{};
        pango_layout_get_extents(engine_.layout(line, style_.font, pointSize(scale)).get(), nullptr, &logical);
        return toPoints(logical.width);
    }

    // Measured on a single space, so every line gets the same height whatever its glyphs, and
    // empty text still has one.
    double lineHeight(double scale) const {
        PangoRectangle logical{};
        pango_layout_get_extents(engine_.layout(" ", style_.font, pointSize(scale)).get(), nullptr, &logical);
        return toPoints(logical.height);
    }

    // Lays out the whole text at one scale and copies each line out, because the line list belongs
    // to the local layout. Start and length are byte counts, which suits substr.
    Attempt attempt(double scale, PangoWrapMode mode) const {
        Layout layout = engine_.layout(text_, style_.font, pointSize(scale));
        if (width_) {
            // A negative width would tell Pango not to wrap at all, hence the floor at 0. Widths
            // are in Pango units: 100.3 points become 102707.
            pango_layout_set_width(layout.get(), static_cast<int>(std::floor(std::max(0.0, *width_) * PANGO_SCALE)));
            pango_layout_set_wrap(layout.get(), mode);
        }
        Attempt tried;
        tried.lineHeight = lineHeight(scale);
        for (GSList* item = pango_layout_get_lines_readonly(layout.get()); item; item = item->next) {
            const auto* line = static_cast<PangoLayoutLine*>(item->data);
            tried.starts.push_back(line->start_index);
            tried.lines.push_back(trimmedEnd(text_.substr(line->start_index, line->length)));
            tried.widths.push_back(measure(tried.lines.back(), scale));
        }
        return tried;
    }

    // A missing line limit, or one that is not positive, means no limit. A height of 50 with lines
    // of 14 allows 3, and a limit of 2 lowers that to 2.
    std::size_t maxLines(double lineHeight) const {
        std::size_t lines = style_.lineLimit && *style_.lineLimit > 0 ? static_cast<std::size_t>(*style_.lineLimit)
                                                                       : static_cast<std::size_t>(-1);
        if (height_ && lineHeight > 0) {
            // The small allowance stops rounding errors from losing a line when the height is an
            // exact multiple.
            const double fitting = std::floor((*height_ + 1e-6) / lineHeight);
            // At least one line is allowed however small the height; truncated needs this to index
            // the last allowed line.
            lines = std::min(lines, static_cast<std::size_t>(std::max(1.0, fitting)));
        }
        return lines;
    }

    bool fits(const Attempt& tried) const {
        if (tried.lines.size() > maxLines(tried.lineHeight)) return false;
        if (!width_) return true;
        // Wrapping at words leaves a word wider than the limit sticking out, so the line count
        // alone does not prove a fit.
        return std::all_of(tried.widths.begin(), tried.widths.end(), [&](double w) { return w <= *width_ + 1e-6; });
    }

    TextFit result(const Attempt& tried, double scale, bool wasTruncated) const {
        TextFit fit;
        fit.lines = tried.lines;
        fit.pointSize = pointSize(scale);
        fit.scale = scale;
        fit.truncated = wasTruncated;
        fit.lineHeight = tried.lineHeight;
        double widest = 0;
        // Measured afresh because truncated replaces the last line without updating the widths.
        // The size reports the widest line, not the width offered.
        for (const std::string& line : fit.lines) widest = std::max(widest, measure(line, scale));
        fit.size = {widest, tried.lineHeight * static_cast<double>(fit.lines.size())};
        return fit;
    }

    // At the smallest size: words too long for a line break between
    // characters; what does not fit into the lines allowed ends in an ellipsis.
    TextFit truncated(double scale) const {
        Attempt tried = attempt(scale, PANGO_WRAP_WORD_CHAR);
        const std::size_t allowed = maxLines(tried.lineHeight);
        // Breaking inside words may have been enough; nothing is lost then, so the result is not
        // marked as truncated.
        if (tried.lines.size() <= allowed) return result(tried, scale, false);
        // Takes everything from the last allowed line to the end of the text, not just that line,
        // so the ellipsis goes as far right as it can. Line breaks become spaces to keep the rest
        // on one line.
        std::string rest(text_.substr(static_cast<std::size_t>(tried.starts[allowed - 1])));
        std::replace_if(rest.begin(), rest.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
        tried.lines.resize(allowed);
        tried.lines.back() = truncatedLine(rest, scale);
        return result(tried, scale, true);
    }

    // The longest beginning of `text` (whole characters) that fits with the ellipsis after it.
    std::string truncatedLine(const std::string& text, double scale) const {
        Layout layout = engine_.layout(text, style_.font, pointSize(scale));
        int count = 0;
        // There is one entry for each character and one more for the end, while the offsets needed
        // are bytes. The loop below therefore advances the index and the UTF-8 position together.
        const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(layout.get(), &count);
        std::vector<std::size_t> cuts;  // byte offsets where a character starts
        const char* start = text.c_str();
        const char* position = start;
        for (int i = 0; i < count && position <= start + text.size(); ++i) {
            // Cursor positions keep a base letter and its combining marks together.
            if (attributes[i].is_cursor_position) cuts.push_back(static_cast<std::size_t>(position - start));
            if (position == start + text.size()) break;
            position = g_utf8_next_char(position);
        }
        // Trimming first puts the ellipsis right after the last word instead of after a space.
        auto candidate = [&](std::size_t cut) { return trimmedEnd(std::string_view(text).substr(0, cut)) + ellipsis; };
        auto fitsWidth = [&](std::size_t cut) { return !width_ || measure(candidate(cut), scale) <= *width_ + 1e-6; };
        std::size_t low = 0, high = cuts.size();  // cuts[low] fits (or is the empty start), cuts[high] does not
        // With 11 cuts of which cuts[6] is the last to fit, the middles are 5, 8, 6 and 7, ending
        // at low = 6. cuts[0] is never measured, so a width too small even for the ellipsis still
        // yields the ellipsis alone.
        while (high - low > 1) {
            const std::size_t middle = (low + high) / 2;
            if (fitsWidth(cuts[middle])) low = middle;
            else high = middle;
        }
        return candidate(cuts.empty() ? 0 : cuts[low]);
    }

    const Engine& engine_;
    std::string text_;
    const TextStyle& style_;
    std::optional<double> width_, height_;
};

} // namespace

// Sizes are in points, and a missing width or height leaves that direction unbounded.
TextFit fitText(std::string_view text, const TextStyle& style, std::optional<double> width, std::optional<double> height) {
    Engine& engine = Engine::shared();
    std::lock_guard lock(engine.mutex);
    return Fitter(engine, text, style, width, height).fit();
}

std::string fontFaceName(const Font& font) {
    Engine& engine = Engine::shared();
    std::lock_guard lock(engine.mutex);
    return engine.faceName(font);
}

std::vector<std::string> fontFiles() {
    Engine& engine = Engine::shared();
    std::lock_guard lock(engine.mutex);
    return engine.files();
}

// `font` should be the one the text was fitted with, since the line breaks and size in `fit` were
// measured for it. Its own size is ignored in favour of fit.pointSize.
void detail::drawText(cairo_t* cr, const TextFit& fit, const Font& font, Point origin, const Color& color) {
    Engine& engine = Engine::shared();
    std::lock_guard lock(engine.mutex);
    cairo_save(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    for (std::size_t i = 0; i < fit.lines.size(); ++i) {
        Layout layout = engine.layout(fit.lines[i], font, fit.pointSize);
        // Pango draws a layout with its top left corner at the current point, so stepping by the
        // fitted line height reproduces the height that fit.size reports.
        cairo_move_to(cr, origin.x, origin.y + fit.lineHeight * static_cast<double>(i));
        pango_cairo_show_layout(cr, layout.get());
    }
    cairo_restore(cr);
}

} // namespace platform::ui
