#include "devserver/areas/photo/upload_controls.h"

#include "devserver/server/access.h"
#include "devserver/server/store.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

struct UploadControlsPart {
    std::shared_ptr<UploadControls> controls = std::make_shared<UploadControls>();

    // The pointer never changes; the controls are a test's settings, with
    // their own lock, and stay as a test set them whatever a write does.
    void recordChangesIn(UndoLog&) {}
};

}  // namespace

std::optional<UploadSettings> UploadSettings::fromJson(const Json& json, std::string& error) {
    UploadSettings s;
    auto integer = [&](const char* key, auto& into) {
        auto it = json.find(key);
        if (it == json.end() || it->is_null()) return true;
        if (!it->is_number_integer() || it->template get<std::int64_t>() < 0) {
            error = std::string(key) + " must be a whole number of at least 0.";
            return false;
        }
        into = it->template get<std::int64_t>();
        return true;
    };
    std::int64_t delay = 0, status = 503;
    std::optional<std::int64_t> maxBytes, width;
    if (!integer("putDelayMs", delay) || !integer("failStatus", status) || !integer("maxUploadBytes", maxBytes) ||
        !integer("refusedImageWidth", width)) {
        return std::nullopt;
    }
    if (status < 400 || status > 599) {
        error = "failStatus must be from 400 to 599.";
        return std::nullopt;
    }
    s.putDelayMs = static_cast<int>(std::min<std::int64_t>(delay, 60'000));
    s.failStatus = static_cast<int>(status);
    s.maxUploadBytes = maxBytes;
    if (width) s.refusedImageWidth = static_cast<int>(*width);
    if (auto it = json.find("failingPuts"); it != json.end() && !it->is_null()) {
        if (!it->is_array()) {
            error = "failingPuts must be a list of PUT numbers.";
            return std::nullopt;
        }
        for (const auto& n : *it) {
            if (!n.is_number_integer() || n.get<int>() < 1) {
                error = "failingPuts must hold numbers from 1.";
                return std::nullopt;
            }
            s.failingPuts.insert(n.get<int>());
        }
    }
    if (auto it = json.find("captionTrigger"); it != json.end() && !it->is_null()) {
        if (!it->is_string()) {
            error = "captionTrigger must be text.";
            return std::nullopt;
        }
        s.captionTrigger = it->get<std::string>();
        std::transform(s.captionTrigger.begin(), s.captionTrigger.end(), s.captionTrigger.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    return s;
}

Json UploadSettings::toJson() const {
    Json j{{"putDelayMs", putDelayMs}, {"failingPuts", Json(std::vector<int>(failingPuts.begin(), failingPuts.end()))},
           {"failStatus", failStatus}};
    j["maxUploadBytes"] = maxUploadBytes ? Json(*maxUploadBytes) : Json(nullptr);
    j["captionTrigger"] = captionTrigger;
    j["refusedImageWidth"] = refusedImageWidth ? Json(*refusedImageWidth) : Json(nullptr);
    return j;
}

void UploadControls::set(UploadSettings settings) {
    std::lock_guard lock(mutex_);
    settings_ = std::move(settings);
    puts_ = 0;
    maxInFlight_ = inFlight_.load();
}

UploadSettings UploadControls::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

UploadControls::Counts UploadControls::counts() const {
    std::lock_guard lock(mutex_);
    return Counts{inFlight_.load(), maxInFlight_.load(), puts_};
}

UploadControls::Put::Put(UploadControls* controls, std::optional<ApiReply> refusal)
    : controls_(controls), refusal_(std::move(refusal)) {}

UploadControls::Put::Put(Put&& other) noexcept : controls_(other.controls_), refusal_(std::move(other.refusal_)) {
    other.controls_ = nullptr;
}

UploadControls::Put::~Put() {
    if (controls_) controls_->putEnded();
}

void UploadControls::whenPutsEnd(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    putsEnded_ = std::move(listener);
}

void UploadControls::putEnded() {
    // Before the count drops, so whoever sees none in flight sees this too.
    lastPutEnded_ = std::chrono::steady_clock::now().time_since_epoch().count();
    if (--inFlight_ > 0) return;
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        listener = putsEnded_;
    }
    if (listener) listener();
}

UploadControls::Put UploadControls::begin(const std::string& method) {
    if (method != "PUT") return Put(nullptr, std::nullopt);
    int delay = 0;
    std::optional<ApiReply> refusal;
    {
        std::lock_guard lock(mutex_);
        const int number = ++puts_;
        delay = settings_.putDelayMs;
        if (settings_.failingPuts.count(number))
            refusal = errorReply(settings_.failStatus, "storage_unavailable", "Storage did not take the object.");
        const int now = ++inFlight_;
        if (now > maxInFlight_) maxInFlight_ = now;
    }
    Put put(this, std::move(refusal));
    // Outside the store's lock: slow PUTs overlap.
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return put;
}

std::shared_ptr<UploadControls> uploadControlsOf(Store& store) { return store.part<UploadControlsPart>().controls; }

UploadControlsArea::UploadControlsArea(AreaContext& context) : controls_(uploadControlsOf(context.store)) {}

void UploadControlsArea::addRoutes(Router& router) {
    // GET: the settings with the counts; POST: new settings (absent keys
    // take their defaults), counts from zero.
    router.add("GET", "/test/uploads", Access::open(), [this](ApiRequest&) {
        const auto counts = controls_->counts();
        Json j = controls_->settings().toJson();
        j["putsInFlight"] = counts.inFlight;
        j["maxPutsInFlight"] = counts.maxInFlight;
        j["puts"] = counts.puts;
        return jsonReply(j);
    });
    router.add("POST", "/test/uploads", Access::open(), [this](ApiRequest& request) {
        ApiReply error;
        auto body = readJsonObject(request, error);
        if (!body) return error;
        std::string problem;
        auto settings = UploadSettings::fromJson(*body, problem);
        if (!settings) return invalidRequest(problem);
        controls_->set(std::move(*settings));
        return jsonReply(controls_->settings().toJson());
    });
}

}  // namespace quorvane::devserver
