#pragma once
// The credential vault: the vault, a credential, its editor, and the CE
// entries with the editors that load their record first.
#include <optional>
#include <string>
#include <vector>

#include "platform/router/route.h"

namespace quorvane {

// A new credential's starting values (from a training slot).
struct CredentialFormPreset {
    std::string kind;
    std::optional<std::string> title;
};
// What was read off a CE certificate.
struct CeExtraction {
    std::optional<std::string> title;
};

// A vault record as the form routes need it: its id and whether the member
// confirmed it (a CE entry that is still a draft is not).
struct VaultRecord {
    std::string id;
    bool confirmed = true;
};

}  // namespace quorvane
