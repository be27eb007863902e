#pragma once
// The tiles area: GET "/tiles/{z}/{x}/{y}.png", open to anyone, a drawn
// 256-pixel tile (land colour, a faint grid and the tile's numbers) so the
// maps of a local run never ask a real tile server.
#include <string>

#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

inline constexpr int kMaxTileZoom = 19;

// The PNG of one tile.
std::string drawnTilePng(int z, int x, int y);

class TilesApi : public Area {
public:
    explicit TilesApi(AreaContext&) {}
    std::string name() const override { return "tiles"; }
    void seed(const SeedOptions&) override {}
    void addRoutes(Router& router) override;

private:
    static ApiReply tile(const ApiRequest& request);
};

}  // namespace quorvane::devserver
