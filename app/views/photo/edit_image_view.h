#pragma once
// The page on which one staged photo is annotated or filtered (the crop
// control belongs to platforms without a desktop).
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class StagedFileImage;
struct UploaderState;

inline constexpr const char* kEditImageTitle = "Edit Image";
inline constexpr const char* kEditImageLoadFailedText = "Failed to load image";

// An icon above its label; a tap runs the callback.
class EditImageButton : public Gtk::Button {
public:
    EditImageButton(std::function<void()> onTap, const std::string& iconName, const std::string& label);

private:
    std::function<void()> onTap_;
};

class EditImageView : public Gtk::Box {
public:
    EditImageView(platform::ProviderContainer& container, int index, std::optional<int> existingPhotoCount = {});
    ~EditImageView() override;

    // The card's spoken label; empty without a count.
    std::string cardLabel() const { return cardLabel_; }

private:
    void showState(const UploaderState& state);
    void annotate();
    void filter();

    platform::ProviderContainer* container_;
    int index_;
    std::optional<int> existingPhotoCount_;
    Gtk::Box* body_ = nullptr;
    StagedFileImage* image_ = nullptr;
    std::string shownPath_;
    bool loadingShown_ = false;
    std::string cardLabel_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
