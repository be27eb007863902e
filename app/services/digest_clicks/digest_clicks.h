#pragma once
// Clicks that arrive from the weekly e-mail digest: a link's "dg" (the
// digest) and "s" (its section), a tapped weekly-digest push as section
// "push". Each click is reported once to the backend and the parameters
// are taken off the location before navigating.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/time/clock.h"

namespace platform {
class Uri;
}  // namespace platform

namespace quorvane {

class VexoInstance;

struct DigestClick {
    std::string dg;  // the digest id, lower case
    std::string s;   // the section
    bool operator==(const DigestClick&) const = default;
    std::string toString() const { return "DigestClick(" + dg + ", " + s + ")"; }
};
inline std::ostream& operator<<(std::ostream& os, const DigestClick& c) { return os << c.toString(); }

// A click read from a location: "dg" a UUID and "s" one of the digest
// sections; nothing otherwise.
std::optional<DigestClick> digestClickFromUri(const platform::Uri& uri);
bool hasDigestParams(const platform::Uri& uri);
// The same location without the query keys "dg" and "s" (no query when none
// is left); scheme, authority and fragment kept.
std::string stripDigestParams(const platform::Uri& uri);

// Sends one click; completes when sent. Never called for a failure to
// escape: failures are dropped.
using DigestClickSender = std::function<platform::Future<void>(const DigestClick&)>;

class DigestClickReporter {
public:
    // The member signed in now; none while signed out.
    using MemberReader = std::function<std::optional<std::string>()>;

    explicit DigestClickReporter(const platform::Clock& clock = platform::Clock::system());

    // Reports the click once: the same click again within 3 seconds is
    // dropped. Without a sender it waits in the queue, with the member it
    // came under.
    void report(const DigestClick& click);
    // Sends what waits, in order: the clicks that came while nobody was
    // signed in and those of `member`; another member's are dropped.
    void attach(std::shared_ptr<const DigestClickSender> sender, std::optional<std::string> member = std::nullopt);
    // Only the attached sender detaches.
    void detach(const std::shared_ptr<const DigestClickSender>& sender);
    void setMemberReader(MemberReader reader) { member_ = std::move(reader); }
    std::size_t queued() const { return queue_.size(); }

private:
    struct Queued {
        DigestClick click;
        std::optional<std::string> member;
    };
    void send(const DigestClick& click);

    static constexpr std::chrono::seconds kWindow{3};
    const platform::Clock& clock_;
    std::vector<Queued> queue_;
    std::shared_ptr<const DigestClickSender> sender_;
    std::optional<DigestClick> last_;
    platform::DateTime lastAt_;
    MemberReader member_;
};

// The process-wide reporter.
DigestClickReporter& digestClicks();

// Posts a click to "/api/digest/clicked" on `api`; every failure swallowed
// (digest_clicks_wiring.cpp).
DigestClickSender vexoDigestClickSender(std::shared_ptr<VexoInstance> api);

}  // namespace quorvane
