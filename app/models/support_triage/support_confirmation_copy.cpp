#include "app/models/support_triage/support_confirmation_copy.h"

namespace quorvane {

std::string supportConfirmationCopy(const std::optional<std::string>& email, const std::string& kind,
                                    const std::optional<SupportTriage>& triage) {
    const bool feature = kind == "feature";
    const std::string noun = feature ? "request" : "report";
    std::string out;
    auto add = [&out](const std::string& sentence) {
        if (!out.empty()) out += ' ';
        out += sentence;
    };
    if (triage && triage->escalated) add("We've escalated your " + noun + " for priority attention.");
    if (triage && triage->queuePosition >= 1) {
        std::string place = "Your " + noun + " is number " + std::to_string(triage->queuePosition);
        if (triage->queueLength >= triage->queuePosition)
            place += " of " + std::to_string(triage->queueLength);
        add(place + " in our queue.");
    } else {
        add(feature ? "Our team reviews every request." : "Our team reviews every report.");
    }
    const std::int64_t days =
        triage && triage->responseTargetBusinessDays >= 1 ? triage->responseTargetBusinessDays : 3;
    add("We aim to respond within " + std::to_string(days) + (days == 1 ? " business day." : " business days."));
    std::string address;
    if (email) {
        const char* blanks = " \t\n\r\f\v";
        const auto start = email->find_first_not_of(blanks);
        if (start != std::string::npos) address = email->substr(start, email->find_last_not_of(blanks) - start + 1);
    }
    add(address.empty() ? "When there's news, we'll be in touch." : "When there's news, we'll email you at " + address + ".");
    return out;
}

}  // namespace quorvane
