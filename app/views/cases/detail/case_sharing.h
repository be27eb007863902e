#pragma once
// The spaces a case is shared to: the "Shared to" chips of the case page and
// the owner's sheet that adds and removes spaces. The home space always stays.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/postable/postable_space.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_types.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CButton;

inline constexpr const char* kSharingUpdatedText = "Sharing updated";
inline constexpr const char* kSharingFailedText = "Could not update sharing.";
inline constexpr const char* kSharingLoadFailedText = "Could not load sharing. Please try again.";

// Home space first, then by name without regard to case.
std::vector<PostableSpace> sortedSharedSpaces(std::vector<PostableSpace> spaces);
// The chip's text: the name, or "Space" when it has none.
std::string sharedSpaceChipText(const PostableSpace& space);

// What the sheet asks of its space picker: several choices, `initial`
// chosen, only spaces the member holds a role in selectable, `emptyText`
// when the member has none; `onChanged` gets the picked ids on every change.
struct SharingSpacePickerRequest {
    std::set<std::string> initial;
    std::string emptyText;
    std::function<void(std::set<std::string>)> onChanged;
};
// Builds that picker (a managed widget). The default lists the member's
// spaces as check boxes; the Spaces tab's picker replaces it in the wiring.
using SharingSpacePicker = std::function<Gtk::Widget*(platform::ProviderContainer&, SharingSpacePickerRequest)>;
extern const platform::Provider<SharingSpacePicker> sharingSpacePickerProvider;

class SharedToChips : public Gtk::Box {
public:
    SharedToChips(platform::ProviderContainer& container, std::string postId, bool manage);
    ~SharedToChips() override;
    // The chip texts shown, in order (the "Manage"/"Share" chip last).
    std::vector<std::string> chipTexts() const;
    Gtk::Button* manageChip() const { return manage_; }

private:
    void show(const std::vector<PostableSpace>* spaces);

    platform::ProviderContainer& container_;
    std::string postId_;
    bool manageFlag_ = false;
    Gtk::Box* chips_ = nullptr;
    Gtk::Button* manage_ = nullptr;
    std::vector<std::string> texts_;
    platform::WidgetLifetime lifetime_;
};

class ManageSharingSheet : public Gtk::Box {
public:
    // Completes when the sheet closes.
    static platform::Future<void> show(Gtk::Widget& context, platform::ProviderContainer& container,
                                       std::string caseId);

    ManageSharingSheet(platform::ProviderContainer& container, std::string caseId, std::function<void()> close);
    ~ManageSharingSheet() override;

    // The picked ids, as the picker last reported them.
    void select(std::set<std::string> ids);
    platform::Future<void> save();
    bool saving() const { return saving_; }
    CButton* saveButton() const { return save_; }

private:
    void showList(const std::vector<PostableSpace>& spaces);
    void showText(const std::string& text, bool error);
    void clearBody();
    void tell(const std::string& message, const std::string& colorRole);

    platform::ProviderContainer& container_;
    std::string caseId_;
    std::function<void()> close_;
    std::optional<std::set<std::string>> selection_;
    std::set<std::string> current_;
    std::optional<std::string> home_;
    bool saving_ = false;
    bool listShown_ = false;
    Gtk::Box* body_ = nullptr;
    CButton* save_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
