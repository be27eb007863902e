#include "app/views/shared/support/support_confirmation_copy.h"

#include "app/utils/unicode_text.h"

namespace quorvane {

std::string ordinal(std::int64_t number) {
    // The magnitude picks the suffix; unsigned so the lowest value has one too.
    const std::uint64_t magnitude =
        number < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
    const std::uint64_t lastTwo = magnitude % 100;
    const char* suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) {
        switch (magnitude % 10) {
            case 1: suffix = "st"; break;
            case 2: suffix = "nd"; break;
            case 3: suffix = "rd"; break;
            default: break;
        }
    }
    return std::to_string(number) + suffix;
}

std::string supportConfirmationCopy(const std::optional<std::string>& email, const std::string& kind,
                                    const std::optional<SupportTriage>& triage) {
    const bool feature = kind == "feature";
    const std::string noun = feature ? "request" : "report";
    const std::string verb = feature ? "added" : "fixed";
    const std::int64_t days =
        triage && triage->responseTargetBusinessDays >= 1 ? triage->responseTargetBusinessDays : 3;
    const std::string response =
        "we aim to respond within " + std::to_string(days) + " business " + (days == 1 ? "day" : "days");
    std::string queue;
    if (!triage || triage->queuePosition < 1) {
        queue = "Our team reviews every " + noun + " and " + response + ".";
    } else {
        const std::int64_t position = triage->queuePosition;
        const std::string place = position == 1 ? "next in line" : ordinal(position) + " in line";
        std::string part;
        if (triage->queueLength >= 2 && triage->queueLength >= position)
            part = " out of " + std::to_string(triage->queueLength) + " open " + noun + "s";
        queue = "It's " + place + part + ", and " + response + ".";
    }
    const std::string address = email ? text::trim(*email) : std::string();
    const std::string closing = address.empty()
                                    ? "If we need more details, or once it's " + verb + ", we'll be in touch."
                                    : "If we need more details, or once it's " + verb + ", we'll email you at " +
                                          address + ".";
    return queue + " " + closing;
}

}  // namespace quorvane
