#pragma once
// What a member does to their referral network from a screen: add or
// remove a colleague, or hide someone who refers to them (with "Undo").
// Each goes through the network's controller and says a failure in the
// snackbar host around `context`; with no host there it stays silent.
// None of them fails.
#include <string>

#include "app/models/referral_network/referral_network.h"
#include "platform/async/future.h"

namespace Gtk {
class Widget;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

inline constexpr const char* kReferralAddFailed = "Could not add to your referral network. Try again.";
inline constexpr const char* kReferralRemoveFailed = "Could not remove from your referral network.";
inline constexpr const char* kReferralHideFailed = "Could not hide. Try again.";
inline constexpr const char* kReferralUndoFailed = "Could not undo. Try again.";
inline constexpr const char* kReferralHiddenPrefix = "Hidden from Refers to me: ";

platform::Future<void> addToReferralNetwork(Gtk::Widget& context, platform::ProviderContainer& container,
                                            std::string colleagueId);
platform::Future<void> removeFromReferralNetwork(Gtk::Widget& context, platform::ProviderContainer& container,
                                                 std::string colleagueId);
// Nothing for a person without a follow id. Hidden, the notice stays with
// "Undo" until it is dismissed or used.
platform::Future<void> hideReferral(Gtk::Widget& context, platform::ProviderContainer& container,
                                    ReferralPerson person);

}  // namespace quorvane
