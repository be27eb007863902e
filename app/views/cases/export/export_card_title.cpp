#include "app/views/cases/export/export_card_title.h"

#include <regex>
#include <vector>

namespace quorvane {

namespace {

const char* const kSeparators[] = {"\xC2\xB7", "\xE2\x80\xA2", "|"};

std::string trimmed(const std::string& s, const std::string& strip) {
    const auto b = s.find_first_not_of(strip);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(strip) - b + 1);
}

std::string withoutDates(std::string piece) {
    static const std::string month =
        "(?:jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sept?(?:ember)?|oct(?:ober)?|"
        "nov(?:ember)?|dec(?:ember)?)\\.?";
    static const std::vector<std::regex> dates{
        std::regex("\\b\\d{4}-\\d{1,2}-\\d{1,2}(?:[T ]\\d{1,2}:\\d{2}(?::\\d{2})?)?\\b"),
        std::regex("\\b\\d{1,2}[/.-]\\d{1,2}[/.-]\\d{2,4}\\b"),
        std::regex("\\b" + month + "\\s+\\d{1,2}(?:st|nd|rd|th)?,?\\s+\\d{4}\\b", std::regex::icase),
        std::regex("\\b\\d{1,2}(?:st|nd|rd|th)?\\s+" + month + ",?\\s+\\d{4}\\b", std::regex::icase),
        std::regex("\\b" + month + "\\s+\\d{4}\\b", std::regex::icase),
        std::regex("\\b" + month + "\\s+\\d{1,2}(?:st|nd|rd|th)?\\b", std::regex::icase),
    };
    for (const auto& d : dates) piece = std::regex_replace(piece, d, " ");
    // What a removed date leaves: empty brackets, doubled blanks, dangling
    // commas and dashes at either end.
    piece = std::regex_replace(piece, std::regex("\\(\\s*\\)|\\[\\s*\\]"), " ");
    piece = std::regex_replace(piece, std::regex("\\s+([,;:])"), "$1");
    piece = std::regex_replace(piece, std::regex("[ \\t\\r\\n]+"), " ");
    static const std::string junk = "(?:[ ,;:/()\\[\\]-]|\xE2\x80\x93|\xE2\x80\x94)+";
    static const std::regex ends("^" + junk + "|" + junk + "$");
    return std::regex_replace(piece, ends, "");
}

}  // namespace

std::string ExportCardTitle::fromCase(const std::string& caseTitle, bool, const std::optional<std::string>& suffix) {
    std::vector<std::string> pieces;
    std::string rest = caseTitle;
    while (true) {
        std::size_t at = std::string::npos, length = 0;
        for (const char* sep : kSeparators) {
            const auto found = rest.find(sep);
            if (found != std::string::npos && found < at) {
                at = found;
                length = std::char_traits<char>::length(sep);
            }
        }
        pieces.push_back(rest.substr(0, at));
        if (at == std::string::npos) break;
        rest = rest.substr(at + length);
    }
    std::string out;
    for (const auto& p : pieces) {
        const std::string clean = withoutDates(p);
        if (!clean.empty()) out += (out.empty() ? "" : " \xC2\xB7 ") + clean;
    }
    if (out.empty()) out = "Case";
    if (suffix) {
        const std::string s = trimmed(*suffix, " \t\r\n");
        if (!s.empty()) out += " \xC2\xB7 " + s;
    }
    return out;
}

}  // namespace quorvane
