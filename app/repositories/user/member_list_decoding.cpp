#include "app/repositories/user/member_list_decoding.h"

#include <nlohmann/json.hpp>

#include <sys/mman.h>

#include <cstdint>
#include <unordered_set>

#include "app/utils/json_fields.h"
#include "platform/async/worker_pool.h"

namespace quorvane {
namespace {

// A directory-sized list is tens of megabytes of fresh memory: asked for in
// huge pages, it takes a few dozen page faults instead of thousands, which
// under a hypervisor cost more than the decoding itself.
void reserveMembers(std::vector<UserModel>& out, std::size_t count) {
    out.reserve(count);
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(out.data());
    const std::uintptr_t end = begin + count * sizeof(UserModel);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = end & ~(kHugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

std::vector<UserModel> decodeMemberList(std::string_view bytes) {
    const json_fields::Json body = json_fields::Json::parse(bytes);
    const json_fields::Json& list = json_fields::dataOrBare(body);
    if (!list.is_array()) return {};
    std::vector<UserModel> out;
    reserveMembers(out, list.size());
    for (const json_fields::Json& element : list) {
        // Built where it will live: each record is a few kilobytes.
        out.emplace_back().mergeJson(element);
    }
    return out;
}

namespace {

// One thread: pages arrive one after another, and the member list must not
// take the cores the UI needs.
platform::WorkerPool& memberWorker() {
    static platform::WorkerPool workers(1);
    return workers;
}

}  // namespace

platform::Future<platform::Owned<std::vector<UserModel>>> decodeMemberListOnWorker(std::string bytes) {
    return memberWorker().run([bytes = std::move(bytes)] { return platform::Owned(decodeMemberList(bytes)); });
}

platform::Future<platform::Owned<std::vector<UserModel>>> joinedMemberPagesOnWorker(
    std::vector<std::vector<UserModel>> pages) {
    return memberWorker().run([pages = std::move(pages)]() mutable {
        std::size_t total = 0;
        for (const auto& page : pages) total += page.size();
        std::vector<UserModel> out;
        reserveMembers(out, total);
        std::unordered_set<std::string> seen;
        for (auto& page : pages) {
            for (UserModel& m : page) {
                if (m.id && !seen.insert(*m.id).second) continue;
                out.push_back(std::move(m));
            }
        }
        return platform::Owned(std::move(out));
    });
}

platform::Future<MemberList> memberListOnWorker(std::vector<UserModel> members, std::optional<std::string> leaveOut) {
    return memberWorker().run([members = std::move(members), leaveOut = std::move(leaveOut)]() mutable {
        if (leaveOut) std::erase_if(members, [&](const UserModel& m) { return m.id == leaveOut; });
        return MemberList(std::move(members));
    });
}

void releaseOnWorker(MemberList list) {
    memberWorker().run([list = std::move(list)]() mutable { list = MemberList(); }).ignore();
}

platform::Future<MemberList> changedMemberListOnWorker(MemberList list, std::function<bool(UserModel&)> change) {
    return memberWorker().run([list = std::move(list), change = std::move(change)] {
        std::vector<UserModel> next = list.members();
        bool changed = false;
        for (UserModel& m : next) changed = change(m) || changed;
        return changed ? MemberList(std::move(next)) : list;
    });
}

}  // namespace quorvane
