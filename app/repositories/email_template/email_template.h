#pragma once
// One e-mail template as the backend serves it (the messaging service holds
// the texts) and the answer of an edit. The template reader is strict: a
// missing "id" or "name", or a text field of another JSON type, throws; a
// date that is not ISO-8601 text reads as none.
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

// A template record that cannot be read; its text names the key.
class EmailTemplateDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EmailTemplate {
    std::string id;
    std::string name;
    std::optional<std::string> subject;
    // Raw HTML.
    std::optional<std::string> body;
    // The preview line mail programs show after the subject.
    std::optional<std::string> preheader;
    std::optional<platform::DateTime> createdAt;
    std::optional<platform::DateTime> updatedAt;

    static EmailTemplate fromJson(const nlohmann::ordered_json& json);
    // All seven keys in the wire's order, absent values as null, dates as
    // ISO-8601 text in the form they were read.
    nlohmann::ordered_json toJson() const;
    bool operator==(const EmailTemplate&) const = default;
};

struct EmailTemplateActionResponse {
    bool success = false;
    std::string message;
    std::optional<EmailTemplate> data;

    // A "data" that is there must be a readable template.
    static EmailTemplateActionResponse fromJson(const nlohmann::ordered_json& json);
    static EmailTemplateActionResponse failure(std::string message) { return {false, std::move(message), std::nullopt}; }
    bool operator==(const EmailTemplateActionResponse&) const = default;
};

// "d/m/yyyy" from the date's own fields, none padded, no zone conversion.
std::string emailTemplateDate(const platform::DateTime& date);

}  // namespace quorvane
