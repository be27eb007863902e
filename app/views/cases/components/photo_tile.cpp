#include "app/views/cases/components/photo_tile.h"

#include <atk/atk.h>
#include <gtkmm/image.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/repositories/cdt/cdt_providers.h"
#include "app/utils/semantic_labels.h"
#include "app/views/photo/staged_photo_annotator.h"
#include "app/views/photo/uploader_controller.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/image/image_jobs.h"
#include "platform/state/providers.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

void ensurePhotoComponentStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(
        ".photo-tile { border-radius: 10px; border: 1px solid alpha(@theme_fg_color, 0.4); }"
        ".photo-tile.cover { border: 2px solid @theme_selected_bg_color; }"
        ".photo-tile-button { padding: 0; border: none; background: none; box-shadow: none; min-height: 0;"
        " min-width: 0; border-radius: 10px; }"
        ".photo-tile-veil { background-color: alpha(black, 0.35); border-radius: 10px; }"
        ".photo-tile-chip { background-image: linear-gradient(to bottom, alpha(black, 0), alpha(black, 0.65));"
        " padding: 10px 6px 4px 6px; border-radius: 0 0 10px 10px; }"
        ".photo-tile-chip label, .photo-tile-chip image { color: white; font-size: 8pt; }"
        ".photo-tile-chip.tagged label { font-weight: bold; }"
        ".photo-badge { border-radius: 6px; padding: 2px; color: white; }"
        ".photo-badge image { color: white; }"
        ".photo-badge.cover { background-color: @theme_selected_bg_color; }"
        ".photo-badge.enhanced { background-color: #8B5CF6; }"
        ".photo-tile-annotate { background-color: alpha(black, 0.55); border-radius: 50%; color: white;"
        " min-width: 28px; min-height: 28px; padding: 0; border: none; box-shadow: none; background-image: none; }"
        ".photo-tile-annotate image { color: white; }"
        ".enhance-violet, .enhance-violet label, .enhance-violet image { color: #8B5CF6; }"
        ".enhance-violet spinner { color: #8B5CF6; }"
        ".photo-card { border-radius: 12px; border: 1px solid alpha(@theme_fg_color, 0.4); padding: 12px; }"
        ".photo-card.cover { border: 2px solid @theme_selected_bg_color; }"
        ".photo-card-veil { background-color: alpha(@theme_base_color, 0.6); border-radius: 12px; }"
        ".photo-card-frame { background-color: black; border-radius: 12px; }"
        ".photo-card-cover-badge, .photo-card-cover-badge label, .photo-card-cover-badge image {"
        " color: @theme_selected_bg_color; font-weight: 600; }"
        ".photo-card-remove image { color: @error_color; }");
}

void readStagedPhotoBytes(const StagedFile& file, platform::WidgetLifetime& lifetime,
                          std::function<void(PhotoBytes)> done) {
    auto alive = lifetime.token();
    auto reading = platform::image::imagingPool().run([file]() -> PhotoBytes {
        try {
            return std::make_shared<const std::vector<std::uint8_t>>(file->readBytes());
        } catch (...) {
            return nullptr;
        }
    });
    std::move(reading)
        .then([alive, done = std::move(done)](PhotoBytes bytes) {
            // A file that cannot be read keeps its spinner.
            if (alive && bytes) done(std::move(bytes));
        })
        .ignore();
}

namespace {

Gtk::Widget* tileBadge(const char* icon, const char* word, const char* kind) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    box->get_style_context()->add_class("photo-badge");
    box->get_style_context()->add_class(kind);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
    image->set_pixel_size(12);
    box->pack_start(*image, Gtk::PACK_SHRINK);
    box->set_name(std::string("photo-tile-badge-") + kind);
    box->set_tooltip_text(word);
    a11y::setRole(*box, ATK_ROLE_IMAGE);
    a11y::setName(*box, word);
    return box;
}

}  // namespace

PhotoTile::PhotoTile(platform::ProviderContainer& container, Params params)
    : container_(container), params_(std::move(params)) {
    ensurePhotoComponentStyles();
    get_style_context()->add_class("photo-tile");
    // Set, so the picture's expansion stops here: the container gives the size.
    set_hexpand(false);
    set_vexpand(false);

    button_.get_style_context()->add_class("photo-tile-button");
    button_.set_relief(Gtk::RELIEF_NONE);
    button_.add(inner_);
    inner_.add(picture_);
    veil_.get_style_context()->add_class("photo-tile-veil");
    auto* veilSpinner = Gtk::make_managed<Gtk::Spinner>();
    veilSpinner->set_size_request(16, 16);
    veilSpinner->set_valign(Gtk::ALIGN_CENTER);
    veilSpinner->set_halign(Gtk::ALIGN_CENTER);
    veilSpinner->set_vexpand(true);
    veilSpinner->get_style_context()->add_class("enhance-violet");
    veilSpinner->start();
    veil_.pack_start(*veilSpinner, Gtk::PACK_EXPAND_WIDGET);
    veilSpinner->show();
    veil_.set_name("photo-tile-veil");
    veil_.set_no_show_all(true);
    inner_.add_overlay(veil_);
    badges_.set_halign(Gtk::ALIGN_START);
    badges_.set_valign(Gtk::ALIGN_START);
    badges_.set_margin_start(4);
    badges_.set_margin_top(4);
    inner_.add_overlay(badges_);
    chip_.get_style_context()->add_class("photo-tile-chip");
    chip_.set_valign(Gtk::ALIGN_END);
    chipText_.set_ellipsize(Pango::ELLIPSIZE_END);
    chipText_.set_xalign(0);
    chipText_.set_max_width_chars(1);
    chipText_.set_hexpand(true);
    inner_.add_overlay(chip_);
    inner_.set_overlay_pass_through(chip_, true);
    inner_.set_overlay_pass_through(badges_, true);
    inner_.set_overlay_pass_through(veil_, true);
    add(button_);

    auto* pen = Gtk::make_managed<Gtk::Image>();
    pen->set_from_icon_name("document-edit-symbolic", Gtk::ICON_SIZE_MENU);
    pen->set_pixel_size(14);
    annotate_.add(*pen);
    annotate_.get_style_context()->add_class("photo-tile-annotate");
    annotate_.set_halign(Gtk::ALIGN_END);
    annotate_.set_valign(Gtk::ALIGN_START);
    annotate_.set_margin_top(2);
    annotate_.set_margin_end(2);
    add_overlay(annotate_);

    button_.signal_clicked().connect([this] {
        if (params_.onTap) params_.onTap();
    });
    annotate_.signal_clicked().connect([this] {
        openStagedPhotoAnnotator(*this, container_, params_.index, params_.existingPhotoCount).ignore();
    });

    const std::string path = params_.file->path;
    auto alive = lifetime_.token();
    draftSub_ = platform::listen(
        container_,
        uploaderControllerProvider.select([path](const UploaderState& s) {
            return Watched{s.draftFor(path), static_cast<int>(s.files.size())};
        }),
        [this, alive](const Watched*, const Watched& next) {
            if (!alive) return;
            watched_ = next;
            refresh();
        },
        true);
    if (params_.procedureCode && !params_.procedureCode->code.empty()) {
        stagesSub_ = platform::listen(
            container_, cdtStagesForCodeProvider(params_.procedureCode->code),
            [this, alive](const auto*, const platform::AsyncValue<CdtStageList>& value) {
                if (!alive) return;
                if (value.hasValue() && !value.isLoading())
                    stages_ = *value.value();
                else
                    stages_.reset();
                refresh();
            },
            true);
    }
    show_all();
    load();
    refresh();
}

PhotoTile::~PhotoTile() {
    lifetime_.end();
    draftSub_.close();
    stagesSub_.close();
}

void PhotoTile::load() {
    readStagedPhotoBytes(params_.file, lifetime_, [this](PhotoBytes bytes) {
        loaded_ = std::move(bytes);
        refresh();
    });
}

void PhotoTile::update(int index, bool isCover, int existingPhotoCount) {
    if (index == params_.index && isCover == params_.isCover && existingPhotoCount == params_.existingPhotoCount)
        return;
    params_.index = index;
    params_.isCover = isCover;
    params_.existingPhotoCount = existingPhotoCount;
    refresh();
}

std::string PhotoTile::stageText() const {
    const auto& stage = watched_.draft.procedureStage;
    if (!stage) return "Tag stage";
    if (params_.procedureCode && stages_ && *stages_)
        for (const auto& s : **stages_)
            if (s.stageKey == *stage) return s.stageLabel;
    return "Stage tagged";
}

std::string PhotoTile::accessibleLabel() const {
    std::string label = casePhotoSemanticLabel(watched_.draft.caption, params_.existingPhotoCount + params_.index,
                                               params_.existingPhotoCount + watched_.fileCount);
    label += watched_.draft.procedureStage ? ", stage: " + stageText() : std::string(", no stage tagged");
    if (params_.isCover) label += ", cover photo";
    if (watched_.draft.enhanceStatus == EnhanceStatus::enhanced) label += ", enhanced";
    return label;
}

void PhotoTile::refresh() {
    const std::string n = std::to_string(params_.index);
    set_name("photo-tile-" + n);
    auto ctx = get_style_context();
    if (params_.isCover)
        ctx->add_class("cover");
    else
        ctx->remove_class("cover");
    const EnhanceStatus status = watched_.draft.enhanceStatus;

    PhotoBytes shown = loaded_;
    if (status == EnhanceStatus::enhanced) {
        if (!previewBytes_) {
            auto controller = platform::notifier(container_, uploaderControllerProvider);
            if (auto preview = controller->previewFor(params_.file->path); preview && !preview->imageBytes.empty())
                previewBytes_ = std::make_shared<const std::vector<std::uint8_t>>(preview->imageBytes);
        }
        if (previewBytes_) shown = previewBytes_;
    } else {
        previewBytes_.reset();
    }
    picture_.setBytes(shown);

    if (status == EnhanceStatus::enhancing)
        veil_.show();
    else
        veil_.hide();

    for (Gtk::Widget* c : badges_.get_children()) badges_.remove(*c);
    if (params_.isCover) badges_.pack_start(*tileBadge("starred-symbolic", "Cover", "cover"), Gtk::PACK_SHRINK);
    if (status == EnhanceStatus::enhanced)
        badges_.pack_start(*tileBadge("starred-symbolic", "Enhanced", "enhanced"), Gtk::PACK_SHRINK);
    badges_.show_all();

    for (Gtk::Widget* c : chip_.get_children()) chip_.remove(*c);
    const bool tagged = watched_.draft.procedureStage.has_value();
    auto* tag = Gtk::make_managed<Gtk::Image>();
    tag->set_from_icon_name(tagged ? "bookmark-new-symbolic" : "user-bookmarks-symbolic", Gtk::ICON_SIZE_MENU);
    tag->set_pixel_size(12);
    chip_.pack_start(*tag, Gtk::PACK_SHRINK);
    chipText_.set_text(stageText());
    chip_.pack_start(chipText_, Gtk::PACK_EXPAND_WIDGET);
    chip_.set_name("photo-tile-stage-" + n);
    if (tagged)
        chip_.get_style_context()->add_class("tagged");
    else
        chip_.get_style_context()->remove_class("tagged");
    chip_.show_all();

    button_.set_name("photo-tile-semantics-" + n);
    a11y::setName(button_, accessibleLabel());
    a11y::setDescription(button_, kHint);
    const std::string annotateLabel = "Annotate photo " + std::to_string(params_.existingPhotoCount + params_.index + 1);
    annotate_.set_name("photo-tile-annotate-" + n);
    annotate_.set_tooltip_text(annotateLabel);
    a11y::setName(annotate_, annotateLabel);
}

}  // namespace quorvane
