#pragma once
// The registry lookup behind the identity step's NPI field: a quiet pause
// after a valid number, one lookup, and the record's names locked into the
// name fields. Only the newest lookup may change what is shown.
#include <memory>
#include <optional>
#include <string>

#include "app/repositories/npi/npi_repository.h"
#include "app/views/auth/invite_registration/npi_identity_lock.h"
#include "platform/async/future.h"

namespace quorvane {

class InviteRegistrationController;
class NpiLookupDebouncer;

class InviteNpiLookupFlow : public std::enable_shared_from_this<InviteNpiLookupFlow> {
public:
    explicit InviteNpiLookupFlow(InviteRegistrationController& controller);
    ~InviteNpiLookupFlow();
    InviteNpiLookupFlow(const InviteNpiLookupFlow&) = delete;
    InviteNpiLookupFlow& operator=(const InviteNpiLookupFlow&) = delete;

    void onNpiChanged(const std::string& text);
    platform::Future<void> runNpiLookup(std::string digits);
    // "Not me": the number goes, the names stay but unlock.
    void rejectNpiMatch();
    NpiIdentityLock identityLock() const;
    bool identityFieldsLocked() const { return identityLock().isLocked(); }
    bool npiLookupIsCurrent() const;
    void dispose();

    const std::optional<NpiLookupResult>& lookupResult() const { return result_; }
    const std::optional<std::string>& lookedUpNpi() const { return lookedUpNpi_; }
    bool inFlight() const { return inFlight_; }
    // A lookup is waiting for the field to go quiet.
    bool pending() const;

private:
    NpiLookupDebouncer& debouncer();
    void retractSuperseded(const NpiIdentityLock& lock);

    InviteRegistrationController& controller_;
    std::unique_ptr<NpiLookupDebouncer> debouncer_;
    std::optional<NpiLookupResult> result_;
    std::optional<std::string> lookedUpNpi_;
    bool inFlight_ = false;
    std::optional<std::string> appliedFirst_;
    std::optional<std::string> appliedLast_;
    bool disposed_ = false;
};

}  // namespace quorvane
