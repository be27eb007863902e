#include "app/views/photo/case_photos_dev_page.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <algorithm>

#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/views/cases/components/case_images_view.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

CasePhotosDevPage::CasePhotosDevPage() {
    set_name("case-photos-dev-page");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_border_width(16);
    auto* title = Gtk::make_managed<Gtk::Label>("Photos of a seeded case");
    title->set_halign(Gtk::ALIGN_START);
    column->pack_start(*title, Gtk::PACK_SHRINK);
    CaseImagesView::Params params;
    params.caseId = kCaseId;
    images_ = Gtk::make_managed<CaseImagesView>(std::move(params));
    column->pack_start(*images_, Gtk::PACK_SHRINK);
    add(*column);
    show_all_children();
}

CasePhotosDevPage::~CasePhotosDevPage() { lifetime_.end(); }

void CasePhotosDevPage::on_map() {
    Gtk::ScrolledWindow::on_map();
    if (!loaded_) load();
}

void CasePhotosDevPage::load() {
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container) return;
    loaded_ = true;
    auto gallery = platform::read(*container, galleryRepositoryProvider);
    // The seeded case is the demo member's own: the page offers its options.
    const std::string owner = platform::read(*container, currentUIDProvider).value_or("");
    auto reading = gallery->getPhotosByParent(kCaseId);
    reading.onResult(lifetime_.guard([this, owner](const std::vector<PhotoModel>* photos, std::exception_ptr) {
        CaseImagesView::Params params;
        params.caseId = kCaseId;
        params.ownerId = owner;
        params.detailsFetched = true;
        if (photos) params.photos = *photos;
        auto cover = std::find_if(params.photos.begin(), params.photos.end(),
                                  [](const PhotoModel& p) { return p.isPrimary; });
        params.coverIndex = cover == params.photos.end() ? 0 : static_cast<int>(cover - params.photos.begin());
        // Case export is not built yet: the menu says which photo it would export.
        params.photoOptionsAction = [this](const PhotoModel& photo) {
            if (auto* host = platform::SnackbarHost::of(*this)) {
                platform::SnackbarOptions o;
                o.message = "Export card for photo " + std::to_string(photo.displayOrder + 1);
                host->showSnackbar(std::move(o));
            }
        };
        images_->setParams(std::move(params));
    }));
}

}  // namespace quorvane
