#pragma once
// The one confirmation before a member signs out, shared by the account
// menu and the me hub.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/async/future.h"

namespace Gtk {
class Widget;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

// What a sign-out would delete from this computer before it reached the
// server: case drafts and pending uploads, assessment drafts and grades in
// the outbox.
struct UnsentWork {
    std::int64_t caseDrafts = 0;
    std::int64_t assessmentDrafts = 0;
    // This member's grades in the outbox, pending and refused alike.
    std::int64_t unsentGrades = 0;
    // The counts could not be read: there may be unsent work.
    bool unknown = false;
    bool operator==(const UnsentWork&) const = default;
};
// In the container's local database; unknown without a container.
platform::Future<UnsentWork> countUnsentWork(platform::ProviderContainer* container);
// "Are you sure you want to sign out?", followed, when there is unsent
// work, by what signing out deletes.
std::string signOutMessage(const UnsentWork& work);
// What signing out deletes of the unsent work; empty when there is none.
std::string unsentWorkNote(const UnsentWork& work);

// Counts the unsent work, then asks over the window of `context` (nothing
// when it is gone by then); on "Sign out" signs out with the provider
// container that encloses `context` (taken at once, so the sign-out goes on
// even when `context` is gone by then), then runs `afterSignOut`, whether
// the sign-out succeeded or not. Cancelling does nothing further.
void confirmSignOut(Gtk::Widget& context, std::function<void()> afterSignOut = {});

}  // namespace quorvane
