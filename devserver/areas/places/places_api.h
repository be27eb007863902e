#pragma once
// The place lookups the backend makes on the client's behalf, answered
// from the gazetteer (places_gazetteer.h) in the place service's shapes and
// statuses: autocomplete and details (GET "/locations/google/places"), a
// practice's place record (POST "/public/locations/google/enhance-practice",
// open) and a place's opening hours (GET "/api/places/hours").
//
// `--places-latency MS` slows these answers, those whose query or address
// holds `--places-latency-match TEXT` only when that is given. The open
// route waits outside the store's lock; the others wait inside it.
#include <chrono>
#include <string>
#include <vector>

#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

class PlacesApi : public Area {
public:
    explicit PlacesApi(AreaContext& context);
    static std::vector<AreaSetting> settings();
    std::string name() const override { return "places"; }
    void addRoutes(Router& router) override;

private:
    ApiReply places(const ApiRequest& request) const;
    ApiReply enhancePractice(const ApiRequest& request) const;
    ApiReply hours(const ApiRequest& request) const;
    void wait(const std::string& subject) const;

    std::chrono::milliseconds latency_{0};
    std::string latencyMatch_;
};

}  // namespace quorvane::devserver
