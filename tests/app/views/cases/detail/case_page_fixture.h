#pragma once
// A window with the case page's routes over the post fakes on the virtual
// clock, with a recording link sharer and a stand-in space picker.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/api/endpoints.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/views/cases/add_comment/shared_to_spaces_provider.h"
#include "app/views/cases/detail/case_cdt_summary.h"
#include "app/views/cases/detail/case_detail_page.h"
#include "app/views/cases/detail/case_sharing.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/config/router/edit_case_route_entry.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "app/views/cases/edit/edit_case_page.h"
#include "app/views/photo/uploader_controller.h"
#include "app/views/screen_crop/screen_crop_switch.h"
#include "app/widgets/shared/share_link.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/postable/harness.h"
#include "tests/app/views/view_test_support.h"

namespace postable_fakes {
namespace casepage {

class QuietAllUsers final : public quorvane::AllUsersController {
public:
    platform::Future<quorvane::MemberList> build() override { return platform::Promise<quorvane::MemberList>().future(); }
};
class QuietRelationships final : public quorvane::UserRelationshipsController {
public:
    platform::Future<std::monostate> build() override { return platform::makeReadyFuture(std::monostate{}); }
};
class QuietLazyUsers final : public quorvane::LazyUsersController {
public:
    quorvane::UserMap build() override { return {}; }
};

// Remembers the links handed over instead of opening the desktop's sheet.
class RecordingSharer final : public LinkSharer {
public:
    std::vector<std::string> links;
    platform::Future<void> share(Gtk::Widget&, const std::string& link, const platform::ShareOrigin&) override {
        links.push_back(link);
        return platform::Future<void>::ready({});
    }
};

// The picker the sheet is handed: it records what it was asked and lets
// the test pick.
struct PickerProbe {
    std::optional<SharingSpacePickerRequest> request;
};

inline PhotoModel taggedPhoto(const std::string& id, const std::string& code, const std::string& stage, int daysAgo,
                       std::optional<std::string> caption = std::nullopt) {
    PhotoModel p;
    p.id = id;
    p.cdtCode = code;
    if (!stage.empty()) p.procedureStage = stage;
    p.caption = std::move(caption);
    p.createdAt = platform::Clock::system().now().subtract(std::chrono::hours(24 * daysAgo));
    return p;
}

inline std::shared_ptr<CaseModel> detailCase(const std::string& id, const std::string& owner, std::vector<PhotoModel> photos = {},
                                      std::optional<std::string> shortId = std::nullopt) {
    CaseFields f;
    f.id = id;
    f.ownerId = owner;
    f.title = "Crown after root canal";
    f.description = "Access, shaping and a *crown*.";
    f.createdAt = platform::DateTime::utc(2026, 11, 2, 10);
    f.photos = std::move(photos);
    f.shortId = std::move(shortId);
    f.isCaseDetailsFetched = true;
    f.spaceId = "home";
    return std::make_shared<CaseModel>(std::move(f));
}

inline PostableSpace space(const std::string& id, const std::string& name, bool origin = false) {
    PostableSpace s;
    s.spaceId = id;
    s.spaceName = name;
    s.isOrigin = origin;
    return s;
}

class CaseDetailTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingSharer> sharer = std::make_shared<RecordingSharer>();
    std::shared_ptr<PickerProbe> probe = std::make_shared<PickerProbe>();

    std::vector<platform::ProviderOverride> overrides() {
        std::vector<platform::ProviderOverride> o;
        quorvane::UserModel me;
        me.id = "me";
        o.push_back(currentUserProvider.overrideWithValue(me));
        o.push_back(currentUserIdProvider.overrideWithValue(std::string("me")));
        o.push_back(currentUIDProvider.overrideWithValue(std::string("me")));
        o.push_back(currentUIDAsyncProvider.overrideWithValue(std::string("me")));
        o.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<QuietAllUsers>(); }));
        o.push_back(lazyUsersProvider.overrideWith([] { return std::make_shared<QuietLazyUsers>(); }));
        o.push_back(
            userRelationshipsControllerProvider.overrideWith([] { return std::make_shared<QuietRelationships>(); }));
        o.push_back(platform::imperativePushBecomesLocationProvider.overrideWithValue(true));
        o.push_back(quorvane::screenCropEnabledProvider.overrideWithValue(false));
        o.push_back(linkSharerProvider.overrideWithValue(std::shared_ptr<LinkSharer>(sharer)));
        auto p = probe;
        o.push_back(sharingSpacePickerProvider.overrideWithValue(
            SharingSpacePicker([p](platform::ProviderContainer&, SharingSpacePickerRequest r) -> Gtk::Widget* {
                p->request = std::move(r);
                auto* l = Gtk::make_managed<Gtk::Label>("picker");
                l->set_name("fake-space-picker");
                return l;
            })));
        return o;
    }

    void SetUp() override {
        quorvane::viewtest::startGtk();
        h.posts->pages[1] = Harness::page(1, {}, false);
        keepUploader = platform::listen(*h.container, quorvane::uploaderControllerProvider,
                                        [](const quorvane::UploaderState*, const quorvane::UploaderState&) {});
    }
    void TearDown() override {
        keepUploader.close();
        window.reset();
        router.reset();
        h.idle();
    }

    void open(const std::string& location, int width = 1000) {
        platform::RouterConfig cfg;
        platform::ProviderContainer* c = h.container.get();
        platform::GoRoute home{.path = "/", .builder = [](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                                   auto* l = Gtk::make_managed<Gtk::Label>("Home");
                                   l->set_name("home-page");
                                   return l;
                               }};
        platform::GoRoute edit{.path = "edit",
                               .builder = [c](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                                   std::optional<CaseModel> given;
                                   if (auto* m = std::any_cast<CaseModel>(&s.extra)) given = *m;
                                   return Gtk::make_managed<EditCaseRouteEntry>(*c, *s.pathParameter("caseId"), given);
                               }};
        edit.onExit = [](platform::RouteContext&, const platform::RouterState& s) {
            return UnsavedChangesGuard::confirmRouteExit(s);
        };
        edit.onExitAsksUser = true;
        platform::GoRoute page{.path = "/case/:caseId",
                               .builder = [c](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                                   return Gtk::make_managed<CaseDetailPage>(*c, *s.pathParameter("caseId"),
                                                                            s.queryParameter("scroll-to-comments") ==
                                                                                std::optional<std::string>("true"));
                               },
                               .routes = {edit}};
        cfg.routes = {home, page};
        router = platform::Router::create(cfg);
        router->attachContainer(c);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 900);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlay = Gtk::make_managed<platform::OverlayHost>();
        window->add(*snackbars);
        snackbars->add(*overlay);
        overlay->add(*platform::createNavigator(router));
        platform::ProviderScope::attach(*window, *c);
        window->show_all();
        settle();
        router->push(location).ignore();
        settle();
    }
    void settle(int rounds = 8) {
        for (int i = 0; i < rounds; ++i) {
            quorvane::viewtest::settle(h.loop, 2);
            h.loop.advance(std::chrono::milliseconds(5));
        }
    }
    template <class W = Gtk::Widget>
    W* find(const std::string& name) {
        for (Gtk::Widget* w : quorvane::viewtest::findAll(window.get(), name))
            if (auto* t = dynamic_cast<W*>(w)) return t;
        return nullptr;
    }
    CaseDetailPage* page() { return find<CaseDetailPage>("case-detail-page"); }
    std::vector<std::string> labels(Gtk::Widget* root) {
        std::vector<std::string> out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || !w->get_visible()) return;
            if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
            if (auto* cont = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* ch : cont->get_children()) walk(ch);
        };
        walk(root);
        return out;
    }
    bool shows(const std::string& text) {
        for (const auto& l : labels(window.get()))
            if (l == text) return true;
        return false;
    }
    bool confirmDialog() {
        auto* ok = find<Gtk::Button>(CDialog::kConfirmName);
        if (!ok) return false;
        ok->clicked();
        settle();
        return true;
    }
    std::shared_ptr<PostableController> controller() { return platform::notifier(*h.container, postableControllerProvider); }
    bool loadedHas(const std::string& id) {
        const auto v = platform::read(*h.container, postableControllerProvider);
        return v.valueOrNull() && findLoadedCase(v.valueOrNull()->postables, id) != nullptr;
    }

    Harness h{overrides()};
    platform::ProviderSubscription keepUploader;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
};

}  // namespace casepage
}  // namespace postable_fakes
