#include "app/views/onboarding/suggestions/about_you_suggestions.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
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

platform::Future<std::vector<AboutYouSuggestion>> fetchSuggestions(std::shared_ptr<VexoInstance> api) {
    std::vector<AboutYouSuggestion> out;
    try {
        auto pending = api->client()->get("/users/me/suggestions",
                                          {{"limit", {std::to_string(kAboutYouSuggestionLimit)}}});
        platform::Response r = co_await std::move(pending);
        const Json* body = r.data.json();
        const Json* rows = nullptr;
        if (body && body->is_array()) rows = body;
        if (body && body->is_object())
            if (auto d = body->find("data"); d != body->end() && d->is_array()) rows = &*d;
        if (rows)
            for (const Json& row : *rows) {
                if (out.size() >= static_cast<std::size_t>(kAboutYouSuggestionLimit)) break;
                if (auto s = AboutYouSuggestion::fromJson(row)) out.push_back(std::move(*s));
            }
    } catch (...) {
        out.clear();
    }
    co_return out;
}

}  // namespace

std::optional<AboutYouSuggestion> AboutYouSuggestion::fromJson(const Json& row) {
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
    s.displaySpecialty = suggestionText(row, "display_specialty");
    s.photoUrl = suggestionText(row, "photo_url");
    s.reason = suggestionText(row, "reason").value_or("");
    s.reasonLabel = suggestionText(row, "reason_label").value_or("");
    return s;
}

const platform::FutureProvider<std::vector<AboutYouSuggestion>> aboutYouSuggestionsProvider(
    "aboutYouSuggestionsProvider", [](platform::Ref ref) {
        return fetchSuggestions(ref.notifier(vexoInstanceProvider(std::nullopt)));
    });

}  // namespace quorvane
