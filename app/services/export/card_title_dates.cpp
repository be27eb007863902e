#include "app/services/export/card_title_dates.h"

#include <memory>
#include <vector>

#include "app/utils/regex.h"

namespace quorvane {

namespace {

#define QV_MONTHS                                                                                                 \
    "(?:january|february|march|april|june|july|august|september|october|november|december|sept|jan|feb|mar|apr|" \
    "may|jun|jul|aug|sep|oct|nov|dec)"

struct CardDatePatterns {
    std::vector<std::unique_ptr<Regex>> dates;
    Regex commaRuns{"\\s*,(\\s*,)+"};
    Regex spaceBeforeComma{"\\s+,"};
    Regex emptyBrackets{"\\(\\s*\\)"};
    Regex spaceRuns{"\\s{2,}"};
    Regex endPunctuation{"^[\\s,;:/\xE2\x80\x93-]+|[\\s,;:/\xE2\x80\x93-]+$"};
    Regex danglingWord{"\\s+(?:on|dated|from|at|of|in)\\s*$", Regex::caseless};

    CardDatePatterns() {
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
const CardDatePatterns& cardDatePatterns() {
    static const CardDatePatterns patterns;
    return patterns;
}

std::string trimmedCardTitle(const std::string& s) {
    static const Regex ends("^\\s+|\\s+$");
    return ends.replaceAll(s, "");
}

}  // namespace

std::string stripCardTitleDates(const std::string& input) {
    const CardDatePatterns& p = cardDatePatterns();
    const std::string text = validUtf8(input);
    try {
        std::string out = text;
        for (const auto& date : p.dates) out = date->replaceAll(out, " ");
        if (out == text) return trimmedCardTitle(text);
        out = p.commaRuns.replaceAll(out, ",");
        out = p.spaceBeforeComma.replaceAll(out, "");
        out = p.emptyBrackets.replaceAll(out, "");
        out = p.spaceRuns.replaceAll(out, " ");
        for (std::string before; before != out;) {
            before = out;
            out = p.endPunctuation.replaceAll(out, "");
            out = p.danglingWord.replaceAll(out, "");
        }
        return trimmedCardTitle(out);
    } catch (const RegexLimitError&) {
        // A text the engine gives up on keeps its dates rather than losing words.
        return trimmedCardTitle(text);
    }
}

}  // namespace quorvane
