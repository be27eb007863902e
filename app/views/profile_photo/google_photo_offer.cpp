#include "app/views/profile_photo/google_photo_offer.h"

#include <atk/atk.h>
#include <gtkmm/spinner.h>

#include "app/config/root/root_providers.h"
#include "app/providers/user/current_user_controller.h"
#include "app/services/auth/social/social_auth.h"
#include "app/services/import/google_photo.h"
#include "app/views/profile_photo/profile_photo_editing.h"
#include "app/views/shared/images/cached_image.h"
#include "platform/async/best_effort.h"
#include "platform/async/event_loop.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/widget_watch.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

namespace {

constexpr const char* kReplaces = "This replaces your current profile photo. You can change it any time in Settings.";

}  // namespace

platform::Future<void> maybeOfferGooglePhoto(Gtk::Widget& context, platform::ProviderContainer& reader) {
    platform::WidgetWatch screen(context);
    std::shared_ptr<platform::Preferences> prefs = platform::read(reader, sharedPreferencesProvider);
    if (!prefs || prefs->getBool(kGooglePhotoOfferShownKey) == true) co_return;
    auto loading = platform::readFuture(reader, currentUserControllerProvider);
    std::optional<UserModel> member = co_await std::move(loading);
    if (!member || member->photo) co_return;
    std::shared_ptr<SocialAuthRepository> repository = platform::read(reader, socialAuthRepositoryProvider);
    auto asking = repository->signInMethods();
    std::optional<SignInMethods> methods = co_await std::move(asking);
    if (!methods || !methods->googlePictureAvailable || !screen.mounted()) co_return;
    if (prefs->getBool(kGooglePhotoOfferShownKey) == true) co_return;
    auto writing = prefs->setBool(kGooglePhotoOfferShownKey, true);
    co_await std::move(writing);
    Gtk::Widget* still = screen.get();
    if (!still || !screen.mounted()) co_return;
    reader.invalidate(signInMethodsProvider.def());
    auto showing = showUseGooglePhotoDialog(*still);
    co_await std::move(showing);
}

platform::Future<bool> showUseGooglePhotoDialog(Gtk::Widget& context) {
    platform::SnackbarHost* messenger = platform::SnackbarHost::of(context);
    platform::WidgetWatch messengerWatch;
    if (messenger) messengerWatch = platform::WidgetWatch(*messenger);
    platform::ProviderContainer* container = platform::ProviderScope::of(context);
    if (!container) co_return false;
    platform::DialogBuilder<bool> build = [container](std::shared_ptr<platform::DialogHandle<bool>> handle) {
        return Gtk::make_managed<UseGooglePhotoDialog>(*container, handle);
    };
    auto showing = platform::showDialog<bool>(context, std::move(build), {UseGooglePhotoDialog::kTitle});
    std::optional<bool> imported = co_await std::move(showing);
    const bool done = imported.value_or(false);
    if (done && messenger && messengerWatch.get())
        messenger->showSnackbar({.message = "Profile photo updated.", .duration = std::chrono::seconds(4)});
    co_return done;
}

// ---------------------------------------------------------------------------

UseGooglePhotoDialog::UseGooglePhotoDialog(platform::ProviderContainer& container,
                                           std::shared_ptr<platform::DialogHandle<bool>> handle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      container_(container),
      handle_(handle),
      loaded_(Gtk::ORIENTATION_VERTICAL, 12),
      confirmContent_(Gtk::ORIENTATION_HORIZONTAL, 0) {
    set_name("use_google_photo_dialog");
    set_size_request(320, -1);
    auto* loading = Gtk::make_managed<Gtk::Spinner>();
    loading->set_size_request(-1, 112);
    loading->start();
    content_.add(*loading, "loading");
    failure_.set_name("use_google_photo_failure");
    failure_.set_line_wrap(true);
    failure_.set_max_width_chars(40);
    content_.add(failure_, "failed");
    content_.add(loaded_, "loaded");
    content_.set_homogeneous(false);
    pack_start(content_, Gtk::PACK_SHRINK);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    cancel_.set_label("Not now");
    cancel_.set_name("use_google_photo_cancel");
    cancel_.set_relief(Gtk::RELIEF_NONE);
    cancel_.set_size_request(48, 48);
    cancel_.signal_clicked().connect([this] {
        if (auto h = handle_.lock()) h->close(false);
    });
    confirm_.set_name("use_google_photo_confirm");
    confirm_.set_size_request(48, 48);
    confirm_.get_style_context()->add_class("suggested-action");
    auto* label = Gtk::make_managed<Gtk::Label>("Use this photo");
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(18, 18);
    confirmContent_.pack_start(*label, Gtk::PACK_SHRINK);
    confirmContent_.pack_start(*spinner, Gtk::PACK_SHRINK);
    confirm_.add(confirmContent_);
    atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(confirm_.gobj())), "Use this photo");
    confirm_.signal_clicked().connect([this] { confirm().ignore(); });
    actions->pack_start(cancel_, Gtk::PACK_SHRINK);
    actions->pack_start(confirm_, Gtk::PACK_SHRINK);
    pack_start(*actions, Gtk::PACK_SHRINK);
    show_all();
    refresh();
    loadPreview().ignore();
}

UseGooglePhotoDialog::~UseGooglePhotoDialog() = default;

std::string UseGooglePhotoDialog::previewState() const {
    if (previewFailure_) return "failed";
    return preview_ ? "loaded" : "loading";
}

std::string UseGooglePhotoDialog::failureText() const { return previewFailure_.value_or(""); }

platform::Future<void> UseGooglePhotoDialog::loadPreview() {
    auto alive = lifetime_.token();
    std::shared_ptr<StoredGooglePhotoService> service = platform::read(container_, storedGooglePhotoServiceProvider);
    std::optional<std::vector<std::uint8_t>> bytes;
    std::exception_ptr failure;
    try {
        auto fetching = service->preview();
        bytes = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (failure || !bytes || bytes->empty()) {
        previewFailure_ = googlePhotoFailureText(failure);
    } else {
        preview_ = std::move(bytes);
        CachedImageParams image;
        image.bytes = preview_;
        image.radius = 56;
        image.shape = ImageShape::circle;
        image.semanticLabel = "Your Google profile photo";
        auto* photo = Gtk::make_managed<CachedImage>(image);
        photo->set_name("use_google_photo_preview");
        photo->set_halign(Gtk::ALIGN_CENTER);
        loaded_.pack_start(*photo, Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>(kReplaces);
        text->set_justify(Gtk::JUSTIFY_CENTER);
        text->set_line_wrap(true);
        text->set_max_width_chars(40);
        loaded_.pack_start(*text, Gtk::PACK_SHRINK);
        errorLabel_.set_name("use_google_photo_error");
        errorLabel_.get_style_context()->add_class("error");
        errorLabel_.set_justify(Gtk::JUSTIFY_CENTER);
        errorLabel_.set_line_wrap(true);
        errorLabel_.set_max_width_chars(40);
        loaded_.pack_start(errorLabel_, Gtk::PACK_SHRINK);
        loaded_.show_all();
    }
    refresh();
}

platform::Future<void> UseGooglePhotoDialog::confirm() {
    if (busy_ || !preview_) co_return;
    auto alive = lifetime_.token();
    busy_ = true;
    error_.reset();
    refresh();
    std::shared_ptr<StoredGooglePhotoService> service = platform::read(container_, storedGooglePhotoServiceProvider);
    std::exception_ptr failure;
    try {
        auto importing = service->importPhoto();
        co_await std::move(importing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    // Whatever went wrong, the member may try again or choose "Not now".
    if (failure) {
        busy_ = false;
        error_ = googlePhotoFailureText(failure);
        refresh();
        co_return;
    }
    auto controller = platform::notifier(container_, currentUserControllerProvider);
    auto refreshing = platform::settled(controller->refreshCurrentUser(), "refresh after the Google photo import");
    co_await std::move(refreshing);
    if (!alive) co_return;
    if (auto h = handle_.lock()) h->close(true);
}

void UseGooglePhotoDialog::refresh() {
    content_.set_visible_child(previewState());
    errorLabel_.set_text(error_.value_or(""));
    errorLabel_.set_visible(error_.has_value());
    failure_.set_text(failureText());
    cancel_.set_sensitive(!busy_);
    confirm_.set_sensitive(preview_.has_value() && !busy_);
    auto children = confirmContent_.get_children();
    if (children.size() == 2) {
        children[0]->set_visible(!busy_);
        children[1]->set_visible(busy_);
        if (auto* spinner = dynamic_cast<Gtk::Spinner*>(children[1])) busy_ ? spinner->start() : spinner->stop();
    }
}

// ---------------------------------------------------------------------------

GooglePhotoOfferHost::GooglePhotoOfferHost() {
    set_name("google_photo_offer_host");
    set_size_request(0, 0);
    signal_map().connect([this] {
        if (started_) return;
        started_ = true;
        platform::EventLoop::current().addPostFrameCallback(lifetime_.guard([this] {
            if (platform::ProviderContainer* container = platform::ProviderScope::of(*this)) {
                platform::ProviderBinding::keep(
                    *this, platform::listen(*container, googlePhotoOfferPendingProvider,
                                            lifetime_.guard([this](const bool*, const bool& armed) {
                                                if (armed) maybeRun().ignore();
                                            })));
            }
            maybeRun().ignore();
        }));
    });
}

GooglePhotoOfferHost::~GooglePhotoOfferHost() = default;

platform::Future<void> GooglePhotoOfferHost::maybeRun() {
    if (running_) co_return;
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container || !platform::read(*container, googlePhotoOfferPendingProvider)) co_return;
    auto alive = lifetime_.token();
    running_ = true;
    platform::notifier(*container, googlePhotoOfferPendingProvider)->clear();
    auto offering = platform::settled(maybeOfferGooglePhoto(*this, *container), "Google photo offer");
    co_await std::move(offering);
    if (alive) running_ = false;
}

}  // namespace quorvane
