#include "app/providers/user/user_display_map.h"

#include <algorithm>
#include <functional>

namespace quorvane {

namespace {

const std::string& idOf(const std::shared_ptr<const UserModel>& m) { return *m->id; }

}  // namespace

UserDisplayMap::UserDisplayMap() : root_(std::make_shared<const Root>()) {}

std::size_t UserDisplayMap::bucketOf(const std::string& id) { return std::hash<std::string>{}(id) % kBuckets; }

const UserModel* UserDisplayMap::find(const std::string& id) const {
    const auto& bucket = root_->buckets[bucketOf(id)];
    if (!bucket) return nullptr;
    auto it = std::lower_bound(bucket->members.begin(), bucket->members.end(), id,
                               [](const auto& m, const std::string& key) { return idOf(m) < key; });
    return it != bucket->members.end() && idOf(*it) == id ? it->get() : nullptr;
}

UserDisplayMap UserDisplayMap::withMembers(const std::vector<UserModel>& members) const {
    auto root = std::make_shared<Root>(*root_);
    // The buckets this change owns already (copied once, then written in place).
    std::array<Bucket*, kBuckets> owned{};
    for (const UserModel& m : members) {
        if (!m.id || m.id->empty()) continue;
        const std::size_t b = bucketOf(*m.id);
        const Bucket* current = root->buckets[b].get();
        std::vector<std::shared_ptr<const UserModel>> none;
        const auto& list = current ? current->members : none;
        auto at = std::lower_bound(list.begin(), list.end(), *m.id,
                                   [](const auto& e, const std::string& key) { return idOf(e) < key; });
        const bool present = at != list.end() && idOf(*at) == *m.id;
        if (present && **at == m) continue;
        const auto offset = at - list.begin();
        if (!owned[b]) {
            auto copy = current ? std::make_shared<Bucket>(*current) : std::make_shared<Bucket>();
            owned[b] = copy.get();
            root->buckets[b] = std::move(copy);
        }
        auto& writable = owned[b]->members;
        auto record = std::make_shared<const UserModel>(m);
        if (present) {
            writable[offset] = std::move(record);
        } else {
            writable.insert(writable.begin() + offset, std::move(record));
            ++root->size;
        }
    }
    return UserDisplayMap(std::move(root));
}

UserDisplayMap UserDisplayMap::without(const std::string& id) const {
    auto root = std::make_shared<Root>(*root_);
    const std::size_t b = bucketOf(id);
    if (const Bucket* current = root->buckets[b].get()) {
        auto at = std::lower_bound(current->members.begin(), current->members.end(), id,
                                   [](const auto& e, const std::string& key) { return idOf(e) < key; });
        if (at != current->members.end() && idOf(*at) == id) {
            auto copy = std::make_shared<Bucket>(*current);
            copy->members.erase(copy->members.begin() + (at - current->members.begin()));
            root->buckets[b] = std::move(copy);
            --root->size;
        }
    }
    return UserDisplayMap(std::move(root));
}

}  // namespace quorvane
