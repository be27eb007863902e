#pragma once
// "BeforeAfterCompare": two photos of a case side by side, each with a
// short label, and one sentence on what changed. Read-only. Photos show
// only while image de-identification is verified; otherwise, and whenever
// a photo is missing, a note takes their place and no image is requested.
#include <gtkmm/box.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "app/views/veska_chat/genui/dental_catalog.h"

namespace quorvane {

struct VeskaBeforeAfterSide {
    std::string label;
    std::optional<std::string> photoId;
    std::optional<std::string> url;

    // None when the value is not an object.
    static std::optional<VeskaBeforeAfterSide> fromJson(const nlohmann::ordered_json& value,
                                                        const std::string& defaultLabel);
};

class VeskaBeforeAfterCompare : public Gtk::Box {
public:
    enum class Body { unverified, missingSide, unavailable, photos };
    static constexpr const char* kUnverified =
        "Photo comparison is unavailable while image de-identification is unverified.";
    static constexpr const char* kUnverifiedDetail =
        "Case photos stay inside Quorvane until automatic removal of identifying details has been checked. Veska can "
        "still describe what changed.";
    static constexpr const char* kMissing = "This comparison is missing one of its two photos.";
    static constexpr const char* kMissingDetail = "Ask Veska to pick the photos again.";
    static constexpr const char* kUnavailable = "These photos are not available to show here.";
    static constexpr const char* kUnavailableDetail = "Veska can still describe what changed.";
    static constexpr const char* kNotLoaded = "This photo could not be loaded.";
    // The narrowest pair that stands side by side.
    static constexpr int kSideBySideWidth = 420;

    VeskaBeforeAfterCompare(const nlohmann::ordered_json& data, bool deidVerified);

    Body body() const { return body_; }
    // Side by side at this width, else stacked.
    static bool sideBySide(int width) { return width >= kSideBySideWidth; }

private:
    Gtk::Widget* note(const std::string& icon, const std::string& title, const std::string& detail);
    Gtk::Widget* panel(const VeskaBeforeAfterSide& side, const char* which);
    void layOut(int width);
    void applyLayout(bool wide);

    Body body_ = Body::unverified;
    Gtk::Box* pair_ = nullptr;
};

platform::genui::CatalogItem buildBeforeAfterCompareItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
