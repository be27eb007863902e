#pragma once
// The stored photos of one case on its detail page: a full-width carousel
// of enhanceable images starting at the cover, thumbnails and page dots
// under it when there are several, the "Primary" badge on the cover's page
// and, for the owner, the photo options menu. A freshly opened case without
// photos waits for them 15 seconds before it says it has none. Tapping a
// page (or Enter on the carousel) opens the case photo viewer there.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/image_tier.h"
#include "app/models/photo/photo_model.h"
#include "app/views/cases/components/enhanceable_case_image.h"
#include "platform/async/event_loop.h"
#include "platform/async/lifetime.h"

namespace platform {
class Carousel;
class ProviderContainer;
}  // namespace platform

namespace quorvane {

// The whole view's height: 0.75 × the window's width, between 240 and
// 0.6 × its height (never below 240), plus `extra`.
double caseCarouselHeight(double extra, double windowHeight, double windowWidth);

inline constexpr int kCaseImageDecodeWidth = 1600;

// The plain image of a case photo: its own bytes when it still has them,
// else the photo decoder's, else its signed tier; spinners and icons for the
// states between.
class AsyncCaseImage : public Gtk::Box {
public:
    enum class Shown { spinner, bytes, network, notSupported, error };
    AsyncCaseImage(PhotoModel photo, ImageTier tier);
    ~AsyncCaseImage() override;
    Shown shown() const { return shown_; }

protected:
    void on_map() override;

private:
    void watchDecoder(platform::ProviderContainer& container);
    void showBytes(std::vector<std::uint8_t> bytes);
    void showNetwork(bool withProgress);
    void showIcon(const char* icon, int size, Shown kind);
    void showSpinner();
    void setChild(Gtk::Widget* child, Shown kind);

    PhotoModel photo_;
    ImageTier tier_;
    Shown shown_ = Shown::spinner;
    bool watched_ = false;
    bool decided_ = false;
    Gtk::Widget* child_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// The round three-dot button over the carousel and its one-item menu.
class PhotoOptionsButton : public Gtk::Button {
public:
    static constexpr const char* kExportLabel = "Export card…";
    explicit PhotoOptionsButton(std::function<void()> onExport);
    // Opens the menu over the window.
    void openMenu();

private:
    std::function<void()> onExport_;
};

class CaseImagesView : public Gtk::Box {
public:
    struct Params {
        std::string caseId;
        std::string ownerId;
        std::vector<PhotoModel> photos;
        int coverIndex = 0;
        bool detailsFetched = false;
        // Only for the case's owner: what "Export card…" does with the photo.
        std::function<void(const PhotoModel&)> photoOptionsAction;
    };
    static constexpr platform::Duration kLoadingTimeout = std::chrono::seconds(15);
    static constexpr const char* kLoadingText = "Loading images...";
    static constexpr const char* kEmptyText = "No images on this case";

    explicit CaseImagesView(Params params);
    ~CaseImagesView() override;

    // New inputs: photos arriving after none start again at the cover.
    void setParams(Params params);
    const Params& params() const { return params_; }

    int currentIndex() const { return current_; }
    bool timedOut() const { return timedOut_; }
    bool waitingForPhotos() const { return params_.photos.empty() && !params_.detailsFetched; }
    platform::Carousel* carousel() const { return carousel_; }
    EnhanceableCaseImage* pageImage(int index) const;
    // Opens the viewer at the page's position.
    void onImageTap(int index);
    // What "Export card…" runs.
    void runPhotoOptions();
    // Moves the carousel to a page, as a thumbnail tap does.
    void showPage(int index);

protected:
    void on_map() override;

private:
    void syncLoadingTimer();
    void build();
    void buildCarousel();
    void refreshCurrent();
    void applyHeight();
    int clampedCover() const;
    // getPhotoById of the photo service above the view.
    EnhanceableCaseImage::Refetch pageRefetch(std::string photoId);

    Params params_;
    int current_ = 0;
    platform::TimerHandle loadingTimer_;
    bool timedOut_ = false;
    enum class Mode { none, loading, empty, photos };
    Mode mode_ = Mode::none;
    Gtk::Widget* body_ = nullptr;
    platform::Carousel* carousel_ = nullptr;
    std::vector<EnhanceableCaseImage*> pages_;
    std::vector<Gtk::Button*> thumbs_;
    std::vector<Gtk::Widget*> dots_;
    std::vector<std::string> shownIds_;
    bool hadOptions_ = false;
    sigc::connection windowSized_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
