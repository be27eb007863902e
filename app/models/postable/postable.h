#pragma once
// A post of any kind, as feeds and search show it. Each record of a post
// kind answers these; the kinds are told apart by `postKind`.
#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/post_kind.h"
#include "app/models/photo/photo_model.h"

namespace quorvane {

class Postable {
public:
    virtual ~Postable() = default;

    virtual const std::string& id() const = 0;
    virtual const std::string& ownerId() const = 0;
    // None for a post outside spaces.
    virtual const std::optional<std::string>& spaceId() const = 0;
    virtual PostKind postKind() const = 0;
    // The members who liked the post, from its like records.
    virtual std::vector<std::string> favoriteUserIds() const = 0;
    // The picture shown for the post.
    virtual std::optional<PhotoModel> postImage() const = 0;
    // The status label; none for a post without a status.
    virtual std::optional<std::string> postStatus() const = 0;
    virtual std::optional<std::string> postDescription() const = 0;
    virtual std::optional<int> commentCount() const = 0;
    // Photos and likes have been loaded.
    virtual bool isDetailsFetched() const = 0;

protected:
    Postable() = default;
    Postable(const Postable&) = default;
    Postable& operator=(const Postable&) = default;
};

}  // namespace quorvane
