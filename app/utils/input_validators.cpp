#include "app/utils/input_validators.h"

#include <string_view>

#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isLocalChar(char c) {
    // The apostrophe belongs here: addresses such as o'brien@… are real.
    static constexpr std::string_view kExtra = ".!#$%&'*+/=?^_`{|}~-";
    return isAlnum(c) || kExtra.find(c) != std::string_view::npos;
}

bool isLabel(std::string_view label) {
    if (label.empty()) return false;
    for (char c : label)
        if (!isAlnum(c) && c != '-') return false;
    return true;
}

}  // namespace

bool InputValidators::isEmailAddress(const std::string& t) {
    const std::size_t at = t.find('@');
    if (at == std::string::npos || at == 0) return false;
    const std::string_view local(t.data(), at);
    for (char c : local)
        if (!isLocalChar(c)) return false;
    const std::vector<std::string> labels = text::split(std::string_view(t).substr(at + 1), '.');
    if (labels.size() < 2) return false;
    for (const auto& l : labels)
        if (!isLabel(l)) return false;  // also refuses a second "@"
    return true;
}

std::optional<std::string> InputValidators::emailValidator(const std::optional<std::string>& t) {
    if (!t || t->empty()) return std::string("Please enter your email");
    if (!isEmailAddress(*t)) return std::string("Please enter a valid email");
    return std::nullopt;
}

std::optional<std::string> InputValidators::passwordValidator(const std::optional<std::string>& t) {
    if (!t || t->empty()) return std::string("Please enter your password");
    return std::nullopt;
}

std::optional<std::string> InputValidators::phoneValidator(const std::optional<std::string>& t) {
    if (!t || t->empty()) return std::string("Please enter your phone number");
    if (text::digitsOf(*t).size() != 10) return std::string("Please enter a valid 10-digit phone number");
    return std::nullopt;
}

}  // namespace quorvane
