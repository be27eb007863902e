#define PCRE2_CODE_UNIT_WIDTH 8
#include "app/views/spaces/detail/space_description.h"

#include <pcre2.h>

#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace quorvane {

namespace {

// One compiled pattern (UTF, Unicode properties), matched from an offset.
class DescriptionPattern {
public:
    DescriptionPattern(const char* pattern, std::uint32_t extra = 0) {
        int code = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                              PCRE2_UTF | PCRE2_UCP | extra, &code, &offset, nullptr);
        if (!code_) throw std::logic_error(std::string("bad description pattern: ") + pattern);
        pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    }
    ~DescriptionPattern() { pcre2_code_free(code_); }
    DescriptionPattern(const DescriptionPattern&) = delete;
    DescriptionPattern& operator=(const DescriptionPattern&) = delete;

    struct Match {
        std::size_t start = 0;
        std::size_t end = 0;
        std::vector<std::pair<std::size_t, std::size_t>> groups;
    };
    // The first match at or after `from`.
    std::optional<Match> find(std::string_view text, std::size_t from = 0) const {
        // One match block per thread, big enough for every pattern here.
        thread_local std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
            pcre2_match_data_create(4, nullptr), &pcre2_match_data_free);
        const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                                   PCRE2_NO_UTF_CHECK, data.get(), nullptr);
        if (rc < 0) return std::nullopt;
        const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data.get());
        Match m;
        m.start = v[0];
        m.end = v[1];
        for (int g = 1; g < rc; ++g) m.groups.emplace_back(v[2 * g], v[2 * g + 1]);
        return m;
    }
    bool matches(std::string_view text) const { return find(text).has_value(); }
    // The pieces between the matches.
    std::vector<std::string> split(std::string_view text) const {
        std::vector<std::string> pieces;
        std::size_t from = 0;
        while (from <= text.size()) {
            auto m = find(text, from);
            if (!m || m->end == m->start) break;
            pieces.emplace_back(text.substr(from, m->start - from));
            from = m->end;
        }
        pieces.emplace_back(text.substr(std::min(from, text.size())));
        return pieces;
    }

private:
    pcre2_code* code_ = nullptr;
};

const DescriptionPattern& lineBullet() {
    static const DescriptionPattern p("^\\s*(?:[-*\u2022\u2023\u25aa]|\\d+[.)])\\s+");
    return p;
}
const DescriptionPattern& leadingBullet() {
    static const DescriptionPattern p("^[-\u2022]\\s+");
    return p;
}
const DescriptionPattern& inlineBullet() {
    static const DescriptionPattern p("\\s+[-\u2022]\\s+");
    return p;
}
const DescriptionPattern& itemStart() {
    static const DescriptionPattern p("^[A-Z0-9]");
    return p;
}
const DescriptionPattern& trailingLabel() {
    static const DescriptionPattern p("^(.*[.!?])\\s+([^.!?:\\n]{2,40}):$", PCRE2_DOTALL);
    return p;
}

bool descriptionSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string descriptionTrim(std::string_view text) {
    std::size_t a = 0, b = text.size();
    while (a < b && descriptionSpace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && descriptionSpace(static_cast<unsigned char>(text[b - 1]))) --b;
    return std::string(text.substr(a, b - a));
}

std::size_t codePoints(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string cleanItem(std::string_view raw) {
    std::string text = descriptionTrim(raw);
    while (!text.empty() && (descriptionSpace(static_cast<unsigned char>(text.back())) || text.back() == ';' ||
                             text.back() == ','))
        text.pop_back();
    if (!text.empty() && text.back() == '.' && !(text.size() >= 2 && text[text.size() - 2] == '.')) text.pop_back();
    return text;
}

SpaceDescription withHeading(std::string intro, std::vector<std::string> items) {
    SpaceDescription d;
    d.items = std::move(items);
    if (d.items.empty()) {
        d.intro = std::move(intro);
        return d;
    }
    // Only an intro ending in ":" can hold a label; the check keeps long texts cheap.
    if (!intro.empty() && intro.back() == ':') {
        if (auto m = trailingLabel().find(intro)) {
            const auto& [a1, b1] = m->groups.at(0);
            const auto& [a2, b2] = m->groups.at(1);
            d.listHeading = descriptionTrim(std::string_view(intro).substr(a2, b2 - a2));
            d.intro = descriptionTrim(std::string_view(intro).substr(a1, b1 - a1));
            return d;
        }
        if (codePoints(intro) <= 41 && intro.find('\n') == std::string::npos) {
            d.listHeading = descriptionTrim(std::string_view(intro).substr(0, intro.size() - 1));
            return d;
        }
    }
    d.intro = std::move(intro);
    return d;
}

}  // namespace

SpaceDescription parseSpaceDescription(const std::string& raw) {
    // A copy only when there are CR LF line ends to fold.
    std::string folded;
    std::string_view whole = raw;
    if (raw.find("\r\n") != std::string::npos) {
        folded.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
            folded += raw[i];
        }
        whole = folded;
    }
    std::size_t a = 0, b = whole.size();
    while (a < b && descriptionSpace(static_cast<unsigned char>(whole[a]))) ++a;
    while (b > a && descriptionSpace(static_cast<unsigned char>(whole[b - 1]))) --b;
    const std::string_view text = whole.substr(a, b - a);
    if (text.empty()) return {};

    std::vector<std::string_view> lines;
    for (std::size_t from = 0;;) {
        const std::size_t lf = text.find('\n', from);
        lines.push_back(text.substr(from, lf == std::string::npos ? std::string::npos : lf - from));
        if (lf == std::string::npos) break;
        from = lf + 1;
    }
    std::size_t bulletLines = 0;
    for (std::string_view line : lines)
        if (lineBullet().matches(line)) ++bulletLines;

    if (bulletLines >= 2) {
        std::vector<std::string> items;
        std::string intro;
        bool firstIntroLine = true;
        for (std::string_view line : lines) {
            if (auto m = lineBullet().find(line)) {
                items.push_back(cleanItem(line.substr(m->end)));
            } else if (!items.empty()) {
                std::string more = descriptionTrim(line);
                if (!more.empty()) items.back() += " " + more;
            } else {
                if (!firstIntroLine) intro += '\n';
                intro += line;
                firstIntroLine = false;
            }
        }
        return withHeading(descriptionTrim(intro), std::move(items));
    }

    if (auto m = leadingBullet().find(text)) {
        std::vector<std::string> items;
        for (const std::string& piece : inlineBullet().split(text.substr(m->end))) {
            std::string cleaned = cleanItem(piece);
            if (!cleaned.empty()) items.push_back(std::move(cleaned));
        }
        if (items.size() >= 2) {
            SpaceDescription d;
            d.items = std::move(items);
            return d;
        }
    }

    std::vector<std::string> pieces = inlineBullet().split(text);
    if (pieces.size() >= 3) {
        std::vector<std::string> items;
        bool allStart = true;
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            items.push_back(cleanItem(pieces[i]));
            if (!itemStart().matches(items.back())) {
                allStart = false;
                break;
            }
        }
        if (allStart) return withHeading(descriptionTrim(pieces.front()), std::move(items));
    }
    SpaceDescription d;
    d.intro = std::string(text);
    return d;
}

}  // namespace quorvane
