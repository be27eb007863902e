#include "app/services/waitlist/waitlist_service.h"

#include <nlohmann/json.hpp>

#include "app/core/errors/user_message.h"
#include "app/utils/unicode_text.h"
#include "platform/http/vexo.h"

namespace quorvane {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace {

constexpr const char* kCheckPath = "/public/waitlist";

// The answer of a 2xx: "available" when a flag, false when absent or null,
// true for any other shape.
bool availableFrom(const platform::Response& response) {
    const ordered_json* body = response.data.json();
    if (!body || !body->is_object()) return true;
    auto it = body->find("available");
    if (it == body->end() || it->is_null()) return false;
    if (!it->is_boolean()) return true;
    return it->get<bool>();
}

platform::QueryParameters checkQueryOf(const std::optional<std::string>& email = std::nullopt) {
    platform::QueryParameters query;
    query.emplace_back("check_email", std::vector<std::string>{"1"});
    if (email) query.emplace_back("email", std::vector<std::string>{*email});
    return query;
}

platform::QueryParameters emailQueryOf(const std::string& email) {
    platform::QueryParameters query;
    query.emplace_back("email", std::vector<std::string>{email});
    return query;
}

platform::RequestData checkBody(const std::string& email) { return ordered_json{{"email", email}}; }

// A repeated lookup: its answer as above, true on any failure.
platform::Future<bool> lookup(std::shared_ptr<platform::Vexo> client, std::string path,
                              platform::QueryParameters query) {
    try {
        platform::Future<platform::Response> answered = client->get(std::move(path), std::move(query));
        platform::Response response = co_await std::move(answered);
        co_return availableFrom(response);
    } catch (...) {
        co_return true;
    }
}

platform::Future<bool> check(std::shared_ptr<platform::Vexo> client, std::string address) {
    // Queries are built by plain functions and every awaited future is named
    // first: g++ 12 mishandles braced lists and temporaries around co_await.
    platform::QueryParameters checkQuery = checkQueryOf();
    platform::QueryParameters repeatQuery = checkQueryOf(address);
    platform::QueryParameters fallbackQuery = emailQueryOf(address);
    int refusedWith = 0;
    try {
        platform::Future<platform::Response> answered = client->post(kCheckPath, checkBody(address), checkQuery);
        platform::Response response = co_await std::move(answered);
        co_return availableFrom(response);
    } catch (const platform::VexoException& error) {
        if (error.type != platform::VexoExceptionType::badResponse) co_return true;
        refusedWith = error.statusCode();
    } catch (...) {
        co_return true;
    }
    if (refusedWith == 400) co_return false;
    if (refusedWith != 405 && refusedWith != 404) co_return true;
    platform::Future<bool> repeated = refusedWith == 405
                                          ? lookup(client, kCheckPath, repeatQuery)
                                          : lookup(client, WaitlistService::kCheckEmailFallbackPath, fallbackQuery);
    bool available = co_await std::move(repeated);
    co_return available;
}

}  // namespace

namespace {

std::optional<std::string> nonBlankText(const ordered_json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    std::string t = text::trim(it->get<std::string>());
    if (t.empty()) return std::nullopt;
    return t;
}

platform::Future<WaitlistApplicationResponse> activate(std::shared_ptr<platform::Vexo> client, std::string token,
                                                       std::string password) {
    ordered_json body = {{"activationToken", token}};
    if (!password.empty()) body["password"] = password;
    int refusedWith = 0;
    ordered_json refusal;
    try {
        platform::Future<platform::Response> sent = client->post("/api/waitlist/activate", body);
        platform::Response response = co_await std::move(sent);
        const ordered_json* json = response.data.json();
        co_return WaitlistApplicationResponse::fromJson(json ? *json : ordered_json::object());
    } catch (const platform::VexoException& error) {
        refusedWith = error.statusCode();
        if (refusedWith != 400 && refusedWith != 404)
            throw std::runtime_error("Failed to activate account: " + error.message);
        if (const ordered_json* json = error.response->data.json()) refusal = *json;
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("Unexpected error activating account: ") + error.what());
    }
    WaitlistApplicationResponse refused;
    refused.message = WaitlistService::activationErrorMessage(
        refusal, refusedWith == 400 ? WaitlistService::kActivation400 : WaitlistService::kActivation404);
    co_return refused;
}

platform::Future<bool> resend(std::shared_ptr<platform::Vexo> client, std::string email) {
    try {
        platform::Options options;
        options.validateStatus = [](int) { return true; };
        ordered_json body = {{"email", email}};
        platform::Future<platform::Response> sent = client->post("/public/waitlist/resend-activation", body, {}, options);
        platform::Response response = co_await std::move(sent);
        // Only a 2xx says a new link is on its way.
        co_return response.statusCode >= 200 && response.statusCode <= 299;
    } catch (const platform::VexoException&) {
        co_return false;
    }
}

}  // namespace

WaitlistApplicationResponse WaitlistApplicationResponse::fromJson(const ordered_json& json) {
    WaitlistApplicationResponse r;
    if (!json.is_object()) return r;
    if (auto it = json.find("success"); it != json.end() && it->is_boolean()) r.success = it->get<bool>();
    if (auto it = json.find("message"); it != json.end() && it->is_string()) r.message = it->get<std::string>();
    if (auto it = json.find("applicationId"); it != json.end() && it->is_string())
        r.applicationId = it->get<std::string>();
    r.userId = nonBlankText(json, "userId");
    r.email = nonBlankText(json, "email");
    return r;
}

std::string WaitlistService::activationErrorMessage(const ordered_json& body, const std::string& fallback) {
    if (!body.is_object()) return fallback;
    auto error = nonBlankText(body, "error");
    if (!error || error->find(' ') == std::string::npos || looksTechnical(*error)) return fallback;
    return *error;
}

bool WaitlistService::isInvalidActivationLinkMessage(const std::optional<std::string>& message) {
    return message && message->find("activation link is no longer valid") != std::string::npos;
}

platform::Future<WaitlistApplicationResponse> WaitlistService::activateAccount(std::string token, std::string password) {
    return activate(client_, std::move(token), std::move(password));
}

platform::Future<bool> WaitlistService::requestActivationResend(std::string email) {
    return resend(client_, text::trim(email));
}

WaitlistService::WaitlistService(std::string apiBaseUrl, WaitlistReferralCode referral)
    : referral_(std::move(referral)) {
    platform::BaseOptions options;
    options.baseUrl = std::move(apiBaseUrl);
    options.headers.set("Content-Type", "application/json");
    options.timeouts = {10s, platform::Duration(0), 10s};
    client_ = platform::Vexo::create(std::move(options));
}

platform::Future<bool> WaitlistService::checkEmailAvailability(std::string email) {
    return check(client_, text::trim(email));
}

}  // namespace quorvane

namespace quorvane {
namespace {

// Keys of a location index, as text.
template <class Value>
ordered_json byLocationIndex(const std::map<int, Value>& map) {
    ordered_json out = ordered_json::object();
    for (const auto& [index, value] : map) {
        if constexpr (std::is_same_v<Value, std::optional<std::string>>)
            out[std::to_string(index)] = value ? ordered_json(*value) : ordered_json(nullptr);
        else
            out[std::to_string(index)] = value;
    }
    return out;
}

WaitlistApplicationResponse refusedApplication(std::string message, bool alreadyRegistered = false,
                                               std::optional<std::string> errorCode = std::nullopt) {
    WaitlistApplicationResponse r;
    r.message = std::move(message);
    r.alreadyRegistered = alreadyRegistered;
    r.errorCode = std::move(errorCode);
    return r;
}

WaitlistApplicationResponse refusalOfApplication(int status, const ordered_json* body) {
    if (status == 409) {
        if (body && body->is_object()) {
            auto code = body->find("code");
            if (code != body->end() && code->is_string() && code->get<std::string>() == "npi_on_account")
                return refusedApplication(WaitlistService::kNpiOnAccountMessage, false, "npi_on_account");
        }
        return refusedApplication(WaitlistService::kDuplicateMessage, true);
    }
    if (status == 429) return refusedApplication(WaitlistService::kTooManyMessage);
    std::optional<std::string> sentence;
    if (body && body->is_object()) {
        auto error = body->find("error");
        if (error != body->end() && error->is_string() && !looksTechnical(error->get<std::string>()))
            sentence = error->get<std::string>();
    }
    return refusedApplication(sentence.value_or(WaitlistService::kRefusedDetailsMessage));
}

platform::Future<WaitlistApplicationResponse> submit(std::shared_ptr<platform::Vexo> client,
                                                     WaitlistReferralCode referral,
                                                     WaitlistApplicationForm form) {
    std::optional<std::string> code;
    if (referral.read) {
        auto reading = referral.read();
        code = co_await std::move(reading);
    }
    ordered_json body = WaitlistService::applicationBody(form, code);
    WaitlistApplicationResponse answer;
    try {
        platform::Future<platform::Response> sent = client->post("/public/waitlist-apply", body);
        platform::Response response = co_await std::move(sent);
        const ordered_json* json = response.data.json();
        if (!json || !json->is_object()) throw std::runtime_error("the answer is not an object");
        answer = WaitlistApplicationResponse::fromJson(*json);
    } catch (const platform::VexoException& error) {
        const int status = error.statusCode();
        if (status != 409 && status != 429 && status != 400)
            throw std::runtime_error("Failed to submit application: " + error.message);
        co_return refusalOfApplication(status, error.response ? error.response->data.json() : nullptr);
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("Unexpected error submitting application: ") + error.what());
    }
    if (answer.success && code && referral.clear) {
        auto clearing = referral.clear();
        co_await std::move(clearing);
    }
    co_return answer;
}

}  // namespace

ordered_json WaitlistService::applicationBody(const WaitlistApplicationForm& f,
                                              const std::optional<std::string>& referralCode) {
    ordered_json b = ordered_json::object();
    auto trimmedIfAny = [&](const char* key, const std::string& value) {
        if (!value.empty()) b[key] = text::trim(value);
    };
    auto unchangedIfAny = [&](const char* key, const std::string& value) {
        if (!value.empty()) b[key] = value;
    };
    if (referralCode) b["referralCode"] = *referralCode;
    b["email"] = text::trim(f.email);
    b["firstName"] = text::trim(f.firstName);
    b["lastName"] = text::trim(f.lastName);
    b["phone"] = text::trim(f.phone);
    b["profileType"] = f.profileType;
    b["position"] = f.position;
    b["npiNumber"] = text::trim(f.npiNumber);
    b["termsAccepted"] = f.termsAccepted;
    b["practiceOwner"] = f.practiceOwner;
    b["associate"] = f.associate;
    b["programDirector"] = f.programDirector;
    b["researcher"] = f.researcher;
    b["facultyMember"] = f.facultyMember;
    b["isFaculty"] = f.isFaculty;
    trimmedIfAny("preferredFirstName", f.preferredFirstName);
    trimmedIfAny("secondaryEmail", f.secondaryEmail);
    trimmedIfAny("practiceName", f.practiceName);
    trimmedIfAny("practiceLocation", f.practiceLocation);
    trimmedIfAny("yearsInPractice", f.yearsInPractice);
    if (f.facultyDentalSchool) b["facultyDentalSchool"] = *f.facultyDentalSchool;
    unchangedIfAny("facultyTitle", f.facultyTitle);
    unchangedIfAny("department", f.department);
    if (f.isFaculty) b["facultyIsPrimary"] = f.facultyIsPrimary;
    unchangedIfAny("facultyStartDate", f.facultyStartDate);
    unchangedIfAny("facultyEndDate", f.facultyEndDate);
    if (f.isFaculty) b["facultyIsCurrent"] = f.facultyIsCurrent;
    unchangedIfAny("dentalSchoolId", f.dentalSchoolId);
    trimmedIfAny("dentalSchoolName", f.dentalSchoolName);
    if (f.graduationYear) b["graduationYear"] = *f.graduationYear;
    unchangedIfAny("residencyProgram", f.residencyProgram);
    if (f.residencyGraduationYear) b["residencyGraduationYear"] = *f.residencyGraduationYear;
    if (!f.additionalResidencyPrograms.empty()) b["additionalResidencyPrograms"] = f.additionalResidencyPrograms;
    if (!f.additionalResidencyGraduationYears.empty()) {
        ordered_json years = ordered_json::object();
        for (const auto& [program, year] : f.additionalResidencyGraduationYears) years[program] = year;
        b["additionalResidencyGraduationYears"] = years;
    }
    trimmedIfAny("credentials", f.credentials);
    trimmedIfAny("licenseNumber", f.licenseNumber);
    trimmedIfAny("licenseState", f.licenseState);
    if (!f.licenses.empty()) b["licenses"] = f.licenses;
    if (!f.selectedInterests.empty()) b["selectedInterests"] = f.selectedInterests;
    trimmedIfAny("city", f.city);
    trimmedIfAny("state", f.state);
    if (f.primaryMailingAddress) b["primaryMailingAddress"] = *f.primaryMailingAddress;
    if (!f.practiceLocations.empty()) b["practiceLocations"] = f.practiceLocations;
    if (f.selectedPracticeLocationIndex) b["selectedPracticeLocationIndex"] = *f.selectedPracticeLocationIndex;
    if (!f.enhancedLocationData.empty()) b["enhancedLocationData"] = byLocationIndex(f.enhancedLocationData);
    unchangedIfAny("profilePhotoId", f.profilePhotoId);
    if (!f.selectedPracticeLocationIndices.empty())
        b["selectedPracticeLocationIndices"] = f.selectedPracticeLocationIndices;
    if (!f.locationRoleAssignments.empty()) b["locationRoleAssignments"] = byLocationIndex(f.locationRoleAssignments);
    if (!f.locationTemporalStatus.empty()) b["locationTemporalStatus"] = byLocationIndex(f.locationTemporalStatus);
    if (!f.locationStartDates.empty()) b["locationStartDates"] = byLocationIndex(f.locationStartDates);
    if (!f.locationEndDates.empty()) b["locationEndDates"] = byLocationIndex(f.locationEndDates);
    if (f.homeAddress) b["homeAddress"] = *f.homeAddress;
    b["homeAddressFromNPI"] = f.homeAddressFromNPI;
    unchangedIfAny("primaryLocationId", f.primaryLocationId);
    return b;
}

platform::Future<WaitlistApplicationResponse> WaitlistService::submitApplication(WaitlistApplicationForm form) {
    return submit(client_, referral_, std::move(form));
}

}  // namespace quorvane
