// Discover's lists for a large directory: the member's followers, the people
// the member follows and the colleagues (both), taken from 10,000 members
// with 2,000 ids on each side (1,000 of them on both). The page derives them
// with id sets; the floor is the pairwise scan, every member against every
// id of each list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/views/discover/discover_page.h"
#include "bench/ratio_main.h"

namespace {

using namespace quorvane;

constexpr int kMembers = 10000;
constexpr int kIds = 2000;

FollowModel benchEdge(const std::string& from, const std::string& to) {
    FollowModel f;
    f.id = from + ">" + to;
    f.followerId = from;
    f.followingId = to;
    f.followType = FollowKind::user;
    return f;
}

struct Directory {
    MemberList all;
    UserModel me;
};

// Followers are members 0..1999 by every fifth; followed ones overlap half.
const Directory& directory() {
    static const Directory d = [] {
        std::vector<UserModel> members;
        members.reserve(kMembers);
        for (int i = 0; i < kMembers; ++i) {
            UserModel m;
            m.id = "member-" + std::to_string(i);
            m.firstName = "Member";
            m.lastName = std::to_string(i);
            members.push_back(std::move(m));
        }
        Directory out;
        out.me.id = "me";
        for (int i = 0; i < kIds; ++i) out.me.followerModels.push_back(benchEdge("member-" + std::to_string(i * 5), "me"));
        for (int i = 0; i < kIds; ++i)
            out.me.followingModels.push_back(benchEdge("me", "member-" + std::to_string(i * 5 + (i % 2 ? 1 : 0))));
        out.all = MemberList(std::move(members));
        return out;
    }();
    return d;
}

// As written before: each member looked up in each id list by scanning it.
NetworkLists pairwiseLists(const MemberList& all, const UserModel& me) {
    const std::vector<std::string> followers = me.followerUIDs();
    const std::vector<std::string> following = me.followingUIDs();
    NetworkLists out;
    for (const UserModel& m : all) {
        if (!m.id) continue;
        const bool follower = std::find(followers.begin(), followers.end(), *m.id) != followers.end();
        const bool followed = std::find(following.begin(), following.end(), *m.id) != following.end();
        if (follower) out.followers.push_back(m);
        if (followed) out.following.push_back(m);
        if (follower && followed) out.colleagues.push_back(m);
    }
    return out;
}

void BM_DiscoverListsWithSets(benchmark::State& state) {
    const Directory& d = directory();
    for (auto _ : state) {
        NetworkLists lists = networkLists(d.all, d.me);
        if (lists.followers.size() != static_cast<std::size_t>(kIds)) state.SkipWithError("wrong followers");
        benchmark::DoNotOptimize(lists);
    }
}
BENCHMARK(BM_DiscoverListsWithSets)->UseRealTime();

void BM_DiscoverListsPairwise(benchmark::State& state) {
    const Directory& d = directory();
    for (auto _ : state) {
        NetworkLists lists = pairwiseLists(d.all, d.me);
        if (lists.followers.size() != static_cast<std::size_t>(kIds)) state.SkipWithError("wrong followers");
        benchmark::DoNotOptimize(lists);
    }
}
BENCHMARK(BM_DiscoverListsPairwise)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return quorvane::bench::runRatioBenchmarks(
        argc, argv,
        {{"Discover's lists with id sets", "BM_DiscoverListsWithSets", "BM_DiscoverListsPairwise", 0.05}});
}
