#include "app/views/cases/export/export_card_title.h"

#include <memory>
#include <vector>

#include "app/services/error_reporting/regex.h"

namespace quorvane {

namespace {

#define QV_MONTHS                                                                                                 \
    "(?:january|february|march|april|june|july|august|september|october|november|december|sept|jan|feb|mar|apr|" \
    "may|jun|jul|aug|sep|oct|nov|dec)"

struct TitlePatterns {
    std::vector<std::unique_ptr<Regex>> dates;
    Regex commaRuns{"\\s*,(\\s*,)+"};
    Regex spaceBeforeComma{"\\s+,"};
    Regex emptyBrackets{"\\(\\s*\\)"};
    Regex spaceRuns{"\\s{2,}"};
    Regex endPunctuation{"^[\\s,;:/\xE2\x80\x93-]+|[\\s,;:/\xE2\x80\x93-]+$"};
    Regex danglingWord{"\\s+(?:on|dated|from|at|of|in)\\s*$", Regex::caseless};
    Regex separator{"\\s*[\xC2\xB7\xE2\x80\xA2|]\\s*"};

    TitlePatterns() {
        dates.push_back(std::make_unique<Regex>("\\b\\d{4}[-/.]\\d{1,2}[-/.]\\d{1,2}\\b"));
        dates.push_back(std::make_unique<Regex>("\\b\\d{1,2}[-/.]\\d{1,2}[-/.]\\d{2,4}\\b"));
        dates.push_back(std::make_unique<Regex>("\\b" QV_MONTHS "\\.?\\s+\\d{1,2}(?:st|nd|rd|th)?\\b(?:,?\\s*\\d{4})?",
                                                Regex::caseless));
        dates.push_back(std::make_unique<Regex>(
            "\\b\\d{1,2}(?:st|nd|rd|th)?\\s+" QV_MONTHS "\\.?(?![a-z])(?:,?\\s*\\d{4})?", Regex::caseless));
        dates.push_back(std::make_unique<Regex>("\\b" QV_MONTHS "\\.?\\s+\\d{4}\\b", Regex::caseless));
    }
};

#undef QV_MONTHS

// Compiled once, on first use.
const TitlePatterns& titlePatterns() {
    static const TitlePatterns patterns;
    return patterns;
}

std::string trimmedTitle(const std::string& s) {
    static const Regex ends("^\\s+|\\s+$");
    return ends.replaceAll(s, "");
}

}  // namespace

std::string ExportCardTitle::stripDates(const std::string& input) {
    const TitlePatterns& p = titlePatterns();
    const std::string text = validUtf8(input);
    try {
        std::string out = text;
        for (const auto& date : p.dates) out = date->replaceAll(out, " ");
        if (out == text) return trimmedTitle(text);
        out = p.commaRuns.replaceAll(out, ",");
        out = p.spaceBeforeComma.replaceAll(out, "");
        out = p.emptyBrackets.replaceAll(out, "");
        out = p.spaceRuns.replaceAll(out, " ");
        for (std::string before; before != out;) {
            before = out;
            out = p.endPunctuation.replaceAll(out, "");
            out = p.danglingWord.replaceAll(out, "");
        }
        return trimmedTitle(out);
    } catch (const RegexLimitError&) {
        // A text the engine gives up on keeps its dates rather than losing words.
        return trimmedTitle(text);
    }
}

ExportCardTitle ExportCardTitle::fromCase(const std::string& title, const std::optional<std::string>& titleSuffix,
                                          bool titleIsDerived) {
    const TitlePatterns& p = titlePatterns();
    const std::string text = validUtf8(title);
    std::vector<std::string> parts;
    std::size_t from = 0;
    auto keep = [&parts](const std::string& piece) {
        std::string clean = stripDates(piece);
        if (!clean.empty()) parts.push_back(std::move(clean));
    };
    while (auto m = p.separator.search(text, from)) {
        keep(text.substr(from, m->begin - from));
        from = m->end;
    }
    keep(text.substr(from));
    const std::string suffix = stripDates(titleSuffix.value_or(""));
    ExportCardTitle out;
    if (titleIsDerived && !suffix.empty() && parts.size() >= 2 && parts.back() == suffix) {
        out.secondLine = parts.back();
        parts.pop_back();
    }
    for (const std::string& part : parts) out.title += (out.title.empty() ? "" : " \xC2\xB7 ") + part;
    if (out.title.empty()) out.title = "Case";
    return out;
}

}  // namespace quorvane
