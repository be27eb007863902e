#pragma once
// The applicant's side of the waiting list, on an HTTP client of its own
// (no session, no retries): whether an e-mail address may still apply, and
// activating an approved application with its e-mailed token.
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"

namespace platform {
class Vexo;
}

namespace quorvane {

// The answer to an application or an activation.
struct WaitlistApplicationResponse {
    bool success = false;
    std::optional<std::string> message;
    std::optional<std::string> applicationId;
    std::optional<std::string> userId;  // none when missing or empty
    std::optional<std::string> email;   // trimmed; none when blank
    // Set only by the refusals of an application.
    bool alreadyRegistered = false;
    std::optional<std::string> errorCode;
    bool npiOnAccount() const { return errorCode == "npi_on_account"; }
    static WaitlistApplicationResponse fromJson(const nlohmann::ordered_json& json);
};

// The applicant's answers. Texts are sent trimmed or unchanged as the
// body's rules say; the records of other parts (licences, addresses, the
// faculty school, location data) come as their own writers give them.
struct WaitlistApplicationForm {
    std::string email;
    std::string firstName;
    std::string lastName;
    std::string phone;
    std::string profileType;  // the wire value; empty when none was chosen
    std::string position;
    std::string npiNumber;
    bool termsAccepted = false;
    bool practiceOwner = false;
    bool associate = false;
    bool programDirector = false;
    bool researcher = false;
    bool facultyMember = false;
    bool isFaculty = false;
    std::string preferredFirstName;
    std::string secondaryEmail;
    std::string practiceName;
    std::string practiceLocation;
    std::string yearsInPractice;
    std::optional<nlohmann::ordered_json> facultyDentalSchool;
    std::string facultyTitle;
    std::string department;
    bool facultyIsPrimary = false;
    std::string facultyStartDate;
    std::string facultyEndDate;
    bool facultyIsCurrent = false;
    std::string dentalSchoolId;
    std::string dentalSchoolName;
    std::optional<int> graduationYear;
    std::string residencyProgram;
    std::optional<int> residencyGraduationYear;
    std::vector<std::string> additionalResidencyPrograms;
    std::map<std::string, int> additionalResidencyGraduationYears;
    std::string credentials;
    std::string licenseNumber;
    std::string licenseState;
    std::vector<nlohmann::ordered_json> licenses;
    std::vector<std::string> selectedInterests;
    std::string city;
    std::string state;
    std::optional<nlohmann::ordered_json> primaryMailingAddress;
    std::vector<nlohmann::ordered_json> practiceLocations;
    std::optional<int> selectedPracticeLocationIndex;
    std::map<int, nlohmann::ordered_json> enhancedLocationData;
    std::string profilePhotoId;
    std::vector<int> selectedPracticeLocationIndices;
    std::map<int, std::string> locationRoleAssignments;
    std::map<int, bool> locationTemporalStatus;
    std::map<int, std::optional<std::string>> locationStartDates;
    std::map<int, std::optional<std::string>> locationEndDates;
    std::optional<nlohmann::ordered_json> homeAddress;
    bool homeAddressFromNPI = false;
    std::string primaryLocationId;
};

// The referral code of a shared link that goes with an application: read
// before it is sent, cleared once it is accepted (the share-referral store).
struct WaitlistReferralCode {
    std::function<platform::Future<std::optional<std::string>>()> read;
    std::function<platform::Future<void>()> clear;
};

class WaitlistService {
public:
    // The client on `apiBaseUrl`: JSON, 10-second connect and receive limits.
    // `referral` reads and clears the code of a shared link sent with an application.
    explicit WaitlistService(std::string apiBaseUrl, WaitlistReferralCode referral = {});

    // POST "/public/waitlist-apply". The refusals (409, 429, 400) answer an
    // unsuccessful response; other failures throw. The stored referral code
    // goes with it and is forgotten only once the application is accepted.
    platform::Future<WaitlistApplicationResponse> submitApplication(WaitlistApplicationForm form);
    // The body in the wire's key order, `referralCode` first when given.
    static nlohmann::ordered_json applicationBody(const WaitlistApplicationForm& form,
                                                  const std::optional<std::string>& referralCode);

    static constexpr const char* kNpiOnAccountMessage =
        "This NPI is already on a Quorvane account. Sign in or reset your password.";
    static constexpr const char* kDuplicateMessage = "You already have an account or an application.";
    static constexpr const char* kTooManyMessage =
        "Too many applications from here. Please wait a few minutes and try again.";
    static constexpr const char* kRefusedDetailsMessage =
        "Some details could not be accepted. Please check them and try again.";

    // True when the address may be used to apply, and also when the outcome
    // cannot be told (the applicant is never blocked by a failed check);
    // false when it is taken. The address is trimmed once. Never fails.
    platform::Future<bool> checkEmailAvailability(std::string email);

    // POST "/api/waitlist/activate". A 400 or 404 answers an unsuccessful
    // response carrying the server's sentence or a fixed text; other
    // failures throw. The password is never logged.
    platform::Future<WaitlistApplicationResponse> activateAccount(std::string token, std::string password);
    // POST "/public/waitlist/resend-activation" with the trimmed address:
    // true only for a 2xx answer; false for any other answer or none.
    platform::Future<bool> requestActivationResend(std::string email);

    // The body's trimmed "error" when it reads as a sentence, else `fallback`.
    static std::string activationErrorMessage(const nlohmann::ordered_json& body, const std::string& fallback);
    static bool isInvalidActivationLinkMessage(const std::optional<std::string>& message);

    static constexpr const char* kActivation400 =
        "We couldn't activate your account with those details. Check your email and password and try again.";
    static constexpr const char* kActivation404 =
        "We couldn't find an approved application for that email. Use the email you applied with.";

    // Asked after a 404 from the main check.
    static constexpr const char* kCheckEmailFallbackPath = "/public/waitlist/check-email";

private:
    std::shared_ptr<platform::Vexo> client_;
    WaitlistReferralCode referral_;
};

}  // namespace quorvane
