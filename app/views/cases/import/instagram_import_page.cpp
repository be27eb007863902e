#include "app/views/cases/import/instagram_import_page.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <fstream>

#include "app/providers/user/current_uid_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/import/instagram_import_service.h"
#include "app/services/import/isolate_instagram_export.h"
#include "app/utils/temporary_files.h"
#include "app/views/cases/import/imported_draft_banner.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_badge.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/widgets/quorvane/m_states.h"
#include "embedding/app/clients/file_selector_client.h"
#include "platform/image/display_decode.h"
#include "platform/image/image_jobs.h"
#include "platform/time/date_format.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

namespace {

constexpr int kTileThumb = 76;
constexpr int kTileDecodeWidth = 228;
constexpr int kRowThumb = 40;
constexpr int kRowDecodeWidth = 144;

std::string plural(std::size_t n, const std::string& word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

MButton* importButton(const std::string& label, const std::string& key, std::function<void()> onPressed,
                      MButtonVariant variant = MButtonVariant::primary, std::optional<std::string> icon = {},
                      bool large = false) {
    MButton::Params p;
    p.label = label;
    p.onPressed = std::move(onPressed);
    p.variant = variant;
    p.icon = std::move(icon);
    p.key = key;
    if (large) {
        p.size = MButtonSize::large;
        p.expand = true;
    }
    auto* b = Gtk::make_managed<MButton>(std::move(p));
    if (!key.empty()) a11y::setKey(*b, key);
    return b;
}

Gtk::Widget* importCard(Gtk::Widget* child, const std::string& key = {}) {
    auto* card = Gtk::make_managed<MCard>(MCard::Params{.child = child});
    if (!key.empty()) card->set_name(key);
    return card;
}

// The image scaled to cover a square of `side`, its middle kept.
Glib::RefPtr<Gdk::Pixbuf> coverSquare(const Glib::RefPtr<Gdk::Pixbuf>& image, int side) {
    const double scale = std::max(static_cast<double>(side) / image->get_width(),
                                  static_cast<double>(side) / image->get_height());
    const int w = std::max(side, static_cast<int>(image->get_width() * scale + 0.5));
    const int h = std::max(side, static_cast<int>(image->get_height() * scale + 0.5));
    auto scaled = image->scale_simple(w, h, Gdk::INTERP_BILINEAR);
    return Gdk::Pixbuf::create_subpixbuf(scaled, (w - side) / 2, (h - side) / 2, side, side);
}

Glib::RefPtr<Gdk::Pixbuf> pixbufOf(platform::image::RgbaImage image) {
    auto bytes = std::make_shared<platform::image::Bytes>(std::move(image.pixels));
    auto* data = bytes->data();
    auto pixbuf = Gdk::Pixbuf::create_from_data(data, Gdk::COLORSPACE_RGB, true, 8, image.width, image.height,
                                                image.width * 4, [bytes](const guint8*) {});
    // A copy that owns its pixels, so the shared buffer can go.
    return pixbuf->copy();
}

// A broken-image icon when the bytes did not decode, the not-supported one
// when there was nothing to decode.
Gtk::Widget* thumbnailWidget(const Glib::RefPtr<Gdk::Pixbuf>& image, bool loading, bool broken, int side) {
    auto* frame = Gtk::make_managed<Gtk::Box>();
    frame->get_style_context()->add_class("instagram-import-thumb");
    frame->set_size_request(side, side);
    if (image) {
        frame->pack_start(*Gtk::make_managed<Gtk::Image>(coverSquare(image, side)), Gtk::PACK_EXPAND_WIDGET);
    } else if (!loading) {
        auto* icon = Gtk::make_managed<MIcon>(broken ? "broken_image" : "image_not_supported", side / 3.0);
        frame->pack_start(*icon, Gtk::PACK_EXPAND_WIDGET);
    }
    return frame;
}

std::string postFacts(const InstagramExport& exported, const InstagramExportPost& post) {
    std::vector<std::string> facts{plural(exported.availableImages(post).size(), "photo")};
    if (post.takenAt) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(post.takenAt->time_since_epoch()).count();
        facts.push_back(platform::formatDateSkeleton(platform::DateTime::fromMicrosecondsSinceEpoch(us, false), "yMMM"));
    }
    if (post.videoCount > 0) facts.push_back(plural(static_cast<std::size_t>(post.videoCount), "video") + " skipped");
    if (const auto missing = exported.missingImageCount(post); missing > 0)
        facts.push_back(std::to_string(missing) + " in another ZIP");
    std::string out;
    for (const auto& f : facts) out += (out.empty() ? "" : " \xC2\xB7 ") + f;
    return out;
}

void recordImportEvent(const char* name) { SentryService::instance().captureUIEvent(name); }

}  // namespace

platform::Future<std::vector<std::string>> pickInstagramExportZips() {
    embedding::OpenFileOptions options;
    options.multiple = true;
    options.title = "Choose Instagram download";
    options.typeGroups.push_back({"Instagram download (ZIP)", {"zip"}, {"application/zip", "application/x-zip-compressed"}});
    embedding::FileSelectorClient client;
    return client.openFiles(options);
}

InstagramImportPage::Operations InstagramImportPage::Operations::defaults() {
    Operations o;
    o.choose = [] { return pickInstagramExportZips(); };
    o.open = [](std::vector<std::string> paths) -> platform::Future<std::shared_ptr<InstagramExport>> {
        auto opening = openInstagramExport(std::move(paths));
        std::shared_ptr<InstagramExport> opened = co_await std::move(opening);
        co_return opened;
    };
    o.build = [](std::shared_ptr<InstagramExport> exported, InstagramExportPost post, std::optional<std::string> label) {
        return draftFromInstagramPost(std::move(exported), std::move(post), std::move(label));
    };
    return o;
}

const platform::Provider<InstagramImportPage::Operations> instagramImportOperationsProvider(
    "instagramImportOperationsProvider", [](platform::Ref) { return InstagramImportPage::Operations::defaults(); });

std::string InstagramImportPage::problemText(InstagramExportProblem problem) {
    switch (problem) {
        case InstagramExportProblem::notInstagramExport:
            return "That file doesn't look like an Instagram download. Pick the ZIP file Instagram emailed you a link to.";
        case InstagramExportProblem::htmlFormat:
            return "This Instagram download is in HTML format. Request a new download and choose JSON as the format, "
                   "then pick that file.";
        case InstagramExportProblem::noPosts:
            return "No posts were found in this download. If Instagram split it into several ZIP files, pick all of "
                   "them together.";
        case InstagramExportProblem::unreadable:
            return "That file couldn't be opened as a ZIP. Download it from Instagram again and try once more.";
        case InstagramExportProblem::tooLarge:
            return "This download is larger than Quorvane can open, or part of it looks damaged. Request a new "
                   "download from Instagram with a shorter date range, then try again.";
        case InstagramExportProblem::tooManyEntries:
            return "This download has too many files to open. Request a new download from Instagram with only "
                   "Content ticked and a shorter date range.";
    }
    return {};
}

InstagramImportPage::InstagramImportPage(platform::ProviderContainer& container, Operations operations,
                                         std::function<void(std::optional<std::string>)> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), ops_(std::move(operations)),
      onClose_(std::move(onClose)), session_(temporaryFilesGeneration()) {
    a11y::setKey(*this, "instagram-import-page");
    auto* title = importPlainLabel("Import from Instagram", "instagram-import-title");
    title->set_margin_start(16);
    title->set_margin_top(12);
    title->set_margin_bottom(8);
    pack_start(*title, Gtk::PACK_SHRINK);
    content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
    if (auto drafts = platform::read(container_, caseImportDraftsProvider)) {
        const std::uint64_t id = drafts->addListener(lifetime_.guard([this] { redraw(); }));
        std::weak_ptr<CaseImportDrafts> weak = drafts;
        removeDraftsListener_ = [weak, id] {
            if (auto d = weak.lock()) d->removeListener(id);
        };
    }
    v2Watch_ = platform::listen(container_, instagramV2EnabledProvider,
                                lifetime_.guard([this](const bool*, const bool&) { redraw(); }));
    redraw();
    show_all();
}

InstagramImportPage::~InstagramImportPage() {
    closed_ = true;
    lifetime_.end();
    v2Watch_.close();
    if (removeDraftsListener_) removeDraftsListener_();
    // Drafts of a batch still being built were never added: their photos go.
    for (const CaseImportDraft& d : building_) deleteStagedImportFiles(d.files);
    closeExport();
    if (snackbar_) snackbar_->close();
}

void InstagramImportPage::closeExport() {
    if (export_) export_->close();
    export_.reset();
    thumbs_.clear();
    thumbOrder_.clear();
    ++exportGeneration_;
}

bool InstagramImportPage::sessionEnded() const { return temporaryFilesGeneration() != session_; }

void InstagramImportPage::endForSignOut() {
    for (const CaseImportDraft& d : building_) deleteStagedImportFiles(d.files);
    building_.clear();
    closeExport();
    selected_.clear();
    failed_.clear();
    digests_.clear();
    draftThumbs_.clear();
    busy_ = false;
    stage_ = Stage::intro;
    error_.reset();
    ended_ = true;
    redraw();
}

bool InstagramImportPage::v2() const { return platform::read(container_, instagramV2EnabledProvider); }

std::vector<CaseImportDraft> InstagramImportPage::waitingDrafts() const {
    std::vector<CaseImportDraft> out;
    if (auto drafts = platform::read(container_, caseImportDraftsProvider))
        for (auto& d : drafts->drafts())
            if (d.source == CaseImportSource::instagramExport) out.push_back(d);
    return out;
}

const InstagramExportPost* InstagramImportPage::postById(const std::string& id) const {
    if (!export_) return nullptr;
    for (const auto& p : export_->posts())
        if (p.id == id) return &p;
    return nullptr;
}

InstagramImportPage::PostState InstagramImportPage::stateOf(const InstagramExportPost& post) const {
    if (!v2()) return PostState::none;
    const std::string fingerprint = post.fingerprint();
    auto drafts = platform::read(container_, caseImportDraftsProvider);
    if (drafts && drafts->hasFingerprint(fingerprint)) return PostState::inDrafts;
    if (InstagramImportLedger::contains(digests_, fingerprint)) return PostState::imported;
    return PostState::none;
}

bool InstagramImportPage::importable(const InstagramExportPost& post) const {
    return export_ && !export_->availableImages(post).empty() && stateOf(post) == PostState::none;
}

// ---------------------------------------------------------------------------
// Drawing.

void InstagramImportPage::redraw() {
    if (closed_) return;
    if (!ended_ && sessionEnded()) {
        endForSignOut();
        return;
    }
    for (Gtk::Widget* w : content_->get_children()) platform::discardChild(*content_, *w);
    tiles_ = nullptr;
    draftsSlot_ = headerSlot_ = createSlot_ = nullptr;
    Gtk::Widget* body = nullptr;
    switch (stage_) {
        case Stage::intro: body = introContent(); break;
        case Stage::loading:
        case Stage::building: body = progressContent(); break;
        case Stage::posts: body = postsContent(); break;
    }
    content_->pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
    content_->show_all();
}

Gtk::Widget* InstagramImportPage::introContent() {
    auto alive = lifetime_.token();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_border_width(16);
    draftsSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->pack_start(*draftsSlot_, Gtk::PACK_SHRINK);
    fillDrafts();

    auto* how = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    how->pack_start(*Gtk::make_managed<MIcon>("folder_zip", 32), Gtk::PACK_SHRINK);
    how->pack_start(*importPlainLabel("From your Instagram download", "instagram-import-heading"), Gtk::PACK_SHRINK);
    how->pack_start(*importPlainLabel("Bring many posts over at once."), Gtk::PACK_SHRINK);
    const char* steps[] = {
        "In Instagram, open Settings, then Accounts Center.",
        "Go to Your information and permissions, then Download your information.",
        "Choose your Instagram account and \"Some of your information\", tick Content, and set the format to JSON.",
        ("When Instagram emails you that it is ready, download the ZIP file to this device and choose it here. A large "
         "download can come as several ZIP files: choose them all.")};
    for (int i = 0; i < 4; ++i) how->pack_start(*importPlainLabel(std::to_string(i + 1) + ". " + steps[i]), Gtk::PACK_SHRINK);
    if (error_) how->pack_start(*Gtk::make_managed<MInlineError>(*error_), Gtk::PACK_SHRINK);
    how->pack_start(*importButton("Choose Instagram download", kChooseKey,
                                  [this, alive] {
                                      if (alive) choose().ignore();
                                  },
                                  MButtonVariant::primary, std::string("folder_open"), true),
                    Gtk::PACK_SHRINK);
    column->pack_start(*importCard(how, "instagram-import-intro"), Gtk::PACK_SHRINK);

    auto info = [&](const std::string& title, const std::string& text) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        box->pack_start(*importPlainLabel(title, "instagram-import-heading"), Gtk::PACK_SHRINK);
        box->pack_start(*importPlainLabel(text), Gtk::PACK_SHRINK);
        column->pack_start(*importCard(box), Gtk::PACK_SHRINK);
    };
    info("One post at a time",
         "Use your original photos: on Create Case, tap Add photos and pick them from your library. You can select "
         "several at once.");
    info("Why not paste a link?",
         "Instagram only lets apps it has approved read a post from its link, and a shared Instagram link does not "
         "include the photo. Signing in with Instagram for Business and Creator accounts is planned.");
    auto* privacy = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    privacy->pack_start(*Gtk::make_managed<MIcon>("lock", 18), Gtk::PACK_SHRINK);
    privacy->pack_start(*importPlainLabel("Photos and captions stay on this device until you create each case. Instagram "
                                    "captions often name or tag patients: you will review each caption and confirm "
                                    "every photo is de-identified before anything is posted.",
                                    "instagram-import-muted"),
                        Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(*privacy, Gtk::PACK_SHRINK);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*Gtk::make_managed<MPageWidth>(840, column));
    return scroller;
}

Gtk::Widget* InstagramImportPage::progressContent() {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    const bool loading = stage_ == Stage::loading;
    const std::string title = loading ? "Reading your Instagram download"
                                      : "Preparing drafts (" + std::to_string(done_) + " of " + std::to_string(total_) + ")";
    box->pack_start(*importPlainLabel(title, "instagram-import-heading"), Gtk::PACK_SHRINK);
    auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
    if (loading || total_ == 0)
        bar->pulse();
    else
        bar->set_fraction(static_cast<double>(done_) / total_);
    box->pack_start(*bar, Gtk::PACK_SHRINK);
    const std::string note = loading ? "A large download can take a minute. Keep Quorvane open until your posts appear."
                                     : "Each photo is resized and checked the same way as a photo picked from your "
                                       "library.";
    box->pack_start(*importPlainLabel(note, "instagram-import-muted"), Gtk::PACK_SHRINK);
    auto* card = importCard(box, "instagram-import-progress");
    a11y::setRole(*card, ATK_ROLE_PANEL);
    a11y::setName(*card, title);
    a11y::setLiveRegion(*card);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->set_border_width(16);
    column->pack_start(*card, Gtk::PACK_SHRINK);
    return Gtk::make_managed<MPageWidth>(840, column);
}

Gtk::Widget* InstagramImportPage::draftsSection() {
    auto alive = lifetime_.token();
    const auto drafts = waitingDrafts();
    auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    section->set_name("instagram-import-drafts");
    section->pack_start(*Gtk::make_managed<MSectionHeader>("Drafts to review (" + std::to_string(drafts.size()) + ")",
                                                           std::nullopt, EdgeInsets::all(0)),
                        Gtk::PACK_SHRINK);
    section->pack_start(*importPlainLabel("Open a draft to review its photos and caption, then create the case."),
                        Gtk::PACK_SHRINK);
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    bool first = true;
    for (const CaseImportDraft& d : drafts) {
        if (!first) rows->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        first = false;
        const std::string path = d.files.empty() ? std::string() : d.files.front().path;
        auto& thumb = draftThumbs_[path];
        if (thumb.loading && !thumb.image && !thumb.broken && !path.empty() && thumb.bytes == 0) {
            thumb.bytes = 1;  // asked for
            [](InstagramImportPage* page, platform::WidgetLifetime::Token alive, std::string path) -> platform::Future<void> {
                auto decoding = platform::image::imagingPool().run([path] {
                    std::ifstream in(path, std::ios::binary);
                    platform::image::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                    return platform::image::decodeForDisplay(bytes, kRowDecodeWidth);
                });
                std::optional<platform::image::RgbaImage> image;
                try {
                    image = co_await std::move(decoding);
                } catch (...) {
                    image.reset();
                }
                if (!alive) co_return;
                auto& t = page->draftThumbs_[path];
                t.loading = false;
                if (image)
                    t.image = pixbufOf(std::move(*image));
                else
                    t.broken = true;
                page->fillDrafts();
            }(this, alive, path).ignore();
        }
        auto* leading = thumb.image || !thumb.loading ? thumbnailWidget(thumb.image, false, true, kRowThumb)
                                                      : thumbnailWidget({}, true, false, kRowThumb);
        auto* trailing = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        MIconButton::Params discard;
        discard.icon = "delete_outline";
        discard.tooltip = "Discard draft";
        const std::string id = d.id;
        discard.onPressed = [this, alive, id] {
            if (alive) discardDraft(id);
        };
        auto* discardButton = Gtk::make_managed<MIconButton>(std::move(discard));
        a11y::setKey(*discardButton, discardKey(id));
        a11y::setName(*discardButton, "Discard draft");
        trailing->pack_start(*discardButton, Gtk::PACK_SHRINK);
        trailing->pack_start(*importButton("Open", openKey(id), [this, alive, id] {
            if (alive) openDraft(id);
        }, MButtonVariant::secondary), Gtk::PACK_SHRINK);
        auto* row = Gtk::make_managed<MListRow>(MListRow::Params{.title = d.label.value_or("Instagram post"),
                                                                 .subtitle = plural(d.files.size(), "photo"),
                                                                 .leading = leading,
                                                                 .trailing = trailing});
        row->set_name("instagram-import-draft-" + id);
        rows->pack_start(*row, Gtk::PACK_SHRINK);
    }
    section->pack_start(*importCard(rows), Gtk::PACK_SHRINK);
    return section;
}

Gtk::Widget* InstagramImportPage::postsContent() {
    auto alive = lifetime_.token();
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_border_width(16);
    draftsSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->pack_start(*draftsSlot_, Gtk::PACK_SHRINK);
    fillDrafts();
    headerSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->pack_start(*headerSlot_, Gtk::PACK_SHRINK);
    auto* privacy = importPlainLabel("Photos and captions stay on this device until you create each case. Instagram captions "
                               "often name or tag patients: you will review each caption and confirm every photo is "
                               "de-identified before anything is posted.",
                               "instagram-import-muted");
    column->pack_start(*privacy, Gtk::PACK_SHRINK);
    if (!failed_.empty()) {
        auto* error = Gtk::make_managed<MInlineError>(plural(failed_.size(), "post") + " could not be read.",
                                                      [this, alive] {
                                                          if (alive) retryFailed();
                                                      });
        error->set_name("instagram-import-failed");
        column->pack_start(*error, Gtk::PACK_SHRINK);
    }
    column->pack_start(*importButton("Choose a different download", "instagram-import-choose-other",
                                     [this, alive] {
                                         if (alive) choose().ignore();
                                     },
                                     MButtonVariant::secondary, std::string("swap_horiz")),
                       Gtk::PACK_SHRINK);

    platform::VirtualList::RowBuilder builder;
    builder.typeOf = [](const std::string&) { return 0; };
    builder.create = [](int) -> Gtk::Widget* { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL); };
    builder.bind = [this](Gtk::Widget& row, const std::string& key) { bindTile(row, key); };
    builder.estimatedHeight = [](int) { return 108.0; };
    builder.accessibleName = [this](const std::string& key) {
        const InstagramExportPost* p = postById(key);
        return p ? (p->caption.empty() ? std::string("No caption") : p->caption) : std::string();
    };
    platform::VirtualList::Options options;
    options.inPageScroll = true;
    options.accessibleName = "Posts";
    tiles_ = platform::VirtualList::create(std::move(builder), options);
    column->pack_start(tiles_->widget(), Gtk::PACK_SHRINK);
    std::vector<std::string> keys;
    if (export_)
        for (const auto& p : export_->posts()) keys.push_back(p.id);
    tiles_->setKeys(std::move(keys));

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*Gtk::make_managed<MPageWidth>(840, column));
    page->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    createSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    bottom->set_border_width(16);
    bottom->pack_start(*createSlot_, Gtk::PACK_SHRINK);
    fillSelectionControls();
    page->pack_start(*Gtk::make_managed<MPageWidth>(840, bottom), Gtk::PACK_SHRINK);
    return page;
}

void InstagramImportPage::fillSelectionControls() {
    if (!headerSlot_ || !createSlot_) return;
    auto alive = lifetime_.token();
    for (Gtk::Box* slot : {headerSlot_, createSlot_})
        for (Gtk::Widget* w : slot->get_children()) platform::discardChild(*slot, *w);
    const std::size_t count = export_ ? export_->posts().size() : 0;
    MButton::Params selectAll;
    selectAll.label = selected_.empty() ? "Select all" : "Clear";
    selectAll.onPressed = [this, alive] {
        if (alive) this->selectAll();
    };
    selectAll.variant = MButtonVariant::tertiary;
    selectAll.key = kSelectAllKey;
    headerSlot_->pack_start(
        *Gtk::make_managed<MSectionHeader>(plural(count, "post") + " with photos", selectAll, EdgeInsets::all(0)),
        Gtk::PACK_SHRINK);
    const std::string createLabel =
        selected_.empty() ? "Select posts to import" : "Create " + plural(selected_.size(), "draft");
    auto* create = importButton(createLabel, kCreateKey,
                                selected_.empty() ? std::function<void()>()
                                                  : std::function<void()>([this, alive] {
                                                        if (alive) createDrafts();
                                                    }),
                                MButtonVariant::primary, std::nullopt, true);
    createSlot_->pack_start(*create, Gtk::PACK_SHRINK);
    headerSlot_->show_all();
    createSlot_->show_all();
}

void InstagramImportPage::refreshSelection(const std::vector<std::string>& changed) {
    if (stage_ != Stage::posts) return;
    fillSelectionControls();
    if (tiles_)
        for (const std::string& id : changed) tiles_->update(id);
}

void InstagramImportPage::fillDrafts() {
    if (!draftsSlot_) return;
    for (Gtk::Widget* w : draftsSlot_->get_children()) platform::discardChild(*draftsSlot_, *w);
    if (!waitingDrafts().empty()) draftsSlot_->pack_start(*draftsSection(), Gtk::PACK_SHRINK);
    draftsSlot_->show_all();
}

void InstagramImportPage::bindTile(Gtk::Widget& row, const std::string& postId) {
    auto* box = dynamic_cast<Gtk::Box*>(&row);
    if (!box) return;
    for (Gtk::Widget* w : box->get_children()) platform::discardChild(*box, *w);
    const InstagramExportPost* post = postById(postId);
    if (!post) return;
    box->pack_start(*postTile(*post), Gtk::PACK_SHRINK);
    box->set_margin_bottom(8);
    box->show_all();
}

Gtk::Widget* InstagramImportPage::postTile(const InstagramExportPost& post) {
    auto alive = lifetime_.token();
    const bool hasImage = !export_->availableImages(post).empty();
    const PostState state = stateOf(post);
    const bool isSelected = selected_.count(post.id) > 0;
    const Thumbnail& thumb = thumbFor(post);

    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    line->pack_start(*thumbnailWidget(thumb.image, thumb.loading, thumb.broken, kTileThumb),
                     Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* caption = importPlainLabel(post.caption.empty() ? "No caption" : post.caption,
                               post.caption.empty() ? "instagram-import-no-caption" : nullptr);
    caption->set_lines(3);
    caption->set_ellipsize(Pango::ELLIPSIZE_END);
    text->pack_start(*caption, Gtk::PACK_SHRINK);
    text->pack_start(*importPlainLabel(postFacts(*export_, post), "instagram-import-muted"), Gtk::PACK_SHRINK);
    auto* badges = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    if (state == PostState::imported)
        badges->pack_start(*Gtk::make_managed<MBadge>(MBadge::Params{.label = "Imported", .tone = MBadgeTone::success,
                                                                     .icon = std::string("check")}),
                           Gtk::PACK_SHRINK);
    if (state == PostState::inDrafts)
        badges->pack_start(*Gtk::make_managed<MBadge>(MBadge::Params{.label = "In drafts", .tone = MBadgeTone::primary}),
                           Gtk::PACK_SHRINK);
    if (failed_.count(post.id))
        badges->pack_start(*Gtk::make_managed<MBadge>(MBadge::Params{.label = "Unreadable", .tone = MBadgeTone::error}),
                           Gtk::PACK_SHRINK);
    if (post.archived)
        badges->pack_start(*Gtk::make_managed<MBadge>(MBadge::Params{.label = "Archived"}), Gtk::PACK_SHRINK);
    if (post.images.size() >= 2 && export_->availableImages(post).size() >= 2)
        badges->pack_start(*Gtk::make_managed<MBadge>(MBadge::Params{.label = "Carousel",
                                                                     .icon = std::string("collections")}),
                           Gtk::PACK_SHRINK);
    text->pack_start(*badges, Gtk::PACK_SHRINK);
    line->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    auto* check = Gtk::make_managed<Gtk::CheckButton>();
    check->set_active(isSelected);
    check->set_sensitive(hasImage && state != PostState::inDrafts);
    check->set_valign(Gtk::ALIGN_CENTER);
    check->set_name("instagram-import-check-" + post.id);
    a11y::setName(*check, "Select post: " + (post.caption.empty() ? std::string("No caption") : post.caption));
    const std::string id = post.id;
    check->signal_clicked().connect([this, alive, id, check] {
        if (!alive) return;
        // The tile's state is the page's; the box follows it after a redraw.
        const bool shown = check->get_active();
        if (shown == (selected_.count(id) > 0)) return;
        toggle(id);
    });
    line->pack_start(*check, Gtk::PACK_SHRINK);

    MCard::Params p;
    p.child = line;
    p.padding = EdgeInsets::all(12);
    p.tone = isSelected ? MCardTone::selected : MCardTone::surface;
    if (hasImage)
        p.onTap = [this, alive, id] {
            if (alive) toggle(id);
        };
    p.semanticLabel = (isSelected ? "Selected post: " : "Post: ") +
                      (post.caption.empty() ? std::string("No caption") : post.caption);
    auto* card = Gtk::make_managed<MCard>(std::move(p));
    a11y::setKey(*card, postTileKey(post.id));
    if (!hasImage) card->set_opacity(0.55);
    return card;
}

// ---------------------------------------------------------------------------
// Thumbnails.

const InstagramImportPage::Thumbnail& InstagramImportPage::thumbFor(const InstagramExportPost& post) {
    auto it = thumbs_.find(post.id);
    if (it != thumbs_.end()) {
        thumbOrder_.remove(post.id);
        thumbOrder_.push_back(post.id);
        return it->second;
    }
    Thumbnail& t = thumbs_[post.id];
    thumbOrder_.push_back(post.id);
    const auto images = export_->availableImages(post);
    if (images.empty()) {
        t.loading = false;
        t.missing = true;
    } else {
        loadThumb(post.id, images.front()).ignore();
    }
    dropThumbsOverBounds();
    return thumbs_[post.id];
}

void InstagramImportPage::dropThumbsOverBounds() {
    auto total = [this] {
        std::size_t bytes = 0;
        for (const auto& [id, t] : thumbs_) bytes += t.bytes;
        return bytes;
    };
    while (thumbs_.size() > 1 && (thumbs_.size() > kMaxThumbnails || total() > kMaxThumbnailBytes)) {
        thumbs_.erase(thumbOrder_.front());
        thumbOrder_.pop_front();
    }
}

platform::Future<void> InstagramImportPage::loadThumb(std::string postId, std::string entry) {
    auto alive = lifetime_.token();
    const std::uint64_t generation = exportGeneration_;
    std::shared_ptr<InstagramExport> exported = export_;
    auto reading = exported->readOrNone(entry);
    std::optional<InstagramBytes> bytes = co_await std::move(reading);
    if (!alive || generation != exportGeneration_) co_return;
    std::optional<platform::image::RgbaImage> decoded;
    const bool read = bytes && !bytes->empty();
    if (read) {
        // Only the decoded thumbnail is kept, never the entry's bytes.
        auto decoding = platform::image::imagingPool().run([bytes = std::move(*bytes)] {
            return platform::image::decodeForDisplay(bytes, kTileDecodeWidth);
        });
        try {
            decoded = co_await std::move(decoding);
        } catch (...) {
            decoded.reset();
        }
        if (!alive || generation != exportGeneration_) co_return;
    }
    auto it = thumbs_.find(postId);
    if (it == thumbs_.end()) co_return;
    Thumbnail& t = it->second;
    t.loading = false;
    if (!read) {
        t.missing = true;
    } else if (!decoded) {
        t.broken = true;
    } else {
        t.image = pixbufOf(std::move(*decoded));
        t.bytes = static_cast<std::size_t>(t.image->get_width()) * t.image->get_height() * 4;
    }
    dropThumbsOverBounds();
    // Not from inside the bind that asked for it.
    platform::EventLoop::current().post(lifetime_.guard([this, postId] {
        if (tiles_ && stage_ == Stage::posts && thumbs_.count(postId)) tiles_->update(postId);
    }));
}

// ---------------------------------------------------------------------------
// What the controls do.

platform::Future<void> InstagramImportPage::choose() {
    if (busy_ || sessionEnded()) co_return;
    busy_ = true;
    auto alive = lifetime_.token();
    error_.reset();
    if (stage_ == Stage::intro) redraw();
    std::vector<std::string> paths;
    try {
        auto picking = ops_.choose();
        paths = co_await std::move(picking);
    } catch (...) {
        if (!alive) co_return;
        busy_ = false;
        error_ = "Couldn't open the file picker. Try again.";
        redraw();
        co_return;
    }
    if (!alive) co_return;
    if (paths.empty()) {
        busy_ = false;
        redraw();
        co_return;
    }
    stage_ = Stage::loading;
    redraw();
    std::shared_ptr<InstagramExport> opened;
    std::optional<std::string> problem;
    try {
        auto opening = ops_.open(std::move(paths));
        opened = co_await std::move(opening);
    } catch (const InstagramExportException& e) {
        problem = problemText(e.problem);
    } catch (...) {
        problem = problemText(InstagramExportProblem::unreadable);
    }
    if (!alive || sessionEnded()) {
        if (opened) opened->close();
        if (alive) endForSignOut();
        co_return;
    }
    busy_ = false;
    if (problem || !opened) {
        // The download open before stays open until another opens or the page goes.
        stage_ = Stage::intro;
        error_ = problem.value_or(problemText(InstagramExportProblem::unreadable));
        redraw();
        co_return;
    }
    closeExport();
    digests_.clear();
    if (v2()) {
        const std::string member = platform::read(container_, currentUIDProvider).value_or("");
        if (auto ledger = platform::read(container_, instagramImportLedgerProvider)) digests_ = ledger->read(member);
    }
    export_ = std::move(opened);
    selected_.clear();
    failed_.clear();
    stage_ = Stage::posts;
    recordImportEvent("InstagramExportOpened");
    redraw();
}

void InstagramImportPage::toggle(const std::string& postId) {
    const InstagramExportPost* post = postById(postId);
    if (!post || export_->availableImages(*post).empty()) return;
    if (stateOf(*post) == PostState::inDrafts) {
        showSnackbar("This post is already waiting in your drafts.", false);
        refreshSelection({postId});
        return;
    }
    if (selected_.erase(postId) == 0) {
        if (selected_.size() >= kMaxSelected) {
            showSnackbar("You can import up to 30 posts at a time. Create those cases, then import more.", false);
            refreshSelection({postId});
            return;
        }
        selected_.insert(postId);
    }
    refreshSelection({postId});
}

void InstagramImportPage::selectAll() {
    if (!export_) return;
    std::vector<std::string> changed(selected_.begin(), selected_.end());
    if (!selected_.empty()) {
        selected_.clear();
    } else {
        for (const auto& p : export_->posts()) {
            if (selected_.size() >= kMaxSelected) break;
            if (importable(p)) {
                selected_.insert(p.id);
                changed.push_back(p.id);
            }
        }
    }
    refreshSelection(changed);
}

void InstagramImportPage::createDrafts() {
    if (!export_ || selected_.empty() || busy_) return;
    std::vector<InstagramExportPost> posts;
    for (const auto& p : export_->posts())
        if (selected_.count(p.id)) posts.push_back(p);
    build(std::move(posts)).ignore();
}

void InstagramImportPage::retryFailed() {
    if (closed_ || !export_ || failed_.empty() || stage_ != Stage::posts || busy_) return;
    std::vector<InstagramExportPost> posts;
    for (const auto& p : export_->posts())
        if (failed_.count(p.id)) posts.push_back(p);
    build(std::move(posts)).ignore();
}

platform::Future<void> InstagramImportPage::build(std::vector<InstagramExportPost> posts) {
    auto alive = lifetime_.token();
    busy_ = true;
    stage_ = Stage::building;
    done_ = 0;
    total_ = static_cast<int>(posts.size());
    if (snackbar_) snackbar_->close();
    redraw();
    std::shared_ptr<InstagramExport> exported = export_;
    std::set<std::string> failed;
    building_.clear();
    for (std::size_t i = 0; i < posts.size(); ++i) {
        std::optional<CaseImportDraft> draft;
        try {
            auto building = ops_.build(exported, posts[i],
                                       "Instagram post " + std::to_string(i + 1) + " of " + std::to_string(total_));
            draft = co_await std::move(building);
        } catch (...) {
            draft.reset();
        }
        if (!alive || sessionEnded()) {
            // The page or the member went: this draft's photos go with the batch's.
            if (draft) deleteStagedImportFiles(draft->files);
            if (alive) endForSignOut();
            co_return;
        }
        if (draft)
            building_.push_back(std::move(*draft));
        else
            failed.insert(posts[i].id);
        done_ = static_cast<int>(i) + 1;
        redraw();
    }
    std::vector<CaseImportDraft> kept = std::move(building_);
    building_.clear();
    const std::size_t ready = kept.size();
    if (auto drafts = platform::read(container_, caseImportDraftsProvider)) drafts->addAll(std::move(kept));
    recordImportEvent("InstagramDraftsCreated");
    busy_ = false;
    selected_.clear();
    failed_ = failed;
    stage_ = Stage::posts;
    redraw();
    if (!failed.empty()) {
        showSnackbar(std::to_string(ready) + " ready, " + std::to_string(failed.size()) + " could not be read.", true,
                     [this, alive] {
                         if (alive) retryFailed();
                     });
    } else {
        showSnackbar(plural(ready, "draft") + " ready. Open one to review it and create the case.", false);
    }
}

void InstagramImportPage::openDraft(const std::string& draftId) {
    if (closed_) return;
    if (snackbar_) snackbar_->close();
    if (onClose_) onClose_(draftId);
}

void InstagramImportPage::discardDraft(const std::string& draftId) {
    if (auto drafts = platform::read(container_, caseImportDraftsProvider)) drafts->remove(draftId);
}

void InstagramImportPage::showSnackbar(const std::string& text, bool persistent, std::function<void()> retry) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    if (!host) host = platform::SnackbarHost::root();
    if (!host) return;
    platform::SnackbarOptions o;
    o.message = text;
    o.duration = std::chrono::seconds(4);
    o.persistent = persistent;
    if (retry) {
        o.actionLabel = "Retry";
        o.onAction = std::move(retry);
    }
    snackbar_ = host->showSnackbar(std::move(o));
}

}  // namespace quorvane
