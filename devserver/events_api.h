#pragma once
// POST "/api/events": the product analytics events of the signed-in member.
// A batch is checked as a whole and either accepted or refused; nothing is
// kept, since nothing in the local backend reads the events back.
#include "devserver/router.h"

namespace quorvane::devserver {

class EventsApi {
public:
    static constexpr std::size_t kMaxEvents = 100;
    static constexpr std::size_t kMaxProps = 64;

    void addRoutes(Router& router);

private:
    static ApiReply receive(const ApiRequest& request);
};

}  // namespace quorvane::devserver
