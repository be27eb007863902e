#pragma once
// The credential vault: the vault, a credential, its editor, and the CE
// entries with the editors that load their record first. A CE entry form
// may be handed what was read off its certificate (CeExtraction).
#include <optional>
#include <string>
#include <vector>

#include "app/models/credential_vault/vault_records.h"
#include "platform/router/route.h"

namespace quorvane {

// A new credential's starting values (from a training slot).
struct CredentialFormPreset {
    std::string kind;
    std::optional<std::string> trainingTopic;
    std::string name;
};

}  // namespace quorvane
