#pragma once
// What the thank-you dialogs say after a bug report or a feature request:
// where it stands in the queue, how soon the team aims to answer and how
// the member hears back.
#include <cstdint>
#include <optional>
#include <string>

#include "app/models/support/support_triage.h"

namespace quorvane {

// `kind` "feature" is a feature request; anything else a report. One
// paragraph; never fails.
std::string supportConfirmationCopy(const std::optional<std::string>& email, const std::string& kind,
                                    const std::optional<SupportTriage>& triage);

// The number with its English ordinal suffix ("3rd", "11th", "-1st").
std::string ordinal(std::int64_t number);

}  // namespace quorvane
