#pragma once
// The thank-you text after a bug report or a feature request.
#include <optional>
#include <string>

#include "app/models/support_triage/support_triage.h"

namespace quorvane {

// `kind` is "bug" or "feature". Sentences joined by single blanks: the
// escalation (only when escalated), the place in the queue or that the team
// reviews every submission, the response target (the triage's when at least
// 1, else 3 business days), and how the member hears back. Never fails.
std::string supportConfirmationCopy(const std::optional<std::string>& email, const std::string& kind,
                                    const std::optional<SupportTriage>& triage);

}  // namespace quorvane
