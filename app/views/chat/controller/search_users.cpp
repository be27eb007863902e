#include "app/views/chat/controller/search_users.h"

#include <chrono>

#include "app/providers/user/user_lookups.h"
#include "app/utils/system_accounts.h"
#include "app/utils/unicode_text.h"
#include "platform/async/developer_lines.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

bool matchesMemberQuery(const UserModel& user, const std::string& query) {
    const bool bySubstring = text::utf16Length(query) >= 3;
    const auto matches = [&](const std::optional<std::string>& name) {
        if (!name) return false;
        const std::string lower = text::toLower(*name);
        return bySubstring ? lower.find(query) != std::string::npos : lower.rfind(query, 0) == 0;
    };
    return matches(user.firstName) || matches(user.lastName) || matches(user.displayName());
}

SearchUsers::~SearchUsers() { timer_.cancel(); }

UserSearchState SearchUsers::build() {
    std::weak_ptr<SearchUsers> weak = weak_from_this();
    ref().onDispose([weak] {
        if (auto self = weak.lock()) self->timer_.cancel();
    });
    return {};
}

void SearchUsers::search(const std::string& text) {
    const std::string query = text::toLower(trimmed(text));
    timer_.cancel();
    if (query.empty()) {
        setState(UserSearchState{});
        return;
    }
    std::weak_ptr<SearchUsers> weak = weak_from_this();
    try {
        timer_ = platform::EventLoop::current().postDelayed(std::chrono::milliseconds(300), [weak, query] {
            if (auto self = weak.lock()) self->evaluate(query);
        });
    } catch (const std::exception& e) {
        platform::DeveloperLines::write(std::string("[SearchUsers] the search could not be timed: ") + e.what());
        setState(UserSearchState{query, {}});
    }
}

void SearchUsers::evaluate(const std::string& query) {
    if (!mounted()) return;
    const auto all = ref().read(allUsersControllerProvider);
    const MemberList* listed = all.valueOrNull();
    const std::vector<UserModel> members =
        withoutSystemAccounts(listed ? listed->members() : std::vector<UserModel>{});
    const std::optional<std::string> me = ref().read(currentUserIdProvider);
    if (!me) return;
    std::vector<UserModel> kept;
    for (const auto& user : members) {
        if (user.id == me) continue;
        if (matchesMemberQuery(user, query)) kept.push_back(user);
    }
    setState(UserSearchState{query, std::move(kept)});
}

const platform::NotifierProvider<SearchUsers> searchUsersProvider("searchUsersProvider");

}  // namespace quorvane
