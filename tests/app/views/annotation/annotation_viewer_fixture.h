#pragma once
// The case photo viewer in a window with a navigator, an overlay host (its
// dialogs) and a snackbar host, over the real comments controller on a
// scripted comment store and photo service: each call is recorded, and the
// test says what the next create, upload and delete answer.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"
#include "app/models/cases/phi_refusal.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/services/image/photo_disk_cache.h"
#include "app/views/annotation/annotation_view.h"
#include "app/config/theme/theme_style.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/providers/photo/fake_photo_gallery.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/image/image_fixtures.h"

namespace quorvane::viewertest {

class ScriptedComments : public CommentRepository {
public:
    platform::Future<std::vector<Comment>> getCommentsByPost(std::string, std::optional<int>,
                                                             std::optional<int>) override {
        return platform::makeReadyFuture(std::vector<Comment>{});
    }
    platform::Future<bool> createComment(Comment comment) override {
        created.push_back(comment);
        if (refusal) return platform::Future<bool>::failed(std::make_exception_ptr(*refusal));
        return platform::makeReadyFuture(createAnswer);
    }
    platform::Future<bool> deleteComment(std::string id) override {
        deleted.push_back(id);
        return platform::makeReadyFuture(deleteAnswer);
    }
    platform::Future<std::map<std::string, int>> getCommentCountsBatch(std::vector<std::string>) override {
        return platform::makeReadyFuture(std::map<std::string, int>{});
    }

    std::vector<Comment> created;
    std::vector<std::string> deleted;
    bool createAnswer = true;
    bool deleteAnswer = true;
    std::optional<PhiRefusal> refusal;
};

// Uploads answer from `uploadAnswers` in turn (stored when the list runs out).
class UploadingGallery : public testing::ScriptedPhotoGallery {
public:
    platform::Future<std::optional<PhotoModel>> uploadPhoto(PhotoModel photo, std::optional<std::string>) override {
        uploads.push_back(photo);
        bool stores = true;
        if (!uploadAnswers.empty()) {
            stores = uploadAnswers.front();
            uploadAnswers.erase(uploadAnswers.begin());
        }
        if (!stores) return platform::makeReadyFuture(std::optional<PhotoModel>());
        PhotoModel kept = photo;
        kept.body.reset();
        return platform::makeReadyFuture(std::optional<PhotoModel>(kept));
    }
    std::vector<PhotoModel> uploads;
    std::vector<bool> uploadAnswers;
};

inline bool isPng(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

class AnnotationViewerTest : public ::testing::Test {
protected:
    static constexpr const char* kMember = "11111111-0000-4000-8000-000000000001";
    static constexpr const char* kOwner = "11111111-0000-4000-8000-000000000002";
    static constexpr const char* kCase = "22222222-0000-4000-8000-000000000001";

    void SetUp() override {
        viewtest::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
        char tmpl[] = "/tmp/qv-photo-viewer-XXXXXX";
        dir = mkdtemp(tmpl);
        storage.server().Get(R"(/bucket/(\w+)\.jpg)", [this](const httplib::Request& req, httplib::Response& res) {
            if (std::string(req.matches[1]) == "gone") {
                res.status = 404;
                return;
            }
            res.set_header("Cache-Control", "private, max-age=3600");
            res.set_content(std::string(served.begin(), served.end()), "image/jpeg");
        });
        storage.server().Get(R"(/photos/(.+))", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        storage.start();
    }
    void TearDown() override {
        window.reset();
        router.reset();
        container.reset();
        viewtest::settle(loop);
        storage.stop();
        std::filesystem::remove_all(dir);
    }
    // A stored photo with only a signed original on loopback storage (no
    // expiry in its query): the decoder has no bytes for it.
    PhotoModel stored(int i, const std::string& object) {
        PhotoModel p;
        p.id = "44444444-0000-4000-8000-00000000000" + std::to_string(i);
        p.parentId = kCase;
        p.signedUrl = storage.url("/bucket/" + object + ".jpg");
        p.originalUrl = p.signedUrl;
        p.mediumUrl = p.signedUrl;
        return p;
    }

    PhotoModel photo(int i) {
        PhotoModel p;
        p.id = "33333333-0000-4000-8000-00000000000" + std::to_string(i);
        p.parentId = kCase;
        p.displayOrder = i;
        p.body = testing::splitJpeg(320 + 16 * i, 240);
        return p;
    }
    std::vector<PhotoModel> photos(int n) {
        std::vector<PhotoModel> out;
        for (int i = 0; i < n; ++i) out.push_back(photo(i));
        return out;
    }

    // The viewer over a home page, as the case images view pushes it.
    AnnotationView& openViewer(std::vector<PhotoModel> shown, int index, bool memberKnown = true) {
        platform::ProviderContainer::Options o;
        ApiConfig api;
        // Not the storage host: the member's API is elsewhere.
        api.apiBaseUrl = "http://127.0.0.1:9";
        api.oauthClientId = "11111111-2222-3333-4444-555555555555";
        o.overrides.push_back(apiConfigProvider.overrideWithValue(api));
        o.overrides.push_back(photoDiskCacheProvider.overrideWith([root = dir + "/quorvane"](platform::Ref) {
            return std::make_shared<PhotoDiskCache>(PhotoDiskCacheSettings{.root = root});
        }));
        o.overrides.push_back(commentRepositoryProvider.overrideWithValue(std::static_pointer_cast<CommentRepository>(comments)));
        o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(std::static_pointer_cast<GalleryRepository>(gallery)));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(std::string(memberKnown ? kMember : "")));
        o.overrides.push_back(currentUIDProvider.overrideWithValue(
            memberKnown ? std::optional<std::string>(kMember) : std::optional<std::string>()));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        platform::RouterConfig cfg;
        cfg.routes = {platform::GoRoute{
            .path = "/", .builder = [this](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                home = Gtk::make_managed<Gtk::Label>("Case page");
                home->set_name("home-page");
                return home;
            }}};
        router = platform::Router::create(cfg);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 760);
        host = Gtk::make_managed<platform::SnackbarHost>();
        overlay = Gtk::make_managed<platform::OverlayHost>();
        window->add(*host);
        host->add(*overlay);
        overlay->add(*platform::createNavigator(router));
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
        EXPECT_TRUE(viewtest::runUntil(loop, [&] { return home != nullptr && home->get_mapped(); }));
        openCasePhotoViewer(*home, kCase, kOwner, std::move(shown), index);
        EXPECT_TRUE(viewtest::runUntil(loop, [&] {
            auto* v = viewer();
            return v && v->get_mapped() && !v->loadingShown();
        }));
        return *viewer();
    }
    AnnotationView* viewer() {
        auto all = viewtest::findAll(window.get(), "annotation-view");
        return all.empty() ? nullptr : dynamic_cast<AnnotationView*>(all.front());
    }
    template <class W = Gtk::Widget>
    W* find(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : dynamic_cast<W*>(all.front());
    }
    template <class P>
    bool until(P done) {
        return viewtest::runUntil(loop, done);
    }
    void settle() { viewtest::settle(loop); }
    // Light, then dark ("<name>-dark"), for a person to look at.
    void shot(const std::string& name) { viewtest::shotLightAndDark(*window, loop, name); }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer storage;
    std::string dir;
    std::vector<std::uint8_t> served = testing::splitJpeg(300, 200);
    std::shared_ptr<ScriptedComments> comments = std::make_shared<ScriptedComments>();
    std::shared_ptr<UploadingGallery> gallery = std::make_shared<UploadingGallery>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* host = nullptr;
    platform::OverlayHost* overlay = nullptr;
    Gtk::Widget* home = nullptr;
};

}  // namespace quorvane::viewertest
