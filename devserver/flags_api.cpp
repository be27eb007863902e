#include "devserver/flags_api.h"

namespace quorvane::devserver {

void FlagsApi::addRoutes(Router& router) {
    router.add("GET", "/app/flags", Access::member,
               [this](ApiRequest&) { return jsonReply({{"flags", store_.flags}}); });
}

}  // namespace quorvane::devserver
