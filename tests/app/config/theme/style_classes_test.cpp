// Every style class the application puts on a widget is one a style sheet
// styles: the theme's generated sheets, the sheets the views load from their
// own source, or a toolkit class the stock theme draws and the app means to
// keep. A class no sheet defines leaves the widget in the toolkit's look.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/config/theme/theme_style.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;

namespace {

namespace fs = std::filesystem;

const fs::path kSource(QUORVANE_SOURCE_DIR);

// Toolkit classes the app adds for the stock theme's own look.
const std::map<std::string, const char*> kStockClasses = {
    {"flat", "a button without its frame"},     {"circular", "a round button"},
    {"dim-label", "the stock dimmed text"},     {"linked", "buttons joined into one group"},
    {"osd", "controls drawn over an image"},    {"monospace", "the stock fixed-width font"},
    {"error", "the stock error colour"},        {"caption", "the stock small caption type"},
    {"heading", "the stock bold heading type"}, {"title-3", "the stock title type"},
    {"title-4", "the stock title type"},
};

// Classes no sheet styles on purpose: tests or code find widgets by them.
const std::map<std::string, const char*> kMarkerClasses = {
    {"fullscreen-dialog", "the navigator's tests tell a full-screen page by it"},
    {"indicator-tab", "the tab bar's tests tell its narrow layout by it"},
    {"liked", "a tile's like target paints its icon in the error colour by it"},
    {"value-slider", "the kit finds sliders by it to give them its own class"},
};

// Added for a look no sheet gives yet: each draws in the toolkit's look.
// Style it or drop it; the list only shrinks.
const std::set<std::string> kUnstyledClasses = {
    "accent-text",
    "ai-answer-action-icon",
    "app-shimmer",
    "assessment-longtext",
    "assignment-meta-pill",
    "cached-image",
    "career-map-frame",
    "case-upload-error",
    "case-upload-tile-failed",
    "case-upload-tile-plain",
    "cdt-code-picker",
    "check",
    "checked",
    "chip-row",
    "chip-selected",
    "choice-chips",
    "circle",
    "comment-tile",
    "composer-box",
    "counted-text",
    "dense",
    "education-badge-residency",
    "education-badge-school",
    "empty-state-view",
    "error-container",
    "error-state-view",
    "filter-chip",
    "filter-chips",
    "image-comment-band",
    "image-comment-caption",
    "image-comment-unavailable",
    "image-comment-view",
    "image-preview-button",
    "image-preview-chip",
    "image-preview-panel",
    "image-view",
    "info-container",
    "inline-comment-frame",
    "list-tile",
    "m-loading-state",
    "m-section-header",
    "m-surface",
    "map-attribution",
    "map-marker",
    "markdown-list-marker",
    "outlined-card",
    "outlined-field",
    "owner-card",
    "page-bar",
    "permission-page",
    "person-tile",
   
    "phi-attestation",
    "phi-attestation-row",
    "pill",
    "pill-primary",
    "poll-badge",
    "poll-bold",
    "poll-card",
    "poll-image-missing",
    "poll-notice",
    "poll-option",
    "poll-option-chosen",
    "poll-scrim",
    "poll-voter-stack",
    "postable-tile-title",
    "primary-text",
    "profile-image-badge",
    "profile-image-edit",
    "profile-image-empty",
    "profile-network-tappable",
    "profile-picker-hint",
    "profile-settings-bio",
    "profile-settings-education",
    "profile-settings-save",
    "profile-settings-section-header",
    "profile-stat-chip",
    "progressive-feed-photo",
    "q-caption",
    "q-error",
    "q-headline",
    "q-title",
    "quorvane-image-viewer",
    "quorvane-sheet-handle",
    "reorderable-items",
    "scrollable",
    "shared-post-bubble",
    "signed-network-image",
    "skeleton",
    "skeleton-bar",
    "space-compact",
    "specialty-pill-filled",
    "specialty-pill-outline",
    "tertiary-chip",
    "tinted-panel",
    "tooth-cell",
    "user-tile",
    "user-tile-membership",
    "user-tile-name",
    "veska-checklist-bar",
    "veska-photo-fallback",
    "veska-schedule-chip",
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A source file with its comments blanked and each run of adjacent string
// literals replaced by `"#N"`, N indexing `literals`.
struct Scanned {
    std::string code;
    std::vector<std::string> literals;
};

Scanned scan(const std::string& s) {
    Scanned out;
    out.code.reserve(s.size());
    std::size_t i = 0;
    // Where the last literal marker ended in `code`, to join adjacent ones.
    std::size_t lastMarkerEnd = std::string::npos;
    auto addLiteral = [&](std::string text) {
        if (lastMarkerEnd != std::string::npos &&
            out.code.find_first_not_of(" \t\n\r", lastMarkerEnd) == std::string::npos) {
            out.literals.back() += text;
            out.code.resize(lastMarkerEnd);
            return;
        }
        out.code += "\"#" + std::to_string(out.literals.size()) + "\"";
        out.literals.push_back(std::move(text));
        lastMarkerEnd = out.code.size();
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const auto end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
            out.code += ' ';
        } else if (c == 'R' && i + 1 < s.size() && s[i + 1] == '"' &&
                   (i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_'))) {
            const auto open = s.find('(', i + 2);
            const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
            const auto end = s.find(close, open);
            addLiteral(s.substr(open + 1, end - open - 1));
            i = end + close.size();
        } else if (c == '"') {
            std::string text;
            for (++i; i < s.size() && s[i] != '"'; ++i) {
                if (s[i] == '\\' && i + 1 < s.size()) {
                    ++i;
                    text += s[i] == 'n' ? ' ' : s[i];
                } else {
                    text += s[i];
                }
            }
            ++i;
            addLiteral(std::move(text));
        } else if (c == '\'' && !(i > 0 && std::isalnum(static_cast<unsigned char>(s[i - 1])))) {
            // A character literal ('"', '\'').
            std::size_t j = i + 1;
            if (j < s.size() && s[j] == '\\') ++j;
            i = j + 2;
            out.code += "' '";
        } else {
            out.code += c;
            ++i;
        }
    }
    return out;
}

// The argument `index` of a call whose '(' ends at `from`, as text.
std::string argument(const std::string& s, std::size_t from, int index) {
    int depth = 0, at = 0;
    std::size_t start = from;
    for (std::size_t j = from; j < s.size(); ++j) {
        const char c = s[j];
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth-- == 0) return at == index ? s.substr(start, j - start) : std::string();
        } else if (c == ',' && depth == 0) {
            if (at == index) return s.substr(start, j - start);
            ++at;
            start = j + 1;
        } else if (c == ';' && depth == 0) {
            return {};
        }
    }
    return {};
}

// The literals of an argument that become a class: all but the operands of
// comparisons (`text == "Join" ? "outlined" : "owner"`).
std::vector<int> classLiterals(std::string arg) {
    static const std::regex compared(R"re((?:==|!=)\s*"#\d+"|"#\d+"\s*(?:==|!=))re");
    static const std::regex marker(R"re("#(\d+)")re");
    // A literal joined to a computed part names no class by itself.
    static const std::regex joined(R"re("#\d+"\s*\+|\+\s*"#\d+")re");
    arg = std::regex_replace(arg, compared, " ");
    arg = std::regex_replace(arg, joined, " ");
    std::vector<int> out;
    for (auto m = std::sregex_iterator(arg.begin(), arg.end(), marker); m != std::sregex_iterator(); ++m)
        out.push_back(std::stoi((*m)[1].str()));
    return out;
}

std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\n\r");
    if (a == std::string::npos) return {};
    const auto b = s.find_last_not_of(" \t\n\r");
    return s.substr(a, b - a + 1);
}

// The classes named by the selectors of a piece of style sheet.
void addSelectorClasses(std::set<std::string>& out, const std::string& css) {
    int depth = 0;
    for (std::size_t i = 0; i < css.size(); ++i) {
        const char c = css[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            depth = std::max(0, depth - 1);
        } else if (c == '.' && depth == 0 && i + 1 < css.size() &&
                   (std::isalpha(static_cast<unsigned char>(css[i + 1])) || css[i + 1] == '-' || css[i + 1] == '_')) {
            std::size_t j = i + 1;
            while (j < css.size() &&
                   (std::isalnum(static_cast<unsigned char>(css[j])) || css[j] == '-' || css[j] == '_'))
                ++j;
            out.insert(css.substr(i + 1, j - i - 1));
            i = j - 1;
        }
    }
}

// Whether a literal is (part of) a style sheet: it opens or closes a rule,
// or is a selector line of a list.
bool looksLikeCss(const std::string& literal) {
    if (literal.find('{') != std::string::npos || literal.find('}') != std::string::npos) return true;
    const std::string t = trim(literal);
    return !t.empty() && t.back() == ',' && t.find('.') != std::string::npos && t.find(' ') == std::string::npos;
}

bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The index just past the bracket closing the one opened before `from`.
std::size_t closing(const std::string& s, std::size_t from) {
    int depth = 1;
    for (std::size_t j = from; j < s.size(); ++j) {
        if (s[j] == '(' || s[j] == '[' || s[j] == '{') ++depth;
        if ((s[j] == ')' || s[j] == ']' || s[j] == '}') && --depth == 0) return j + 1;
    }
    return s.size();
}

std::size_t skipSpace(const std::string& s, std::size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

// A call or definition: `name(` with its arguments starting at `args`.
struct Call {
    std::string name;
    std::size_t args = 0;
};

// A function or lambda definition whose body may add a parameter as a class.
struct Definition {
    std::string name;
    std::vector<std::string> params;
    std::size_t bodyBegin = 0, bodyEnd = 0;
    bool lambda = false;
};

struct File {
    std::string path;
    bool header = false;
    Scanned text;
    std::set<std::string> includes;
    std::vector<Call> calls;  // in order of position
    std::vector<Definition> definitions;
};

std::vector<std::string> parameterNames(const std::string& list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    int depth = 0;
    for (std::size_t j = 0; j <= list.size(); ++j) {
        const char c = j < list.size() ? list[j] : ',';
        if (c == '(' || c == '<' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == '>' || c == ']' || c == '}') --depth;
        if (c != ',' || depth > 0) continue;
        std::string p = list.substr(start, j - start);
        p = trim(p.substr(0, p.find('=')));
        std::size_t b = p.size();
        while (b > 0 && identChar(p[b - 1])) --b;
        out.push_back(p.substr(b));
        start = j + 1;
    }
    return out;
}

// After a parameter list closing at `i`: the '{' of a body, or npos.
std::size_t bodyAfter(const std::string& s, std::size_t i) {
    for (;;) {
        i = skipSpace(s, i);
        bool word = false;
        for (const char* w : {"const", "noexcept", "override", "final", "mutable"}) {
            const std::size_t n = std::char_traits<char>::length(w);
            if (s.compare(i, n, w) == 0 && (i + n >= s.size() || !identChar(s[i + n]))) {
                i += n;
                word = true;
            }
        }
        if (!word) break;
    }
    if (s.compare(i, 2, "->") == 0) {
        while (i < s.size() && s[i] != '{' && s[i] != ';' && s[i] != '(' && s[i] != ')') ++i;
    }
    return i < s.size() && s[i] == '{' ? i : std::string::npos;
}

void index(File& f) {
    static const std::set<std::string> keywords = {"if", "for", "while", "switch", "catch", "return", "sizeof"};
    const std::string& s = f.text.code;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(') {
            std::size_t e = i;
            while (e > 0 && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
            std::size_t b = e;
            while (b > 0 && identChar(s[b - 1])) --b;
            if (b == e || std::isdigit(static_cast<unsigned char>(s[b]))) continue;
            std::string name = s.substr(b, e - b);
            if (keywords.count(name)) continue;
            f.calls.push_back({name, i + 1});
            const std::size_t close = closing(s, i + 1);
            const std::size_t open = bodyAfter(s, close);
            if (open != std::string::npos)
                f.definitions.push_back(
                    {name, parameterNames(s.substr(i + 1, close - i - 2)), open, closing(s, open + 1), false});
        } else if (s[i] == '[') {
            // `name = [captures](params) {`
            std::size_t e = i;
            while (e > 0 && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
            if (e == 0 || s[e - 1] != '=' || (e > 1 && std::string("=!<>+-*/").find(s[e - 2]) != std::string::npos))
                continue;
            --e;
            while (e > 0 && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
            std::size_t b = e;
            while (b > 0 && identChar(s[b - 1])) --b;
            if (b == e) continue;
            std::size_t p = skipSpace(s, closing(s, i + 1));
            if (p >= s.size() || s[p] != '(') continue;
            const std::size_t close = closing(s, p + 1);
            const std::size_t open = bodyAfter(s, close);
            if (open == std::string::npos) continue;
            f.definitions.push_back(
                {s.substr(b, e - b), parameterNames(s.substr(p + 1, close - p - 2)), open, closing(s, open + 1), true});
        }
    }
}

std::vector<File> sourceFiles() {
    std::vector<File> files;
    for (const char* root : {"app", "shell", "platform", "plugins"}) {
        if (!fs::exists(kSource / root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(kSource / root)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string raw = readFile(entry.path());
            File f{fs::relative(entry.path(), kSource).string(), ext == ".h", scan(raw), {}, {}, {}};
            for (std::size_t at = raw.find("#include \""); at != std::string::npos;
                 at = raw.find("#include \"", at + 1)) {
                const std::size_t open = at + 10;
                f.includes.insert(raw.substr(open, raw.find('"', open) - open));
            }
            index(f);
            files.push_back(std::move(f));
        }
    }
    return files;
}

// Class -> the first file adding it.
using Classes = std::map<std::string, std::string>;

// A function that adds its parameter `index`, after `prefix`, as a class.
// It is declared in `header` (for the files including it) or private to
// `file`; neither for the toolkit's own.
struct Helper {
    int index = 0;
    std::string prefix;
    std::string file;
    std::string header;

    bool visibleIn(const File& f) const {
        if (!header.empty())
            return f.path == header || f.includes.count(header) ||
                   f.path.substr(0, f.path.rfind('.')) == header.substr(0, header.rfind('.'));
        return file.empty() || f.path == file;
    }
    bool operator==(const Helper& o) const {
        return index == o.index && prefix == o.prefix && file == o.file && header == o.header;
    }
};

struct Source {
    Classes used;
    std::set<std::string> defined;  // by the sheets written out in the source
    std::multimap<std::string, Helper> helpers;
};

// Splits a class literal on spaces, as the helpers that take "a b" do.
void addUsed(Classes& used, const std::string& literal, const std::string& file, const std::string& prefix = "") {
    std::istringstream in(literal);
    std::string one;
    while (in >> one) used.emplace(prefix + one, file);
}

// Whether the text before `at` is `somethingClass =` or `kClass[] =`.
bool assignedToClassName(const std::string& s, std::size_t at) {
    std::size_t e = at;
    while (e > 0 && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    if (e == 0 || s[e - 1] != '=') return false;
    --e;
    while (e > 0 && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    if (e >= 2 && s.compare(e - 2, 2, "[]") == 0) e -= 2;
    std::size_t b = e;
    while (b > 0 && identChar(s[b - 1])) --b;
    const std::string name = s.substr(b, e - b);
    for (const char* end : {"Class", "class", "Classes", "classes"}) {
        const std::size_t n = std::char_traits<char>::length(end);
        if (name.size() >= n && name.compare(name.size() - n, n, end) == 0) return true;
    }
    return false;
}

Source readSource() {
    auto files = sourceFiles();
    Source src;
    // Name -> the headers declaring it.
    std::multimap<std::string, std::string> declared;
    for (const auto& f : files) {
        for (const auto& l : f.text.literals)
            if (looksLikeCss(l)) addSelectorClasses(src.defined, l);
        if (f.header)
            for (const auto& d : f.calls) declared.insert({d.name, f.path});
    }
    auto helpersOf = [&](const std::string& name, const File& f) {
        std::vector<Helper> out;
        auto [a, b] = src.helpers.equal_range(name);
        for (auto it = a; it != b; ++it)
            if (it->second.visibleIn(f)) out.push_back(it->second);
        return out;
    };
    // The header of `f`'s own that declares `name`, if any.
    auto headerOf = [&](const std::string& name, const File& f) -> std::string {
        const std::string stem = f.path.substr(0, f.path.rfind('.'));
        auto [a, b] = declared.equal_range(name);
        for (auto it = a; it != b; ++it)
            if (it->second.substr(0, it->second.rfind('.')) == stem) return it->second;
        return {};
    };
    static const std::regex prefixed(R"re(^"#(\d+)"\s*\+\s*(\w+)$)re");

    // Found until no new one appears: a helper may hand its parameter on to
    // another (profileHeading to profileLabel).
    src.helpers.insert({"add_class", {0, "", "", ""}});
    src.helpers.insert({"gtk_style_context_add_class", {1, "", "", ""}});
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& f : files) {
            for (const auto& d : f.definitions) {
                auto from = std::lower_bound(f.calls.begin(), f.calls.end(), d.bodyBegin,
                                             [](const Call& c, std::size_t at) { return c.args < at; });
                // Words read from a stream over a parameter stand for it.
                std::map<std::string, std::string> alias;
                const std::string body = f.text.code.substr(d.bodyBegin, d.bodyEnd - d.bodyBegin);
                if (body.find("istringstream") != std::string::npos) {
                    static const std::regex stream(R"(istringstream\s+(\w+)\s*[({]\s*(\w+)\s*[)}])");
                    for (auto m = std::sregex_iterator(body.begin(), body.end(), stream); m != std::sregex_iterator();
                         ++m) {
                        const std::regex read("\\b" + (*m)[1].str() + R"(\s*>>\s*(\w+))");
                        for (auto r = std::sregex_iterator(body.begin(), body.end(), read); r != std::sregex_iterator();
                             ++r)
                            alias[(*r)[1].str()] = (*m)[2].str();
                    }
                }
                for (auto c = from; c != f.calls.end() && c->args < d.bodyEnd; ++c) {
                    for (const Helper& callee : helpersOf(c->name, f)) {
                        std::string arg = trim(argument(f.text.code, c->args, callee.index));
                        if (const auto dot = arg.find(".c_str()"); dot != std::string::npos) arg.erase(dot);
                        std::string prefix = callee.prefix;
                        std::smatch m;
                        if (std::regex_match(arg, m, prefixed)) {
                            prefix += f.text.literals[std::stoul(m[1].str())];
                            arg = m[2].str();
                        }
                        if (const auto it = alias.find(arg); it != alias.end()) arg = it->second;
                        for (std::size_t p = 0; p < d.params.size(); ++p) {
                            if (d.params[p].empty() || d.params[p] != arg) continue;
                            const std::string header = d.lambda ? "" : f.header ? f.path : headerOf(d.name, f);
                            const Helper h{int(p), prefix, header.empty() ? f.path : "", header};
                            bool known = false;
                            auto [a, b] = src.helpers.equal_range(d.name);
                            for (auto it = a; it != b; ++it) known = known || it->second == h;
                            if (known) continue;
                            src.helpers.insert({d.name, h});
                            grew = true;
                        }
                    }
                }
            }
        }
    }

    // The literals passed to every helper, and constants named for a class.
    for (const auto& f : files) {
        const std::string& code = f.text.code;
        for (const auto& c : f.calls)
            for (const Helper& h : helpersOf(c.name, f))
                for (int l : classLiterals(argument(code, c.args, h.index)))
                    addUsed(src.used, f.text.literals[std::size_t(l)], f.path, h.prefix);
        for (std::size_t at = code.find("\"#"); at != std::string::npos; at = code.find("\"#", at + 2)) {
            if (!assignedToClassName(code, at)) continue;
            // A parameter's default takes the prefix its function adds.
            std::string prefix;
            const std::size_t after = skipSpace(code, code.find('"', at + 1) + 1);
            if (after < code.size() && (code[after] == ',' || code[after] == ')')) {
                int depth = 0;
                std::size_t open = at;
                while (open > 0 && (depth > 0 || code[open - 1] != '(')) {
                    if (code[open - 1] == ')') ++depth;
                    if (code[open - 1] == '(') --depth;
                    --open;
                }
                std::size_t e = open > 0 ? open - 1 : 0;
                std::size_t b = e;
                while (b > 0 && identChar(code[b - 1])) --b;
                for (const Helper& h : helpersOf(code.substr(b, e - b), f))
                    if (!h.prefix.empty()) prefix = h.prefix;
            }
            addUsed(src.used, f.text.literals[std::stoul(code.substr(at + 2))], f.path, prefix);
        }
    }
    return src;
}

const Source& source() {
    static const Source s = readSource();
    return s;
}

std::set<std::string> themeClasses() {
    std::set<std::string> out;
    addSelectorClasses(out, ThemeStyle::css(Brightness::light));
    addSelectorClasses(out, ThemeStyle::css(Brightness::dark));
    return out;
}

// The classes the stock theme's sheet styles.
std::set<std::string> stockThemeClasses() {
    uitest::ensureGtk();
    GBytes* bytes = g_resources_lookup_data("/org/gtk/libgtk/theme/Adwaita/gtk-contained.css",
                                            G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    std::set<std::string> out;
    if (!bytes) return out;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    addSelectorClasses(out, std::string(data, size));
    g_bytes_unref(bytes);
    return out;
}

}  // namespace

TEST(StyleClasses, TheScanFindsClassesPassedEachWay) {
    const auto& src = source();
    // add_class directly, in a ternary, through a file's own helper, a lambda,
    // a header helper splitting "a b", and a class constant.
    for (const char* cls :
         {"m-button", "npi-badge-warning", "location-option-selected", "pf-body-small", "suggested-action", "pf-error"})
        EXPECT_TRUE(src.used.count(cls)) << cls;
    EXPECT_FALSE(src.used.count("NPI Verified"));
    // Sheets in the source and the theme's generated ones.
    EXPECT_TRUE(src.defined.count("pf-body-small"));
    EXPECT_TRUE(themeClasses().count("m-button"));
}

TEST(StyleClasses, EveryClassTheAppAddsIsStyled) {
    const auto& src = source();
    const auto theme = themeClasses();
    for (const auto& [cls, file] : src.used) {
        if (theme.count(cls) || src.defined.count(cls) || kStockClasses.count(cls) || kMarkerClasses.count(cls) ||
            kUnstyledClasses.count(cls))
            continue;
        ADD_FAILURE() << "\"" << cls << "\" (" << file << ") is styled by no sheet";
    }
}

TEST(StyleClasses, TheStockClassesKeptAreOnesTheStockThemeDraws) {
    const auto stock = stockThemeClasses();
    ASSERT_TRUE(stock.count("suggested-action")) << "the stock theme's sheet was not found";
    for (const auto& [cls, why] : kStockClasses) EXPECT_TRUE(stock.count(cls)) << cls << ": " << why;
}

TEST(StyleClasses, EveryListedClassIsStillUsedAndUnstyled) {
    const auto& src = source();
    for (const auto* list : {&kStockClasses, &kMarkerClasses})
        for (const auto& [cls, why] : *list) EXPECT_TRUE(src.used.count(cls)) << cls << " is no longer added";
    const auto theme = themeClasses();
    for (const auto& cls : kUnstyledClasses) {
        EXPECT_TRUE(src.used.count(cls)) << cls << " is no longer added";
        EXPECT_FALSE(theme.count(cls) || src.defined.count(cls)) << cls << " is styled now: take it off the list";
    }
}

// A sheet for the whole screen that a feature adds itself sits at the
// theme's own priority: the theme, put back after a light or dark switch,
// then hides its rules. Every such sheet goes through the one helper that
// installs above the theme; these files install screen sheets of their own,
// for the reason given.
const std::map<std::string, const char*> kOwnScreenSheets = {
    {"platform/ui/ui_styles.cpp", "the helper itself"},
    {"app/config/theme/theme_style.cpp", "the theme"},
    {"app/config/theme/bundled_icons.cpp", "the spinner's icon, which the theme's sheets never set"},
    {"app/views/design_system/design_system_gallery_page.cpp", "the gallery's previews of whole themes"},
    {"app/staggered_grid/host/grid_test_host.cpp", "a test host's own window"},
};

TEST(FeatureStyleSheets, EveryScreenSheetGoesThroughTheHelperAboveTheTheme) {
    std::set<std::string> seen;
    for (const char* root : {"app", "shell", "platform", "plugins"}) {
        if (!fs::exists(kSource / root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(kSource / root)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string code = scan(readFile(entry.path())).code;
            if (code.find("add_provider_for_screen") == std::string::npos) continue;
            const std::string file = fs::relative(entry.path(), kSource).string();
            seen.insert(file);
            EXPECT_TRUE(kOwnScreenSheets.count(file)) << file << " installs a screen sheet of its own";
        }
    }
    for (const auto& [file, why] : kOwnScreenSheets)
        EXPECT_TRUE(seen.count(file)) << file << " no longer does: " << why;
}
