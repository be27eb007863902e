#pragma once
// The demo data of the local backend. Ids are derived from stable names so
// that they are the same at every start (stored sessions keep pointing at the
// same member) and so that later data can refer to a member by name.
#include "devserver/store.h"

#include <string>
#include <string_view>

namespace quorvane::devserver {

struct DemoSeedOptions {
    std::string demoEmail;
    std::string demoPassword;
    int passwordHashIterations = 100000;
};

// A UUID-shaped id that depends only on the kind of thing and its name.
std::string demoId(std::string_view kind, std::string_view name);

// The id of the seeded member with that name ("dana-reyes", ...).
std::string demoMemberId(std::string_view name);

// The member who signs in with the demo e-mail address.
inline constexpr std::string_view kDemoMemberName = "dana-reyes";

// Fills the store. Every seeded member signs in with the demo password.
void seedDemoData(Store& store, const DemoSeedOptions& options);

}  // namespace quorvane::devserver
