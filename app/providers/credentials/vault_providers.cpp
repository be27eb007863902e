#include "app/providers/credentials/vault_providers.h"

#include <chrono>
#include <stdexcept>

#include "app/api/grpc_remote_flags.h"
#include "app/api/vexo_instance.h"
#include "app/config/imaging/imaging_config.h"
#include "app/providers/credentials/vault_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "platform/http/storage_upload_vexo.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

std::shared_ptr<platform::Vexo> vaultUploadClient() {
    platform::StorageUploadOptions options;
    options.connectTimeout = std::chrono::seconds(15);
    options.sendTimeout = std::chrono::seconds(120);
    options.receiveTimeout = std::chrono::seconds(30);
    options.httpsOnly = !imagingConfig().loopbackHttp;
    return platform::createStorageUploadVexo(options);
}

bool signedIn(platform::Ref& ref) {
    const auto id = ref.watch(currentUserIdProvider);
    return id && !id->empty();
}

}  // namespace

bool ceFrontDoorAllowed(const RemoteFlags& flags) { return flags.switchOn("ce_front_door"); }

const platform::Provider<std::shared_ptr<CredentialVaultApi>> credentialVaultApiProvider(
    "credentialVaultApiProvider",
    [](platform::Ref ref) {
        return std::make_shared<CredentialVaultApi>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                                    vaultUploadClient());
    },
    platform::Lifetime::kept);

const platform::FutureProvider<VaultCatalog> vaultCatalogProvider("vaultCatalogProvider", [](platform::Ref ref) {
    std::shared_ptr<CredentialVaultApi> api = ref.watch(credentialVaultApiProvider);
    return api->getCatalog();
});

const platform::FutureProvider<std::vector<VaultCredential>> vaultCredentialsProvider(
    "vaultCredentialsProvider", [](platform::Ref ref) -> platform::Future<std::vector<VaultCredential>> {
        if (!signedIn(ref)) return platform::makeReadyFuture(std::vector<VaultCredential>{});
        std::shared_ptr<CredentialVaultApi> api = ref.watch(credentialVaultApiProvider);
        return api->listCredentials();
    });

const platform::FutureProvider<CredentialReadiness> vaultReadinessProvider(
    "vaultReadinessProvider", [](platform::Ref ref) -> platform::Future<CredentialReadiness> {
        if (!signedIn(ref)) return platform::makeFailedFuture<CredentialReadiness>(std::runtime_error("no member"));
        std::shared_ptr<CredentialVaultApi> api = ref.watch(credentialVaultApiProvider);
        return api->getReadiness();
    });

const platform::FutureProviderFamily<CeLedger, int> ceLedgerProvider("ceLedgerProvider", [](platform::Ref ref, int year) {
    std::shared_ptr<CredentialVaultApi> api = ref.watch(credentialVaultApiProvider);
    return api->listCeEntries(year);
});

const platform::FutureProvider<std::vector<CeEntry>> ceAllEntriesProvider(
    "", [](platform::Ref ref) -> platform::Future<std::vector<CeEntry>> {
        std::shared_ptr<CredentialVaultApi> api = ref.watch(credentialVaultApiProvider);
        auto listing = api->listCeEntries();
        CeLedger ledger = co_await std::move(listing);
        co_return std::move(ledger.entries);
    });

const platform::FutureProvider<CredentialRuleProfile> credentialRuleProfileProvider(
    "credentialRuleProfileProvider", [](platform::Ref ref) {
        std::shared_ptr<CredentialVaultApi> api = ref.watch(credentialVaultApiProvider);
        return api->getRuleProfile();
    });

const platform::FutureProvider<std::vector<SharingConsent>> credentialSharingProvider(
    "credentialSharingProvider", [](platform::Ref ref) {
        std::shared_ptr<CredentialVaultApi> api = ref.watch(credentialVaultApiProvider);
        return api->listSharing();
    });

const platform::Provider<bool> ceFrontDoorEnabledProvider(
    "",
    [](platform::Ref ref) {
        const auto flags = ref.watch(grpcRemoteFlagsProvider);
        if (flags.isLoading() || flags.hasError()) return false;
        const RemoteFlags* loaded = flags.valueOrNull();
        return loaded != nullptr && ceFrontDoorAllowed(*loaded);
    },
    platform::Lifetime::kept);

}  // namespace quorvane
