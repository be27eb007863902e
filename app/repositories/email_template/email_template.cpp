#include "app/repositories/email_template/email_template.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

const Json* templateField(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<std::string> templateText(const Json& object, const char* key) {
    const Json* v = templateField(object, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) throw EmailTemplateDecodeError(std::string("\"") + key + "\" is not text");
    return v->get<std::string>();
}

std::string requiredTemplateText(const Json& object, const char* key) {
    auto text = templateText(object, key);
    if (!text) throw EmailTemplateDecodeError(std::string("\"") + key + "\" is missing");
    return *text;
}

std::optional<platform::DateTime> templateTime(const Json& object, const char* key) {
    const Json* v = templateField(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return platform::DateTime::parse(v->get<std::string>());
}

Json templateJsonOf(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }
Json templateJsonOf(const std::optional<platform::DateTime>& time) { return time ? Json(time->toIso8601()) : Json(nullptr); }

}  // namespace

EmailTemplate EmailTemplate::fromJson(const Json& json) {
    if (!json.is_object()) throw EmailTemplateDecodeError("a template is not an object");
    EmailTemplate t;
    t.id = requiredTemplateText(json, "id");
    t.name = requiredTemplateText(json, "name");
    t.subject = templateText(json, "subject");
    t.body = templateText(json, "body");
    t.preheader = templateText(json, "preheader");
    t.createdAt = templateTime(json, "created_at");
    t.updatedAt = templateTime(json, "updated_at");
    return t;
}

Json EmailTemplate::toJson() const {
    return Json{{"id", id},
                {"name", name},
                {"subject", templateJsonOf(subject)},
                {"body", templateJsonOf(body)},
                {"preheader", templateJsonOf(preheader)},
                {"created_at", templateJsonOf(createdAt)},
                {"updated_at", templateJsonOf(updatedAt)}};
}

EmailTemplateActionResponse EmailTemplateActionResponse::fromJson(const Json& json) {
    if (!json.is_object()) throw EmailTemplateDecodeError("the answer is not an object");
    EmailTemplateActionResponse r;
    if (const Json* success = templateField(json, "success")) {
        if (!success->is_boolean()) throw EmailTemplateDecodeError("\"success\" is not a flag");
        r.success = success->get<bool>();
    }
    r.message = templateText(json, "message").value_or("");
    if (const Json* data = templateField(json, "data")) r.data = EmailTemplate::fromJson(*data);
    return r;
}

std::string emailTemplateDate(const platform::DateTime& date) {
    return std::to_string(date.day()) + "/" + std::to_string(date.month()) + "/" + std::to_string(date.year());
}

}  // namespace quorvane
