#pragma once
// The shared step state of an invitation's registration: which steps apply,
// which one is on screen, and a draft of the entries typed so far. The draft
// is kept in the preferences under a key per invitation for 72 hours, so a
// person who leaves and comes back resumes where they were.
#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/state/notifier_provider.h"
#include "platform/state/provider_family.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace platform {
class Preferences;
}

namespace quorvane {

// In the order shown on screen; the name is the draft's stored value.
class InviteOnboardingStep {
public:
    enum class Value : std::uint8_t { welcome, role, identity, photo, phone, pledge, verifyEmail, password };
    using enum Value;
    static constexpr std::size_t count = 8;

    constexpr InviteOnboardingStep(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    constexpr int index() const noexcept { return static_cast<int>(value_); }

    std::string_view name() const noexcept;
    // The step named exactly `text`, else nothing.
    static std::optional<InviteOnboardingStep> fromName(std::optional<std::string_view> text);
    static const std::array<InviteOnboardingStep, count>& values();

private:
    Value value_;
};

using InviteOnboardingSteps = std::vector<InviteOnboardingStep>;

// What survives a restart. Secrets (password, codes, tokens), the terms box
// and the chosen photo are never part of it.
struct InviteOnboardingDraft {
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> preferredFirstName;
    std::optional<std::string> npi;
    std::optional<std::string> phone;
    std::optional<std::string> dentalSchoolId;
    std::optional<std::string> dentalSchoolName;
    std::optional<int> graduationYear;
    std::optional<std::string> residencyProgram;
    std::optional<std::string> pledgeVersion;
    std::optional<std::string> socialProvider;

    static const InviteOnboardingDraft& empty();
    // Fields of the wrong type read as absent.
    static InviteOnboardingDraft fromJson(const nlohmann::ordered_json& json);
    // Present fields only.
    nlohmann::ordered_json toJson() const;

    bool operator==(const InviteOnboardingDraft&) const = default;
};

struct InviteOnboardingState {
    InviteOnboardingSteps steps;
    int index = 0;
    InviteOnboardingDraft draft;
    bool configured = false;

    InviteOnboardingStep step() const { return steps.at(static_cast<std::size_t>(index)); }
    bool isLast() const { return static_cast<std::size_t>(index) + 1 == steps.size(); }

    struct Changes {
        std::optional<InviteOnboardingSteps> steps;
        std::optional<int> index;
        std::optional<InviteOnboardingDraft> draft;
        std::optional<bool> configured;
    };
    InviteOnboardingState copyWith(Changes changes) const;

    bool operator==(const InviteOnboardingState&) const = default;
};

inline constexpr const char* kInviteOnboardingDraftPrefix = "invite_onboarding_draft_v1_";
// Exactly this old is still fresh.
inline constexpr std::int64_t kInviteOnboardingDraftMaxAgeMicros = 259'200'000'000;

// welcome, [role], identity, photo, phone, [pledge], [verifyEmail], password.
InviteOnboardingSteps inviteOnboardingSteps(bool hasKnownRole, bool pledgeRequired, bool emailCodeRequired);
std::string inviteOnboardingDraftKey(std::string_view inviteId);
// A stored value whose "savedAt" is at most 72 hours before `now` (or after
// it); anything that does not read that way is stale.
bool inviteOnboardingDraftIsFresh(std::string_view stored, const platform::DateTime& now);
// Removes every draft key whose value is not a fresh text; other keys stay.
// Answers how many keys it removed.
int sweepStaleInviteDrafts(platform::Preferences& prefs, const platform::Clock& clock = platform::Clock::system());

// The clock the drafts are dated and judged by.
extern const platform::Provider<const platform::Clock*> inviteOnboardingClockProvider;

class OnboardingController : public platform::Notifier<InviteOnboardingState> {
public:
    explicit OnboardingController(std::string inviteId) : inviteId_(std::move(inviteId)) {}
    InviteOnboardingState build() override;

    // Installs the real steps: the resumed step, pulled back to `cap` when
    // that comes earlier. Writes nothing.
    void configure(const InviteOnboardingSteps& steps, std::optional<InviteOnboardingStep> cap);
    // Later changes of the list keep the step on screen where it remains.
    void setSteps(const InviteOnboardingSteps& steps);
    void updateDraft(InviteOnboardingDraft draft);
    void goTo(InviteOnboardingStep step);
    void next();
    void back();
    // Forgets the saved draft for good: nothing is written afterwards.
    void clear();

    const std::string& inviteId() const { return inviteId_; }

private:
    void moveTo(int target);
    void _persist();
    std::shared_ptr<platform::Preferences> store() const;
    platform::DateTime now() const;

    std::string inviteId_;
    std::optional<InviteOnboardingStep> resumeStep_;
    bool progressed_ = false;
    bool cleared_ = false;
};

extern const platform::NotifierProviderFamily<OnboardingController, std::string> onboardingControllerProvider;

}  // namespace quorvane
