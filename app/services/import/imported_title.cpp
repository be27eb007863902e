#include "app/services/import/imported_title.h"

#include <regex>
#include <vector>

namespace quorvane {

namespace {

const std::vector<std::regex>& importedTitleScrubbers() {
    static const std::vector<std::regex> patterns = [] {
        const auto icase = std::regex::ECMAScript | std::regex::icase;
        const char* months = "(jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]*\\.?";
        return std::vector<std::regex>{
            std::regex("[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}"),
            std::regex("(^|\\s)@[A-Za-z0-9_.]+"),
            std::regex("(^|\\s)#[A-Za-z_][A-Za-z0-9_]*"),
            std::regex("\\b(dob|d\\.o\\.b\\.?|born|birth ?date)\\b[:\\s]*\\S+", icase),
            std::regex("\\b(chart|mrn|record|file|pt|patient)\\s*(no\\.?|number|#|:)\\s*\\S+", icase),
            std::regex("\\b\\d{1,4}[/.-]\\d{1,2}[/.-]\\d{1,4}\\b"),
            std::regex(std::string("\\b") + months + "\\s+\\d{1,2}(st|nd|rd|th)?(,?\\s+\\d{4})?\\b", icase),
            std::regex(std::string("\\b\\d{1,2}(st|nd|rd|th)?\\s+") + months + "(\\s+\\d{4})?\\b", icase),
            std::regex("\\+?\\(?\\d{3}\\)?[\\s.-]?\\d{3}[\\s.-]?\\d{4}\\b"),
            std::regex("\\b\\d{1,3}\\s*(-|\\s)?(y/?o|yrs?\\.?\\s*old|years?[\\s-]old|year-old)\\b", icase),
            std::regex("\\b(age|aged)\\s*\\d{1,3}\\b", icase),
            std::regex("\\b([Mm]r|[Mm]rs|[Mm]s|[Mm]iss|[Dd]r)\\.?\\s+[A-Z][a-z]+(\\s+[A-Z][a-z]+)?"),
        };
    }();
    return patterns;
}

}  // namespace

std::string importedTitleFromCaption(const std::string& caption) {
    std::string text = caption.substr(0, caption.find('\n'));
    for (const std::regex& pattern : importedTitleScrubbers()) text = std::regex_replace(text, pattern, " ");
    // Spaces collapsed; stray separators at either end dropped.
    text = std::regex_replace(text, std::regex("\\s+"), " ");
    text = std::regex_replace(text, std::regex("\\s*([,;:])(\\s*[,;:])+"), "$1");
    text = std::regex_replace(text, std::regex("\\s+([,;:])"), "$1");
    const std::string trim = " ,;:-|/";
    const auto first = text.find_first_not_of(trim);
    if (first == std::string::npos) return {};
    text = text.substr(first, text.find_last_not_of(trim) - first + 1);
    if (text.size() > 80) {
        text.resize(80);
        // Not in the middle of a UTF-8 sequence.
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
        if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80)) text.pop_back();
        const auto space = text.find_last_of(' ');
        if (space != std::string::npos && space > 40) text.resize(space);
    }
    return text;
}

}  // namespace quorvane
