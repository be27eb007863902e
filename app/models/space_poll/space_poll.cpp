#include "app/models/space_poll/space_poll.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "app/utils/json_fields.h"
#include "platform/base/ascii.h"

namespace quorvane {

using json_fields::Json;

namespace {

bool pollFlag(const Json& json, const char* key) {
    const Json* v = json_fields::find(json, key);
    return v != nullptr && v->is_boolean() && v->get<bool>();
}

std::optional<std::string> pollText(const Json& json, const char* key) {
    const Json* v = json_fields::find(json, key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<int> pollWhole(const Json& json, const char* key) {
    const Json* v = json_fields::find(json, key);
    if (v == nullptr || !v->is_number()) return std::nullopt;
    if (v->is_number_integer()) return static_cast<int>(v->get<std::int64_t>());
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return static_cast<int>(std::trunc(d));
}

std::optional<std::vector<std::string>> pollTexts(const Json& json, const char* key) {
    const Json* v = json_fields::find(json, key);
    if (v == nullptr || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const Json& e : *v)
        if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

std::optional<platform::DateTime> pollTime(const Json& json, const char* key) {
    auto text = pollText(json, key);
    if (!text) return std::nullopt;
    auto parsed = platform::DateTime::parse(*text);
    if (!parsed) return std::nullopt;
    return parsed->toLocal();
}

}  // namespace

std::string_view wireOf(PollResultsVisibility v) {
    switch (v) {
        case PollResultsVisibility::afterVote: return "after_vote";
        case PollResultsVisibility::afterClose: return "after_close";
        case PollResultsVisibility::always: return "always";
    }
    return "after_vote";
}

std::string_view labelOf(PollResultsVisibility v) {
    switch (v) {
        case PollResultsVisibility::afterVote: return "After voting";
        case PollResultsVisibility::afterClose: return "After the poll closes";
        case PollResultsVisibility::always: return "Always";
    }
    return "After voting";
}

std::string toString(PollResultsVisibility v) {
    switch (v) {
        case PollResultsVisibility::afterVote: return "PollResultsVisibility.afterVote";
        case PollResultsVisibility::afterClose: return "PollResultsVisibility.afterClose";
        case PollResultsVisibility::always: return "PollResultsVisibility.always";
    }
    return "PollResultsVisibility.afterVote";
}

PollResultsVisibility pollResultsVisibilityFromWire(const Json& value) {
    if (!value.is_string()) return PollResultsVisibility::afterVote;
    const std::string& text = value.get_ref<const std::string&>();
    for (PollResultsVisibility v : kPollResultsVisibilities)
        if (wireOf(v) == text) return v;
    return PollResultsVisibility::afterVote;
}

SpacePollOption SpacePollOption::fromJson(const Json& json) {
    SpacePollOption o;
    o.id = json_fields::requiredText(json, "id");
    o.position = pollWhole(json, "position").value_or(0);
    o.label = pollText(json, "label");
    if (const Json* image = json_fields::find(json, "image"); image && image->is_object())
        o.image = PhotoModel::fromJson(*image);
    o.voteCount = pollWhole(json, "voteCount");
    o.voterIds = pollTexts(json, "voterIds");
    return o;
}

bool operator==(const SpacePollOption& a, const SpacePollOption& b) {
    auto imageId = [](const SpacePollOption& o) { return o.image ? std::optional<std::string>(o.image->id) : std::nullopt; };
    return a.id == b.id && a.position == b.position && a.label == b.label && imageId(a) == imageId(b) &&
           a.voteCount == b.voteCount && a.voterIds == b.voterIds;
}

SpacePoll SpacePoll::fromJson(const Json& json) {
    SpacePoll p;
    p.id = json_fields::requiredText(json, "id");
    p.spaceId = pollText(json, "spaceId").value_or("");
    p.question = pollText(json, "question").value_or("");
    if (const Json* options = json_fields::find(json, "options"); options && options->is_array()) {
        for (const Json& o : *options)
            if (o.is_object()) p.options.push_back(SpacePollOption::fromJson(o));
    }
    std::stable_sort(p.options.begin(), p.options.end(),
                     [](const SpacePollOption& a, const SpacePollOption& b) { return a.position < b.position; });
    p.allowsMultiple = pollFlag(json, "allowsMultiple");
    const Json* visibility = json_fields::find(json, "resultsVisibility");
    p.resultsVisibility = visibility ? pollResultsVisibilityFromWire(*visibility) : PollResultsVisibility::afterVote;
    p.isAnonymous = pollFlag(json, "isAnonymous");
    p.closesAt = pollTime(json, "closesAt");
    p.closedAt = pollTime(json, "closedAt");
    p.isClosed = pollFlag(json, "isClosed");
    p.resultsVisible = pollFlag(json, "resultsVisible");
    p.totalVoters = pollWhole(json, "totalVoters").value_or(0);
    p.myOptionIds = pollTexts(json, "myOptionIds").value_or(std::vector<std::string>{});
    p.canManage = pollFlag(json, "canManage");
    return p;
}

double SpacePoll::shareOf(const SpacePollOption& option) const {
    if (totalVoters == 0) return 0;
    return std::clamp(static_cast<double>(option.count()) / static_cast<double>(totalVoters), 0.0, 1.0);
}

int SpacePoll::topCount() const {
    int top = 0;
    for (const auto& o : options) top = std::max(top, o.count());
    return top;
}

bool SpacePoll::isImagePoll() const {
    return std::any_of(options.begin(), options.end(), [](const SpacePollOption& o) { return o.image.has_value(); });
}

bool operator==(const SpacePoll& a, const SpacePoll& b) {
    return a.id == b.id && a.question == b.question && a.options == b.options && a.allowsMultiple == b.allowsMultiple &&
           a.resultsVisibility == b.resultsVisibility && a.isAnonymous == b.isAnonymous && a.closesAt == b.closesAt &&
           a.closedAt == b.closedAt && a.isClosed == b.isClosed && a.resultsVisible == b.resultsVisible &&
           a.totalVoters == b.totalVoters && a.myOptionIds == b.myOptionIds && a.canManage == b.canManage;
}

Json NewPollOption::toJson() const {
    Json j{{"id", id}};
    if (label) {
        const std::string trimmed = platform::asciiTrim(*label);
        if (!trimmed.empty()) j["label"] = trimmed;
    }
    if (photoId) j["photoId"] = *photoId;
    return j;
}

}  // namespace quorvane
