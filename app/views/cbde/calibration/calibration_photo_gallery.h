#pragma once
// The photos of one anonymized calibration case: a strip of zoomable pages
// with its counter and caption, a full-window viewer of the originals, and
// plain notices for no photos, withheld photos and a failed load.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/api/api_config.h"
#include "app/models/cbde/calibration_models.h"
#include "app/views/shared/images/image_request_headers.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"
#include "platform/ui/image_decode.h"

namespace platform {
class Carousel;
}

namespace quorvane {

// Fetches and decodes one photo no wider than `width` (0: full size).
using CalibrationPhotoLoader =
    std::function<platform::Future<platform::PixbufPtr>(const std::string& url, int width)>;
// The app's loader: the bearer only to the API's own origin, never to signed
// storage or any other host; the address goes to no log or report.
CalibrationPhotoLoader calibrationPhotoLoader(platform::ProviderContainer& container);
// The same with the API, the bearer and the photo caches given.
CalibrationPhotoLoader calibrationPhotoLoader(ApiConfig api, BearerReader bearer, std::shared_ptr<PhotoDiskCache> photos);

// "Tooth 14 · Final · Mesial view", leaving out what is absent.
std::string calibrationPhotoCaption(const CalibrationPhoto& photo);
// "2/3 · Tooth 14", or "Photo 2 of 3" without a caption.
std::string calibrationPhotoCounter(const std::vector<CalibrationPhoto>& photos, std::size_t index);
// "2 photos withheld: case photos are shown to current school faculty only."
std::string calibrationWithheldText(const CalibrationPhotoSet& set);
// 0.3 of the window's height, kept within 160 and 320.
int calibrationGalleryHeight(int windowHeight);

// One zoomable photo page: a spinner while it loads, a broken image when it
// cannot be.
class CalibrationPhotoPage : public Gtk::Box {
public:
    CalibrationPhotoPage(const CalibrationPhotoLoader& load, std::string url, int width, double maxZoom,
                         std::string accessibleName);
    ~CalibrationPhotoPage() override;
    const std::string& url() const { return url_; }
    // "loading", "shown" or "broken".
    const std::string& state() const { return state_; }
    Gtk::Widget* viewer() const { return viewer_; }
    // What a double click on the photo does instead of zooming in.
    void setOnDoubleClick(std::function<void()> action) { onDoubleClick_ = std::move(action); }

private:
    std::string url_;
    std::function<void()> onDoubleClick_;
    std::string state_ = "loading";
    Gtk::Widget* viewer_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

class CalibrationPhotoGalleryView : public Gtk::Box {
public:
    CalibrationPhotoGalleryView(CalibrationPhotoSet set, int height, CalibrationPhotoLoader load);
    ~CalibrationPhotoGalleryView() override;
    void setHeight(int height);
    std::size_t index() const;
    std::string counterText() const { return counter_.get_text(); }
    std::optional<std::string> withheldText() const;
    // The notice's text when there is nothing to page through.
    std::optional<std::string> noticeText() const { return notice_; }
    std::string noticeIcon() const { return noticeIcon_; }
    platform::Carousel* carousel() const { return carousel_; }
    Gtk::Widget* strip() const { return strip_; }
    Gtk::Button* fullScreenButton() const { return fullScreen_; }
    std::vector<CalibrationPhotoPage*> pages() const { return pages_; }
    // Opens the full-window viewer at the photo on show.
    void openFullScreen();

private:
    void showIndex(std::size_t index);
    CalibrationPhotoSet set_;
    CalibrationPhotoLoader load_;
    int height_ = 160;
    std::size_t index_ = 0;
    platform::Carousel* carousel_ = nullptr;
    Gtk::Widget* strip_ = nullptr;
    Gtk::Label counter_;
    Gtk::Label* withheld_ = nullptr;
    Gtk::Button* fullScreen_ = nullptr;
    std::optional<std::string> notice_;
    std::string noticeIcon_;
    std::vector<CalibrationPhotoPage*> pages_;
    platform::WidgetLifetime lifetime_;
};

// The originals over the whole window, opening at `index`; Escape closes.
class CalibrationFullScreenGallery : public Gtk::Box {
public:
    CalibrationFullScreenGallery(const std::vector<CalibrationPhoto>& photos, std::size_t index,
                                 const CalibrationPhotoLoader& load);
    platform::Carousel* carousel() const { return carousel_; }
    std::vector<CalibrationPhotoPage*> pages() const { return pages_; }

private:
    platform::Carousel* carousel_ = nullptr;
    std::vector<CalibrationPhotoPage*> pages_;
};

class CalibrationPhotoGallery : public Gtk::Box {
public:
    // Without a loader, the app's.
    CalibrationPhotoGallery(platform::ProviderContainer& container, std::string roundId, std::string slotId,
                            int height, CalibrationPhotoLoader load = {});
    ~CalibrationPhotoGallery() override;
    void setHeight(int height);
    int height() const { return height_; }
    // "loading", "error" or "photos".
    std::string shownState() const { return state_; }
    std::string errorText() const;
    CalibrationPhotoGalleryView* view() const { return view_; }

private:
    void render();
    platform::ProviderContainer& container_;
    std::string roundId_;
    std::string slotId_;
    int height_;
    CalibrationPhotoLoader load_;
    std::string state_ = "loading";
    Gtk::Widget* shown_ = nullptr;
    Gtk::Label* error_ = nullptr;
    CalibrationPhotoGalleryView* view_ = nullptr;
    // The set on show: the same answer again keeps the view and its index.
    std::optional<CalibrationPhotoSet> shownSet_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
