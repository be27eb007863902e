#include "app/models/referral_network/referral_network.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

#include "platform/base/ascii.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> optionalText(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string trimmed(const std::optional<std::string>& text) { return text ? platform::asciiTrim(*text) : ""; }

std::string joined(std::initializer_list<std::string> parts, const std::string& separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

std::vector<ReferralPerson> people(const Json& json, const char* key) {
    std::vector<ReferralPerson> out;
    auto list = json.find(key);
    if (list == json.end() || list->is_null()) return out;
    if (!list->is_array()) throw std::invalid_argument(std::string("\"") + key + "\" is not a list");
    for (const Json& element : *list) out.push_back(ReferralPerson::fromJson(element));
    return out;
}

}  // namespace

std::string ReferralPerson::displayName() const {
    std::string name = joined({trimmed(firstName), trimmed(lastName)}, " ");
    return name.empty() ? "Colleague" : name;
}

std::string ReferralPerson::subtitle() const {
    return joined({trimmed(position), joined({trimmed(city), trimmed(state)}, ", ")}, " \u00B7 ");
}

ReferralPerson ReferralPerson::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("a referral person is not an object");
    auto id = json.find("id");
    if (id == json.end() || !id->is_string()) throw std::invalid_argument("a referral person's id is not text");
    ReferralPerson person;
    person.id = id->get<std::string>();
    person.followId = optionalText(json, "followId");
    person.firstName = optionalText(json, "firstName");
    person.lastName = optionalText(json, "lastName");
    person.position = optionalText(json, "position");
    person.city = optionalText(json, "city");
    person.state = optionalText(json, "state");
    person.referralFormUrl = optionalText(json, "referralFormUrl");
    return person;
}

bool ReferralNetwork::refersTo(const std::string& memberId) const {
    return std::any_of(referTo.begin(), referTo.end(), [&](const ReferralPerson& p) { return p.id == memberId; });
}

const ReferralPerson* ReferralNetwork::person(const std::string& memberId) const {
    for (const auto* list : {&referTo, &referredBy})
        for (const ReferralPerson& p : *list)
            if (p.id == memberId) return &p;
    return nullptr;
}

ReferralNetwork ReferralNetwork::fromJson(const Json& json) {
    ReferralNetwork network;
    if (!json.is_object()) return network;
    network.referTo = people(json, "referTo");
    network.referredBy = people(json, "referredBy");
    return network;
}

ReferralNetwork ReferralNetwork::notOffered() {
    ReferralNetwork network;
    network.enabled = false;
    return network;
}

}  // namespace quorvane
