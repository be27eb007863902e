#pragma once
// The registry's flat public record of a provider and the three-way answer
// of a lookup (found, not in the registry, not available now). No cache:
// callers debounce.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class VexoInstance;

enum class NpiLookupStatus { found, notFound, unavailable };
// "NpiLookupStatus.found".
std::string toString(NpiLookupStatus status);

struct NpiProviderInfo {
    std::string npi;
    std::optional<std::string> firstName;
    std::optional<std::string> middleName;
    std::optional<std::string> lastName;
    std::optional<std::string> credential;
    std::optional<std::string> specialty;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> practiceName;
    std::optional<std::string> practiceAddress1;
    std::optional<std::string> practiceAddress2;
    std::optional<std::string> practicePostalCode;
    std::optional<std::string> practicePhone;
    std::optional<std::string> enumerationDate;
    std::optional<std::string> lastUpdated;
    std::optional<bool> isActive;

    // Text values trimmed, empty ones absent; never fails.
    static NpiProviderInfo fromJson(const nlohmann::ordered_json& json);
    std::optional<std::string> prefillFirstName() const;
    std::string fullName() const;
    bool hasPracticeLocation() const;
    friend bool operator==(const NpiProviderInfo&, const NpiProviderInfo&) = default;
};

struct NpiLookupResult {
    NpiLookupStatus status = NpiLookupStatus::unavailable;
    std::optional<NpiProviderInfo> data;
    friend bool operator==(const NpiLookupResult&, const NpiLookupResult&) = default;
};

class NpiLookupException : public std::runtime_error {
public:
    NpiLookupException(std::optional<int> statusCode, std::optional<std::string> message);
    std::optional<int> statusCode;
    std::optional<std::string> message;
};

class NpiRepository {
public:
    virtual ~NpiRepository() = default;
    // None when no answer came (reported); NpiLookupException for a refusal.
    virtual platform::Future<std::optional<NpiLookupResult>> lookupNpi(std::string npi) = 0;
};

class NpiRepositoryImpl final : public NpiRepository {
public:
    explicit NpiRepositoryImpl(std::shared_ptr<VexoInstance> api);
    platform::Future<std::optional<NpiLookupResult>> lookupNpi(std::string npi) override;

    // The answer of a 200.
    static NpiLookupResult readBody(const nlohmann::ordered_json* body);

private:
    std::shared_ptr<VexoInstance> api_;
};

extern const platform::Provider<std::shared_ptr<NpiRepository>> npiRepositoryProvider;

}  // namespace quorvane
