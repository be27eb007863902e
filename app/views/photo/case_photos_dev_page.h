#pragma once
// A development page that shows a seeded case's stored photos in the case
// images view before the case detail page places it: the carousel with its
// thumbnails, dots, cover badge and enhancement chips, the photo options
// menu, and by a page tap the case photo viewer with annotated comments.
#include <gtkmm/scrolledwindow.h>

#include "platform/async/lifetime.h"

namespace quorvane {

class CaseImagesView;

class CasePhotosDevPage : public Gtk::ScrolledWindow {
public:
    static constexpr const char* kRouteName = "dev-case-photos";
    // The local backend's case of the demo member with three photos
    // ("case-photos-demo"): one still being enhanced, one whose enhanced
    // version is missing, one plain; the cover second.
    static constexpr const char* kCaseId = "9d21afa8-4ab2-8607-8d30-7f70302a246b";

    CasePhotosDevPage();
    ~CasePhotosDevPage() override;
    CaseImagesView* imagesView() const { return images_; }

protected:
    void on_map() override;

private:
    void load();

    CaseImagesView* images_ = nullptr;
    bool loaded_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
