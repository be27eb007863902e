#include "app/views/shared/npi/npi_lookup_debouncer.h"

#include "app/utils/validators/npi_validator.h"

namespace quorvane {

NpiLookupDebouncer::NpiLookupDebouncer(std::function<void(const std::string&)> lookup, platform::Duration delay)
    : lookup_(std::move(lookup)), delay_(delay) {}

NpiLookupDebouncer::~NpiLookupDebouncer() { dispose(); }

bool NpiLookupDebouncer::isLookupCandidate(std::string_view text) {
    const std::string digits = NPIValidator::cleanNPI(text);
    return digits.size() == 10 && NPIValidator::hasValidCheckDigit(digits);
}

bool NpiLookupDebouncer::onChanged(std::string_view text) {
    timer_.cancel();
    const std::string digits = NPIValidator::cleanNPI(text);
    if (isLookupCandidate(digits)) {
        if (digits != lastRequested_) {
            // The timer dies with the debouncer (dispose), so `this` is safe.
            timer_ = platform::EventLoop::current().postDelayed(delay_, [this, digits] {
                lastRequested_ = digits;
                lookup_(digits);
            });
        }
        return true;
    }
    ++sequence_;
    lastRequested_.reset();
    return false;
}

void NpiLookupDebouncer::markRequested(std::string_view npi) { lastRequested_ = NPIValidator::cleanNPI(npi); }

void NpiLookupDebouncer::dispose() { timer_.cancel(); }

}  // namespace quorvane
