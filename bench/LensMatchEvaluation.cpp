// How often each way of turning a shot's names into a database lens gets the
// labelled set right (tests/Lenticor/data/lens-names.tsv), on lensfun's
// installed database, and how long each takes per name.
//
// Every method is asked the same names in the same run:
//   ours-specified  LTLenticor::findLensWithLensMaker(lens maker, lens model), on
//                   an archive imported from the database with LensfunImport;
//   lensfun-strict  lfDatabase::FindLenses(camera, lens maker, lens model), the
//                   camera being the first FindCamerasExt(camera maker, model);
//   lensfun-loose   the same with LF_SEARCH_LOOSE.
// A method is one entry of kMethods: it sees the whole row (camera, lens names,
// focal length, f-number), so a matcher that uses the shot joins as one more.
//
// A row is right when the answer is the expected lens, or no lens for a row the
// database does not hold ("-"); any lens for such a row is a false lens, which
// would put another lens's corrections on the picture. Lenses are compared by
// maker and model with surrounding blanks trimmed, as the import stores them
// (the database holds one model ending in a space).
//
// Time: warm, per name, the median of --passes passes over the whole set, the
// methods taking turns within each pass. lensfun has its database loaded once;
// ours reads the archive afresh on every call, as it does in use.
//
//   lenticor_match_evaluation [TSV] [LENSFUN_DB_DIR] [--misses METHOD]... [--json FILE] [--passes N]

#include <Common/PrintableText.h>
#include <Common/ScratchDirectory.h>
#include <LensfunImport/LensfunImport.h>
#include <Lenticor/LTCatalogueContext.h>
#include <Lenticor/LTLensMatcher.h>
#include <Lenticor/LTLenticor.h>

#include <lensfun.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Scores several lens lookups against a labelled table, then times them. main reads the table,
// imports lensfun's database, writes it as an archive with a companion, opens the matcher on these
// and loads the same directory into lensfun. Each entry of kMethods then answers the whole table
// once for its verdicts and again in each timed pass. Rows, answers and verdicts share one index,
// and results[m] belongs to kMethods[m]; the printing and the JSON rely on both. A bad command
// line or table exits with 2, a later failure with 1.
constexpr const char* kProgram = "lenticor_match_evaluation";
// Compared as a whole line, so the columns must stand in exactly this order; readLabelledSet then
// takes the fields by position, 0 to 8.
constexpr std::string_view kHeader =
    "camera_maker\tcamera_model\tlens_maker\tlens_model\tfocal_mm\tf_number\texpected_maker\texpected_model\tnote";

// Equality is byte for byte, case included. Both the expected name and the answers pass through
// catalogueName first, so that outer blanks can't make them differ.
struct LensName {
    std::string maker;
    std::string model;
    friend bool operator==(const LensName&, const LensName&) = default;
};

struct Row {
    // Counted from 1 over all lines of the file, comments and blank ones included, so that a
    // reported miss can be found in an editor.
    std::size_t line = 0;
    std::string cameraMaker;
    std::string cameraModel;
    std::string lensMaker;
    std::string lensModel;
    double focalMm = 0;
    double fNumber = 0;
    std::optional<LensName> expected; // nothing: the database holds no such lens
    std::string note;
};

// Returns a view into the caller's text, which must outlive it. A text of blanks only becomes
// empty; the empty() tests come first because front() and back() are undefined on an empty view.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A database lens as the archive keeps its names, so that every method's
// answer and the expected entry compare alike.
LensName catalogueName(std::string_view maker, std::string_view model) {
    return {std::string(trimmed(maker)), std::string(trimmed(model))};
}

// Keeps empty fields, so that positions stay fixed: "a", tab, tab, "b" gives three fields with an
// empty one in the middle.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    // The text after the last tab counts even when empty, so a row with an empty note still has
    // its nine fields.
    fields.push_back(line.substr(start));
    return fields;
}

// The whole text has to be the number: "50" passes, while "50mm" stops before the end and an empty
// field fails. Negative values are refused too. from_chars ignores the locale, so the decimal sign
// is a point on any system.
std::optional<double> parsedNumber(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

struct LabelledSet {
    std::vector<Row> rows;
    std::string problem; // why the set could not be read; empty when it was
};

// Stops at the first malformed line and returns no rows with the problem, so that a half-read
// table is not scored. A table with a header but no rows is a problem too, which lets main divide
// by the row count.
LabelledSet readLabelledSet(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return {{}, "cannot read " + path.string()};
    LabelledSet set;
    bool headerSeen = false;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        // getline removes only the newline; on a file with CRLF line ends the leftover carriage
        // return would spoil the header comparison and the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Skipped lines still advance number, which keeps the reported line numbers true to the
        // file.
        if (line.empty() || line.front() == '#') continue;
        const std::string where = path.string() + ":" + std::to_string(number) + ": ";
        // The first line that is neither blank nor a comment has to be the header.
        if (!headerSeen) {
            if (line != kHeader) return {{}, where + "the header is not the expected column list"};
            headerSeen = true;
            continue;
        }
        const std::vector<std::string> fields = splitTabs(line);
        if (fields.size() != 9) return {{}, where + std::to_string(fields.size()) + " fields, not 9"};
        const auto focal = parsedNumber(fields[4]);
        const auto fNumber = parsedNumber(fields[5]);
        if (!focal || !fNumber) return {{}, where + "focal_mm and f_number must be numbers"};
        const bool absent = fields[6] == "-" && fields[7] == "-";
        if (!absent && (fields[6] == "-" || fields[7] == "-"))
            return {{}, where + "a lens the database lacks is \"-\" in both expected columns"};
        Row row{number, fields[0], fields[1], fields[2], fields[3], *focal, *fNumber, std::nullopt, fields[8]};
        // Trimmed the same way as the answers; otherwise a blank at the end of either would count
        // as a wrong lens.
        if (!absent) row.expected = catalogueName(fields[6], fields[7]);
        set.rows.push_back(std::move(row));
    }
    if (!headerSeen) return {{}, path.string() + ": no header line"};
    if (set.rows.empty()) return {{}, path.string() + ": no rows"};
    return set;
}

// lensfun's result lists are freed with lf_free; the objects they point at
// belong to the database.
struct FreeWithLensfun {
    template <typename Pointer>
    void operator()(Pointer* list) const { lf_free(static_cast<void*>(list)); }
};
// A list may be null when nothing was found. unique_ptr doesn't call the deleter then, but code
// that reads the list has to test it before looking at the first entry.
template <typename Object>
using LensfunList = std::unique_ptr<const Object*[], FreeWithLensfun>;

// main fills this step by step and the methods see it as const. The matcher starts out empty
// because it can be opened only after the archive and its companion have been written.
struct Catalogues {
    LTLenticor ours;
    lfDatabase lensfun;
    std::optional<LTLensMatcher> matcher;  // opened once, as a program keeps it
};

using Answer = std::optional<LensName>;

// An empty field of the set is a tag the file lacks, not an empty name.
std::optional<std::string> givenOrAbsent(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// Uses the two lens names alone; the row's camera, focal length and f-number play no part in this
// answer.
Answer askOursSpecified(const Catalogues& catalogues, const Row& row) {
    const std::optional<LTLens> lens =
        catalogues.ours.findLensWithLensMaker(givenOrAbsent(row.lensMaker), givenOrAbsent(row.lensModel));
    if (!lens) return std::nullopt;
    return catalogueName(lens->maker().value_or(""), lens->model().value_or(""));
}

// The values are matched to LTShot's fields by position, so their order matters. The casts are
// needed because brace initialisation refuses an implicit narrowing from double to float.
LTShot shotOf(const Row& row) {
    return {row.cameraMaker, row.cameraModel, row.lensMaker, row.lensModel, static_cast<float>(row.focalMm),
            static_cast<float>(row.fNumber)};
}

// A matched lens without a maker or model gives an empty string there, so it still counts as an
// answer and not as no lens.
Answer answerOf(const LTMatchResult& result) {
    if (!result.match) return std::nullopt;
    return catalogueName(result.match->lens.maker().value_or(""), result.match->lens.model().value_or(""));
}

Answer askOursMatch(const Catalogues& catalogues, const Row& row) {
    return catalogues.matcher ? answerOf(catalogues.matcher->match(shotOf(row))) : std::nullopt;
}

// The same with the archive and its companion opened for the one name.
Answer askOursMatchCold(const Catalogues& catalogues, const Row& row) {
    // Opened inside the call, so the opening is part of the time measured for each name; the gap
    // to ours-match shows what it costs.
    const auto matcher = LTLensMatcher::open(*catalogues.ours.lcpFile());
    return matcher ? answerOf(matcher->match(shotOf(row))) : std::nullopt;
}

// An lfMLstr begins with its untranslated text, the name the database file
// gives without a lang attribute.
Answer askLensfun(const lfDatabase& database, const Row& row, int searchFlags) {
    // Only the first camera found is used. When the body is unknown the pointer stays null, and
    // the lens search runs without a camera.
    const LensfunList<lfCamera> cameras(database.FindCamerasExt(row.cameraMaker.c_str(), row.cameraModel.c_str()));
    const lfCamera* camera = cameras ? cameras[0] : nullptr;
    // An empty lens maker goes in as null, which lensfun takes as not known; an empty string would
    // be a name to compare.
    const LensfunList<lfLens> lenses(database.FindLenses(
        camera, row.lensMaker.empty() ? nullptr : row.lensMaker.c_str(), row.lensModel.c_str(), searchFlags));
    // lensfun ends its lists with a null pointer, so a list whose first entry is null is as empty
    // as a null list.
    if (!lenses || !lenses[0]) return std::nullopt;
    // lensfun orders the list by score, best first, so the first entry is its answer.
    const lfLens& best = *lenses[0];
    return catalogueName(best.Maker ? best.Maker : "", best.Model ? best.Model : "");
}

// This function and the next fix the search flags, which gives both the plain signature that
// Method::ask needs.
Answer askLensfunStrict(const Catalogues& catalogues, const Row& row) { return askLensfun(catalogues.lensfun, row, 0); }
Answer askLensfunLoose(const Catalogues& catalogues, const Row& row) {
    return askLensfun(catalogues.lensfun, row, LF_SEARCH_LOOSE);
}

// ask is a plain function pointer, so a method keeps no state of its own: what it needs has to be
// in Catalogues or in the row.
struct Method {
    std::string_view name;  // what --misses and the JSON summary call it
    std::string_view side;  // "ours" or "peer", for the benchmark table
    std::string_view what;
    Answer (*ask)(const Catalogues&, const Row&);
};

// The order here is the order of the results, of the printed rows and columns, and of the JSON.
// Names must be unique, since --misses looks methods up by name, and shorter than 16 characters,
// or they run into the next column of the summary.
constexpr Method kMethods[] = {
    {"ours-match", "ours", "LTLensMatcher::match(shot), archive opened once", askOursMatch},
    {"ours-match-cold", "ours", "LTLensMatcher::open(archive) then match(shot), per name", askOursMatchCold},
    {"ours-specified", "ours", "findLensWithLensMaker(lens maker, lens model)", askOursSpecified},
    {"lensfun-strict", "peer", "lfDatabase::FindLenses(camera, lens maker, lens model)", askLensfunStrict},
    {"lensfun-loose", "peer", "lfDatabase::FindLenses(..., LF_SEARCH_LOOSE)", askLensfunLoose},
};

// kRight covers two cases: the expected lens, and no answer for a row marked "-".
enum class Verdict { kRight, kWrongLens, kNoLens, kFalseLens };

// The two questions are asked in this order because a row without an expected lens can only be
// right or a false lens. For a held row, silence is kNoLens and any other name is kWrongLens, even
// if only the maker differs.
Verdict verdictOf(const Row& row, const Answer& answer) {
    if (!row.expected) return answer ? Verdict::kFalseLens : Verdict::kRight;
    if (!answer) return Verdict::kNoLens;
    return *answer == *row.expected ? Verdict::kRight : Verdict::kWrongLens;
}

// Rows grouped by the first word of the camera's Make, case folded, so that
// "LEICA CAMERA AG" and "Leica Camera AG" count together.
std::string makerKey(const std::string& cameraMaker) {
    // Without a space, find returns npos and substr keeps the whole name. "LEICA CAMERA AG" gives
    // "leica"; an empty maker gives an empty key and so a group of its own.
    std::string key = cameraMaker.substr(0, cameraMaker.find(' '));
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes outside ASCII.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

// The numbers in rows are indices into the labelled rows, and so into a Result's answers and
// verdicts as well.
struct MakerGroup {
    std::string key;
    std::string shown; // the first word as the set first spells it
    std::vector<std::size_t> rows;
};

// Groups come out in the order in which their makers first appear in the table, and each row lands
// in exactly one group.
std::vector<MakerGroup> groupByMaker(const std::vector<Row>& rows) {
    std::vector<MakerGroup> groups;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const std::string key = makerKey(rows[index].cameraMaker);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const MakerGroup& g) { return g.key == key; });
        if (group == groups.end()) {
            const std::string& maker = rows[index].cameraMaker;
            groups.push_back({key, maker.substr(0, maker.find(' ')), {}});
            // push_back may move the elements and leaves the old end iterator invalid, so the
            // iterator is taken anew before it is used.
            group = std::prev(groups.end());
        }
        group->rows.push_back(index);
    }
    return groups;
}

// Each row adds to exactly one of right, falseLenses, wrongLenses and noLens, so these four sum to
// the number of rows. rightHeld is a part of right, not a fifth case.
struct Score {
    std::size_t right = 0;
    std::size_t rightHeld = 0;  // right among the rows the database holds
    std::size_t falseLenses = 0;
    std::size_t wrongLenses = 0; // another lens for a row the database holds
    std::size_t noLens = 0;      // no lens for a row the database holds
};

// scoreMethod fills the answers, verdicts and score. The times are added later by main, and
// secondsPerName is only meaningful once all passes are done.
struct Result {
    std::vector<Answer> answers; // one per row
    std::vector<Verdict> verdicts;
    Score score;
    // One total per timed pass, for the whole table, in the order the passes ran.
    std::vector<double> passSeconds;
    double secondsPerName = 0;
};

std::size_t rightAmong(const std::vector<std::size_t>& rowIndices, const Result& result) {
    return static_cast<std::size_t>(std::count_if(rowIndices.begin(), rowIndices.end(), [&](std::size_t index) {
        return result.verdicts[index] == Verdict::kRight;
    }));
}

// Asks each row once, untimed. Apart from the verdicts, this run warms the caches for the timed
// passes that follow, so it has to come before them.
Result scoreMethod(const Method& method, const Catalogues& catalogues, const std::vector<Row>& rows) {
    Result result;
    for (const Row& row : rows) {
        Answer answer = method.ask(catalogues, row);
        const Verdict verdict = verdictOf(row, answer);
        result.score.right += verdict == Verdict::kRight;
        // A right answer to a "-" row is left out here, which makes the count comparable with the
        // number of held rows.
        result.score.rightHeld += verdict == Verdict::kRight && row.expected;
        result.score.falseLenses += verdict == Verdict::kFalseLens;
        result.score.wrongLenses += verdict == Verdict::kWrongLens;
        result.score.noLens += verdict == Verdict::kNoLens;
        // Moved only after verdictOf has read the answer; the order of these steps matters.
        result.answers.push_back(std::move(answer));
        result.verdicts.push_back(verdict);
    }
    return result;
}

// One pass over the set; the count of lenses answered keeps the calls' results in use.
double passSeconds(const Method& method, const Catalogues& catalogues, const std::vector<Row>& rows,
                   std::size_t& answered) {
    // The time includes turning the answer into trimmed, copied names, a cost that each of the
    // methods bears.
    const auto start = std::chrono::steady_clock::now();
    for (const Row& row : rows) answered += method.ask(catalogues, row).has_value();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The camera lookup both lensfun methods start with, alone: how much of their
// time goes to finding the body rather than the lens.
double cameraLookupPassSeconds(const lfDatabase& database, const std::vector<Row>& rows, std::size_t& answered) {
    // Makes the same FindCamerasExt call as askLensfun; if that call changes, this one has to
    // follow, or the time shown as its share would be wrong.
    const auto start = std::chrono::steady_clock::now();
    for (const Row& row : rows) {
        const LensfunList<lfCamera> cameras(database.FindCamerasExt(row.cameraMaker.c_str(), row.cameraModel.c_str()));
        answered += cameras && cameras[0];
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy, because the caller's passes are written to the JSON in the order they ran.
// Five values give the one at index 2, four the mean of those at 1 and 2. There must be at least
// one value, which the check on --passes ensures.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// 45 of 60 gives "75.0%". A whole of zero, as when the table holds no lens of the database, gives
// "0.0%" and not a division by zero.
std::string percent(std::size_t part, std::size_t whole) {
    const double share = whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", share);
    return text;
}

// Input is in seconds, output in millionths without a unit: 0.0000125 gives "12.5".
std::string microseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds * 1e6);
    return text;
}

std::string fraction(std::size_t part, std::size_t whole) {
    return std::to_string(part) + "/" + std::to_string(whole);
}

// A text that is already as wide or wider stays whole, without a separating blank. The width
// counts bytes, so a name with characters outside ASCII can shift its line.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string shownName(const std::optional<LensName>& lens) {
    if (!lens) return "no lens";
    std::string text = "\"";
    text.append(common::printableText(lens->maker)).append("\" / \"").append(common::printableText(lens->model));
    return text.append("\"");
}

// held is the number of rows with an expected lens. results must have one entry per method, in the
// order of kMethods.
void printSummary(const std::vector<Row>& rows, std::size_t held, const std::vector<Result>& results,
                  double cameraLookupSecondsPerName, std::size_t passes) {
    std::cout << '\n'
              << padded("method", 16) << padded("right", 10) << padded("% right", 9) << padded("right of held", 20)
              << padded("false lenses", 14) << padded("wrong lens", 12) << padded("no lens", 9) << "us per name\n";
    // A false lens can arise only on these rows, so they are its denominator: with 20 absent rows,
    // three false lenses read "3/20".
    const std::size_t absent = rows.size() - held;
    for (std::size_t m = 0; m < std::size(kMethods); ++m) {
        const Score& s = results[m].score;
        std::cout << padded(std::string(kMethods[m].name), 16) << padded(fraction(s.right, rows.size()), 10)
                  << padded(percent(s.right, rows.size()), 9)
                  << padded(fraction(s.rightHeld, held) + " " + percent(s.rightHeld, held), 20)
                  << padded(fraction(s.falseLenses, absent), 14) << padded(std::to_string(s.wrongLenses), 12)
                  << padded(std::to_string(s.noLens), 9) << microseconds(results[m].secondsPerName) << '\n';
    }
    std::cout << "(time: warm, median of " << passes << " passes over the " << rows.size()
              << " rows; lensfun's camera lookup alone, FindCamerasExt, takes "
              << microseconds(cameraLookupSecondsPerName) << " us of it)\n";
    for (const Method& method : kMethods)
        std::cout << "  " << padded(std::string(method.name), 16) << method.what << '\n';

    std::string header = padded("maker", 20);
    for (const Method& method : kMethods) header += padded(std::string(method.name), 16);
    // trimmed removes the padding after the last column, so the lines don't end in blanks.
    std::cout << "\nright per camera maker (first word of Make)\n" << trimmed(header) << '\n';
    for (const MakerGroup& group : groupByMaker(rows)) {
        std::string line = padded(group.shown + " (" + std::to_string(group.rows.size()) + ")", 20);
        // Runs through the results in the order of kMethods, which puts each share below its
        // method's name in the header.
        for (const Result& result : results) {
            const std::size_t right = rightAmong(group.rows, result);
            line += padded(fraction(right, group.rows.size()) + " " + percent(right, group.rows.size()), 16);
        }
        std::cout << trimmed(line) << '\n';
    }
}

// Works from the stored answers and asks no method again, so the list shows exactly what was
// scored.
void printMisses(const Method& method, const Result& result, const std::vector<Row>& rows) {
    std::cout << "\nrows " << method.name << " gets wrong: "
              << rows.size() - result.score.right << '\n';
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Verdict verdict = result.verdicts[index];
        if (verdict == Verdict::kRight) continue;
        const Row& row = rows[index];
        // Right rows were skipped above, so the last branch is left with kWrongLens alone.
        const char* kind = verdict == Verdict::kFalseLens ? "false lens"
                           : verdict == Verdict::kNoLens  ? "no lens"
                                                          : "wrong lens";
        std::cout << "line " << row.line << ", " << kind << ": camera \"" << common::printableText(row.cameraMaker)
                  << "\" / \"" << common::printableText(row.cameraModel) << "\", lens \""
                  << common::printableText(row.lensMaker) << "\" / \"" << common::printableText(row.lensModel)
                  << "\"\n    expected " << shownName(row.expected) << "\n    answer   "
                  << shownName(result.answers[index]) << '\n';
    }
}

// Carries the figures of the printed summary as raw numbers, and each pass's time next to the
// median, so that the spread between passes can be seen.
nlohmann::json summaryJson(const fs::path& tsv, const fs::path& database, const std::vector<Row>& rows,
                           std::size_t held, const std::vector<Result>& results, double cameraLookupSecondsPerName,
                           std::size_t passes) {
    nlohmann::json methods = nlohmann::json::array();
    // Grouping depends on the rows alone, so it is done once and shared by all methods.
    const std::vector<MakerGroup> groups = groupByMaker(rows);
    for (std::size_t m = 0; m < std::size(kMethods); ++m) {
        const Score& s = results[m].score;
        nlohmann::json byMaker = nlohmann::json::array();
        for (const MakerGroup& group : groups) {
            const std::size_t right = rightAmong(group.rows, results[m]);
            byMaker.push_back({{"maker", group.shown}, {"rows", group.rows.size()}, {"right", right}});
        }
        methods.push_back({{"name", kMethods[m].name},
                           {"side", kMethods[m].side},
                           {"what", kMethods[m].what},
                           {"right", s.right},
                           {"rightHeld", s.rightHeld},
                           {"falseLenses", s.falseLenses},
                           {"wrongLenses", s.wrongLenses},
                           {"noLens", s.noLens},
                           {"secondsPerName", results[m].secondsPerName},
                           {"passSeconds", results[m].passSeconds},
                           {"byMaker", byMaker}});
    }
    return {{"set", tsv.string()},
            {"database", database.string()},
            {"rows", rows.size()},
            {"held", held},
            {"absent", rows.size() - held},
            {"passes", passes},
            {"lensfunCameraLookupSecondsPerName", cameraLookupSecondsPerName},
            {"methods", methods}};
}

struct Options {
    fs::path tsv = LENS_NAMES_TSV;
    fs::path database = lenticor::import::kDefaultLensfunDirectory;
    std::vector<std::string> misses;
    std::optional<fs::path> json;
    // printUsage spells out this 5 in its text, so a change here needs one there.
    std::size_t passes = 5;
    bool help = false;
};

void printUsage(std::ostream& out) {
    out << "usage: " << kProgram << " [TSV] [LENSFUN_DB_DIR] [--misses METHOD]... [--json FILE] [--passes N]\n"
        << "  TSV             the labelled set (default: " << LENS_NAMES_TSV << ")\n"
        << "  LENSFUN_DB_DIR  lensfun's database (default: " << lenticor::import::kDefaultLensfunDirectory.string()
        << ")\n"
        << "  --misses METHOD list the rows METHOD gets wrong; METHOD is one of:";
    for (const Method& method : kMethods) out << ' ' << method.name;
    out << "\n  --json FILE     write the summary as JSON\n"
        << "  --passes N      timed passes over the set (default 5)\n";
}

// Nothing on a bad command line, after saying why.
std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    std::size_t positional = 0;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        const bool takesValue = argument == "--misses" || argument == "--json" || argument == "--passes";
        // Checked before the branches below step to the next argument, so argv[++index] stays
        // inside the array. The value is taken as it stands, even when it begins with a dash.
        if (takesValue && index + 1 >= argc) {
            std::cerr << kProgram << ": " << argument << " needs a value\n";
            printUsage(std::cerr);
            return std::nullopt;
        }
        if (argument == "--help" || argument == "-h") {
            // Only sets a flag and reads on, so a mistake later on the same command line still
            // ends in an error and not in the help.
            options.help = true;
        } else if (argument == "--misses") {
            const std::string name = argv[++index];
            // An unknown name is refused here, before the evaluation runs; printMisses would
            // otherwise just never be called for it.
            const bool known = std::any_of(std::begin(kMethods), std::end(kMethods),
                                           [&](const Method& method) { return method.name == name; });
            if (!known) {
                std::cerr << kProgram << ": no method \"" << common::printableText(name) << "\"\n";
                printUsage(std::cerr);
                return std::nullopt;
            }
            options.misses.push_back(name);
        } else if (argument == "--json") {
            options.json = argv[++index];
        } else if (argument == "--passes") {
            const std::string_view text = argv[++index];
            std::size_t passes = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), passes);
            // Refuses "5x", where parsing stops before the end, and "-1", since a minus sign is no
            // part of an unsigned number. Zero passes would leave median without a value.
            if (error != std::errc() || end != text.data() + text.size() || passes == 0) {
                std::cerr << kProgram << ": --passes needs a whole number above 0\n";
                return std::nullopt;
            }
            options.passes = passes;
        } else if (argument.starts_with("-")) {
            std::cerr << kProgram << ": unknown option " << common::printableText(argument) << '\n';
            printUsage(std::cerr);
            return std::nullopt;
        } else if (positional == 0) {
            // Options are tested first, so a path that begins with a dash has to be written as
            // "./-name" to get here.
            options.tsv = argument;
            ++positional;
        } else if (positional == 1) {
            options.database = argument;
            ++positional;
        } else {
            std::cerr << kProgram << ": too many arguments\n";
            printUsage(std::cerr);
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    // parseOptions has already printed the reason.
    if (!options) return 2;
    if (options->help) {
        printUsage(std::cout);
        return 0;
    }

    const LabelledSet set = readLabelledSet(options->tsv);
    if (!set.problem.empty()) {
        std::cerr << kProgram << ": " << set.problem << '\n';
        return 2;
    }
    const std::vector<Row>& rows = set.rows;
    const auto held = static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [](const Row& row) { return row.expected.has_value(); }));

    // Our archive of the database, in a scratch directory removed at the end.
    std::optional<common::ScratchDirectory> scratch;
    // The optional lets the directory be created inside the try block and still live until main
    // returns; the archive in it is read throughout the run.
    try {
        scratch.emplace("lenticor-match");
    } catch (const std::system_error& error) {
        std::cerr << kProgram << ": " << error.what() << '\n';
        return 1;
    }
    const auto imported = lenticor::import::importLensfunDirectory(options->database);
    if (imported.failure) {
        std::cerr << kProgram << ": " << imported.failure->text() << '\n';
        return 1;
    }
    const std::string archive = (scratch->path() / "lensfun.lca").string();
    // The archive doesn't exist yet: this names its path, and the next call writes it.
    Catalogues catalogues{LTLenticor(archive), {}, std::nullopt};
    const LTArchiveOutcome outcome = catalogues.ours.archiveLensesWithOutcome(imported.database.lenses);
    if (!outcome.written()) {
        std::cerr << kProgram << ": " << outcome.message << '\n';
        return 1;
    }
    // The companion goes next to the archive and has to be written before LTLensMatcher::open,
    // which reads both.
    const LTArchiveOutcome companion = LTWriteCatalogueContextFor(archive, imported.database.context);
    if (!companion.written()) {
        std::cerr << kProgram << ": " << companion.message << '\n';
        return 1;
    }
    catalogues.matcher = LTLensMatcher::open(archive);
    // Loads the directory the archive was imported from, so that both sides answer from the same
    // data.
    if (!catalogues.lensfun.LoadDirectory(options->database.c_str())) {
        std::cerr << kProgram << ": lensfun loads no database from " << options->database.string() << '\n';
        return 1;
    }
    std::size_t lensfunLenses = 0;
    // The list ends with a null pointer and may itself be null. The count is only printed, beside
    // the size of our archive, to show whether both sides hold as many lenses.
    for (const lfLens* const* lens = catalogues.lensfun.GetLenses(); lens && *lens; ++lens) ++lensfunLenses;

    std::cout << "labelled set " << options->tsv.string() << ": " << rows.size() << " rows, " << held
              << " of lenses the database holds, " << rows.size() - held << " of lenses it does not (\"-\")\n"
              << "database " << options->database.string() << ": " << imported.database.lenses.size()
              << " lenses in our archive, " << lensfunLenses << " loaded by lensfun\n";

    std::vector<Result> results;
    // Pushed in the order of kMethods, which sets up the shared index m used from here on.
    for (const Method& method : kMethods) results.push_back(scoreMethod(method, catalogues, rows));

    // The scoring pass has warmed every method; the timed passes take turns.
    std::size_t answered = 0;
    std::vector<double> cameraLookupSeconds;
    for (std::size_t pass = 0; pass < options->passes; ++pass) {
        // One pass of each method per round spreads a slow stretch of the machine over all of
        // them; running one method's passes in a row could load it onto a single method.
        for (std::size_t m = 0; m < std::size(kMethods); ++m)
            results[m].passSeconds.push_back(passSeconds(kMethods[m], catalogues, rows, answered));
        cameraLookupSeconds.push_back(cameraLookupPassSeconds(catalogues.lensfun, rows, answered));
    }
    const double names = static_cast<double>(rows.size());
    // Each pass asks for every row once, so a median of 0.004 s over 200 rows is 20 us per name.
    for (Result& result : results) result.secondsPerName = median(result.passSeconds) / names;
    const double cameraLookupSecondsPerName = median(cameraLookupSeconds) / names;
    // Reading the counter here gives the timed calls a visible result, so the compiler can't drop
    // it as unused.
    if (answered == 0) std::cout << "(nothing answered any row)\n";

    printSummary(rows, held, results, cameraLookupSecondsPerName, options->passes);
    // Follows the command line: methods are listed in the order they were asked for, and one that
    // was named twice is listed twice.
    for (const std::string& name : options->misses)
        for (std::size_t m = 0; m < std::size(kMethods); ++m)
            if (kMethods[m].name == name) printMisses(kMethods[m], results[m], rows);

    if (options->json) {
        std::ofstream out(*options->json);
        out << summaryJson(options->tsv, options->database, rows, held, results, cameraLookupSecondsPerName,
                           options->passes).dump(2) << '\n';
        // Written out before the test, so that a full disk shows in the stream's state; left to
        // the destructor, the failure would go unnoticed. A file that couldn't be opened is caught
        // by the same test.
        out.flush();
        if (!out) {
            std::cerr << kProgram << ": cannot write " << options->json->string() << '\n';
            return 1;
        }
    }
    return 0;
}
