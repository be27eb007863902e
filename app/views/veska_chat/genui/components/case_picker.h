#pragma once
// "CasePicker": which of the member's cases Veska should use. The server
// fills the list from a case tool.
#include <gtkmm/box.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/views/veska_chat/genui/components/veska_picker_shell.h"
#include "app/views/veska_chat/genui/dental_catalog.h"
#include "platform/async/lifetime.h"

namespace quorvane {

// The options of a case list. Photos are left out while `deidVerified` is
// false; ages are told from `nowUs` (microseconds since the epoch).
std::vector<VeskaPickerOption> veskaCasePickerOptions(const nlohmann::ordered_json& properties, bool deidVerified,
                                                      std::int64_t nowUs);
// How long ago `updatedAt` was, from `nowUs` (microseconds since the epoch);
// a text that is no date comes back as it came.
std::optional<std::string> veskaPickerWhen(const std::optional<std::string>& updatedAt, std::int64_t nowUs);

// A case row's 40-pixel thumbnail: the given URL, or the photo record read
// by its id when there is none. Nothing shows when the photo cannot be had
// or its URL points anywhere but the app's own photo hosts.
class VeskaCasePickerThumbnail : public Gtk::Box {
public:
    VeskaCasePickerThumbnail(std::optional<std::string> photoId, std::optional<std::string> url);
    ~VeskaCasePickerThumbnail() override;

    bool failed() const { return failed_; }
    // The image on show, when there is one.
    Gtk::Widget* image() const { return image_; }

private:
    void lookUp();
    void show(const std::string& url, const std::optional<std::string>& caption);

    std::optional<std::string> photoId_;
    bool started_ = false;
    bool failed_ = false;
    Gtk::Widget* image_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

platform::genui::CatalogItem buildCasePickerItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
