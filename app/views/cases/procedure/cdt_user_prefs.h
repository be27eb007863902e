#pragma once
// The signed-in member's recent and favourite procedure codes for the code
// picker, kept in the app preferences under keys that end in the member's
// id. The lists follow the member: a different member signing in during the
// same run reads and writes their own lists, never the last member's.
#include <memory>
#include <string>
#include <vector>

#include "platform/state/notifier_provider.h"

namespace platform {
class Preferences;
}

namespace quorvane {

struct CdtUserPrefs {
    static constexpr std::size_t kMaxRecents = 12;
    static constexpr std::size_t kMaxFavorites = 100;

    // Newest first.
    std::vector<std::string> recents;
    // In the order they were added.
    std::vector<std::string> favorites;

    bool isFavorite(const std::string& code) const;
    bool operator==(const CdtUserPrefs&) const = default;
};

class CdtUserPrefsNotifier : public platform::Notifier<CdtUserPrefs> {
public:
    static constexpr const char* kRecentsKey = "cdt_picker_recents_v1";
    static constexpr const char* kFavoritesKey = "cdt_picker_favorites_v1";

    CdtUserPrefs build() override;

    // Moves the code to the front of the recents.
    void recordUse(const std::string& code);
    // Adds the code to the favourites, or removes it; a full list takes no
    // more.
    void toggleFavorite(const std::string& code);

    // The member id the keys end in ("anon" without a signed-in member).
    const std::string& userId() const { return userId_; }

private:
    std::shared_ptr<platform::Preferences> store_;
    std::string userId_ = "anon";
};

// Rebuilt whenever the signed-in member changes, and reset with the session.
extern const platform::NotifierProvider<CdtUserPrefsNotifier> cdtUserPrefsProvider;

}  // namespace quorvane
