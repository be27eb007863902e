#pragma once
// The main page tree under "/": the tree of every feature's typed routes
// and the route entries that wait for data. Each record, one per page,
// holds its path parameters, query values and extra, with its location,
// its page and its route name; the records live apart from the tables, in
// records/ (records/main.h brings them all). Features navigate only
// through these records (or the locations they make).
#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/config/router/chats_routes.h"
#include "app/config/router/help_routes.h"
#include "app/config/router/records/main.h"
#include "app/config/router/roadmap_routes.h"
#include "app/config/router/settings_routes.h"
#include "platform/router/typed_route.h"
#include "platform/async/lifetime.h"

namespace quorvane {

// The tree as the signed-in router declares it.
std::vector<platform::GoRoute> mainPageRoutes();

// What the case editor's route entry shows on a build.
enum class EditCaseEntryView { waitingForPhotos, loading, unavailable, editor };

// The case editor's route entry: it waits for the case's photos to finish
// uploading, finds the case among the loaded posts or fetches it once, and
// opens the editor only with a case.
class EditCaseRouteEntryState {
public:
    struct Inputs {
        bool photosUploading = false;  // the upload queue's answer for this case
        bool givenCase = false;        // the route carried the case
        bool controllerHasValue = false;
        bool foundLoaded = false;  // the case is among the loaded posts
    };
    // Decides what to show; starts a fetch (through `fetch`) when it is due.
    EditCaseEntryView build(const Inputs& in, const std::function<platform::Future<bool>()>& fetch);
    // "Try again": clears both flags so the next build fetches again.
    void retry();
    bool fetchRequested() const { return fetchRequested_; }
    bool fetchFailed() const { return fetchFailed_; }
    // The entry was taken off the screen: a late fetch answer changes nothing.
    void dispose() { lifetime_.end(); }

private:
    bool fetchRequested_ = false;
    bool fetchFailed_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
