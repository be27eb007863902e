#pragma once
// Instagram posts into case drafts: how to ask Instagram for the download,
// choosing its ZIP files, the posts with their states, a selection of at
// most 30 built into drafts one post at a time, and the drafts waiting. The
// page is pushed by Create Case and closes with the opened draft's id.
#include <gtkmm/box.h>
#include <gdkmm/pixbuf.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/services/import/case_import_drafts.h"
#include "app/services/import/instagram_export.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/providers.h"

namespace platform {
class SnackbarController;
class VirtualList;
}  // namespace platform

namespace quorvane {

// The desktop's open dialog for one or more files of the group "Instagram
// download (ZIP)"; empty when the member cancels.
platform::Future<std::vector<std::string>> pickInstagramExportZips();

class InstagramImportPage : public Gtk::Box {
public:
    struct Operations {
        std::function<platform::Future<std::vector<std::string>>()> choose;
        std::function<platform::Future<std::shared_ptr<InstagramExport>>(std::vector<std::string>)> open;
        std::function<platform::Future<std::optional<CaseImportDraft>>(
            std::shared_ptr<InstagramExport>, InstagramExportPost, std::optional<std::string>)>
            build;
        // The download's worker, the draft builder and the desktop's dialog.
        static Operations defaults();
    };
    enum class Stage { intro, loading, posts, building };

    static constexpr std::size_t kMaxSelected = 30;
    static constexpr std::size_t kMaxThumbnails = 80;
    static constexpr std::size_t kMaxThumbnailBytes = 24u << 20;
    static constexpr const char* kChooseKey = "instagram-import-choose-zip";
    static constexpr const char* kSelectAllKey = "instagram-import-select-all";
    static constexpr const char* kCreateKey = "instagram-import-create-drafts";
    static std::string postTileKey(const std::string& postId) { return "instagram-import-post-" + postId; }
    static std::string openKey(const std::string& draftId) { return "instagram-import-open-" + draftId; }
    static std::string discardKey(const std::string& draftId) { return "instagram-import-discard-" + draftId; }
    // The member-facing text of each problem.
    static std::string problemText(InstagramExportProblem problem);

    // `onClose` gets the opened draft's id, or none when the member goes back.
    InstagramImportPage(platform::ProviderContainer& container, Operations operations,
                        std::function<void(std::optional<std::string>)> onClose);
    ~InstagramImportPage() override;

    Stage stage() const { return stage_; }
    const std::optional<std::string>& errorText() const { return error_; }
    const std::set<std::string>& selected() const { return selected_; }
    const std::set<std::string>& failed() const { return failed_; }
    std::size_t thumbnailsHeld() const { return thumbs_.size(); }

    // What the controls do, by post or draft id.
    platform::Future<void> choose();
    void toggle(const std::string& postId);
    void selectAll();
    void createDrafts();
    void retryFailed();
    void openDraft(const std::string& draftId);
    void discardDraft(const std::string& draftId);

private:
    enum class PostState { none, inDrafts, imported };
    struct Thumbnail {
        bool loading = true;
        Glib::RefPtr<Gdk::Pixbuf> image;
        // Loading ended with nothing (no image, read failed) or bytes that do not decode.
        bool missing = false;
        bool broken = false;
        std::size_t bytes = 0;
    };

    void redraw();
    Gtk::Widget* introContent();
    Gtk::Widget* progressContent();
    Gtk::Widget* postsContent();
    Gtk::Widget* draftsSection();
    Gtk::Widget* postTile(const InstagramExportPost& post);
    void bindTile(Gtk::Widget& row, const std::string& postId);
    void fillSelectionControls();
    void fillDrafts();
    void refreshSelection(const std::vector<std::string>& changed);
    const InstagramExportPost* postById(const std::string& id) const;
    std::vector<CaseImportDraft> waitingDrafts() const;
    PostState stateOf(const InstagramExportPost& post) const;
    bool importable(const InstagramExportPost& post) const;
    bool v2() const;
    const Thumbnail& thumbFor(const InstagramExportPost& post);
    platform::Future<void> loadThumb(std::string postId, std::string entry);
    void dropThumbsOverBounds();
    platform::Future<void> build(std::vector<InstagramExportPost> posts);
    void showSnackbar(const std::string& text, bool persistent, std::function<void()> retry = nullptr);
    void closeExport();
    // The member signed out since the page opened: nothing more of theirs is shown or added.
    bool sessionEnded() const;
    void endForSignOut();

    platform::ProviderContainer& container_;
    Operations ops_;
    std::function<void(std::optional<std::string>)> onClose_;
    Stage stage_ = Stage::intro;
    std::optional<std::string> error_;
    std::shared_ptr<InstagramExport> export_;
    std::set<std::string> selected_;
    int done_ = 0;
    int total_ = 0;
    std::set<std::string> failed_;
    std::set<std::string> digests_;
    // Decoded thumbnails, most recent last.
    std::list<std::string> thumbOrder_;
    std::map<std::string, Thumbnail> thumbs_;
    std::uint64_t exportGeneration_ = 0;
    // Thumbnails of the drafts' first files, by path.
    std::map<std::string, Thumbnail> draftThumbs_;
    // What the batch being built staged so far: removed if the page goes first.
    std::vector<CaseImportDraft> building_;
    bool busy_ = false;
    bool closed_ = false;
    std::uint64_t session_ = 0;
    bool ended_ = false;
    std::shared_ptr<platform::SnackbarController> snackbar_;
    Gtk::Box* content_ = nullptr;
    Gtk::Box* draftsSlot_ = nullptr;
    Gtk::Box* headerSlot_ = nullptr;
    Gtk::Box* createSlot_ = nullptr;
    platform::VirtualList* tiles_ = nullptr;
    platform::ProviderSubscription draftsWatch_;
    platform::ProviderSubscription v2Watch_;
    std::function<void()> removeDraftsListener_;
    platform::WidgetLifetime lifetime_;
};

// The operations the page is built with (the defaults; tests answer them).
extern const platform::Provider<InstagramImportPage::Operations> instagramImportOperationsProvider;

}  // namespace quorvane
