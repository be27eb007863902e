#pragma once
// Checks an NPI against the national registry: the backend's lookup when
// the service has a backend client (the public lookup when that fails),
// else the public lookup alone. Valid answers are kept 600 s and lookups in
// flight are joined, both across every instance, so the many views that
// show one number cause one request. Never fails: every failure is a
// result that is not valid, with its message.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

#include "app/api/api_config.h"
#include "app/services/npi/npi_provider_info.h"
#include "platform/async/future.h"

namespace platform {
class Preferences;
class Vexo;
}  // namespace platform

namespace quorvane {

class NPIValidationService {
public:
    static constexpr const char* kFormatMessage = "NPI must be exactly 10 digits";
    static constexpr const char* kUnexpectedMessage = "Unexpected error occurred";
    static constexpr platform::Duration kCacheLifetime = std::chrono::seconds(600);

    explicit NPIValidationService(std::shared_ptr<platform::Vexo> backendVexo = nullptr,
                                  const ApiConfig& config = apiConfig());

    // The NPI as typed: separators are dropped before anything else.
    platform::Future<NPIValidationResult> validateNPI(std::string npi);

    // Empties the shared cache and the lookups in flight (the sign-out purge).
    static void clearSharedCache();
    // `client` when a bearer is stored in `preferences`, else none.
    static std::shared_ptr<platform::Vexo> backendVexoFor(std::shared_ptr<platform::Vexo> client,
                                                          const platform::Preferences& preferences);

    // The answer readers, for either shape of the registry record.
    static NPIValidationResult _parseNPPESResponse(const nlohmann::ordered_json& body, const std::string& npi);
    static NPIValidationResult _parsePublicLookupResponse(const nlohmann::ordered_json& body, const std::string& npi);

    const std::shared_ptr<platform::Vexo>& publicVexo() const { return publicVexo_; }

private:
    platform::Future<NPIValidationResult> _lookup(std::string npi);
    platform::Future<NPIValidationResult> _validateViaBackend(std::string npi);
    platform::Future<NPIValidationResult> _validateViaPublicLookup(std::string npi);

    std::shared_ptr<platform::Vexo> publicVexo_;
    std::shared_ptr<platform::Vexo> backendVexo_;
};

struct SessionSteps;
// Fills the sign-out purge's step that empties the shared cache.
void addNpiPurgeStep(SessionSteps& steps);

}  // namespace quorvane
