#include <gtest/gtest.h>

#include "app/models/user/user_model.h"
#include "app/views/shared/widgets/user_avatar.h"

using namespace quorvane;

namespace {

UserModel person(std::optional<std::string> preferred, std::optional<std::string> first,
                 std::optional<std::string> last, std::optional<std::string> email, std::optional<std::string> id) {
    UserModel u;
    u.preferredFirstName = std::move(preferred);
    u.firstName = std::move(first);
    u.lastName = std::move(last);
    u.email = std::move(email);
    u.id = std::move(id);
    return u;
}

}  // namespace

TEST(UserAvatar, Initials) {
    struct Case {
        UserModel member;
        std::optional<std::string> initials;
    } cases[] = {
        {person(std::nullopt, "Jane", "doe", std::nullopt, std::nullopt), "JD"},
        {person("  Bea ", "Beatrice", "Quinn", std::nullopt, std::nullopt), "BQ"},
        {person("", "  ", "Smith", std::nullopt, std::nullopt), "SM"},
        {person(std::nullopt, "J", std::nullopt, std::nullopt, std::nullopt), "J"},
        {person(std::nullopt, "élodie", std::nullopt, std::nullopt, std::nullopt), "ÉL"},
        {person(std::nullopt, std::nullopt, std::nullopt, " q@x.test ", std::nullopt), "Q"},
        {person(std::nullopt, std::nullopt, std::nullopt, "maria@x.test", std::nullopt), "MA"},
        {person(std::nullopt, std::nullopt, std::nullopt, "@x.test", std::nullopt), std::nullopt},
        {person(std::nullopt, std::nullopt, std::nullopt, "  ", std::nullopt), std::nullopt},
        {person(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "u-1"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(userAvatarInitials(&c.member), c.initials);
    EXPECT_EQ(userAvatarInitials(nullptr), std::nullopt);
}

TEST(UserAvatar, Seed) {
    auto both = person(std::nullopt, std::nullopt, std::nullopt, "a@b.test", "u-1");
    auto emailOnly = person(std::nullopt, std::nullopt, std::nullopt, "a@b.test", "");
    auto neither = person(std::nullopt, "Ann", std::nullopt, "", std::nullopt);
    EXPECT_EQ(userAvatarSeed(&both), "u-1");
    EXPECT_EQ(userAvatarSeed(&emailOnly), "a@b.test");
    EXPECT_EQ(userAvatarSeed(&neither), std::nullopt);
    EXPECT_EQ(userAvatarSeed(nullptr), std::nullopt);
}
