#pragma once
// The sheet with the full card of one staged photo, opened from a tile, and
// the one-line imaging hint under the staging areas.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>

#include "app/models/cdt/cdt_code.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

struct UploaderState;

class PhotoDetailSheet : public Gtk::Box {
public:
    PhotoDetailSheet(platform::ProviderContainer& container, std::optional<CdtCode> code, int position,
                     int existingPhotoCount, int windowHeight, std::function<void()> close);
    ~PhotoDetailSheet() override;
    std::string title() const { return title_.get_text(); }
    // The path of the photo the card shows, or "" while none.
    const std::string& shownPath() const { return shownPath_; }

private:
    void show(const UploaderState& state);

    platform::ProviderContainer& container_;
    std::optional<CdtCode> code_;
    int position_;
    int existing_;
    int windowHeight_;
    std::function<void()> close_;
    bool closing_ = false;
    std::string shownPath_;
    Gtk::Label title_;
    Gtk::ScrolledWindow scroll_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    platform::ProviderSubscription sub_;
    platform::WidgetLifetime lifetime_;
};

// Completes when the sheet closes.
platform::Future<void> showPhotoDetailSheet(Gtk::Widget& context, platform::ProviderContainer& container,
                                            std::optional<CdtCode> code, int position, int existingPhotoCount = 0);

// "Photo <n> of <m>", the sheet's title.
std::string photoDetailSheetTitle(int position, int existingPhotoCount, int stagedCount);

class ImagingHint : public Gtk::Box {
public:
    explicit ImagingHint(platform::ProviderContainer& container);
    ~ImagingHint() override;
    std::string text() const { return text_.get_text(); }

private:
    Gtk::Label text_;
    platform::ProviderSubscription sub_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
