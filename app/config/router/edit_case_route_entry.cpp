#include "app/config/router/edit_case_route_entry.h"

#include "app/views/cases/detail/case_detail_page.h"
#include "app/views/cases/edit/edit_case_page.h"
#include "app/views/cases/upload/case_upload_queue.h"
#include "app/views/postable/postable_controller.h"
#include "app/widgets/shared/shared_screens.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

EditCaseRouteEntry::EditCaseRouteEntry(platform::ProviderContainer& container, std::string caseId,
                                       std::optional<CaseModel> given)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), caseId_(std::move(caseId)), given_(std::move(given)) {
    set_name("edit-case-route-entry");
    auto alive = lifetime_.token();
    auto again = [this, alive](auto&&...) {
        if (!alive) return;
        // Once the editor is open it stays: an edit of its own changes the posts.
        if (page_) return;
        Glib::signal_idle().connect_once([this, alive] {
            if (alive && !page_) rebuild();
        });
    };
    platform::ProviderBinding::keep(*this, platform::listen(container_, postableControllerProvider, again));
    const std::string id = caseId_;
    platform::ProviderBinding::keep(
        *this, platform::listen(container_,
                                platform::Selection(caseUploadQueueProvider,
                                                    [id](const CaseUploadBatches& b) { return caseUploadsInFlight(b, id); }),
                                again));
    rebuild();
}

EditCaseRouteEntry::~EditCaseRouteEntry() {
    state_.dispose();
    lifetime_.end();
}

void EditCaseRouteEntry::show(EditCaseEntryView view, Gtk::Widget* content) {
    view_ = view;
    if (content_) platform::discardChild(*this, *content_);
    content_ = content;
    pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
    content_->show_all();
}

void EditCaseRouteEntry::retry() {
    state_.retry();
    rebuild();
}

void EditCaseRouteEntry::rebuild() {
    if (page_) return;
    const auto controller = platform::read(container_, postableControllerProvider);
    const PostableState* state = controller.valueOrNull();
    PostablePtr found = state ? findLoadedCase(state->postables, caseId_) : nullptr;
    EditCaseRouteEntryState::Inputs in{
        .photosUploading = caseUploadsInFlight(platform::read(container_, caseUploadQueueProvider), caseId_),
        .givenCase = given_.has_value(),
        .controllerHasValue = state != nullptr,
        .foundLoaded = found != nullptr};
    auto alive = lifetime_.token();
    const EditCaseEntryView next = state_.build(in, [this, alive]() -> platform::Future<bool> {
        auto fetching = platform::notifier(container_, postableControllerProvider)->fetchCaseById(caseId_);
        fetching.onResult([this, alive](const bool*, std::exception_ptr) {
            if (!alive) return;
            Glib::signal_idle().connect_once([this, alive] {
                if (alive) rebuild();
            });
        });
        return fetching;
    });
    if (view_ == next && next != EditCaseEntryView::editor) return;
    switch (next) {
        case EditCaseEntryView::waitingForPhotos:
            show(next, Gtk::make_managed<LoadingScreen>(
                           std::string("Photos not uploaded yet"),
                           std::string("The editor opens once every photo has uploaded or been removed from the case.")));
            return;
        case EditCaseEntryView::loading:
            show(next, Gtk::make_managed<LoadingScreen>(std::string("Loading case..."),
                                                        std::string("Please wait while we fetch the case information.")));
            return;
        case EditCaseEntryView::unavailable:
            show(next, Gtk::make_managed<DeadEndScreen>(DeadEndScreen::Params{
                           .title = "Case unavailable",
                           .message = "We could not load this case. It may have been deleted.",
                           .icon = "error_outline",
                           .actionLabel = std::string("Try again"),
                           .onAction = [this, alive] {
                               if (alive) retry();
                           }}));
            return;
        case EditCaseEntryView::editor: {
            CaseModel theCase = given_ ? *given_ : *std::static_pointer_cast<const CaseModel>(found);
            page_ = Gtk::make_managed<EditCasePage>(container_, std::move(theCase));
            show(next, page_);
            return;
        }
    }
}

}  // namespace quorvane
