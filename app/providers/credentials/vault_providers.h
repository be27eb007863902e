#pragma once
// The vault's cached values: the one vault client, the catalog, the
// member's credentials, the renewal readiness, the rule profile, the sharing
// consents and the CE ledgers by year, each loaded through the client when
// first watched and again when invalidated; and the CE capture switch.
#include <memory>
#include <vector>

#include "app/models/credential_vault/vault_records.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class CredentialVaultApi;
class RemoteFlags;

// The jurisdiction the readiness is asked for.
inline constexpr const char* kReadinessJurisdiction = "NC";

extern const platform::Provider<std::shared_ptr<CredentialVaultApi>> credentialVaultApiProvider;
extern const platform::FutureProvider<VaultCatalog> vaultCatalogProvider;
// Empty while nobody is signed in.
extern const platform::FutureProvider<std::vector<VaultCredential>> vaultCredentialsProvider;
// Fails while nobody is signed in.
extern const platform::FutureProvider<CredentialReadiness> vaultReadinessProvider;
extern const platform::FutureProviderFamily<CeLedger, int> ceLedgerProvider;
// Every year's entries.
extern const platform::FutureProvider<std::vector<CeEntry>> ceAllEntriesProvider;
extern const platform::FutureProvider<CredentialRuleProfile> credentialRuleProfileProvider;
extern const platform::FutureProvider<std::vector<SharingConsent>> credentialSharingProvider;
// Off until the flags are loaded, and while they fail.
extern const platform::Provider<bool> ceFrontDoorEnabledProvider;

// "ce_front_door" is the text "on", trimmed and in any case.
bool ceFrontDoorAllowed(const RemoteFlags& flags);

}  // namespace quorvane
