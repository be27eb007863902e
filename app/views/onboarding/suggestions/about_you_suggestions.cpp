#include "app/views/onboarding/suggestions/about_you_suggestions.h"

#include <nlohmann/json.hpp>

#include "app/views/onboarding/about_you/about_you_api.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> suggestionText(const Json& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end() || !it->is_string()) return std::nullopt;
    std::string text = platform::asciiTrim(it->get<std::string>());
    if (text.empty()) return std::nullopt;
    return text;
}

platform::Future<std::vector<AboutYouSuggestion>> fetchSuggestions(std::shared_ptr<AboutYouApi> api) {
    std::vector<AboutYouSuggestion> out;
    try {
        auto pending = api->suggestions(kAboutYouSuggestionLimit);
        out = co_await std::move(pending);
        if (out.size() > static_cast<std::size_t>(kAboutYouSuggestionLimit)) out.resize(kAboutYouSuggestionLimit);
    } catch (...) {
        // The people step goes without suggestions, unavailable or not.
        platform::noteIgnoredFailure("suggestions", std::current_exception());
        out.clear();
    }
    co_return out;
}

}  // namespace

std::optional<AboutYouSuggestion> AboutYouSuggestion::tryParse(const Json& row) {
    if (!row.is_object()) return std::nullopt;
    auto id = suggestionText(row, "id");
    if (!id) return std::nullopt;
    AboutYouSuggestion s;
    s.id = *id;
    auto first = suggestionText(row, "preferred_first_name");
    if (!first) first = suggestionText(row, "first_name");
    const auto last = suggestionText(row, "last_name");
    s.name = first && last ? *first + " " + *last : first ? *first : last ? *last : "A colleague";
    s.credential = suggestionText(row, "credential");
    s.specialty = suggestionText(row, "display_specialty");
    s.photoUrl = suggestionText(row, "photo_url");
    s.reason = suggestionText(row, "reason").value_or("");
    s.reasonLabel = suggestionText(row, "reason_label").value_or("");
    return s;
}

const platform::FutureProvider<std::vector<AboutYouSuggestion>> aboutYouSuggestionsProvider(
    "aboutYouSuggestionsProvider", [](platform::Ref ref) {
        return fetchSuggestions(ref.read(aboutYouApiProvider));
    });

}  // namespace quorvane
