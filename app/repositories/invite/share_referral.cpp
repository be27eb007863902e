#include "app/repositories/invite/share_referral.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/grpc_remote_flags.h"
#include "app/api/vexo_instance.h"
#include "app/config/imaging/imaging_config.h"
#include "app/config/root/root_providers.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"
#include "platform/state/read_or.h"
#include "platform/time/clock.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> landingText(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    std::string text = platform::asciiTrim(it->get<std::string>());
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

std::optional<ShareLanding> ShareLanding::fromJson(const Json& body, const ImagingConfig& imaging) {
    if (!body.is_object()) return std::nullopt;
    auto card = body.find("card");
    if (card == body.end() || !card->is_object()) return std::nullopt;
    auto title = landingText(*card, "title");
    auto description = landingText(*card, "description");
    if (!title || !description) return std::nullopt;
    ShareLanding out;
    out.card.title = *title;
    out.card.description = *description;
    auto image = landingText(*card, "imageUrl");
    if (image && isSecureImageUrl(*image, imaging)) out.card.imageUrl = image;
    if (auto sharer = body.find("sharer"); sharer != body.end() && sharer->is_object()) {
        ShareLandingSharer s{landingText(*sharer, "displayName"), landingText(*sharer, "specialty")};
        if (s.displayName || s.specialty) out.sharer = s;
    }
    if (auto code = landingText(body, "referralCode")) out.referralCode = ShareReferralStore::normalize(*code);
    return out;
}

std::optional<ShareLanding> ShareLanding::tryParse(const Json& body) { return fromJson(body, imagingConfig()); }

std::optional<std::string> ShareReferralStore::normalize(std::string_view value) {
    const std::string code = platform::asciiLower(platform::asciiTrim(std::string(value)));
    if (code.size() != 10) return std::nullopt;
    for (char c : code) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return std::nullopt;
    }
    return code;
}

ShareReferralStore::ShareReferralStore(std::shared_ptr<platform::Preferences> preferences, const platform::Clock& clock)
    : preferences_(std::move(preferences)), clock_(clock) {}

platform::Future<void> ShareReferralStore::save(std::string given) {
    const auto code = normalize(given);
    if (!code || !preferences_) co_return;
    std::string at;
    try {
        at = clock_.now().toLocal().toIso8601();
    } catch (...) {
        co_return;
    }
    auto writingCode = platform::settled("keeping the referral code",
                                         [prefs = preferences_, c = *code] { return prefs->setString(kCodeKey, c); });
    co_await std::move(writingCode);
    auto writingTime = platform::settled("keeping the referral code's time",
                                         [prefs = preferences_, at] { return prefs->setString(kStoredAtKey, at); });
    co_await std::move(writingTime);
}

platform::Future<std::optional<std::string>> ShareReferralStore::read() {
    std::optional<std::string> code;
    bool expired = false;
    try {
        if (!preferences_) co_return std::nullopt;
        auto stored = preferences_->getString(kCodeKey);
        auto storedAt = preferences_->getString(kStoredAtKey);
        code = stored ? normalize(*stored) : std::nullopt;
        auto at = storedAt ? platform::DateTime::parse(*storedAt) : std::nullopt;
        if (!code || !at) co_return std::nullopt;
        constexpr std::int64_t kThirtyDaysUs = 30LL * 24 * 3600 * 1000000;
        expired = clock_.now().microsecondsSinceEpoch() - at->microsecondsSinceEpoch() > kThirtyDaysUs;
    } catch (...) {
        co_return std::nullopt;
    }
    if (!expired) co_return code;
    auto clearing = clear();
    co_await std::move(clearing);
    co_return std::nullopt;
}

platform::Future<void> ShareReferralStore::clear() {
    if (!preferences_) co_return;
    auto removingCode = platform::settled("forgetting the referral code",
                                          [prefs = preferences_] { return prefs->remove(kCodeKey); });
    co_await std::move(removingCode);
    auto removingTime = platform::settled("forgetting the referral code's time",
                                          [prefs = preferences_] { return prefs->remove(kStoredAtKey); });
    co_await std::move(removingTime);
}

ShareReferralApi::ShareReferralApi(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

platform::Future<std::optional<ShareLanding>> ShareReferralApi::landing(std::string shortId,
                                                                        std::optional<std::string> referralCode) {
    const std::string id = platform::asciiTrim(shortId);
    if (id.empty()) co_return std::nullopt;
    platform::QueryParameters query;
    if (auto code = referralCode ? ShareReferralStore::normalize(*referralCode) : std::nullopt)
        query.push_back({"r", {*code}});
    auto api = api_;
    try {
        auto pending = api->client()->get(Endpoints::publicShareLanding(id), std::move(query));
        auto response = co_await std::move(pending);
        const Json* body = response.data.json();
        if (response.statusCode != 200 || body == nullptr) co_return std::nullopt;
        co_return ShareLanding::fromJson(*body, imagingConfig());
    } catch (...) {
        // No landing: the link opens as a plain short link.
        platform::noteIgnoredFailure("share landing", std::current_exception());
    }
    co_return std::nullopt;
}

platform::Future<std::optional<std::string>> ShareReferralApi::createLink(std::string postId) {
    auto api = api_;
    try {
        auto pending = api->client()->post("/users/me/share-links",
                                           platform::RequestData::json(Json{{"postableId", postId}, {"surface", "share_sheet"}}));
        auto response = co_await std::move(pending);
        const Json* body = response.data.json();
        if (response.statusCode < 200 || response.statusCode >= 300 || body == nullptr || !body->is_object())
            co_return std::nullopt;
        auto url = body->find("url");
        if (url == body->end() || !url->is_string()) co_return std::nullopt;
        const std::string link = url->get<std::string>();
        if (link.rfind("https://", 0) != 0) co_return std::nullopt;
        co_return link;
    } catch (...) {
        // The share goes out with the post's public link.
        platform::noteIgnoredFailure("share link", std::current_exception());
    }
    co_return std::nullopt;
}

platform::Future<void> ShareReferralApi::applyStarted(std::string code) {
    auto api = api_;
    try {
        auto pending = api->client()->post(
            "/public/share/events", platform::RequestData::json(Json{{"event", "share_link_apply_started"}, {"code", code}}));
        co_await std::move(pending);
    } catch (...) {
        // Counting the start is the backend's concern; the application goes on.
        platform::noteIgnoredFailure("share apply report", std::current_exception());
    }
}

bool shareReferralsAllowed(const RemoteFlags& flags) { return flags.switchOn("share_referrals"); }

const platform::Provider<bool> shareReferralsEnabledProvider("shareReferralsEnabledProvider", [](platform::Ref ref) {
    const auto& flags = ref.watch(grpcRemoteFlagsProvider);
    if (flags.hasError()) return false;
    const RemoteFlags* map = flags.valueOrNull();
    return map != nullptr && !flags.isLoading() && shareReferralsAllowed(*map);
});

const platform::Provider<std::shared_ptr<ShareReferralApi>> shareReferralApiProvider(
    "shareReferralApiProvider",
    [](platform::Ref ref) -> std::shared_ptr<ShareReferralApi> {
        return std::make_shared<ShareReferralApi>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::autoDispose);

const platform::Provider<const platform::Clock*> shareReferralClockProvider(
    "shareReferralClockProvider", [](platform::Ref) { return &platform::Clock::system(); });

const platform::Provider<std::shared_ptr<ShareReferralStore>> shareReferralStoreProvider(
    "shareReferralStoreProvider",
    [](platform::Ref ref) -> std::shared_ptr<ShareReferralStore> {
        auto preferences = platform::readOr(ref, sharedPreferencesProvider, std::shared_ptr<platform::Preferences>(),
                                            "referral code store");
        if (!preferences) return nullptr;
        return std::make_shared<ShareReferralStore>(std::move(preferences), *ref.read(shareReferralClockProvider));
    },
    platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<ShareApplyStarts>> shareApplyStartsProvider(
    "shareApplyStartsProvider", [](platform::Ref) { return std::make_shared<ShareApplyStarts>(); },
    platform::Lifetime::kept);

platform::Future<void> onApplyOpened(platform::ProviderContainer& container, std::optional<std::string> given) {
    const auto code = given ? ShareReferralStore::normalize(*given) : std::nullopt;
    if (!code) co_return;
    auto store = platform::read(container, shareReferralStoreProvider);
    auto reported = platform::read(container, shareApplyStartsProvider);
    auto api = platform::read(container, shareReferralApiProvider);
    if (store) {
        auto saving = store->save(*code);
        co_await std::move(saving);
    }
    // Checked and marked in one turn of the loop: two openings report once.
    if (!reported->reported.insert(*code).second || !api) co_return;
    api->applyStarted(*code).ignore();
}

}  // namespace quorvane
