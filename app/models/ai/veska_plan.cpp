#include "app/models/ai/veska_plan.h"

#include "app/models/ai/veska_json.h"

namespace quorvane {

using veska::Json;

namespace {

std::string planTrimmedText(const Json* value) { return veska::trim(veska::textOf(value).value_or("")); }

std::optional<std::string> planNonEmptyString(const Json* value) {
    auto s = veska::stringOf(value);
    if (!s || s->empty()) return std::nullopt;
    return s;
}

}  // namespace

std::optional<VeskaPlanPrompt> VeskaPlanPrompt::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    VeskaPlanPrompt p;
    p.key = planTrimmedText(veska::field(value, "key"));
    if (p.key.empty()) return std::nullopt;
    const Json* index = veska::field(value, "index");
    if (index != nullptr && !index->is_null()) {
        if (index->is_number_integer()) {
            p.index = index->get<std::int64_t>();
        } else {
            const std::string text = veska::textOf(index).value_or("");
            const std::int64_t parsed = veska::intOf(index);
            if (parsed != 0 || veska::trim(text) == "0") p.index = parsed;
        }
    }
    if (auto tool = veska::textOf(veska::field(value, "tool"))) p.tool = veska::trim(*tool);
    p.summary = veska::nonEmptyTrimmed(veska::field(value, "summary"));
    const Json* preview = veska::field(value, "preview");
    if (preview != nullptr && preview->is_object()) p.preview = *preview;
    p.confirmationToken = planNonEmptyString(veska::field(value, "confirmation_token", "confirmationToken"));
    return p;
}

std::optional<VeskaPlan> VeskaPlan::fromJson(const Json& object, bool roundLimitReached) {
    if (!object.is_object()) return std::nullopt;
    VeskaPlan plan;
    plan.planId = planTrimmedText(veska::field(object, "plan_id", "planId"));
    if (plan.planId.empty()) return std::nullopt;
    plan.title = veska::nonEmptyTrimmed(veska::field(object, "title"));
    const Json* mode = veska::field(object, "mode");
    if (mode != nullptr && mode->is_string() &&
        (*mode == "per_step_confirm" || *mode == "batched_confirm"))
        plan.mode = mode->get<std::string>();
    const Json* status = veska::field(object, "status");
    if (status == nullptr || status->is_null()) {
        plan.status = "active";
    } else if (status->is_string() && (*status == "active" || *status == "done" || *status == "stalled" ||
                                       *status == "cancelled")) {
        plan.status = status->get<std::string>();
    } else {
        plan.status = "stalled";
    }
    plan.cursor = veska::intOf(veska::field(object, "cursor"));
    plan.roundsUsed = veska::intOf(veska::field(object, "rounds_used", "roundsUsed"));
    plan.roundLimit = veska::intOf(veska::field(object, "round_limit", "roundLimit"));
    if (const Json* steps = veska::field(object, "steps"); steps != nullptr && steps->is_array())
        for (const auto& s : *steps)
            if (s.is_object()) plan.steps.push_back(s);
    if (const Json* step = veska::field(object, "step"); step != nullptr) plan.step = VeskaPlanPrompt::fromJson(*step);
    if (auto expires = veska::textOf(veska::field(object, "expires_at", "expiresAt")))
        plan.expiresAt = platform::DateTime::parse(*expires);
    plan.error = veska::nonEmptyTrimmed(veska::field(object, "error"));
    plan.roundLimitReached = roundLimitReached;
    return plan;
}

bool VeskaPlan::hasStepFailure() const {
    if (roundLimitReached) return false;
    for (const auto& s : steps)
        if (veska::textOf(veska::field(s, "state")) == std::optional<std::string>("failed")) return true;
    return false;
}

VeskaPlan VeskaPlan::copyWith(std::int64_t newRevision) const {
    VeskaPlan copy = *this;
    copy.revision = newRevision;
    return copy;
}

Json VeskaPlan::toStepperData() const {
    std::optional<std::string> activeKey;
    if (isActive() && step) activeKey = step->key;
    Json out = Json::object();
    if (title) out["title"] = *title;
    out["mode"] = mode;
    Json list = Json::array();
    for (const auto& s : steps) {
        Json row = Json::object();
        const std::string key = veska::textOf(veska::field(s, "key")).value_or("");
        const bool waiting = activeKey && key == *activeKey;
        row["key"] = key;
        row["tool"] = veska::textOf(veska::field(s, "tool")).value_or("");
        row["state"] = waiting ? std::string("awaiting_confirm")
                               : veska::textOf(veska::field(s, "state")).value_or("pending");
        const auto label = veska::nonEmptyTrimmed(veska::field(s, "label"));
        const std::optional<std::string> promptSummary = waiting && step ? step->summary : std::nullopt;
        if (label) {
            row["label"] = *label;
        } else if (promptSummary) {
            row["label"] = *promptSummary;
        }
        if (auto detail = veska::nonEmptyTrimmed(veska::field(s, "detail"))) {
            row["detail"] = *detail;
        } else if (label && promptSummary) {
            row["detail"] = *promptSummary;
        }
        if (auto error = veska::nonEmptyTrimmed(veska::field(s, "error"))) row["error"] = *error;
        list.push_back(std::move(row));
    }
    out["steps"] = std::move(list);
    return out;
}

}  // namespace quorvane
