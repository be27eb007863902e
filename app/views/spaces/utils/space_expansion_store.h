#pragma once
// Which rows of the member's space tree are open, in the preferences under
// "spacesExpanded:" + member + ":" + row key ("anon" without a member).
// Writes are started and not awaited.
#include <memory>
#include <optional>
#include <string>

#include "platform/state/provider_types.h"

namespace platform {
class Preferences;
}

namespace quorvane {

class SpaceExpansionStore {
public:
    static constexpr const char* kSampleSpacesRow = "#sampleSpaces";
    // The Clinics row under a top-level space.
    static std::string clinicsRowKey(const std::string& spaceId) { return spaceId + "#clinics"; }

    SpaceExpansionStore(std::shared_ptr<platform::Preferences> preferences, std::optional<std::string> memberId);

    const std::string& memberKey() const { return memberKey_; }
    std::string keyOf(const std::string& rowKey) const;
    // The stored flag; without one, open exactly when the row has one child.
    bool isExpanded(const std::string& rowKey, std::size_t childCount) const;
    void setExpanded(const std::string& rowKey, bool expanded);
    bool isSampleSpacesExpanded(bool defaultValue) const;
    void setSampleSpacesExpanded(bool expanded);

private:
    std::shared_ptr<platform::Preferences> preferences_;
    std::string memberKey_;
};

// Kept; a new store replaces the old one when the member changes.
extern const platform::Provider<std::shared_ptr<SpaceExpansionStore>> spaceExpansionStoreProvider;

}  // namespace quorvane
