#pragma once
// Locations the platform asks the application to open (a link handed to the
// program, a notification), offered to the registered observers in the
// order they registered; the first that handles one ends its journey.
#include <functional>
#include <string>

#include "platform/router/back_dispatcher.h"

namespace platform {

struct RouteRequest {
    std::string path;
    std::string query;
    std::string fragment;

    // From a location text such as "/cases/7?tab=photos#top".
    static RouteRequest fromLocation(const std::string& location);
    // The location text again: "/" for an empty path, "?query" and
    // "#fragment" when not empty.
    std::string location() const;
    bool operator==(const RouteRequest&) const = default;
};

class RouteRequests {
public:
    // Answers true when it handled the request.
    using Observer = std::function<bool(const RouteRequest&)>;

    // Registered until the registration is closed or destroyed.
    static BackDispatcher::Registration addObserver(Observer observer);
    // True when an observer handled it.
    static bool dispatch(const RouteRequest& request);
    static std::size_t observerCount();
};

}  // namespace platform
