#include "app/views/auth/invite_registration/invite_registration_controller.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "app/config/router/records/route_locations.h"
#include "app/config/root/root_providers.h"
#include "app/utils/phone_e164.h"
#include "app/utils/storage.h"
#include "app/utils/unicode_text.h"
#include "app/utils/validators/npi_validator.h"
#include "app/views/auth/invite_profile_photo_upload/invite_after_signup.h"
#include "app/views/auth/invite_registration/invite_email_code_flow.h"
#include "app/views/auth/invite_registration/invite_npi_lookup_flow.h"
#include "app/views/auth/invite_registration/invite_register_submit.h"
#include "app/views/auth/invite_registration/invite_registration_policy.h"
#include "app/views/auth/invite_registration/invite_social_flow.h"
#include "app/views/shared/npi/npi_lookup_debouncer.h"
#include "platform/async/best_effort.h"
#include "platform/http/url.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Field = InviteRegistrationController::Field;

constexpr std::array<Field, 6> kInviteDraftFields = {Field::firstName, Field::lastName, Field::preferredFirstName,
                                                     Field::npi,       Field::phone,    Field::residencyProgram};

std::optional<std::string> inviteMetaText(const InviteModel& invite, const char* key) {
    if (!invite.metadata || !invite.metadata->is_object()) return std::nullopt;
    auto it = invite.metadata->find(key);
    if (it == invite.metadata->end() || !it->is_string()) return std::nullopt;
    std::string value = it->get<std::string>();
    if (value.empty()) return std::nullopt;
    return value;
}

bool inviteIsUnusable(const InviteModel& invite) {
    return invite.status == InviteStatus::accepted || invite.accepted || invite.status == InviteStatus::cancelled ||
           invite.status == InviteStatus::declined || invite.isExpired();
}

}  // namespace

bool isPlaceholderDentalSchoolId(const std::optional<std::string>& id) {
    return !id || id->empty() || id->starts_with("fallback-");
}

InviteRegistrationController::InviteRegistrationController(PageLinks links) : links_(std::move(links)) {
    for (Field f : {Field::password, Field::npi, Field::firstName, Field::lastName, Field::preferredFirstName,
                    Field::phone, Field::residencyProgram})
        fields_[f] = std::string();
    // Keeps the step state alive for as long as this page is.
    onboardingHold_ = platform::listen(*links_.container, onboardingControllerProvider(links_.inviteId),
                                       [](const InviteOnboardingState*, const InviteOnboardingState&) {});
}

InviteRegistrationController::~InviteRegistrationController() { dispose(); }

InviteOnboardingState InviteRegistrationController::onboarding() const {
    return platform::read(*links_.container, onboardingControllerProvider(links_.inviteId));
}

std::shared_ptr<OnboardingController> InviteRegistrationController::onboardingNotifier() const {
    return platform::notifier(*links_.container, onboardingControllerProvider(links_.inviteId));
}

bool InviteRegistrationController::isCurrentStep(InviteOnboardingStep step) const {
    const InviteOnboardingState s = onboarding();
    return !s.steps.empty() && s.step() == step;
}

bool InviteRegistrationController::mounted() const { return !disposed_ && (!links_.mounted || links_.mounted()); }

bool InviteRegistrationController::readSwitch(const platform::Provider<bool>& provider, bool fallback) const {
    try {
        return platform::read(*links_.container, provider);
    } catch (...) {
        platform::noteIgnoredFailure("invite registration switch", std::current_exception());
        return fallback;
    }
}

bool InviteRegistrationController::needsEmailCode() const {
    if (socialLink()) return false;
    return readSwitch(inviteEmailCodeRequiredProvider, true);
}

std::optional<std::string> InviteRegistrationController::dentalSchoolIdForAccept() const {
    std::optional<std::string> id = chosenSchool_ ? std::optional<std::string>(chosenSchool_->id) : restoredSchoolId_;
    if (isPlaceholderDentalSchoolId(id)) return std::nullopt;
    return id;
}

InviteOnboardingSteps InviteRegistrationController::stepsFor(const InviteModel* invite) const {
    return inviteOnboardingSteps(inviteHasKnownRole(invite), readSwitch(invitePiiPledgeRequiredProvider, true),
                                 needsEmailCode());
}

std::optional<std::string> InviteRegistrationController::identityFieldProblem() const {
    const InviteModel* invite = invite_ ? &*invite_ : nullptr;
    if (inviteShowsNpiField(invite))
        if (auto problem = inviteValidateNpi(text(Field::npi), inviteRequiresNpi(invite))) return problem;
    if (text::trim(text(Field::firstName)).empty()) return std::string("First name is required");
    if (text::trim(text(Field::lastName)).empty()) return std::string("Last name is required");
    return std::nullopt;
}

std::optional<std::string> InviteRegistrationController::stepProblem(InviteOnboardingStep step) const {
    const InviteModel* invite = invite_ ? &*invite_ : nullptr;
    switch (step) {
        case InviteOnboardingStep::welcome:
        case InviteOnboardingStep::role:
        case InviteOnboardingStep::password: return std::nullopt;
        case InviteOnboardingStep::identity: {
            if (inviteShowsNpiField(invite))
                if (auto problem = inviteValidateNpi(text(Field::npi), inviteRequiresNpi(invite))) return problem;
            if (auto problem = educationProblem()) return problem;
            if (text::trim(text(Field::firstName)).empty()) return std::string("First name is required");
            if (text::trim(text(Field::lastName)).empty()) return std::string("Last name is required");
            return std::nullopt;
        }
        case InviteOnboardingStep::photo:
            if (!stagedPhoto_ && readSwitch(inviteProfilePhotoRequiredProvider, false))
                return std::string(kInvitePhotoRequiredText);
            return std::nullopt;
        case InviteOnboardingStep::phone: return inviteValidatePhone(text(Field::phone));
        case InviteOnboardingStep::pledge:
            if (!pledgeAcceptance_ && readSwitch(invitePiiPledgeRequiredProvider, true))
                return std::string("Agree to keep patient info out to continue.");
            return std::nullopt;
        case InviteOnboardingStep::verifyEmail:
            if (!emailVerified()) return std::string("Verify your email to continue.");
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> InviteRegistrationController::educationProblem() const {
    const InviteModel* invite = invite_ ? &*invite_ : nullptr;
    switch (inviteEducationAsk(invite)) {
        case InviteEducationAsk::program:
            if (text::trim(text(Field::npi)).empty() &&
                (text::trim(text(Field::residencyProgram)).empty() || !graduationYear_))
                return std::string("Add your NPI, or your residency program and completion year.");
            return std::nullopt;
        case InviteEducationAsk::school:
            if (!chosenSchool_ && !restoredSchoolId_) return std::string("Choose your dental school.");
            if (!graduationYear_) return std::string("Add your graduation year.");
            return std::nullopt;
        case InviteEducationAsk::none: break;
    }
    return std::nullopt;
}

void InviteRegistrationController::continueFrom(InviteOnboardingStep step) {
    switch (step) {
        case InviteOnboardingStep::welcome:
        case InviteOnboardingStep::role: advance(); return;
        case InviteOnboardingStep::identity: {
            const bool formValid = !identityFieldProblem().has_value();
            if (auto education = educationProblem()) {
                setStepError(education);
                return;
            }
            if (formValid) {
                advance();
                return;
            }
            // The stand-in panels have no field errors of their own.
            setStepError(identityFieldProblem());
            return;
        }
        case InviteOnboardingStep::verifyEmail: emailCodeFlow()->onVerifyEmailPrimary(); return;
        case InviteOnboardingStep::photo:
        case InviteOnboardingStep::pledge:
            if (auto problem = stepProblem(step)) {
                setStepError(problem);
                return;
            }
            advance();
            return;
        case InviteOnboardingStep::phone:
            if (auto problem = inviteValidatePhone(text(Field::phone))) {
                setStepError(problem);
                return;
            }
            advance();
            return;
        case InviteOnboardingStep::password: submitRegistration().ignore(); return;
    }
}

void InviteRegistrationController::advance() {
    setStepError(std::nullopt);
    onboardingNotifier()->next();
}

void InviteRegistrationController::goBack() {
    setStepError(std::nullopt);
    onboardingNotifier()->back();
}

void InviteRegistrationController::syncSignInMethodSteps() {
    if (!mounted() || !onboarding().configured) return;
    onboardingNotifier()->setSteps(stepsFor(invite_ ? &*invite_ : nullptr));
}

platform::Future<void> InviteRegistrationController::loadInviteDetails() {
    std::weak_ptr<InviteRegistrationController> weak = weak_from_this();
    auto stillMounted = [weak] {
        auto self = weak.lock();
        return self && self->mounted();
    };
    std::optional<InviteModel> loaded;
    std::exception_ptr failure;
    try {
        auto pending = inviteFetchWithColdStartRetry(*links_.container, links_.inviteId, stillMounted);
        loaded = co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    auto self = weak.lock();
    if (!self || !self->mounted()) co_return;
    if (failure) {
        const bool final = inviteFetchFailureIsFinal(failure);
        inRefresh([&] {
            lookupFailed_ = !final;
            stepError_ = final ? std::optional<std::string>(kInviteLoadFailedText) : std::nullopt;
            loading_ = false;
        });
        co_return;
    }
    InviteModel invite = std::move(*loaded);
    if (invite.npiPrefill && !invite.npiPrefill->empty()) fields_[Field::npi] = *invite.npiPrefill;
    if (!invite.metadata) {
        maskedPhoneDigits_ = inviteMaskedPhoneLastDigits(invite.phoneMasked);
    } else {
        if (auto first = inviteMetaText(invite, "firstName")) fields_[Field::firstName] = *first;
        if (auto last = inviteMetaText(invite, "lastName")) fields_[Field::lastName] = *last;
        const auto metaPhone = inviteMetaText(invite, "phone");
        maskedPhoneDigits_ = inviteMaskedPhoneLastDigits(invite.phoneMasked);
        if (!maskedPhoneDigits_) maskedPhoneDigits_ = inviteMaskedPhoneLastDigits(metaPhone);
        if (!maskedPhoneDigits_ && metaPhone) fields_[Field::phone] = PhoneE164::display(*metaPhone);
        if (auto preferred = inviteMetaText(invite, "preferredFirstName")) {
            fields_[Field::preferredFirstName] = *preferred;
            preferredNamePrefilled_ = true;
        }
    }
    prefill_ = {{"firstName", text(Field::firstName)},
                {"lastName", text(Field::lastName)},
                {"preferredFirstName", text(Field::preferredFirstName)},
                {"npi", text(Field::npi)},
                {"phone", text(Field::phone)}};
    applyDraft(onboarding().draft);
    inRefresh([&] {
        invite_ = invite;
        accountExists_ = invite.existingUser.value_or(false);
        loading_ = false;
    });
    if (inviteIsUnusable(invite) || accountExists_) onboardingNotifier()->clear();
    const bool photoRequired = readSwitch(inviteProfilePhotoRequiredProvider, false);
    onboardingNotifier()->configure(stepsFor(&invite), photoRequired ? std::optional<InviteOnboardingStep>(
                                                                           InviteOnboardingStep::photo)
                                                                     : std::nullopt);
    attachDraftListeners();
    // A number the invitation (or the draft) brought is looked up once.
    if (!accountExists_ && NpiLookupDebouncer::isLookupCandidate(text(Field::npi))) {
        const std::string digits = NPIValidator::cleanNPI(text(Field::npi));
        npiLookupFlow()->runNpiLookup(digits).ignore();
    }
}

platform::Future<void> InviteRegistrationController::retryLoadInviteDetails() {
    inRefresh([&] {
        loading_ = true;
        lookupFailed_ = false;
        stepError_.reset();
    });
    return loadInviteDetails();
}

void InviteRegistrationController::applyDraft(const InviteOnboardingDraft& draft) {
    auto put = [this](Field f, const std::optional<std::string>& value) {
        if (value) fields_[f] = *value;
    };
    put(Field::firstName, draft.firstName);
    put(Field::lastName, draft.lastName);
    put(Field::preferredFirstName, draft.preferredFirstName);
    put(Field::npi, draft.npi);
    put(Field::phone, draft.phone);
    put(Field::residencyProgram, draft.residencyProgram);
    if (draft.graduationYear) graduationYear_ = draft.graduationYear;
    if (!isPlaceholderDentalSchoolId(draft.dentalSchoolId)) {
        restoredSchoolId_ = draft.dentalSchoolId;
        restoredSchoolName_ = draft.dentalSchoolName;
    }
    if (draft.socialProvider && !socialLink()) rememberedSocialProvider_ = draft.socialProvider;
    if (draft.pledgeVersion == std::string(kCurrentPiiPledgeVersion) && !pledgeAcceptance_)
        pledgeAcceptance_ = PiiPledgeAcceptance{*draft.pledgeVersion};
}

void InviteRegistrationController::attachDraftListeners() { listenersAttached_ = true; }

void InviteRegistrationController::syncDraft() {
    if (!mounted()) return;
    InviteOnboardingDraft d;
    auto unlessPrefilled = [this](Field f, const char* key) -> std::optional<std::string> {
        std::string value = text::trim(text(f));
        auto it = prefill_.find(key);
        const std::string prefilled = it == prefill_.end() ? std::string() : text::trim(it->second);
        if (value == prefilled) return std::nullopt;
        return value;
    };
    d.firstName = unlessPrefilled(Field::firstName, "firstName");
    d.lastName = unlessPrefilled(Field::lastName, "lastName");
    d.preferredFirstName = unlessPrefilled(Field::preferredFirstName, "preferredFirstName");
    d.npi = unlessPrefilled(Field::npi, "npi");
    d.phone = unlessPrefilled(Field::phone, "phone");
    if (chosenSchool_) {
        d.dentalSchoolId = chosenSchool_->id;
        d.dentalSchoolName = chosenSchool_->name;
    } else {
        d.dentalSchoolId = restoredSchoolId_;
        d.dentalSchoolName = restoredSchoolName_;
    }
    d.graduationYear = graduationYear_;
    d.residencyProgram = text::trim(text(Field::residencyProgram));
    if (pledgeAcceptance_) d.pledgeVersion = pledgeAcceptance_->pledgeVersion;
    if (const SocialAuthNoAccount* link = socialLink())
        d.socialProvider = std::string(label(link->provider));
    else
        d.socialProvider = rememberedSocialProvider_;
    onboardingNotifier()->updateDraft(std::move(d));
}

const std::string& InviteRegistrationController::text(Field field) const { return fields_.at(field); }

void InviteRegistrationController::setText(Field field, std::string value) {
    std::string& slot = fields_[field];
    if (slot == value) return;
    slot = std::move(value);
    if (listenersAttached_ &&
        std::find(kInviteDraftFields.begin(), kInviteDraftFields.end(), field) != kInviteDraftFields.end())
        syncDraft();
}

void InviteRegistrationController::setTermsAccepted(bool accepted) {
    inRefresh([&] {
        termsAccepted_ = accepted;
        if (accepted && stepError_ == kInviteTermsRequiredText) stepError_.reset();
    });
}

void InviteRegistrationController::onPledgeAgreed(PiiPledgeAcceptance acceptance) {
    pledgeAcceptance_ = std::move(acceptance);
    syncDraft();
    advance();
}

void InviteRegistrationController::skipPhone() {
    if (inviteValidatePhone(text(Field::phone))) setText(Field::phone, std::string());
    advance();
}

void InviteRegistrationController::onPhotoPicked(std::optional<PickedFile> file) {
    if (mounted()) stageProfilePhoto(std::move(file));
}

void InviteRegistrationController::stageProfilePhoto(std::optional<PickedFile> file) {
    inRefresh([&] {
        const bool given = file.has_value();
        stagedPhoto_ = std::move(file);
        if (given && stepError_ == kInvitePhotoRequiredText) stepError_.reset();
    });
}

void InviteRegistrationController::clearProfilePhoto() {
    if (mounted()) inRefresh([&] { stagedPhoto_.reset(); });
}

void InviteRegistrationController::skipPhoto() {
    inRefresh([&] {
        stagedPhoto_.reset();
        if (stepError_ == kInvitePhotoRequiredText) stepError_.reset();
    });
    advance();
}

void InviteRegistrationController::onGraduationYearChanged(std::optional<int> year) {
    inRefresh([&] { graduationYear_ = year; });
    syncDraft();
}

void InviteRegistrationController::onSchoolSelected(std::optional<DentalSchoolModel> school) {
    inRefresh([&] {
        if (!school) {
            restoredSchoolId_.reset();
            restoredSchoolName_.reset();
        }
        chosenSchool_ = std::move(school);
    });
    syncDraft();
}

void InviteRegistrationController::markSigningIn() {
    if (mounted()) inRefresh([&] { signingIn_ = true; });
}

void InviteRegistrationController::onInviteDied(InviteStatus status) {
    onboardingNotifier()->clear();
    inRefresh([&] {
        deadStatus_ = status;
        stepError_.reset();
        submitting_ = false;
    });
}

void InviteRegistrationController::announce(const std::string& message) {
    if (mounted() && links_.announce) links_.announce(message);
}

std::shared_ptr<InviteEmailCodeFlow> InviteRegistrationController::emailCodeFlow() {
    if (!emailCodeFlow_) emailCodeFlow_ = std::make_shared<InviteEmailCodeFlow>(*this);
    return emailCodeFlow_;
}

std::shared_ptr<InviteSocialFlow> InviteRegistrationController::socialFlow() {
    if (!socialFlow_) socialFlow_ = std::make_shared<InviteSocialFlow>(*this);
    return socialFlow_;
}

const SocialAuthNoAccount* InviteRegistrationController::socialLink() const {
    return socialFlow_ && socialFlow_->link() ? &*socialFlow_->link() : nullptr;
}

bool InviteRegistrationController::socialTimedOut() const { return socialFlow_ && socialFlow_->timedOut(); }

platform::Future<void> InviteRegistrationController::submitRegistration() {
    if (!registerSubmit_) registerSubmit_ = std::make_unique<InviteRegisterSubmit>(*this);
    return registerSubmit_->registerAccount();
}

std::shared_ptr<InviteNpiLookupFlow> InviteRegistrationController::npiLookupFlow() {
    if (!npiLookupFlow_) npiLookupFlow_ = std::make_shared<InviteNpiLookupFlow>(*this);
    return npiLookupFlow_;
}

void InviteRegistrationController::onNpiChanged(std::string text) {
    setText(Field::npi, text);
    npiLookupFlow()->onNpiChanged(text);
}

bool InviteRegistrationController::emailVerified() const { return emailCodeFlow_ && emailCodeFlow_->emailVerified(); }

std::shared_ptr<platform::Preferences> InviteRegistrationController::preferences() const {
    try {
        return platform::read(*links_.container, sharedPreferencesProvider);
    } catch (...) {
        platform::noteIgnoredFailure("invite registration preferences", std::current_exception());
        return nullptr;
    }
}

void InviteRegistrationController::goToSignInToAccept() {
    if (auto prefs = preferences()) {
        platform::bestEffort("invite sign-in stash", [&] {
            prefs->setString(DeepLinkStashKeys::kIntendedRouteKey, "/invites").ignore();
            prefs->remove(DeepLinkStashKeys::kReplaceableRouteKey).ignore();
            storeIntendedDestinationLabel(*prefs, "/invites", "your invitations");
        });
    }
    if (links_.go) links_.go("/login?intendedRoute=" + platform::encodeUriComponent("/invites"));
}

void InviteRegistrationController::goToPostAcceptDestination() {
    const auto route = invitePostAcceptRoute(invite_ ? &*invite_ : nullptr);
    if (!route) {
        goToLogin();
        return;
    }
    if (auto prefs = preferences())
        platform::bestEffort("invite destination label",
                             [&] { storeIntendedDestinationLabel(*prefs, *route, invite_->contextName.value_or("")); });
    if (links_.go) links_.go(*route);
}

void InviteRegistrationController::goToLogin() {
    if (links_.go) links_.go("/login");
}

void InviteRegistrationController::dispose() {
    if (disposed_) return;
    disposed_ = true;
    listenersAttached_ = false;
    if (emailCodeFlow_) emailCodeFlow_->dispose();
    if (npiLookupFlow_) npiLookupFlow_->dispose();
    for (auto& [field, value] : fields_) value.clear();
    onboardingHold_.close();
}

void InviteRegistrationController::inRefresh(const std::function<void()>& change) {
    if (links_.refresh && mounted())
        links_.refresh(change);
    else
        change();
}

void InviteRegistrationController::setStepError(std::optional<std::string> error) {
    inRefresh([&] { stepError_ = std::move(error); });
}

}  // namespace quorvane
