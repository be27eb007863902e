#include "app/models/ai/veska_tool.h"

#include "app/models/ai/veska_json.h"

namespace quorvane {

using veska::Json;

namespace {

std::string toolNameOf(const Json& object) {
    const Json* tool = veska::field(object, "tool");
    if (tool == nullptr || tool->is_null()) tool = veska::field(object, "name");
    return veska::textOf(tool).value_or("");
}

std::optional<std::string> nonEmptyString(const Json* value) {
    auto s = veska::stringOf(value);
    if (!s || s->empty()) return std::nullopt;
    return s;
}

std::optional<std::string> trimmedString(const Json* value) {
    auto s = veska::stringOf(value);
    if (!s) return std::nullopt;
    std::string t = veska::trim(*s);
    if (t.empty()) return std::nullopt;
    return t;
}

}  // namespace

VeskaToolProposal VeskaToolProposal::fromJson(const Json& object) {
    VeskaToolProposal p;
    p.tool = toolNameOf(object);
    p.arguments = veska::objectOf(veska::field(object, "arguments"));
    p.preview = veska::objectOf(veska::field(object, "preview"));
    p.confirmationToken = nonEmptyString(veska::field(object, "confirmation_token", "confirmationToken"));
    p.effect = trimmedString(veska::field(object, "effect"));
    return p;
}

VeskaToolProposal VeskaToolProposal::fromServerPreview(const Json& object) {
    VeskaToolProposal p = fromJson(object);
    p.summary = trimmedString(veska::field(object, "summary"));
    const Json* write = veska::field(object, "is_write", "isWrite");
    if (write != nullptr && write->is_boolean()) p.isWrite = write->get<bool>();
    return p;
}

Json VeskaToolProposal::toJson() const {
    Json out = Json::object();
    out["tool"] = tool;
    out["arguments"] = arguments;
    out["preview"] = preview;
    if (confirmationToken) out["confirmation_token"] = *confirmationToken;
    if (effect) out["effect"] = *effect;
    if (summary) out["summary"] = *summary;
    if (isWrite) out["is_write"] = *isWrite;
    return out;
}

VeskaToolRun VeskaToolRun::fromJson(const Json& object) {
    VeskaToolRun r;
    r.tool = toolNameOf(object);
    r.arguments = veska::objectOf(veska::field(object, "arguments"));
    const Json* result = veska::field(object, "result");
    if (result == nullptr || result->is_null()) result = veska::field(object, "data");
    r.result = veska::objectOf(result);
    r.summary = veska::textOf(veska::field(object, "summary"));
    return r;
}

std::vector<Json> VeskaToolRun::cases() const {
    std::vector<Json> out;
    const Json* list = veska::field(result, "cases");
    if (list == nullptr || !list->is_array()) return out;
    for (const auto& c : *list)
        if (c.is_object()) out.push_back(c);
    return out;
}

VeskaToolResult VeskaToolResult::fromJson(const Json& object) {
    VeskaToolResult r;
    const Json* ok = veska::field(object, "ok");
    if (ok != nullptr && !ok->is_null()) {
        if (!ok->is_boolean()) throw VeskaUnreadableResult();
        r.ok = ok->get<bool>();
    }
    r.data = veska::objectOf(veska::field(object, "data"));
    r.summary = veska::textOf(veska::field(object, "summary"));
    r.error = veska::textOf(veska::field(object, "error"));
    return r;
}

VeskaToolResult VeskaToolResult::requestFailed() { return VeskaToolResult{false, Json::object(), std::nullopt, "request_failed"}; }
VeskaToolResult VeskaToolResult::timedOut() { return VeskaToolResult{false, Json::object(), std::nullopt, "timed_out"}; }
VeskaToolResult VeskaToolResult::plainSuccess() { return VeskaToolResult{true, Json::object(), std::nullopt, std::nullopt}; }

}  // namespace quorvane
