#include "app/views/location/location_controller.h"

#include "app/api/session_expired_exception.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/location/location_repository_provider.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/combinators.h"
#include "platform/sentry/sentry.h"
#include "platform/sentry/stack_trace.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

class LocationTransaction {
public:
    explicit LocationTransaction(const char* operation)
        : transaction_(platform::sentry::Sentry::startTransaction("LocationController", operation)) {}
    ~LocationTransaction() { transaction_.finish(); }
    LocationTransaction(const LocationTransaction&) = delete;
    LocationTransaction& operator=(const LocationTransaction&) = delete;

private:
    platform::sentry::Transaction transaction_;
};

std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

bool sessionEnded(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SessionExpiredException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Hints name the operation and ids, never a typed address.
void reportLocationFailure(std::exception_ptr error, const char* function,
                           std::vector<std::pair<std::string, std::string>> entries = {}) {
    platform::sentry::Hint hint = reportHint("LocationController", function);
    for (auto& [key, value] : entries) hint.set(key, value);
    SentryService::instance().captureException(std::move(error), std::move(hint), platform::sentry::captureStackTrace(1));
}

LocationState emptyState(StateStatus status) {
    LocationState s;
    s.status = status;
    return s;
}

const UserLocationModel* firstPrimary(const std::vector<UserLocationModel>& list) {
    for (const auto& l : list)
        if (l.isPrimary) return &l;
    return nullptr;
}

UserLocationModel withPrimary(const UserLocationModel& l, bool primary) {
    UserLocationModel out = l;
    out.isPrimary = primary;
    return out;
}

Json refusedLookup(bool details, const std::string& status) {
    if (details) return Json{{"result", nullptr}, {"status", status}};
    return Json{{"predictions", Json::array()}, {"status", status}};
}

}  // namespace

bool LocationController::isRetryable(const std::string& errorText) {
    std::string t = errorText;
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"401", "403", "404", "invalid", "unauthorized"})
        if (t.find(word) != std::string::npos) return false;
    return true;
}

const LocationState* LocationController::current() const {
    if (!mounted()) return nullptr;
    try {
        return state().valueOrNull();
    } catch (...) {
        return nullptr;
    }
}

void LocationController::publish(LocationState next) { setValue(std::move(next)); }

Future<LocationState> LocationController::build() {
    repository_ = ref().read(locationRepositoryProvider);
    platform::AsyncValue<std::string> uid = ref().watch(currentUIDAsyncProvider);
    memberId_.reset();
    if (uid.hasError()) return platform::makeReadyFuture(emptyState(StateStatus::success));
    const std::string* id = uid.valueOrNull();
    if (uid.isLoading() || id == nullptr) return platform::makeReadyFuture(emptyState(StateStatus::loading));
    memberId_ = *id;
    if (id->empty()) return platform::makeReadyFuture(emptyState(StateStatus::success));
    return fetchUserLocations(true);
}

Future<LocationState> LocationController::fetchUserLocations(bool inBuild) {
    auto self = shared_from_this();
    LocationTransaction transaction("fetchUserLocations()");
    std::optional<LocationState> previous;
    if (const LocationState* now = current()) previous = *now;
    const bool held = previous && !previous->userLocations.empty();
    if (!held && !inBuild) publish(emptyState(StateStatus::loading));
    std::exception_ptr failure;
    std::optional<LocationState> result;
    try {
        auto pending = repository_->getUserLocations();
        auto list = co_await std::move(pending);
        if (list.empty() && held) co_return *previous;
        const UserLocationModel* primary = firstPrimary(list);
        std::optional<UserLocationModel> primaryLocation;
        if (primary) primaryLocation = *primary;
        if (list.size() == 1 && !primary && list.front().id) {
            // A lone location is the primary one.
            try {
                auto update = repository_->updateLocation(*list.front().id, withPrimary(list.front(), true));
                auto stored = co_await std::move(update);
                list.front() = stored;
                if (stored.isPrimary) primaryLocation = stored;
            } catch (...) {
            }
        }
        LocationState next;
        next.userLocations = std::move(list);
        next.primaryLocation = std::move(primaryLocation);
        next.status = StateStatus::success;
        next.updateStatus = StateStatus::idle;
        result = std::move(next);
    } catch (...) {
        failure = std::current_exception();
    }
    if (result) {
        if (!inBuild) self->publish(*result);
        co_return std::move(*result);
    }
    if (sessionEnded(failure)) co_return previous ? *previous : emptyState(StateStatus::loading);
    reportLocationFailure(failure, "fetchUserLocations()");
    LocationState failed = held ? previous->copyWith({.status = StateStatus::error}) : emptyState(StateStatus::error);
    if (!inBuild) self->publish(failed);
    co_return failed;
}

Future<void> LocationController::refreshLocations() {
    if (ref().read(getAuthStatusProvider) != AuthStatus::authenticated || !memberId_) co_return;
    auto self = shared_from_this();
    auto pending = self->fetchUserLocations(false);
    auto ignored = co_await std::move(pending);
    (void)ignored;
}

std::optional<LocationState> LocationController::beginSave() {
    const LocationState* found = current();
    if (!found) {
        LocationState s = emptyState(StateStatus::idle);
        s.updateStatus = StateStatus::error;
        publish(std::move(s));
        return std::nullopt;
    }
    LocationState before = *found;
    publish(before.copyWith({.updateStatus = StateStatus::loading}));
    return before;
}

Future<void> LocationController::createLocation(UserLocationModel location) {
    auto self = shared_from_this();
    const std::optional<LocationState> started = beginSave();
    if (!started) co_return;
    const LocationState before = *started;
    LocationTransaction transaction("createLocation()");
    std::exception_ptr failure;
    try {
        auto pending = repository_->createLocation(std::move(location));
        auto stored = co_await std::move(pending);
        const LocationState* now = self->current();
        LocationState base = now ? *now : before;
        std::vector<UserLocationModel> list;
        for (const auto& l : base.userLocations) list.push_back(stored.isPrimary && l.isPrimary ? withPrimary(l, false) : l);
        list.push_back(stored);
        LocationState next = base;
        next.userLocations = std::move(list);
        if (stored.isPrimary) next.primaryLocation = stored;
        next.updateStatus = StateStatus::success;
        self->publish(std::move(next));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    reportLocationFailure(failure, "createLocation()");
    const LocationState* now = self->current();
    self->publish((now ? *now : before).copyWith({.updateStatus = StateStatus::error}));
}

Future<void> LocationController::updateLocation(std::string locationId, UserLocationModel location) {
    auto self = shared_from_this();
    const std::optional<LocationState> started = beginSave();
    if (!started) co_return;
    const LocationState before = *started;
    LocationTransaction transaction("updateLocation()");
    std::exception_ptr failure;
    try {
        auto pending = repository_->updateLocation(locationId, std::move(location));
        auto stored = co_await std::move(pending);
        std::vector<UserLocationModel> list;
        for (const auto& l : before.userLocations) {
            if (l.id == locationId) list.push_back(stored);
            else list.push_back(stored.isPrimary && l.isPrimary ? withPrimary(l, false) : l);
        }
        LocationState next;
        next.userLocations = std::move(list);
        if (stored.isPrimary) next.primaryLocation = stored;
        else if (before.primaryLocation && before.primaryLocation->id != locationId)
            next.primaryLocation = before.primaryLocation;
        next.status = StateStatus::success;
        next.updateStatus = StateStatus::success;
        self->publish(std::move(next));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    reportLocationFailure(failure, "updateLocation()", {{"locationId", locationId}});
    const LocationState* now = self->current();
    self->publish((now ? *now : before).copyWith({.updateStatus = StateStatus::error}));
}

Future<void> LocationController::setPrimaryLocation(std::string locationId) {
    auto self = shared_from_this();
    const LocationState* found = current();
    if (!found || !found->getLocationById(locationId)) co_return;
    const LocationState before = *found;
    const UserLocationModel target = *before.getLocationById(locationId);
    publish(before.copyWith({.updatingLocationId = locationId}));
    std::exception_ptr failure;
    try {
        auto pending = repository_->setPrimaryLocation(locationId);
        (void)co_await std::move(pending);
        std::vector<UserLocationModel> list;
        for (const auto& l : before.userLocations)
            list.push_back(l.id == locationId ? withPrimary(l, true) : (l.isPrimary ? withPrimary(l, false) : l));
        LocationState next;
        next.primaryLocation = withPrimary(target, true);
        for (const auto& l : list)
            if (l.id == locationId) {
                next.primaryLocation = l;
                break;
            }
        next.userLocations = std::move(list);
        next.status = StateStatus::success;
        next.updateStatus = StateStatus::idle;
        self->publish(std::move(next));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (const LocationState* now = self->current()) self->publish(now->copyWith({.clearUpdatingLocationId = true}));
    throw std::runtime_error("Failed to set primary location: " + errorText(failure));
}

Future<Json> LocationController::getPlacesAutocomplete(std::string input) { return lookup(false, std::move(input)); }

Future<Json> LocationController::getPlaceDetails(std::string placeId) { return lookup(true, std::move(placeId)); }

Future<Json> LocationController::lookup(bool details, std::string value) {
    if (ref().read(getAuthStatusProvider) != AuthStatus::authenticated) co_return refusedLookup(details, "AUTH_ERROR");
    if (!memberId_ || memberId_->empty()) co_return refusedLookup(details, "USER_ID_ERROR");
    auto self = shared_from_this();
    std::shared_ptr<LocationRepository> repository = repository_;
    std::exception_ptr failure;
    int attempt = 1;
    for (;; ++attempt) {
        try {
            auto pending = details ? repository->getPlaceDetails(value) : repository->getPlacesAutocomplete(value);
            auto answer = co_await std::move(pending);
            co_return answer;
        } catch (...) {
            failure = std::current_exception();
        }
        if (attempt >= 2 || !isRetryable(errorText(failure))) break;
        auto wait = platform::delay(details ? attempt * 1000ms : attempt * 500ms);
        co_await std::move(wait);
    }
    // The length of what was typed, never the text: it is an address.
    std::vector<std::pair<std::string, std::string>> entries;
    if (details) entries.emplace_back("placeId", value);
    else entries.emplace_back("inputLength", std::to_string(value.size()));
    entries.emplace_back("attempt", std::to_string(attempt));
    reportLocationFailure(failure, details ? "getPlaceDetails()" : "getPlacesAutocomplete()", std::move(entries));
    Json out = refusedLookup(details, "ERROR");
    out["error"] = errorText(failure);
    co_return out;
}

const platform::AsyncNotifierProvider<LocationController> locationControllerProvider("locationControllerProvider");

}  // namespace quorvane
