#include "app/views/cases/procedure/cdt_user_prefs.h"

#include <algorithm>

#include "app/config/root/root_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {

bool CdtUserPrefs::isFavorite(const std::string& code) const {
    return std::find(favorites.begin(), favorites.end(), code) != favorites.end();
}

CdtUserPrefs CdtUserPrefsNotifier::build() {
    store_.reset();
    userId_ = "anon";
    // Watched, so the next member's sign-in rebuilds the lists under their id.
    std::optional<std::string> uid;
    try {
        uid = ref().watch(currentUIDProvider);
        store_ = ref().read(sharedPreferencesProvider);
    } catch (...) {
        store_.reset();
    }
    if (uid && !uid->empty()) userId_ = *uid;
    if (!store_) return {};
    try {
        CdtUserPrefs prefs;
        prefs.recents = store_->getStringList(std::string(kRecentsKey) + "_" + userId_).value_or(std::vector<std::string>{});
        prefs.favorites =
            store_->getStringList(std::string(kFavoritesKey) + "_" + userId_).value_or(std::vector<std::string>{});
        return prefs;
    } catch (...) {
        return {};
    }
}

void CdtUserPrefsNotifier::recordUse(const std::string& code) {
    if (code.empty()) return;
    CdtUserPrefs next = state();
    next.recents.erase(std::remove(next.recents.begin(), next.recents.end(), code), next.recents.end());
    next.recents.insert(next.recents.begin(), code);
    if (next.recents.size() > CdtUserPrefs::kMaxRecents) next.recents.resize(CdtUserPrefs::kMaxRecents);
    auto recents = next.recents;
    setState(std::move(next));
    if (store_) store_->setStringList(std::string(kRecentsKey) + "_" + userId_, std::move(recents)).ignore();
}

void CdtUserPrefsNotifier::toggleFavorite(const std::string& code) {
    if (code.empty()) return;
    CdtUserPrefs next = state();
    if (next.isFavorite(code)) {
        next.favorites.erase(std::remove(next.favorites.begin(), next.favorites.end(), code), next.favorites.end());
    } else {
        next.favorites.push_back(code);
        if (next.favorites.size() > CdtUserPrefs::kMaxFavorites) next.favorites.resize(CdtUserPrefs::kMaxFavorites);
    }
    auto favorites = next.favorites;
    setState(std::move(next));
    if (store_) store_->setStringList(std::string(kFavoritesKey) + "_" + userId_, std::move(favorites)).ignore();
}

const platform::NotifierProvider<CdtUserPrefsNotifier> cdtUserPrefsProvider("cdtUserPrefsProvider",
                                                                            platform::Lifetime::kept);

}  // namespace quorvane
