#pragma once
// GET "/app/flags": the remote flag map of the signed-in member.
#include "devserver/router.h"
#include "devserver/store.h"

namespace quorvane::devserver {

class FlagsApi {
public:
    explicit FlagsApi(const Store& store) : store_(store) {}
    void addRoutes(Router& router);

private:
    const Store& store_;
};

}  // namespace quorvane::devserver
