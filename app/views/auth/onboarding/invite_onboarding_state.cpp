#include "app/views/auth/onboarding/invite_onboarding_state.h"

#include <algorithm>
#include <exception>

#include "app/config/root/root_providers.h"
#include "platform/async/best_effort.h"
#include "platform/prefs/preferences.h"
#include "platform/state/read_or.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<std::string_view, InviteOnboardingStep::count> kInviteStepNames = {
    "welcome", "role", "identity", "photo", "phone", "pledge", "verifyEmail", "password"};

std::optional<std::string> draftAnyString(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::string> draftFilledString(const Json& json, const char* key) {
    auto text = draftAnyString(json, key);
    if (text && text->empty()) return std::nullopt;
    return text;
}

int inviteStepPosition(const InviteOnboardingSteps& steps, InviteOnboardingStep step) {
    auto it = std::find(steps.begin(), steps.end(), step);
    return it == steps.end() ? -1 : static_cast<int>(it - steps.begin());
}

}  // namespace

std::string_view InviteOnboardingStep::name() const noexcept { return kInviteStepNames[static_cast<std::size_t>(index())]; }

std::optional<InviteOnboardingStep> InviteOnboardingStep::fromName(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    for (InviteOnboardingStep step : values())
        if (step.name() == *text) return step;
    return std::nullopt;
}

const std::array<InviteOnboardingStep, InviteOnboardingStep::count>& InviteOnboardingStep::values() {
    static const std::array<InviteOnboardingStep, count> all = {welcome, role, identity, photo,
                                                                phone,   pledge, verifyEmail, password};
    return all;
}

const InviteOnboardingDraft& InviteOnboardingDraft::empty() {
    static const InviteOnboardingDraft none{};
    return none;
}

InviteOnboardingDraft InviteOnboardingDraft::fromJson(const Json& json) {
    InviteOnboardingDraft d;
    if (!json.is_object()) return d;
    d.firstName = draftAnyString(json, "firstName");
    d.lastName = draftAnyString(json, "lastName");
    d.preferredFirstName = draftAnyString(json, "preferredFirstName");
    d.npi = draftAnyString(json, "npi");
    d.phone = draftAnyString(json, "phone");
    d.dentalSchoolId = draftFilledString(json, "dentalSchoolId");
    d.dentalSchoolName = draftFilledString(json, "dentalSchoolName");
    if (auto it = json.find("graduationYear");
        it != json.end() && it->is_number_integer() && *it >= INT32_MIN && *it <= INT32_MAX)
        d.graduationYear = it->get<int>();
    d.residencyProgram = draftAnyString(json, "residencyProgram");
    d.pledgeVersion = draftFilledString(json, "pledgeVersion");
    d.socialProvider = draftFilledString(json, "socialProvider");
    return d;
}

Json InviteOnboardingDraft::toJson() const {
    Json j = Json::object();
    auto put = [&j](const char* key, const std::optional<std::string>& value) {
        if (value) j[key] = *value;
    };
    put("firstName", firstName);
    put("lastName", lastName);
    put("preferredFirstName", preferredFirstName);
    put("npi", npi);
    put("phone", phone);
    put("dentalSchoolId", dentalSchoolId);
    put("dentalSchoolName", dentalSchoolName);
    if (graduationYear) j["graduationYear"] = *graduationYear;
    put("residencyProgram", residencyProgram);
    put("pledgeVersion", pledgeVersion);
    put("socialProvider", socialProvider);
    return j;
}

InviteOnboardingState InviteOnboardingState::copyWith(Changes c) const {
    InviteOnboardingState s = *this;
    if (c.steps) s.steps = std::move(*c.steps);
    if (c.index) s.index = *c.index;
    if (c.draft) s.draft = std::move(*c.draft);
    if (c.configured) s.configured = *c.configured;
    return s;
}

InviteOnboardingSteps inviteOnboardingSteps(bool hasKnownRole, bool pledgeRequired, bool emailCodeRequired) {
    InviteOnboardingSteps steps{InviteOnboardingStep::welcome};
    if (hasKnownRole) steps.push_back(InviteOnboardingStep::role);
    steps.push_back(InviteOnboardingStep::identity);
    steps.push_back(InviteOnboardingStep::photo);
    steps.push_back(InviteOnboardingStep::phone);
    if (pledgeRequired) steps.push_back(InviteOnboardingStep::pledge);
    if (emailCodeRequired) steps.push_back(InviteOnboardingStep::verifyEmail);
    steps.push_back(InviteOnboardingStep::password);
    return steps;
}

std::string inviteOnboardingDraftKey(std::string_view inviteId) {
    return std::string(kInviteOnboardingDraftPrefix) + std::string(inviteId);
}

bool inviteOnboardingDraftIsFresh(std::string_view stored, const platform::DateTime& now) {
    try {
        const Json decoded = Json::parse(stored, nullptr, /*allow_exceptions=*/false);
        if (!decoded.is_object()) return false;
        auto it = decoded.find("savedAt");
        if (it == decoded.end()) return false;
        const std::string savedText = it->is_string() ? it->get<std::string>() : it->dump();
        const auto savedAt = platform::DateTime::parse(savedText);
        if (!savedAt) return false;
        return now.difference(*savedAt).count() <= kInviteOnboardingDraftMaxAgeMicros;
    } catch (...) {
        return false;
    }
}

int sweepStaleInviteDrafts(platform::Preferences& prefs, const platform::Clock& clock) {
    const platform::DateTime now = clock.now();
    int removed = 0;
    for (const std::string& key : prefs.getKeys()) {
        if (!key.starts_with(kInviteOnboardingDraftPrefix)) continue;
        bool fresh = false;
        platform::bestEffort("invite draft check", [&] {
            const auto text = prefs.getString(key);
            fresh = text && inviteOnboardingDraftIsFresh(*text, now);
        });
        if (fresh) continue;
        platform::bestEffort("invite draft removal", [&] { prefs.remove(key).ignore(); });
        ++removed;
    }
    return removed;
}

const platform::Provider<const platform::Clock*> inviteOnboardingClockProvider(
    "inviteOnboardingClockProvider", [](platform::Ref) { return &platform::Clock::system(); });

std::shared_ptr<platform::Preferences> OnboardingController::store() const {
    return platform::readOr(ref(), sharedPreferencesProvider, std::shared_ptr<platform::Preferences>(),
                            "invite draft store");
}

platform::DateTime OnboardingController::now() const {
    const platform::Clock* clock =
        platform::readOr(ref(), inviteOnboardingClockProvider, &platform::Clock::system(), "invite draft clock");
    return (clock ? *clock : platform::Clock::system()).now().toLocal();
}

InviteOnboardingState OnboardingController::build() {
    InviteOnboardingDraft draft;
    const auto prefs = store();
    const std::string key = inviteOnboardingDraftKey(inviteId_);
    std::optional<std::string> stored;
    if (prefs) platform::bestEffort("invite draft read", [&] { stored = prefs->getString(key); });
    if (stored) {
        const Json decoded = Json::parse(*stored, nullptr, /*allow_exceptions=*/false);
        // A value that is not JSON stays for the start-up sweep.
        if (!decoded.is_discarded()) {
            if (inviteOnboardingDraftIsFresh(*stored, now())) {
                if (decoded.is_object()) {
                    auto d = decoded.find("draft");
                    if (d != decoded.end() && d->is_object()) draft = InviteOnboardingDraft::fromJson(*d);
                    auto s = decoded.find("step");
                    if (s != decoded.end() && s->is_string()) resumeStep_ = InviteOnboardingStep::fromName(s->get<std::string>());
                }
                progressed_ = true;
            } else {
                platform::bestEffort("stale invite draft removal", [&] { prefs->remove(key).ignore(); });
            }
        }
    }
    return InviteOnboardingState{{InviteOnboardingStep::welcome}, 0, std::move(draft), false};
}

void OnboardingController::configure(const InviteOnboardingSteps& steps, std::optional<InviteOnboardingStep> cap) {
    int position = 0;
    if (resumeStep_) position = std::max(0, inviteStepPosition(steps, *resumeStep_));
    if (cap) {
        const int capAt = inviteStepPosition(steps, *cap);
        if (capAt >= 0 && capAt < position) position = capAt;
    }
    setState(state().copyWith({.steps = steps, .index = position, .configured = true}));
}

void OnboardingController::setSteps(const InviteOnboardingSteps& steps) {
    const InviteOnboardingState& current = state();
    if (!current.configured || steps.empty() || steps == current.steps) return;
    int position = inviteStepPosition(steps, current.step());
    if (position < 0) position = std::clamp(current.index, 0, static_cast<int>(steps.size()) - 1);
    setState(current.copyWith({.steps = steps, .index = position}));
    _persist();
}

void OnboardingController::updateDraft(InviteOnboardingDraft draft) {
    setState(state().copyWith({.draft = std::move(draft)}));
    _persist();
}

void OnboardingController::goTo(InviteOnboardingStep step) {
    const int position = inviteStepPosition(state().steps, step);
    if (position >= 0) moveTo(position);
}

void OnboardingController::next() {
    if (!state().isLast()) moveTo(state().index + 1);
}

void OnboardingController::back() {
    if (state().index > 0) moveTo(state().index - 1);
}

void OnboardingController::moveTo(int target) {
    if (target == state().index) return;
    if (target > 0) progressed_ = true;
    setState(state().copyWith({.index = target}));
    _persist();
}

void OnboardingController::_persist() {
    if (!progressed_ || cleared_ || !mounted()) return;
    const auto prefs = store();
    if (!prefs) return;
    const InviteOnboardingState& s = state();
    Json value = Json::object();
    value["step"] = std::string(s.step().name());
    value["savedAt"] = now().toIso8601();
    value["draft"] = s.draft.toJson();
    platform::bestEffort("invite draft write",
                         [&] { prefs->setString(inviteOnboardingDraftKey(inviteId_), value.dump()).ignore(); });
}

void OnboardingController::clear() {
    resumeStep_.reset();
    cleared_ = true;
    const auto prefs = store();
    if (!prefs) return;
    platform::bestEffort("invite draft removal", [&] { prefs->remove(inviteOnboardingDraftKey(inviteId_)).ignore(); });
}

const platform::NotifierProviderFamily<OnboardingController, std::string> onboardingControllerProvider(
    "onboardingControllerProvider");

}  // namespace quorvane
