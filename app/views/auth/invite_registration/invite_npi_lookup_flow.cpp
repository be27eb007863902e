#include "app/views/auth/invite_registration/invite_npi_lookup_flow.h"

#include <utility>

#include "app/utils/unicode_text.h"
#include "app/views/auth/invite_registration/invite_registration_controller.h"
#include "app/views/shared/npi/npi_lookup_debouncer.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"

namespace quorvane {

using Field = InviteRegistrationController::Field;

InviteNpiLookupFlow::InviteNpiLookupFlow(InviteRegistrationController& controller) : controller_(controller) {}

InviteNpiLookupFlow::~InviteNpiLookupFlow() { dispose(); }

NpiLookupDebouncer& InviteNpiLookupFlow::debouncer() {
    if (!debouncer_) {
        // The debouncer dies with this flow and its timer with it.
        debouncer_ = std::make_unique<NpiLookupDebouncer>([this](const std::string& digits) {
            runNpiLookup(digits).ignore();
        });
    }
    return *debouncer_;
}

bool InviteNpiLookupFlow::pending() const { return debouncer_ && debouncer_->pending(); }

void InviteNpiLookupFlow::onNpiChanged(const std::string& text) {
    if (disposed_) return;
    const bool candidate = debouncer().onChanged(text);
    if (candidate || (!result_ && !lookedUpNpi_ && !inFlight_)) {
        controller_.inRefresh([] {});
        return;
    }
    controller_.inRefresh([&] {
        result_.reset();
        lookedUpNpi_.reset();
        inFlight_ = false;
    });
}

platform::Future<void> InviteNpiLookupFlow::runNpiLookup(std::string digits) {
    if (disposed_) co_return;
    const int sequence = debouncer().nextSequence();
    std::weak_ptr<InviteNpiLookupFlow> weak = weak_from_this();
    std::weak_ptr<InviteRegistrationController> owner = controller_.weak_from_this();
    controller_.inRefresh([&] {
        inFlight_ = true;
        lookedUpNpi_ = digits;
        result_.reset();
    });
    std::optional<NpiLookupResult> answer;
    try {
        std::shared_ptr<NpiRepository> repository = platform::read(*controller_.links_.container, npiRepositoryProvider);
        auto looking = repository->lookupNpi(digits);
        answer = co_await std::move(looking);
    } catch (...) {
        platform::noteIgnoredFailure("npi lookup", std::current_exception());
        answer.reset();
    }
    if (answer && answer->status == NpiLookupStatus::unavailable) answer.reset();
    auto self = weak.lock();
    auto page = owner.lock();
    if (!self || !page || disposed_ || !controller_.mounted() || !debouncer_ || debouncer_->sequence() != sequence)
        co_return;
    controller_.inRefresh([&] {
        inFlight_ = false;
        result_ = std::move(answer);
    });
    const NpiIdentityLock lock = identityLock();
    if (!lock.isLocked()) co_return;
    retractSuperseded(lock);
    lock.applyTo([&](const std::string& first) { controller_.setText(Field::firstName, first); },
                 [&](const std::string& last) { controller_.setText(Field::lastName, last); });
    appliedFirst_ = lock.firstName;
    appliedLast_ = lock.lastName;
    controller_.inRefresh([] {});
}

void InviteNpiLookupFlow::retractSuperseded(const NpiIdentityLock& lock) {
    if (!lock.firstName && appliedFirst_ && controller_.text(Field::firstName) == *appliedFirst_)
        controller_.setText(Field::firstName, "");
    if (!lock.lastName && appliedLast_ && controller_.text(Field::lastName) == *appliedLast_)
        controller_.setText(Field::lastName, "");
}

void InviteNpiLookupFlow::rejectNpiMatch() {
    if (disposed_) return;
    controller_.setText(Field::npi, "");
    onNpiChanged("");
}

NpiIdentityLock InviteNpiLookupFlow::identityLock() const {
    const NpiProviderInfo* record = result_ && result_->data ? &*result_->data : nullptr;
    return NpiIdentityLock::resolved(inFlight_, lookedUpNpi_, controller_.text(Field::npi), record);
}

bool InviteNpiLookupFlow::npiLookupIsCurrent() const {
    return result_ && !inFlight_ && lookedUpNpi_ && *lookedUpNpi_ == text::trim(controller_.text(Field::npi));
}

void InviteNpiLookupFlow::dispose() {
    disposed_ = true;
    if (debouncer_) debouncer_->dispose();
}

}  // namespace quorvane
