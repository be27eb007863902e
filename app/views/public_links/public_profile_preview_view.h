#pragma once
// What a signed-out visitor sees of a member: the photo or initials, the
// name with credentials, position, place, the licensed pill, the published
// cases, organizations, education chips and bio, then the way in: sign in
// (coming back to the member's public profile) or join.
#include <gtkmm/box.h>

#include <string>
#include <vector>

#include "app/repositories/handle/handle_records.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CachedImage;

// One education chip: its symbol and its label (with the year).
struct PreviewEducationChip {
    std::string icon;
    std::string label;
    bool operator==(const PreviewEducationChip&) const = default;
};

// The school, the residency and the additional residency, those there are.
std::vector<PreviewEducationChip> previewEducationChips(const PublicProfilePreview& preview);
// The upper-cased first characters of the first two words.
std::string previewInitials(const std::string& displayName);

class PublicProfilePreviewView : public Gtk::Box {
public:
    PublicProfilePreviewView(platform::ProviderContainer& container, PublicProfilePreview preview);
    ~PublicProfilePreviewView() override;

    const PublicProfilePreview& preview() const { return preview_; }
    CachedImage* photo() const { return photo_; }
    // The member's public profile, for after the sign-in.
    std::string _signedInDestination() const;

private:
    platform::ProviderContainer& container_;
    PublicProfilePreview preview_;
    CachedImage* photo_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
