#pragma once
// The backend operations of the about-you flow beyond the profile save:
// searching the places a member can pick, joining one, attaching an NPI and
// loading the suggested colleagues.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/views/onboarding/about_you/npi_outcome.h"
#include "app/views/onboarding/about_you/place_hit.h"
#include "app/views/onboarding/suggestions/about_you_suggestions.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// The backend has no suggestion service (404).
class AboutYouSuggestionsUnavailable : public std::runtime_error {
public:
    AboutYouSuggestionsUnavailable() : std::runtime_error("suggestions are unavailable") {}
};

class AboutYouApi {
public:
    virtual ~AboutYouApi() = default;
    // Practices, then schools, then study clubs; never fails.
    virtual platform::Future<std::vector<PlaceHit>> searchPlaces(std::string query) = 0;
    // Fails when the membership cannot be added; a school is refused.
    virtual platform::Future<void> joinPlace(bool dentist, bool owner, PlaceHit place, std::string userId) = 0;
    // Never fails: `error` for what cannot be read.
    virtual platform::Future<NpiAttachResult> attachNpi(std::string npi) = 0;
    // Fails with AboutYouSuggestionsUnavailable or the transport's error.
    virtual platform::Future<std::vector<AboutYouSuggestion>> suggestions(int limit) = 0;
};

class AboutYouApiImpl : public AboutYouApi {
public:
    explicit AboutYouApiImpl(platform::ProviderContainer& container);
    platform::Future<std::vector<PlaceHit>> searchPlaces(std::string query) override;
    platform::Future<void> joinPlace(bool dentist, bool owner, PlaceHit place, std::string userId) override;
    platform::Future<NpiAttachResult> attachNpi(std::string npi) override;
    platform::Future<std::vector<AboutYouSuggestion>> suggestions(int limit) override;

private:
    platform::Future<std::vector<PlaceHit>> practices(std::string query);
    platform::Future<std::vector<PlaceHit>> schools(std::string query);
    platform::Future<std::vector<PlaceHit>> studyClubs(std::string query);

    platform::ProviderContainer& container_;
};

// The about-you flow's backend, built over the container.
extern const platform::Provider<std::shared_ptr<AboutYouApi>> aboutYouApiProvider;

}  // namespace quorvane
