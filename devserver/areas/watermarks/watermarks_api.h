#pragma once
// The watermarks area: the marks a member may put on exported case cards.
// A member's catalogue holds the built-in Quorvane mark, their own text and
// image marks, and the logos of the spaces they belong to that they may see
// (their managers always, members once approved, and a logo marked so shows
// its members why they cannot use it yet), each saying whether the member
// may approve it, with the member's default mark. A new mark always belongs
// to the member who sends it, and only its owner removes it; only the
// managers of a logo's space (or an administrator) switch its approval for
// members. The "watermark" role resolver names them by mark id ("owner",
// "manager"). The setting "watermarks" switches the whole area to 503.
#include "devserver/areas/spaces/space_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

struct StoredWatermark {
    std::string id;
    std::string name;
    // Empty for a member's own mark.
    std::string spaceId;
    // The space, the organization or the member that owns the mark.
    std::string ownerId;
    bool approvedForMembers = false;
    // "space" or "user".
    std::string ownerType = "space";
    // "image" or "text".
    std::string kind = "image";
    std::string text;
    // The PNG of an image mark.
    std::string png;
    // Set: the space's members see the logo, locked, with this reason, until
    // it is approved for them.
    std::string lockedReason;
};

struct WatermarkStore {
    RecordedList<StoredWatermark> marks;
    // Each member's default mark id; none: the built-in mark.
    RecordedMap<std::string, std::string> defaults;
    void recordChangesIn(UndoLog& undo) {
        marks.recordChangesIn(undo);
        defaults.recordChangesIn(undo);
    }
};

// The longest text mark, in characters, and the largest PNG, in bytes, and
// the most pixels it may decode to.
inline constexpr std::size_t kMaxTextMarkCharacters = 20;
inline constexpr std::size_t kMaxMarkPngBytes = 2'097'152;
inline constexpr std::uint64_t kMaxMarkPixels = 4096ull * 4096ull;

class WatermarksApi : public Area {
public:
    explicit WatermarksApi(AreaContext& context);
    static std::vector<AreaSetting> settings();
    std::string name() const override { return "watermarks"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;
    void addStorageRoutes(Router& router) override;

private:
    ApiReply catalog(const ApiRequest& request) const;
    ApiReply create(const ApiRequest& request);
    ApiReply remove(const ApiRequest& request);
    ApiReply setDefault(const ApiRequest& request);
    ApiReply setApproval(const ApiRequest& request);
    ApiReply image(const ApiRequest& request) const;
    std::optional<std::size_t> placeOf(const std::string& id) const;
    // The mark as `memberId` sees it, or null when it is not theirs to see.
    nlohmann::ordered_json visibleRecord(const StoredWatermark& mark, const std::string& memberId) const;
    nlohmann::ordered_json recordOf(const StoredWatermark& mark, bool canApprove, bool usable) const;

    // The default mark, kept in the store and on the member's record.
    void setMemberDefault(const std::string& memberId, const std::optional<std::string>& markId);

    WatermarkStore& marks_;
    const SpaceStore& spaces_;
    MemberStore& members_;
    std::function<std::string()> storageBaseUrl_;
    bool unavailable_ = false;
};

// The stable id of a seeded mark ("implant-study-club").
std::string demoWatermarkId(std::string_view name);

}  // namespace quorvane::devserver
