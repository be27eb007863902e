#pragma once
// A shared case's landing for visitors: the case card, who shared it and
// the referral code that comes with the link, from GET
// "/public/share/c/<short id>". Any answer but a readable 200 is no landing.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class Clock;
class Preferences;
class ProviderContainer;
}  // namespace platform

namespace quorvane {

struct ImagingConfig;
class RemoteFlags;
class VexoInstance;

struct ShareLandingCard {
    std::string title;
    std::string description;
    // Only an address that may be loaded from anywhere (https).
    std::optional<std::string> imageUrl;
    bool operator==(const ShareLandingCard&) const = default;
};

struct ShareLandingSharer {
    std::optional<std::string> displayName;
    std::optional<std::string> specialty;
    bool operator==(const ShareLandingSharer&) const = default;
};

struct ShareLanding {
    ShareLandingCard card;
    std::optional<ShareLandingSharer> sharer;
    std::optional<std::string> referralCode;  // normalised
    bool operator==(const ShareLanding&) const = default;
    // None without a card title and description.
    static std::optional<ShareLanding> fromJson(const nlohmann::ordered_json& body, const ImagingConfig& imaging);
    // The same with the build's image hosts.
    static std::optional<ShareLanding> tryParse(const nlohmann::ordered_json& body);
};

// The referral code that came with a shared link, kept in the preferences
// until the visitor's waiting-list application is accepted.
class ShareReferralStore {
public:
    static constexpr const char* kCodeKey = "share_referral_code";
    static constexpr const char* kStoredAtKey = "share_referral_code_at";

    ShareReferralStore(std::shared_ptr<platform::Preferences> preferences, const platform::Clock& clock);

    // Ten lower-case letters or digits once trimmed and lower-cased; else none.
    static std::optional<std::string> normalize(std::string_view value);

    // Keeps a code (replacing any other) with the local time of now; not a
    // code: nothing is kept. Failures are ignored.
    platform::Future<void> save(std::string code);
    // The code stored at most 30 days ago; an older one is cleared. None for
    // a missing or malformed code or time, and for any failure.
    platform::Future<std::optional<std::string>> read();
    // Forgets the code; failures are ignored.
    platform::Future<void> clear();

private:
    std::shared_ptr<platform::Preferences> preferences_;
    const platform::Clock& clock_;
};

class ShareReferralApi {
public:
    explicit ShareReferralApi(std::shared_ptr<VexoInstance> api);
    virtual ~ShareReferralApi() = default;
    // None for an empty short id (nothing is sent) and for any failure.
    virtual platform::Future<std::optional<ShareLanding>> landing(std::string shortId,
                                                                  std::optional<std::string> referralCode);
    // The member's own https link for one post, carrying the member's
    // referral code; none for any other answer and for any failure.
    virtual platform::Future<std::optional<std::string>> createLink(std::string postId);
    // Tells the backend an application was started from the code; never fails.
    virtual platform::Future<void> applyStarted(std::string code);

private:
    std::shared_ptr<VexoInstance> api_;
};

extern const platform::Provider<std::shared_ptr<ShareReferralApi>> shareReferralApiProvider;

// The time the store reads (the system's unless a test pins it).
extern const platform::Provider<const platform::Clock*> shareReferralClockProvider;
// The device's store over the app's preferences; null without them.
extern const platform::Provider<std::shared_ptr<ShareReferralStore>> shareReferralStoreProvider;

// The codes whose application start this run has reported: one set for the
// life of the container, which is the life of the program.
struct ShareApplyStarts {
    std::set<std::string> reported;
};
extern const platform::Provider<std::shared_ptr<ShareApplyStarts>> shareApplyStartsProvider;

// The application screen opened with a code: keeps it (its time renewed) and
// reports it, each code once a run whether or not the report arrives.
// Anything but a code does nothing.
platform::Future<void> onApplyOpened(platform::ProviderContainer& container, std::optional<std::string> code);

// The remote switch "share_referrals": on only for the text "on".
bool shareReferralsAllowed(const RemoteFlags& flags);
// Off while the flags load or failed.
extern const platform::Provider<bool> shareReferralsEnabledProvider;

}  // namespace quorvane
