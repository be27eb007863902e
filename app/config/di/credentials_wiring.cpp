#include "app/config/di/feature_wiring.h"

#include "app/config/router/feature_routes.h"
#include "app/providers/credentials/vault_providers.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "app/views/settings/credentials/bulk/ce_bulk_pickers.h"
#include "platform/state/providers.h"

namespace quorvane {

// The credential vault: its editors load their record through the vault
// client of the member signed in at the time of the load.
void wireCredentials(FeatureWiring& wiring) {
    wiring.overrides.push_back(vaultFormLoadsProvider.overrideWith([](platform::Ref ref) {
        auto loads = std::make_shared<VaultFormLoads>();
        platform::ProviderContainer* container = &ref.container();
        loads->getCeEntry = [container](const std::string& id) {
            std::shared_ptr<CredentialVaultApi> api = platform::read(*container, credentialVaultApiProvider);
            return api->getCeEntry(id);
        };
        loads->getCredential = [container](const std::string& id) {
            std::shared_ptr<CredentialVaultApi> api = platform::read(*container, credentialVaultApiProvider);
            return api->getCredential(id);
        };
        return std::shared_ptr<const VaultFormLoads>(std::move(loads));
    }));
    // A capture picks its certificates through the system's dialog.
    wiring.overrides.push_back(ceBulkPickerProvider.overrideWithValue(systemCeBulkPicker()));
}

}  // namespace quorvane
