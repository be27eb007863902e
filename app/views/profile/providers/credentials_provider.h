#pragma once
// The signed-in member's profile credentials: loaded from the server, and
// loaded again after every write so that the list in memory is the
// server's. While a write runs the previous list stays on screen. The
// degree text shown after the own name derives from it.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/credential/credential_model.h"
#include "platform/state/async_notifier_provider.h"

namespace quorvane {

class VexoInstance;

struct CredentialCreate {
    std::string credentialType;
    std::string credentialValue;
    bool isPrimary = false;
    std::optional<std::string> issuingState;
    std::optional<std::string> licenseNumber;
    std::optional<std::string> expirationDate;  // "YYYY-MM-DD"
    std::optional<std::string> educationSourceType;
    std::optional<std::string> educationSourceId;
    std::optional<std::string> institutionName;
    std::optional<int> graduationYear;
    std::string source = "manual";
};

// Only the fields given are sent: an update never clears a field.
struct CredentialUpdate {
    std::optional<std::string> credentialType;
    std::optional<std::string> credentialValue;
    std::optional<std::string> issuingState;
    std::optional<std::string> licenseNumber;
    std::optional<std::string> expirationDate;
    std::optional<bool> isPrimary;
    std::optional<std::string> educationSourceType;
    std::optional<std::string> educationSourceId;
    std::optional<std::string> institutionName;
    std::optional<int> graduationYear;
};

// The request bodies, keys in the server's order.
nlohmann::ordered_json credentialCreateBody(const CredentialCreate& c);
nlohmann::ordered_json credentialUpdateBody(const CredentialUpdate& c);
// The four education keys, each null: the one request that clears fields.
nlohmann::ordered_json credentialUnlinkBody();

class CredentialsNotifier : public platform::AsyncNotifier<std::vector<CredentialModel>>,
                            public std::enable_shared_from_this<CredentialsNotifier> {
public:
    platform::Future<std::vector<CredentialModel>> build() override;

    // Each completes once its request has succeeded. A reload that fails
    // after a stored write leaves the list in an error state but does not
    // fail the write: the server holds it, and saying otherwise invites a
    // second, duplicate write.
    platform::Future<void> createCredential(CredentialCreate credential);
    platform::Future<void> updateCredential(std::string id, CredentialUpdate changes);
    platform::Future<void> linkToEducation(std::string id, std::string educationSourceType,
                                           std::optional<int> graduationYear = std::nullopt,
                                           std::optional<std::string> institutionName = std::nullopt,
                                           std::optional<std::string> educationSourceId = std::nullopt);
    platform::Future<void> unlinkFromEducation(std::string id);
    platform::Future<void> deleteCredential(std::string id);

private:
    using Request = std::function<platform::Future<void>(std::shared_ptr<VexoInstance>)>;
    platform::Future<void> runWrite(Request request);
    platform::Future<std::vector<CredentialModel>> fetch(std::shared_ptr<VexoInstance> api);
    std::shared_ptr<VexoInstance> api() const;
    // The request itself failed: the state shows it, keeping the last list.
    void failWrite(std::exception_ptr error);
};

// Dropped when nothing watches it.
extern const platform::AsyncNotifierProvider<CredentialsNotifier> credentialsProvider;
// The degrees of the list the credentials carry in any state, as the
// header shows them after the own name; empty while there is none.
extern const platform::Provider<std::string> currentUserCredentialsDisplayProvider;

// The degrees by rank (DDS, DMD, MS, MSD, MSc, MA, PhD, MD, then the rest),
// joined by ", " as stored; licences and certifications never appear.
std::string formatCredentialsForDisplay(const std::vector<CredentialModel>& credentials);

}  // namespace quorvane
