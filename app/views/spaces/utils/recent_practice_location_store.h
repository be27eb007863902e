#pragma once
// The practice location last used under each parent space, in the
// preferences under "recentPracticeLocation:" + member + ":" + parent id
// ("anon" without a member). Writes are started and not awaited.
#include <memory>
#include <optional>
#include <string>

#include "platform/state/provider_types.h"

namespace platform {
class Preferences;
}

namespace quorvane {

class RecentPracticeLocationStore {
public:
    RecentPracticeLocationStore(std::shared_ptr<platform::Preferences> preferences,
                                std::optional<std::string> memberId);

    const std::string& memberKey() const { return memberKey_; }
    std::optional<std::string> recentFor(const std::string& parentId) const;
    void remember(const std::string& parentId, const std::string& locationId);

private:
    std::string keyOf(const std::string& parentId) const;
    std::shared_ptr<platform::Preferences> preferences_;
    std::string memberKey_;
};

// Kept; none when the preferences are missing. Replaced when the member
// changes.
extern const platform::Provider<std::shared_ptr<RecentPracticeLocationStore>> recentPracticeLocationStoreProvider;

}  // namespace quorvane
