#pragma once
// Settings of the photo upload endpoints for tests and benchmarks: a slow
// storage PUT, PUTs that fail on chosen attempts, a size limit, a caption
// word and an image width the server refuses as possible patient
// information; and a count of storage PUTs in flight. The storage listener
// paces PUTs before it takes the store's lock, so slow PUTs overlap as real
// storage uploads do. The "test_uploads" area (open routes, added by tests
// or by the program under --test-faults) reads and sets them over HTTP.
#include "devserver/server/area.h"
#include "devserver/server/router.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace quorvane::devserver {

class Store;

struct UploadSettings {
    int putDelayMs = 0;
    // 1-based numbers of the storage PUTs, counted since the settings were
    // set, that answer `failStatus` instead of storing.
    std::set<int> failingPuts;
    int failStatus = 503;
    // Lower than the photos area's own limit; none keeps that.
    std::optional<std::int64_t> maxUploadBytes;
    // A caption holding this word (any case) is refused naming "caption".
    std::string captionTrigger;
    // An uploaded image this many pixels wide is refused at finalize
    // without naming a field: the image itself may identify a patient.
    std::optional<int> refusedImageWidth;

    static std::optional<UploadSettings> fromJson(const nlohmann::ordered_json& json, std::string& error);
    nlohmann::ordered_json toJson() const;
};

class UploadControls {
public:
    // Replaces the settings and starts the counts afresh.
    void set(UploadSettings settings);
    UploadSettings settings() const;

    struct Counts {
        int inFlight = 0;
        int maxInFlight = 0;
        int puts = 0;
    };
    Counts counts() const;

    // One storage request while it is handled: a PUT counts as in flight
    // and waits the delay; a chosen one answers its failure.
    class Put {
    public:
        Put(UploadControls* controls, std::optional<ApiReply> refusal);
        Put(Put&& other) noexcept;
        Put& operator=(Put&&) = delete;
        ~Put();
        const std::optional<ApiReply>& refusal() const { return refusal_; }

    private:
        UploadControls* controls_;
        std::optional<ApiReply> refusal_;
    };
    Put begin(const std::string& method);

    bool putsInFlight() const { return inFlight_.load() > 0; }
    // When a PUT last ended; the clock's start before any did.
    std::chrono::steady_clock::time_point lastPutEnded() const {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastPutEnded_.load()));
    }
    // Called on a PUT's thread each time the last PUT in flight ends (one
    // listener; a later one replaces it).
    void whenPutsEnd(std::function<void()> listener);

private:
    void putEnded();

    mutable std::mutex mutex_;
    std::function<void()> putsEnded_;
    std::atomic<std::chrono::steady_clock::rep> lastPutEnded_{0};
    UploadSettings settings_;
    int puts_ = 0;
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxInFlight_{0};
};

// The server's controls, kept in its store; made with the photos area.
std::shared_ptr<UploadControls> uploadControlsOf(Store& store);

class UploadControlsArea : public Area {
public:
    explicit UploadControlsArea(AreaContext& context);
    std::string name() const override { return "test_uploads"; }
    void addRoutes(Router& router) override;

private:
    std::shared_ptr<UploadControls> controls_;
};

}  // namespace quorvane::devserver
