#include "app/services/npi/npi_validation_service.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <stdexcept>

#include "app/api/endpoints.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/utils/unicode_text.h"
#include "app/utils/validators/npi_validator.h"
#include "platform/http/vexo.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

constexpr const char* kNotFound = "NPI not found in registry";
constexpr const char* kUnavailable = "NPI lookup unavailable";
constexpr const char* kParseFailed = "Failed to parse provider information";

struct CachedResult {
    NPIValidationResult result;
    platform::MonoTime expires;
};
struct Inflight {
    std::uint64_t id = 0;
    platform::Future<NPIValidationResult> lookup;
};

// Shared by every instance for the life of the process.
std::map<std::string, CachedResult>& sharedCache() {
    static std::map<std::string, CachedResult> cache;
    return cache;
}
std::map<std::string, Inflight>& sharedInflight() {
    static std::map<std::string, Inflight> inflight;
    return inflight;
}
// Moves on at every purge: a lookup answered after one belongs to a session
// that has ended and stays out of the cache.
std::uint64_t& sharedCacheEpoch() {
    static std::uint64_t epoch = 0;
    return epoch;
}
std::uint64_t nextInflightId() {
    static std::uint64_t id = 0;
    return ++id;
}

// A value of the registry shape that is not what it should be.
struct RegistryTypeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const std::pair<const char*, const char*> kTaxonomy[] = {
    {"122300000X", "Dentist"},
    {"1223G0001X", "General Practice Dentistry"},
    {"1223D0001X", "Dental Public Health"},
    {"1223D0004X", "Dental Anesthesiology"},
    {"1223E0200X", "Endodontics"},
    {"1223P0106X", "Oral and Maxillofacial Pathology"},
    {"1223P0221X", "Pediatric Dentistry"},
    {"1223P0300X", "Periodontics"},
    {"1223P0700X", "Prosthodontics"},
    {"1223S0112X", "Oral and Maxillofacial Surgery"},
    {"1223X0008X", "Oral and Maxillofacial Radiology"},
    {"1223X0400X", "Orthodontics and Dentofacial Orthopedics"},
    {"1223X2210X", "Orofacial Pain"},
    {"125Q00000X", "Oral Medicine"},
    {"204E00000X", "Oral & Maxillofacial Surgery"},
};

std::optional<std::string> taxonomyName(const std::optional<std::string>& code) {
    if (!code) return std::nullopt;
    for (const auto& [c, name] : kTaxonomy)
        if (*code == c) return std::string(name);
    return std::nullopt;
}

// Text of the registry shape: absent or null is none, another type fails.
std::optional<std::string> registryText(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw RegistryTypeError(key);
    return it->get<std::string>();
}
bool registryFlag(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return false;
    if (!it->is_boolean()) throw RegistryTypeError(key);
    return it->get<bool>();
}
const Json& registryList(const Json& object, const char* key, const Json& empty) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return empty;
    if (!it->is_array()) throw RegistryTypeError(key);
    return *it;
}

// Text of the flat public shape: the value's text form, trimmed; empty is none.
std::optional<std::string> publicText(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    std::string t = text::trim(it->is_string() ? it->get<std::string>() : it->dump());
    if (t.empty()) return std::nullopt;
    return t;
}

// `text` for the flat shape reads leniently, the registry's strictly.
using TextReader = std::optional<std::string> (*)(const Json&, const char*);

bool leniantFlag(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::vector<std::string> extractSpecialties(const Json& taxonomies, TextReader read, bool strict) {
    std::optional<std::string> primary;
    std::vector<std::string> others;
    for (const Json& t : taxonomies) {
        if (!t.is_object()) continue;
        auto name = taxonomyName(read(t, "code"));
        if (!name) name = read(t, "desc");
        if (!name) continue;
        const bool isPrimary = strict ? registryFlag(t, "primary") : leniantFlag(t, "primary");
        if (isPrimary && !primary) {
            primary = *name;
            continue;
        }
        bool seen = *name == primary;
        for (const std::string& o : others) seen = seen || o == *name;
        if (!seen) others.push_back(*name);
    }
    std::vector<std::string> out;
    if (primary) out.push_back(*primary);
    for (std::string& o : others)
        if (o != primary) out.push_back(std::move(o));
    return out;
}

std::vector<ProfessionalLicense> extractAllLicenses(const Json& taxonomies, TextReader read, bool strict) {
    std::vector<ProfessionalLicense> out;
    for (const Json& t : taxonomies) {
        if (!t.is_object()) continue;
        auto number = read(t, "license");
        auto state = read(t, "state");
        if (!number || number->empty() || !state || state->empty()) continue;
        auto specialty = taxonomyName(read(t, "code"));
        if (!specialty) specialty = read(t, "desc");
        const bool isPrimary = strict ? registryFlag(t, "primary") : leniantFlag(t, "primary");
        out.push_back({*number, *state, specialty, isPrimary});
    }
    bool anyPrimary = false;
    for (const auto& l : out) anyPrimary = anyPrimary || l.isPrimary;
    if (!out.empty() && !anyPrimary) out.front().isPrimary = true;
    return out;
}

ProfessionalLicense primaryLicense(const std::vector<ProfessionalLicense>& licenses) {
    for (const auto& l : licenses)
        if (l.isPrimary) return l;
    return licenses.empty() ? ProfessionalLicense{} : licenses.front();
}

std::optional<std::string> nonEmpty(const std::string& s) {
    return s.empty() ? std::nullopt : std::optional<std::string>(s);
}

void extractPracticeLocations(const Json& list, std::vector<NPIPracticeLocation>& out) {
    for (const Json& a : list) {
        if (!a.is_object()) continue;
        NPIPracticeLocation l;
        l.addressPurpose = registryText(a, "address_purpose");
        l.address1 = registryText(a, "address_1");
        l.address2 = registryText(a, "address_2");
        l.city = registryText(a, "city");
        l.state = registryText(a, "state");
        l.postalCode = registryText(a, "postal_code");
        l.phone = registryText(a, "telephone_number");
        l.isPrimary = l.addressPurpose && text::toLower(*l.addressPurpose) == "mailing";
        out.push_back(std::move(l));
    }
}

NPIValidationResult validResult(NPIProviderInfo info) {
    std::string npi = info.npi;
    return NPIValidationResult{.isValid = true, .providerInfo = std::move(info), .npi = std::move(npi)};
}

// The body as a JSON object: a text body is decoded first; anything else is none.
std::optional<Json> objectBody(const platform::Response& response) {
    if (const Json* j = response.data.json()) {
        if (j->is_object()) return *j;
        if (!j->is_string()) return std::nullopt;
        Json decoded = Json::parse(j->get<std::string>(), nullptr, false);
        if (decoded.is_object()) return decoded;
        return std::nullopt;
    }
    if (const std::string* t = response.data.text()) {
        Json decoded = Json::parse(*t, nullptr, false);
        if (decoded.is_object()) return decoded;
    }
    return std::nullopt;
}

platform::Options lookupOptions() {
    platform::Options o;
    o.sendTimeout = 15s;
    o.receiveTimeout = 15s;
    return o;
}

}  // namespace

NPIValidationService::NPIValidationService(std::shared_ptr<platform::Vexo> backendVexo, const ApiConfig& config)
    : backendVexo_(std::move(backendVexo)) {
    platform::BaseOptions options;
    options.baseUrl = config.apiBaseUrl;
    options.headers.set("Accept", "application/json");
    options.timeouts = {15s, platform::Duration(0), 15s};
    publicVexo_ = platform::Vexo::create(std::move(options));
}

void NPIValidationService::clearSharedCache() {
    sharedCache().clear();
    sharedInflight().clear();
    ++sharedCacheEpoch();
}

std::shared_ptr<platform::Vexo> NPIValidationService::backendVexoFor(std::shared_ptr<platform::Vexo> client,
                                                                     const platform::Preferences& preferences) {
    if (!currentBearer(preferences)) return nullptr;
    return client;
}

platform::Future<NPIValidationResult> NPIValidationService::validateNPI(std::string npi) {
    const std::string key = NPIValidator::cleanNPI(npi);
    if (key.size() != 10) co_return NPIValidationResult::failure(kFormatMessage);
    const platform::MonoTime now = platform::EventLoop::current().now();
    if (auto hit = sharedCache().find(key); hit != sharedCache().end() && now < hit->second.expires)
        co_return hit->second.result;
    platform::Future<NPIValidationResult> pending;
    std::uint64_t id = 0;
    if (auto joined = sharedInflight().find(key); joined != sharedInflight().end()) {
        pending = joined->second.lookup;
    } else {
        id = nextInflightId();
        pending = _lookup(key);
        sharedInflight()[key] = Inflight{id, pending};
    }
    std::optional<NPIValidationResult> result;
    try {
        result = co_await std::move(pending);
    } catch (...) {
        result = NPIValidationResult::failure(kUnexpectedMessage, key);
    }
    // Only the entry this call put in: a purge may have replaced it.
    if (auto mine = sharedInflight().find(key); id != 0 && mine != sharedInflight().end() && mine->second.id == id)
        sharedInflight().erase(mine);
    co_return std::move(*result);
}

platform::Future<NPIValidationResult> NPIValidationService::_lookup(std::string npi) {
    const std::uint64_t epoch = sharedCacheEpoch();
    std::optional<NPIValidationResult> result;
    if (backendVexo_) {
        auto viaBackend = _validateViaBackend(npi);
        try {
            result = co_await std::move(viaBackend);
        } catch (...) {
            result.reset();
        }
    }
    if (!result) {
        auto viaPublic = _validateViaPublicLookup(npi);
        result = co_await std::move(viaPublic);
    }
    if (result->isValid && epoch == sharedCacheEpoch())
        sharedCache()[npi] = CachedResult{*result, platform::EventLoop::current().now() + kCacheLifetime};
    co_return std::move(*result);
}

platform::Future<NPIValidationResult> NPIValidationService::_validateViaBackend(std::string npi) {
    auto request = backendVexo_->get("/api/npi/validate", {{"npi", {npi}}}, lookupOptions());
    platform::Response response = co_await std::move(request);
    std::optional<Json> body = response.statusCode == 200 ? objectBody(response) : std::nullopt;
    if (!body) throw std::runtime_error("Backend NPI validation failed");
    co_return _parseNPPESResponse(*body, npi);
}

platform::Future<NPIValidationResult> NPIValidationService::_validateViaPublicLookup(std::string npi) {
    auto request = publicVexo_->get(Endpoints::publicNpiLookup(npi), {}, lookupOptions());
    std::optional<platform::Response> response;
    std::optional<NPIValidationResult> failed;
    try {
        response = co_await std::move(request);
    } catch (const platform::VexoException& e) {
        if (e.type == platform::VexoExceptionType::connectionTimeout ||
            e.type == platform::VexoExceptionType::receiveTimeout)
            failed = NPIValidationResult::failure(
                "Request timeout - the NPI registry may be slow. Please try again.", npi);
        else if (e.response)
            failed = NPIValidationResult::failure(kUnavailable, npi);
        else
            failed = NPIValidationResult::failure("Network error - check your connection", npi);
    } catch (...) {
        failed = NPIValidationResult::failure(kUnexpectedMessage, npi);
    }
    if (failed) co_return std::move(*failed);
    if (response->statusCode != 200) co_return NPIValidationResult::failure(kUnavailable, npi);
    std::optional<Json> body = objectBody(*response);
    if (!body) co_return NPIValidationResult::failure("Invalid response format", npi);
    const Json* record = &*body;
    if (auto data = body->find("data"); data != body->end() && data->is_object()) record = &*data;
    if (auto s = record->find("success"); s != record->end() && s->is_boolean() && !s->get<bool>())
        co_return NPIValidationResult::failure(kUnavailable, npi);
    if (auto f = record->find("found"); f != record->end() && f->is_boolean() && !f->get<bool>())
        co_return NPIValidationResult::failure(kNotFound, npi);
    co_return _parsePublicLookupResponse(*record, npi);
}

NPIValidationResult NPIValidationService::_parseNPPESResponse(const Json& body, const std::string& npi) {
    try {
        const Json empty = Json::array();
        auto count = body.find("result_count");
        std::int64_t resultCount = 0;
        if (count != body.end() && !count->is_null()) {
            if (!count->is_number_integer() && !count->is_number_unsigned()) throw RegistryTypeError("result_count");
            resultCount = count->get<std::int64_t>();
        }
        if (resultCount == 0) return NPIValidationResult::failure(kNotFound, npi);
        const Json& results = registryList(body, "results", empty);
        if (results.empty()) return NPIValidationResult::failure(kNotFound, npi);
        const Json& first = results.front();
        if (!first.is_object()) throw RegistryTypeError("results");
        const Json emptyObject = Json::object();
        auto basicIt = first.find("basic");
        const Json& basic = basicIt == first.end() || basicIt->is_null() ? emptyObject : *basicIt;
        if (!basic.is_object()) throw RegistryTypeError("basic");
        const Json& addresses = registryList(first, "addresses", empty);
        const Json& practiceLocations = registryList(first, "practiceLocations", empty);
        const Json& taxonomies = registryList(first, "taxonomies", empty);

        NPIProviderInfo info;
        info.npi = npi;
        info.licenses = extractAllLicenses(taxonomies, registryText, true);
        const ProfessionalLicense primary = primaryLicense(info.licenses);
        extractPracticeLocations(addresses, info.practiceLocations);
        extractPracticeLocations(practiceLocations, info.practiceLocations);
        info.firstName = registryText(basic, "first_name");
        info.lastName = registryText(basic, "last_name");
        info.credential = registryText(basic, "credential");
        info.specialties = extractSpecialties(taxonomies, registryText, true);
        info.licenseNumber = nonEmpty(primary.licenseNumber);
        info.licenseState = nonEmpty(primary.licenseState);
        return validResult(std::move(info));
    } catch (const std::exception&) {
        return NPIValidationResult::failure(kParseFailed, npi);
    }
}

NPIValidationResult NPIValidationService::_parsePublicLookupResponse(const Json& body, const std::string& npi) {
    NPIProviderInfo info;
    info.npi = npi;
    info.firstName = publicText(body, "firstName");
    info.lastName = publicText(body, "lastName");
    if (!info.firstName && !info.lastName) return NPIValidationResult::failure(kNotFound, npi);
    if (auto address1 = publicText(body, "practiceAddress1")) {
        info.practiceLocations.push_back({.address1 = address1,
                                          .address2 = publicText(body, "practiceAddress2"),
                                          .city = publicText(body, "city"),
                                          .state = publicText(body, "state"),
                                          .postalCode = publicText(body, "practicePostalCode"),
                                          .phone = publicText(body, "practicePhone"),
                                          .isPrimary = true,
                                          .addressPurpose = std::string("LOCATION")});
    }
    const Json empty = Json::array();
    auto t = body.find("taxonomies");
    const Json& taxonomies = t != body.end() && t->is_array() ? *t : empty;
    info.licenses = extractAllLicenses(taxonomies, publicText, false);
    info.specialties = extractSpecialties(taxonomies, publicText, false);
    if (info.specialties.empty()) {
        if (auto specialty = publicText(body, "specialty")) info.specialties.push_back(*specialty);
    }
    const ProfessionalLicense primary = primaryLicense(info.licenses);
    info.credential = publicText(body, "credential");
    info.licenseNumber = nonEmpty(primary.licenseNumber);
    info.licenseState = nonEmpty(primary.licenseState);
    return validResult(std::move(info));
}

void addNpiPurgeStep(SessionSteps& steps) {
    steps.purge.clearNpiSharedCache = [] { NPIValidationService::clearSharedCache(); };
}

}  // namespace quorvane
