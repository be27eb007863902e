#pragma once
// The one client of the member's credential vault and CE ledger: one REST
// call per operation, the answer read into the vault's records, and every
// failed call turned into a CredentialVaultException. Document bytes go
// straight to the signed storage URL through a bare client of their own.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/credential_vault/vault_records.h"
#include "platform/async/future.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class VexoInstance;
struct ImagingConfig;

class CredentialVaultException : public std::runtime_error {
public:
    // `message` falls back to the error code, then the status text.
    CredentialVaultException(int status, std::optional<std::string> error, std::optional<std::string> message);

    int status;  // 0 when no answer came
    std::optional<std::string> error;
    // Plain text for the member, never empty.
    std::string message;

    bool isUnavailable() const;
};

struct CeTranscriptFile {
    std::vector<std::uint8_t> bytes;
    std::string fileName;
};

class CredentialVaultApi {
public:
    using Progress = std::function<void(double fraction)>;

    // `upload` is the bare client for signed storage PUTs.
    CredentialVaultApi(std::shared_ptr<VexoInstance> api, std::shared_ptr<platform::Vexo> upload);

    platform::Future<VaultCatalog> getCatalog();
    platform::Future<std::vector<VaultCredential>> listCredentials();
    platform::Future<VaultCredentialDetail> getCredential(std::string id);
    platform::Future<VaultCredential> createCredential(nlohmann::ordered_json body);
    platform::Future<VaultCredential> updateCredential(std::string id, nlohmann::ordered_json body);
    platform::Future<void> deleteCredential(std::string id);
    platform::Future<CredentialReadiness> getReadiness();
    platform::Future<CredentialRuleProfile> getRuleProfile();
    platform::Future<CredentialRuleProfile> putRuleProfile(CredentialRuleProfile profile);
    platform::Future<std::vector<SharingConsent>> listSharing();
    platform::Future<bool> setSharing(std::string spaceId, bool share);
    platform::Future<TrainingExtraction> extractCredential(std::string documentId);

    platform::Future<DocumentUploadTicket> signDocument(std::string contentType, std::int64_t sizeBytes);
    platform::Future<void> putToSignedUrl(DocumentUploadTicket ticket, std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                          Progress onProgress = {});
    platform::Future<VaultDocument> confirmDocument(std::string objectPath, std::string title);
    // "" when the answer has no link.
    platform::Future<std::string> getDocumentUrl(std::string documentId);
    // Sign, check, PUT and confirm, in that order, each tried once. A session
    // that ends meanwhile stops it before the confirm, which would otherwise
    // go out under the next member's token.
    static platform::Future<VaultDocument> uploadDocument(std::shared_ptr<CredentialVaultApi> vault,
                                                   std::string contentType,
                                                   std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                                   std::string title, Progress onProgress = {});

    // True once the session this is called in has ended (a sign-out, or
    // another member's sign-in): work begun for one member stops there.
    std::function<bool()> sessionEndedCheck() const;

    platform::Future<CeLedger> listCeEntries(std::optional<int> year = std::nullopt);
    platform::Future<CeEntry> getCeEntry(std::string id);
    platform::Future<CeEntry> createCeEntry(nlohmann::ordered_json body);
    platform::Future<CeEntry> updateCeEntry(std::string id, nlohmann::ordered_json body);
    platform::Future<void> deleteCeEntry(std::string id);
    platform::Future<CeEntry> confirmCeEntry(std::string id);
    platform::Future<CeExtractResult> extractCeEntry(std::string documentId);
    platform::Future<CeTranscriptFile> downloadTranscript(int year);

    // https (loopback http where the build allows it) to the storage host or
    // one of its subdomains.
    static bool isTrustedUploadUrl(const std::string& url);
    static bool isTrustedUploadUrl(const std::string& url, const ImagingConfig& config);

    // The vault error of a failed call: status, the server's code and its
    // plain-text message, read from an object, text or byte body.
    static CredentialVaultException toException(int status, const nlohmann::ordered_json* jsonBody,
                                                const std::string* textBody,
                                                const std::vector<std::uint8_t>* byteBody);

private:
    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<platform::Vexo> upload_;
};

}  // namespace quorvane
