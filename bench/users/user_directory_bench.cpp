// The user directory filters and sorts the whole member list on every
// keystroke: at 25,000 accounts that must stay close to sorting the same
// keys, already lower-cased, on their own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "app/views/admin/users/user_directory.h"
#include "bench/ratio_main.h"

namespace {

using namespace quorvane;

constexpr int kAccounts = 25000;

// Names in a scattered order so that sorting has work to do.
const UserList& directoryAccounts() {
    static const UserList users = [] {
        static const char* const kFirst[] = {"Sam", "Dana", "Alex", "Priya", "Marcus", "Lena", "Jonah", "Grace"};
        static const UserRole kRoles[] = {UserRole::dentist, UserRole::student, UserRole::user, UserRole::admin,
                                          UserRole::disabled};
        std::vector<UserModel> out;
        out.reserve(kAccounts);
        for (int i = 0; i < kAccounts; ++i) {
            const int scrambled = (i * 7919) % kAccounts;
            UserModel u;
            u.id = "member-" + std::to_string(i);
            u.firstName = std::string(kFirst[i % 8]);
            u.lastName = "Member" + std::to_string(scrambled);
            u.email = "member" + std::to_string(scrambled) + "@Clinic.test";
            u.role = kRoles[i % 5];
            out.push_back(std::move(u));
        }
        return std::make_shared<const std::vector<UserModel>>(std::move(out));
    }();
    return users;
}

void BM_DirectoryKeystroke(benchmark::State& state) {
    const UserDirectoryIndex index(directoryAccounts());
    UserDirectoryQuery query;
    // Every address holds it: the whole list is kept and sorted.
    query.search = "@";
    for (auto _ : state) {
        auto shown = index.shown(query);
        if (shown.size() != static_cast<std::size_t>(kAccounts)) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_DirectoryKeystroke)->UseRealTime();

void BM_SortLoweredKeysAlone(benchmark::State& state) {
    std::vector<std::string> keys;
    for (const UserModel& u : *directoryAccounts()) {
        std::string key = u.firstName.value_or("") + " " + u.lastName.value_or("");
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        keys.push_back(std::move(key));
    }
    for (auto _ : state) {
        std::vector<std::string> sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted);
    }
}
BENCHMARK(BM_SortLoweredKeysAlone)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return quorvane::bench::runRatioBenchmarks(
        argc, argv, {{"Filtering and sorting 25,000 accounts for one keystroke", "BM_DirectoryKeystroke",
                      "BM_SortLoweredKeysAlone", 2.0}});
}
