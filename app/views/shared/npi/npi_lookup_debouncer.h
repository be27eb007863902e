#pragma once
// Decides when a typed NPI is worth a registry lookup: ten digits with a
// valid check digit, quiet for the delay, and not the number looked up last.
// A sequence number lets callers drop the outcome of a lookup that the
// field has moved on from.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/async/event_loop.h"

namespace quorvane {

class NpiLookupDebouncer {
public:
    static constexpr platform::Duration kDefaultDelay = std::chrono::milliseconds(350);

    explicit NpiLookupDebouncer(std::function<void(const std::string& digits)> lookup,
                                platform::Duration delay = kDefaultDelay);
    ~NpiLookupDebouncer();
    NpiLookupDebouncer(const NpiLookupDebouncer&) = delete;
    NpiLookupDebouncer& operator=(const NpiLookupDebouncer&) = delete;

    // Whether `text` is a lookup candidate; starts the delay unless its
    // digits were the last requested. Anything else makes lookups in flight
    // stale and forgets the last requested number.
    bool onChanged(std::string_view text);
    // Exactly ten digits (separators ignored) that pass the check digit.
    static bool isLookupCandidate(std::string_view text);
    int nextSequence() { return ++sequence_; }
    int sequence() const { return sequence_; }
    // The form was filled with this NPI already: the same number typed again
    // causes no lookup.
    void markRequested(std::string_view npi);
    const std::optional<std::string>& lastRequested() const { return lastRequested_; }
    bool pending() const { return timer_.isActive(); }
    void dispose();

private:
    std::function<void(const std::string&)> lookup_;
    platform::Duration delay_;
    platform::TimerHandle timer_;
    int sequence_ = 0;
    std::optional<std::string> lastRequested_;
};

}  // namespace quorvane
