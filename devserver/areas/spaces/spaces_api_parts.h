#pragma once
// What the route families of the spaces area share: the template names, the
// checks of query and body values, and the shapes of a refusal.
#include <nlohmann/json.hpp>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>

#include "devserver/server/router.h"

namespace quorvane::devserver::spaces_parts {

// The template ids a space may name, with the names a member reads.
const std::map<std::string, std::string>& templateNames();
bool oneOf(const std::string& value, std::initializer_list<const char*> allowed);
// The text, or null.
nlohmann::ordered_json optional(const std::optional<std::string>& v);
// An ISO-8601 date and time as the client sends it ("2026-01-12T09:00:00Z").
bool looksLikeTime(const std::string& t);
// Both are times and the end comes strictly later, offsets taken into account.
bool endsAfter(const std::string& start, const std::string& end);
// The whole-number query value `name` from `low` to `high`, `fallback` when
// absent; otherwise nothing, with the refusal in `error`.
std::optional<int> wholeQuery(const ApiRequest& r, const char* name, int fallback, int low, int high, ApiReply& error);
// {"error", "message", "reason"}: a refusal of a role change with its cause.
ApiReply refusedWithReason(int status, const std::string& code, const std::string& reason, const std::string& message);
// A refusal whose "error" is the sentence a member reads (as the real
// service answers a leave it refuses).
ApiReply refusedWithSentence(int status, const std::string& sentence);

}  // namespace quorvane::devserver::spaces_parts
