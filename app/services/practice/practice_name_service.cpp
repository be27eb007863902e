#include "app/services/practice/practice_name_service.h"

#include <regex>

#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

const std::regex& businessKeywords() {
    static const std::regex re(
        "\\b(dental|clinic|practice|office|center|group|associates|dentistry|oral|surgery|orthodontics|endodontics|"
        "periodontics|prosthodontics|pediatric|family|cosmetic|general|specialty|specialists|health|healthcare|"
        "medical|care|wellness)\\b",
        std::regex::icase | std::regex::ECMAScript);
    return re;
}

const std::regex& credentialSuffixes() {
    static const std::regex re(
        "\\b(D\\.?D\\.?S\\.?|D\\.?M\\.?D\\.?|M\\.?D\\.?|D\\.?O\\.?|Ph\\.?D\\.?|M\\.?S\\.?|B\\.?S\\.?|B\\.?A\\.?|"
        "M\\.?A\\.?|D\\.?P\\.?M\\.?|O\\.?D\\.?|D\\.?C\\.?|N\\.?P\\.?|R\\.?N\\.?|D\\.?N\\.?P\\.?|F\\.?A\\.?C\\.?P\\.?|"
        "F\\.?A\\.?C\\.?S\\.?)\\b",
        std::regex::icase | std::regex::ECMAScript);
    return re;
}

}  // namespace

bool PracticeNameService::isNPIGeneratedName(const std::string& name) const {
    return !name.empty() && std::regex_search(name, credentialSuffixes());
}

bool PracticeNameService::isGoogleNameBetter(const std::string& current, const std::string& candidate) const {
    const std::string a = text::toLower(text::trim(current));
    const std::string b = text::toLower(text::trim(candidate));
    if (a == b || a.find(b) != std::string::npos || b.find(a) != std::string::npos) return false;
    return std::regex_search(b, businessKeywords()) && !std::regex_search(a, businessKeywords());
}

bool PracticeNameService::shouldReplacePracticeName(const std::optional<std::string>& current,
                                                    const std::string& candidate) const {
    if (!current || text::isBlank(*current)) return true;
    const std::string trimmed = text::trim(*current);
    if (isNPIGeneratedName(trimmed)) return true;
    return isGoogleNameBetter(trimmed, candidate);
}

}  // namespace quorvane
