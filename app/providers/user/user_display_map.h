#pragma once
// An immutable map of members by id that shares everything a change does
// not touch: the members sit in 256 buckets of shared records, and a change
// copies only the bucket table and the buckets it writes to. Two maps are
// equal only when they are the same map, so every change is heard.
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/models/user/user_model.h"

namespace quorvane {

class UserDisplayMap {
public:
    static constexpr std::size_t kBuckets = 256;

    UserDisplayMap();

    const UserModel* find(const std::string& id) const;
    bool contains(const std::string& id) const { return find(id) != nullptr; }
    std::size_t size() const { return root_->size; }
    bool empty() const { return size() == 0; }
    // Calls f(const UserModel&) for every member, in no fixed order.
    template <class F>
    void forEach(F f) const {
        for (const auto& bucket : root_->buckets)
            if (bucket)
                for (const auto& m : bucket->members) f(*m);
    }

    // A new map with each member that has an id set or replaced, in list
    // order (a later duplicate wins); a record equal to the one held keeps
    // the held one.
    UserDisplayMap withMembers(const std::vector<UserModel>& members) const;
    UserDisplayMap withMember(const UserModel& member) const { return withMembers({member}); }
    UserDisplayMap without(const std::string& id) const;

    bool sameMapAs(const UserDisplayMap& o) const { return root_ == o.root_; }
    bool operator==(const UserDisplayMap& o) const { return sameMapAs(o); }

private:
    struct Bucket {
        // Sorted by id.
        std::vector<std::shared_ptr<const UserModel>> members;
    };
    struct Root {
        std::array<std::shared_ptr<const Bucket>, kBuckets> buckets;
        std::size_t size = 0;
    };
    static std::size_t bucketOf(const std::string& id);
    explicit UserDisplayMap(std::shared_ptr<const Root> root) : root_(std::move(root)) {}

    std::shared_ptr<const Root> root_;
};

}  // namespace quorvane
