#pragma once
// The plain object behind one invitation registration page: the form's
// entries, the loaded invitation and the page's flags. It chooses the steps,
// checks a step before leaving it, loads the invitation, keeps the saved
// draft in step with the fields and leads away from the page.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/dental_schools/dental_school_model.h"
#include "app/models/photo/picked_file.h"
#include "app/repositories/invite/invite_model.h"
#include "app/views/auth/onboarding/invite_onboarding_state.h"
#include "app/views/auth/pledge/pii_pledge.h"
#include "platform/state/provider_container.h"

namespace quorvane {

class InviteEmailCodeFlow;
class InviteNpiLookupFlow;
class InviteRegisterSubmit;
class InviteSocialFlow;
struct SocialAuthNoAccount;

// None, empty, or a stand-in id the school list gives when offline.
bool isPlaceholderDentalSchoolId(const std::optional<std::string>& id);

inline constexpr const char* kInviteLoadFailedText = "Failed to load invite details. The invite may be invalid or expired.";
inline constexpr const char* kInvitePhotoRequiredText = "Add a profile photo so colleagues know who they are talking to.";
inline constexpr const char* kInviteTermsRequiredText = "Please agree to the Terms of Service and Privacy Policy.";

class InviteRegistrationController : public std::enable_shared_from_this<InviteRegistrationController> {
public:
    // What the controller needs of its page.
    struct PageLinks {
        platform::ProviderContainer* container = nullptr;
        std::string inviteId;
        // True while the page is on screen.
        std::function<bool()> mounted;
        // Every change the page shows is made inside a call to it.
        std::function<void(const std::function<void()>&)> refresh;
        // Goes to a route of the signed-out router.
        std::function<void(const std::string&)> go;
        // An accessibility announcement for the page's view.
        std::function<void(const std::string&)> announce;
    };

    enum class Field { password, npi, firstName, lastName, preferredFirstName, phone, residencyProgram };

    explicit InviteRegistrationController(PageLinks links);
    ~InviteRegistrationController();
    InviteRegistrationController(const InviteRegistrationController&) = delete;
    InviteRegistrationController& operator=(const InviteRegistrationController&) = delete;

    InviteOnboardingState onboarding() const;
    std::shared_ptr<OnboardingController> onboardingNotifier() const;
    bool isCurrentStep(InviteOnboardingStep step) const;
    bool mounted() const;
    platform::ProviderContainer& container() const { return *links_.container; }

    bool needsEmailCode() const;
    std::optional<std::string> dentalSchoolIdForAccept() const;

    InviteOnboardingSteps stepsFor(const InviteModel* invite) const;
    std::optional<std::string> stepProblem(InviteOnboardingStep step) const;
    std::optional<std::string> educationProblem() const;
    void continueFrom(InviteOnboardingStep step);
    void advance();
    void goBack();
    void syncSignInMethodSteps();

    platform::Future<void> loadInviteDetails();
    platform::Future<void> retryLoadInviteDetails();

    void applyDraft(const InviteOnboardingDraft& draft);
    void attachDraftListeners();
    void syncDraft();

    // The fields; a change runs the draft sync once the listeners are in place.
    const std::string& text(Field field) const;
    void setText(Field field, std::string value);

    void setTermsAccepted(bool accepted);
    void onPledgeAgreed(PiiPledgeAcceptance acceptance);
    void skipPhone();
    void skipPhoto();
    void clearProfilePhoto();
    void onPhotoPicked(std::optional<PickedFile> file);
    void stageProfilePhoto(std::optional<PickedFile> file);
    void onGraduationYearChanged(std::optional<int> year);
    void onSchoolSelected(std::optional<DentalSchoolModel> school);
    void markSigningIn();
    void onInviteDied(InviteStatus status);
    void announce(const std::string& message);
    // The code entry's edit takes the shown error away.
    void clearStepError() { setStepError(std::nullopt); }
    // The e-mail code exchange of this page, made on first use.
    std::shared_ptr<InviteEmailCodeFlow> emailCodeFlow();
    bool emailVerified() const;
    // The outside-account sign-in of this page, made on first use.
    std::shared_ptr<InviteSocialFlow> socialFlow();
    // The outside account linked to this registration, or null.
    const SocialAuthNoAccount* socialLink() const;
    // The remembered provider's link ran out.
    bool socialTimedOut() const;
    // The NPI field's registry lookup, made on first use.
    std::shared_ptr<InviteNpiLookupFlow> npiLookupFlow();
    // The NPI field's edit: the field takes the text and the lookup hears it.
    void onNpiChanged(std::string text);
    // The registration the password step starts (and continue from it).
    platform::Future<void> submitRegistration();
    // The password step's form check, showing its own message; the page's
    // panel fills it. Takes the keyboard focus away before the request.
    std::function<bool()> validatePasswordForm;
    std::function<void()> dropFocus;

    void goToSignInToAccept();
    void goToPostAcceptDestination();
    void goToLogin();

    void dispose();

    // What the page reads.
    const std::optional<InviteModel>& invite() const { return invite_; }
    bool loading() const { return loading_; }
    bool lookupFailed() const { return lookupFailed_; }
    const std::optional<std::string>& stepError() const { return stepError_; }
    const std::optional<InviteStatus>& deadStatus() const { return deadStatus_; }
    bool accountExists() const { return accountExists_; }
    bool submitting() const { return submitting_; }
    bool signingIn() const { return signingIn_; }
    bool success() const { return success_; }
    bool membershipCreated() const { return membershipCreated_; }
    const std::optional<std::string>& serverMessage() const { return serverMessage_; }
    bool postSignupStaged() const { return postSignupStaged_; }
    bool termsAccepted() const { return termsAccepted_; }
    const std::optional<PiiPledgeAcceptance>& pledgeAcceptance() const { return pledgeAcceptance_; }
    const std::optional<PickedFile>& stagedPhoto() const { return stagedPhoto_; }
    const std::optional<DentalSchoolModel>& chosenSchool() const { return chosenSchool_; }
    const std::optional<std::string>& restoredSchoolId() const { return restoredSchoolId_; }
    const std::optional<std::string>& restoredSchoolName() const { return restoredSchoolName_; }
    std::optional<int> graduationYear() const { return graduationYear_; }
    const std::optional<std::string>& maskedPhoneDigits() const { return maskedPhoneDigits_; }
    bool preferredNamePrefilled() const { return preferredNamePrefilled_; }
    const std::map<std::string, std::string>& prefill() const { return prefill_; }
    const std::optional<std::string>& rememberedSocialProvider() const { return rememberedSocialProvider_; }

    // The identity form's own field checks: NPI (where it applies) and names.
    std::optional<std::string> identityFieldProblem() const;

private:
    friend class InviteEmailCodeFlow;
    friend class InviteNpiLookupFlow;
    friend class InviteRegisterSubmit;
    friend class InviteSocialFlow;
    void inRefresh(const std::function<void()>& change);
    void setStepError(std::optional<std::string> error);
    std::shared_ptr<platform::Preferences> preferences() const;
    bool readSwitch(const platform::Provider<bool>& provider, bool fallback) const;

    PageLinks links_;
    platform::ProviderSubscription onboardingHold_;
    std::map<Field, std::string> fields_;
    std::optional<InviteModel> invite_;
    bool loading_ = true;
    bool lookupFailed_ = false;
    std::optional<std::string> stepError_;
    std::optional<InviteStatus> deadStatus_;
    bool accountExists_ = false;
    bool submitting_ = false;
    bool signingIn_ = false;
    bool success_ = false;
    bool membershipCreated_ = true;
    std::optional<std::string> serverMessage_;
    bool postSignupStaged_ = false;
    bool termsAccepted_ = false;
    std::shared_ptr<InviteEmailCodeFlow> emailCodeFlow_;
    std::shared_ptr<InviteNpiLookupFlow> npiLookupFlow_;
    std::optional<PiiPledgeAcceptance> pledgeAcceptance_;
    std::optional<PickedFile> stagedPhoto_;
    std::optional<DentalSchoolModel> chosenSchool_;
    std::optional<std::string> restoredSchoolId_;
    std::optional<std::string> restoredSchoolName_;
    std::optional<int> graduationYear_;
    std::optional<std::string> maskedPhoneDigits_;
    bool preferredNamePrefilled_ = false;
    std::map<std::string, std::string> prefill_;
    bool listenersAttached_ = false;
    bool disposed_ = false;
    std::shared_ptr<InviteSocialFlow> socialFlow_;
    // The provider's label from a draft or a link that ran out.
    std::optional<std::string> rememberedSocialProvider_;
    std::unique_ptr<InviteRegisterSubmit> registerSubmit_;
};

}  // namespace quorvane
