#pragma once
// The member's private referral network as the screens read and change it:
// one REST read, the hiding of a link, and the links themselves as follows
// of kind referral. Also the remote switch of the referral features.
#include <memory>
#include <string>

#include "app/models/referral_network/referral_network.h"
#include "platform/async/future.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class FollowRepository;
class RemoteFlags;
class VexoInstance;

class ReferralApi {
public:
    virtual ~ReferralApi() = default;
    // A 404 is the network not offered; any other failure is passed on.
    virtual platform::Future<ReferralNetwork> load() = 0;
    // The follow repository's success flag.
    virtual platform::Future<bool> add(std::string viewerId, std::string colleagueId) = 0;
    // A refused deletion is reported and absorbed by the follow repository.
    virtual platform::Future<void> remove(std::string viewerId, std::string colleagueId) = 0;
    // Hides a link from "Refers to me" (true) or shows it again (false).
    virtual platform::Future<void> setHidden(std::string followId, bool hidden) = 0;
};

class ReferralApiImpl final : public ReferralApi {
public:
    ReferralApiImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<FollowRepository> follows);
    platform::Future<ReferralNetwork> load() override;
    platform::Future<bool> add(std::string viewerId, std::string colleagueId) override;
    platform::Future<void> remove(std::string viewerId, std::string colleagueId) override;
    platform::Future<void> setHidden(std::string followId, bool hidden) override;

private:
    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<FollowRepository> follows_;
};

// The path that hides (PUT) or shows again (DELETE) the link of that follow.
std::string referralHiddenPath(const std::string& followId);

extern const platform::Provider<std::shared_ptr<ReferralApi>> referralApiProvider;

class ReferralNetworkController : public platform::AsyncNotifier<ReferralNetwork>,
                                  public std::enable_shared_from_this<ReferralNetworkController> {
public:
    platform::Future<ReferralNetwork> build() override;
    // False, with nothing sent, while nobody is signed in; the network
    // reloads after a true answer.
    platform::Future<bool> add(std::string colleagueId);
    // Nothing while nobody is signed in; otherwise the network reloads.
    platform::Future<void> remove(std::string colleagueId);
    // A failure is passed on and nothing reloads.
    platform::Future<void> setHidden(std::string followId, bool hidden);
    // Reads the network again, while this build is the current one.
    void reloadNetwork();

private:
    std::string viewerId() const;
};

// Loads on first watch and reloads after every change made through its
// controller; dropped when nothing watches it, and at every sign-out.
extern const platform::AsyncNotifierProvider<ReferralNetworkController> referralNetworkProvider;

// The switch "referral_network": on only for text that, trimmed and
// lower-cased, is "on".
bool referralNetworkAllowed(const RemoteFlags& flags);
// The switch once the remote flags have loaded; off while they load or
// when they failed.
extern const platform::Provider<bool> referralNetworkEnabledProvider;

}  // namespace quorvane
