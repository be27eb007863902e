#pragma once
// The public roadmap, the changelog and the members' votes. Anyone may read
// "/public/roadmap" and "/public/changelog"; a signed-in member reads
// "/roadmap" with their own vote flags and votes on features with POST and
// DELETE on "/roadmap/:id/vote", one vote per member and item. Seeded with
// items of every stage and kind and releases over the last two months.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devserver/server/area.h"
#include "devserver/server/store.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

struct RoadmapStore {
    // Each item as the API writes it, without the vote fields.
    RecordedList<nlohmann::ordered_json> items;
    // The members who voted, by item id.
    RecordedMap<std::string, std::set<std::string>> voters;
    RecordedList<nlohmann::ordered_json> releases;

    void recordChangesIn(UndoLog& undo) {
        items.recordChangesIn(undo);
        voters.recordChangesIn(undo);
        releases.recordChangesIn(undo);
    }
};

// The id of a seeded roadmap item, from its short name.
std::string demoRoadmapItemId(std::string_view name);

class RoadmapApi : public Area {
public:
    explicit RoadmapApi(AreaContext& context);
    std::string name() const override { return "roadmap"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply items(const std::string& viewer) const;
    ApiReply changeVote(const ApiRequest& request, bool voting);

    Store& store_;
    Clock clock_;
};

}  // namespace quorvane::devserver
