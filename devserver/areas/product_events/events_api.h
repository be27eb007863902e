#pragma once
// The product events area: POST "/api/events", the analytics events of the
// signed-in member.
// A batch is checked as a whole and either accepted or refused; nothing is
// kept, since nothing in the local backend reads the events back.
#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

class EventsApi : public Area {
public:
    explicit EventsApi(AreaContext&) {}
    std::string name() const override { return "events"; }

    static constexpr std::size_t kMaxEvents = 100;
    static constexpr std::size_t kMaxProps = 64;

    void addRoutes(Router& router) override;

private:
    static ApiReply receive(const ApiRequest& request);
};

}  // namespace quorvane::devserver
