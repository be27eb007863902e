#pragma once
// Who holds a handle: GET "/public/handles/<handle>", which answers the
// owner's kind and id, or 404 when nobody holds it.
#include <memory>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace quorvane {

class VexoInstance;

struct HandleOwner {
    std::string type;  // "member" or "space"
    std::string id;
    bool operator==(const HandleOwner&) const = default;
};

// None for 404 and an answer without an owner; other failures fail.
platform::Future<std::optional<HandleOwner>> resolveHandleOwner(std::shared_ptr<VexoInstance> api, std::string handle);

}  // namespace quorvane
