#pragma once
// The applicant's side of the waiting list, on an HTTP client of its own
// (no session, no retries): whether an e-mail address may still apply.
#include <memory>
#include <string>

#include "platform/async/future.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class WaitlistService {
public:
    // The client on `apiBaseUrl`: JSON, 10-second connect and receive limits.
    explicit WaitlistService(std::string apiBaseUrl);

    // True when the address may be used to apply, and also when the outcome
    // cannot be told (the applicant is never blocked by a failed check);
    // false when it is taken. The address is trimmed once. Never fails.
    platform::Future<bool> checkEmailAvailability(std::string email);

    // Asked after a 404 from the main check.
    static constexpr const char* kCheckEmailFallbackPath = "/public/waitlist/check-email";

private:
    std::shared_ptr<platform::Vexo> client_;
};

}  // namespace quorvane
