#include "app/views/cases/export/case_export_sheet.h"

#include <sys/random.h>

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cctype>

#include "app/api/endpoints.h"
#include "app/config/theme/theme_style.h"
#include "app/models/cdt/cdt_catalog.h"
#include "app/models/export/saved_artifact.h"
#include "app/providers/photo/fresh_photo_url_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/cdt/cdt_providers.h"
#include "app/repositories/watermark/watermark_repository.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/import/case_import_drafts.h"
#include "app/services/export/export_file_saver.h"
#include "app/views/cases/export/case_export_canvas.h"
#include "app/views/cases/export/case_export_renderer.h"
#include "app/views/cases/export/export_card_title.h"
#include "app/views/cases/export/export_providers.h"
#include "app/views/cases/export/instagram/instagram_caption.h"
#include "app/views/cases/export/instagram/instagram_share_pane.h"
#include "app/views/cases/export/watermark_picker.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/save/phi_export_confirmation_sheet.h"
#include "app/widgets/save/save_artifact_sheet.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/shared/share_origin.h"
#include "platform/async/best_effort.h"
#include "platform/async/event_loop.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

constexpr const char* kCouldNotCreateCard = "Could not create the card. Try again.";
constexpr const char* kCouldNotCheckPhoto = "We could not check this photo. Try again.";

std::string exportTrim(const std::string& text) { return platform::asciiTrim(text); }

Gtk::Label* exportLabel(const std::string& text, const char* key = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (key) a11y::setKey(*label, key);
    return label;
}

Gtk::Label* exportHeading(const std::string& text) {
    auto* label = exportLabel("");
    label->set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
    return label;
}

Gtk::Button* exportButton(const std::string& icon, const std::string& text, const char* key) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->set_halign(Gtk::ALIGN_CENTER);
    if (!icon.empty()) {
        auto* glyph = Gtk::make_managed<MIcon>(icon, 18);
        a11y::exclude(*glyph);
        row->pack_start(*glyph, Gtk::PACK_SHRINK);
    }
    row->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    button->add(*row);
    a11y::setName(*button, text);
    a11y::setKey(*button, key);
    button->set_size_request(48, 48);
    return button;
}

// A stage post_op reads "Post op".
std::string humanStage(const std::string& stage) {
    std::string out;
    bool gap = false;
    for (char c : stage) {
        if (c == '_' || c == '-') {
            gap = true;
            continue;
        }
        if (gap && !out.empty()) out += ' ';
        gap = false;
        out += c;
    }
    out = exportTrim(out);
    if (!out.empty()) out[0] = char(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

bool sameExportImage(const CaseExportImage& a, const CaseExportImage& b) { return a.operator->() == b.operator->(); }

// Whether two cards draw the same; images by identity.
bool sameExportCard(const CaseExportCard& a, const CaseExportCard& b) {
    const bool sameMark = a.customMark.has_value() == b.customMark.has_value() &&
                          (!a.customMark || (a.customMark->asset.id == b.customMark->asset.id &&
                                             sameExportImage(a.customMark->image, b.customMark->image)));
    return a.preset == b.preset && a.title == b.title && a.subtitle == b.subtitle &&
           a.clinicianLine == b.clinicianLine && a.primaryCode == b.primaryCode &&
           a.procedureLabels == b.procedureLabels && a.stageLabel == b.stageLabel && a.handle == b.handle &&
           sameExportImage(a.photo, b.photo) && sameMark && a.showQuorvaneMark == b.showQuorvaneMark &&
           sameExportImage(a.quorvaneMarkImage, b.quorvaneMarkImage) && a.theme == b.theme;
}

}  // namespace

ExportMarkDecision decideExportMark(const std::string& markId, const std::optional<ResolvedWatermark>& resolved) {
    if (markId == kNoMarkId) return {kNoMarkId, false, std::nullopt};
    if (markId == kQuorvaneMarkId) return {kQuorvaneMarkId, true, std::nullopt};
    const bool usable = resolved && resolved->image && resolved->asset.id == markId && resolved->asset.usable;
    if (usable) return {markId, false, resolved};
    return {markId, true, std::nullopt};
}

std::string caseExportFileName(CaseExportPreset preset, const std::function<int()>& digit) {
    std::string ratio = caseExportPresetInfo(preset).ratio;
    std::replace(ratio.begin(), ratio.end(), ':', 'x');
    static constexpr char kHex[] = "0123456789abcdef";
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kHex[digit() & 15];
    return "quorvane-case-" + ratio + "-" + suffix + ".png";
}

int secureHexDigit() {
    unsigned char byte = 0;
    for (;;) {
        const ssize_t n = getrandom(&byte, 1, 0);
        if (n == 1) return byte & 15;
        if (n < 0 && errno != EINTR) throw std::runtime_error("no random source");
    }
}

const platform::Provider<CaseExportBreadcrumbs> caseExportBreadcrumbsProvider(
    "caseExportBreadcrumbsProvider",
    [](platform::Ref) {
        return CaseExportBreadcrumbs([](const std::string& text) { SentryService::instance().captureUIEvent(text); });
    },
    platform::Lifetime::kept);

// What one build derives from the watched data.
struct CaseExportSheetView::Derived {
    std::optional<PhotoModel> photo;
    PhotoDeidStatus status;
    CaseExportImage image;
    bool loadFailed = false;
    bool loading = false;
    bool mismatch = false;
    std::optional<std::string> photoNote;
    enum class Action { none, retry, recheck } action = Action::none;
    std::vector<WatermarkAsset> options;
    ExportMarkDecision decision;
    CaseExportCard card;
};

CaseExportSheetView::CaseExportSheetView(platform::ProviderContainer& container, CaseModel theCase,
                                         std::optional<PhotoModel> photo, bool startOnInstagram,
                                         std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      case_(std::move(theCase)),
      givenPhoto_(std::move(photo)),
      close_(std::move(close)) {
    if (startOnInstagram) {
        record("InstagramShareOpened");
        target_ = InstagramShareTarget::feed;
        step_ = _ExportStep::instagram;
    }
    a11y::setKey(*this, "case-export-sheet");
    set_margin_start(16);
    set_margin_end(16);
    set_margin_bottom(16);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    pack_start(*body_, Gtk::PACK_SHRINK);
    openedGeneration_ = sessionGeneration();
    generationListener_ = sessionGenerationCounter().addListener([this, alive = lifetime_.token()](std::uint64_t) {
        if (!alive || memberGone_) return;
        // Signed out, or another member signed in: nothing of this export
        // may reach their session.
        memberGone_ = true;
        platform::EventLoop::current().post([this, alive] {
            if (alive && close_) close_();
        });
    });
    rebuild();
}

CaseExportSheetView::~CaseExportSheetView() {
    lifetime_.end();
    sessionGenerationCounter().removeListener(generationListener_);
    for (auto& [name, subscription] : watches_) subscription.close();
}

bool CaseExportSheetView::shown(const platform::WidgetLifetime::Token& alive) const {
    return alive && !memberGone_ && sessionGeneration() == openedGeneration_;
}

void CaseExportSheetView::record(const std::string& text) {
    // A breadcrumb never stops a flow.
    platform::bestEffort("export breadcrumb", [&] {
        if (auto crumbs = platform::read(container_, caseExportBreadcrumbsProvider)) crumbs(text);
    });
}

template <class P>
typename P::ReadType CaseExportSheetView::watchValue(const P& provider) {
    const std::string& name = provider.def().name;
    needed_.insert(name);
    if (!watches_.count(name)) {
        watches_[name] = platform::listen(container_, provider, [this](const auto*, const auto&) { scheduleRebuild(); });
    }
    return platform::read(container_, provider);
}

void CaseExportSheetView::scheduleRebuild() {
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    platform::EventLoop::current().post([this, alive = lifetime_.token()] {
        if (!alive) return;
        rebuildQueued_ = false;
        rebuild();
    });
}

CaseExportSheetView::Derived CaseExportSheetView::derive() {
    Derived d;
    needed_.clear();
    const std::optional<UserModel> me = watchValue(currentUserProvider);
    const bool isOwner = me && me->id && *me->id == case_.ownerId();

    // 1-2. The photo and its status.
    d.photo = givenPhoto_ ? givenPhoto_ : (isOwner ? case_.postImage() : std::nullopt);
    d.status = PhotoDeidStatus::unknownStatus();
    if (d.photo) {
        auto status = watchValue(photoDeidStatusProvider(d.photo->id));
        if (const PhotoDeidStatus* s = status.valueOrNull()) d.status = *s;
    }
    // 3. The image, only for a photo cleared in the variant that is drawn.
    if (d.photo && d.status.state == PhotoDeidState::clear && d.status.variant == drawnVariantFor(*d.photo)) {
        const ExportPhotoKey key{d.photo->id, drawnUrlFor(*d.photo),
                                 drawnVariantFor(*d.photo) == PhotoExportVariant::enhanced};
        auto image = watchValue(exportPhotoImageProvider(key));
        d.loadFailed = image.hasError() && !image.isLoading();
        d.loading = image.isLoading();
        if (!image.hasError())
            if (const CaseExportImage* value = image.valueOrNull()) d.image = *value;
    }
    // 4-6. Why the photo is not on the card, and what may mend it.
    d.mismatch = d.photo && d.status.state == PhotoDeidState::clear && d.status.variant != drawnVariantFor(*d.photo);
    if (d.photo && !d.image) {
        if (d.mismatch)
            d.photoNote = deidReasonFor(PhotoDeidStatus::errorStatus());
        else if (d.loadFailed)
            d.photoNote = "The photo did not load, so the card shows the procedure instead. Try again.";
        else if (d.loading)
            d.photoNote = "Loading the photo.";
        else
            d.photoNote = deidReasonFor(d.status);
    }
    if (d.photo && d.loadFailed)
        d.action = Derived::Action::retry;
    else if (d.photo && (d.status.state == PhotoDeidState::error || d.mismatch) && !rechecking_)
        d.action = Derived::Action::recheck;

    // 7. The mark.
    auto options = watchValue(exportWatermarkOptionsProvider);
    if (const auto* list = options.valueOrNull()) d.options = *list;
    std::string markId = kQuorvaneMarkId;
    if (chosenMarkId_) {
        markId = *chosenMarkId_;
    } else if (me && me->defaultWatermarkId && !me->defaultWatermarkId->empty()) {
        for (const auto& o : d.options)
            if (o.id == *me->defaultWatermarkId) markId = o.id;
    }
    std::optional<ResolvedWatermark> resolved;
    for (const auto& o : d.options) {
        if (o.id != markId) continue;
        auto image = watchValue(watermarkImageProvider(WatermarkImageKey::of(o)));
        if (const CaseExportImage* value = image.valueOrNull(); value && *value) resolved = ResolvedWatermark{o, *value};
        break;
    }
    d.decision = decideExportMark(markId, resolved);

    // 8. The theme and the product mark's image for it.
    const CaseExportTheme theme =
        chosenTheme_ ? *chosenTheme_
                     : (ThemeStyle::instance().brightness() == Brightness::dark ? CaseExportTheme::dark
                                                                                      : CaseExportTheme::light);
    CaseExportImage logo;
    {
        auto image = watchValue(quorvaneLogoImageProvider(theme == CaseExportTheme::dark));
        if (const CaseExportImage* value = image.valueOrNull()) logo = *value;
    }

    // 9-11. Title, owner, codes, labels and the stage.
    const ExportCardTitle title = ExportCardTitle::fromCase(case_.title(), case_.fields().titleSuffix,
                                                            case_.fields().titleIsDerived.value_or(false));
    const std::optional<UserModel> owner = watchValue(userByIdProvider(case_.ownerId()));
    const std::vector<std::string> codes = case_.distinctCdtCodes();
    std::vector<std::string> labels = codes;
    {
        auto list = watchValue(cdtCodesProvider(std::nullopt));
        if (const CdtCodeList* all = list.valueOrNull(); all && *all) {
            for (std::size_t i = 0; i < codes.size(); ++i)
                if (auto label = getShortLabel(codes[i], *all); label && !label->empty()) labels[i] = *label;
        }
    }
    auto stageLabelOf = [&](const std::optional<PhotoModel>& photo) -> std::optional<std::string> {
        if (!photo) return std::nullopt;
        const std::string stage = exportTrim(photo->procedureStage.value_or(""));
        if (stage.empty()) return std::nullopt;
        const std::string code = exportTrim(photo->cdtCode.value_or(""));
        if (!code.empty()) {
            auto stages = watchValue(cdtStagesForCodeProvider(code));
            if (const CdtStageList* list = stages.valueOrNull(); list && *list) {
                for (const auto& s : **list) {
                    if (s.stageKey != stage) continue;
                    if (const std::string l = exportTrim(s.stageLabel); !l.empty()) return l;
                    break;
                }
            }
        }
        const std::string human = humanStage(stage);
        return human.empty() ? std::nullopt : std::optional<std::string>(human);
    };
    const std::optional<std::string> stageLabel = stageLabelOf(d.photo);

    // The caption offered for Instagram.
    std::optional<std::string> profileLink;
    if (isOwner && me->publicProfileEnabled.value_or(false))
        if (const std::string handle = exportTrim(me->handle.value_or("")); !handle.empty())
            profileLink = Endpoints::publicProfileLink(handle);
    defaultCaption_ = InstagramCaption::build(owner ? std::optional<std::string>(owner->displayNameWithCredential())
                                                    : std::nullopt,
                                              profileLink, labels, stageLabel, title.title, title.secondLine);

    // 12. The card.
    CaseExportCard& card = d.card;
    card.preset = preset_;
    card.title = title.title;
    card.subtitle = title.secondLine;
    card.clinicianLine = owner ? owner->displayNameWithCredential() : "Unknown";
    if (!codes.empty()) card.primaryCode = codes.front();
    card.procedureLabels = labels;
    card.stageLabel = stageLabel;
    card.photo = d.image;
    card.customMark = d.decision.customMark;
    card.showQuorvaneMark = d.decision.showQuorvaneMark;
    card.quorvaneMarkImage = logo;
    card.theme = theme;
    card.layout = CaseExportLayout::plate;
    card.branding = CaseExportBranding{false, false};

    // The reminders of what the check cannot see.
    reminders_.clear();
    if (watchValue(instagramV2EnabledProvider))
        reminders_ = {"A recognisable face, or eyes and nose together",
                      "Names, dates or numbers on charts, models, trays or screens",
                      "Tattoos, jewelry, birthmarks or other distinctive features"};

    // The carousel: the owner's cleared photos for a feed post.
    carouselCards_.clear();
    carouselQualified_ = 0;
    if (target_ == InstagramShareTarget::feed && isOwner) {
        std::vector<PhotoModel> candidates;
        if (d.photo) candidates.push_back(*d.photo);
        for (const PhotoModel& p : case_.photos()) {
            if (d.photo && p.id == d.photo->id) continue;
            if (p.mimeType && p.mimeType->rfind("video/", 0) == 0) continue;
            candidates.push_back(p);
        }
        if (candidates.size() >= 2) {
            for (const PhotoModel& p : candidates) {
                if (carouselQualified_ >= int(kInstagramCarouselMax)) break;
                auto status = watchValue(photoDeidStatusProvider(p.id));
                const PhotoDeidStatus* s = status.valueOrNull();
                if (!s || s->state != PhotoDeidState::clear || s->variant != drawnVariantFor(p)) continue;
                ++carouselQualified_;
                _CarouselCard c;
                c.photo = p;
                auto image = watchValue(exportPhotoImageProvider(
                    ExportPhotoKey{p.id, drawnUrlFor(p), drawnVariantFor(p) == PhotoExportVariant::enhanced}));
                if (!image.hasError())
                    if (const CaseExportImage* value = image.valueOrNull()) c.image = *value;
                c.key = "case-export-carousel-card-" + p.id;
                c.card = card;
                c.card.photo = c.image;
                c.card.stageLabel = stageLabelOf(p);
                carouselCards_.push_back(std::move(c));
            }
        }
    }

    // What this build no longer watches is let go.
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (needed_.count(it->first)) {
            ++it;
        } else {
            it->second.close();
            it = watches_.erase(it);
        }
    }
    return d;
}

Gtk::Widget* CaseExportSheetView::previewOf(double maxHeight) {
    const double ratio = caseExportPresetInfo(preset_).aspectRatio();
    canvas_->set_size_request(int(maxHeight * ratio + 0.5), int(maxHeight));
    canvas_->set_halign(Gtk::ALIGN_CENTER);
    return canvas_;
}

void CaseExportSheetView::rebuild() {
    // Keep the keyboard where it was across the rebuild.
    std::string focusedKey;
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel()))
        if (Gtk::Widget* f = top->get_focus(); f && f->is_ancestor(*this)) focusedKey = f->get_name();

    Derived d = derive();
    photo_ = d.photo;
    photoOnCard_ = static_cast<bool>(d.image);
    card_ = d.card;
    // The card is drawn again only when what it shows changed.
    CaseExportImage drawn;
    if (canvas_ && canvas_->preset() == preset_ && sameExportCard(canvas_->card(), card_))
        drawn = canvas_->drawnSurface();
    if (step_ == _ExportStep::confirm && panel_ && panelSignature_ == confirmSignature(d)) {
        // The same review: keep it (and its tick), only its busy state and
        // the error change.
        if (!sameExportCard(canvas_->card(), card_)) canvas_->setCard(card_);
        panel_->setBusy(busy_);
        if (confirmBack_) confirmBack_->set_sensitive(!busy_);
        if (confirmError_) {
            confirmError_->set_text(error_.value_or(""));
            confirmError_->set_visible(error_.has_value());
        }
        return;
    }
    canvas_ = Gtk::make_managed<CaseExportCanvas>(kCardKey, preset_, card_);
    if (drawn) canvas_->adoptSurface(drawn);
    panel_ = nullptr;
    confirmBack_ = nullptr;
    confirmError_ = nullptr;
    for (Gtk::Widget* child : body_->get_children()) body_->remove(*child);
    Gtk::Widget* pane = step_ == _ExportStep::confirm     ? buildConfirm(d)
                        : step_ == _ExportStep::instagram ? buildInstagram(d)
                                                          : buildConfigure(d);
    body_->pack_start(*pane, Gtk::PACK_SHRINK);
    show_all();

    if (!focusedKey.empty()) {
        std::function<Gtk::Widget*(Gtk::Widget&)> find = [&](Gtk::Widget& w) -> Gtk::Widget* {
            if (w.get_name() == focusedKey && w.get_can_focus() && w.is_sensitive()) return &w;
            if (auto* c = dynamic_cast<Gtk::Container*>(&w))
                for (Gtk::Widget* child : c->get_children())
                    if (Gtk::Widget* found = find(*child)) return found;
            return nullptr;
        };
        if (Gtk::Widget* again = find(*this)) again->grab_focus();
    }
}

Gtk::Widget* CaseExportSheetView::buildConfigure(const Derived& d) {
    // _ConfigurePane
    auto* pane = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    a11y::setKey(*pane, "export-configure-pane");
    auto* title = exportLabel("");
    title->set_markup("<big><b>Export card</b></big>");
    pane->pack_start(*title, Gtk::PACK_SHRINK);
    pane->pack_start(*previewOf(280), Gtk::PACK_SHRINK);

    if (photoOnCard_) {
        auto* passed = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        a11y::setKey(*passed, "export-photo-deid-passed");
        auto* glyph = Gtk::make_managed<MIcon>("verified_user", 18);
        a11y::exclude(*glyph);
        passed->pack_start(*glyph, Gtk::PACK_SHRINK);
        passed->pack_start(*exportLabel("Photo passed the de-identification check"), Gtk::PACK_EXPAND_WIDGET);
        pane->pack_start(*passed, Gtk::PACK_SHRINK);
    } else if (d.photoNote) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* note = exportLabel(*d.photoNote, "export-photo-note");
        a11y::setLiveRegion(*note);
        row->pack_start(*note, Gtk::PACK_EXPAND_WIDGET);
        if (d.action != Derived::Action::none) {
            auto* retry = exportButton("", "Try again", "export-photo-retry");
            retry->set_relief(Gtk::RELIEF_NONE);
            const bool reload = d.action == Derived::Action::retry;
            retry->signal_clicked().connect([this, reload] { reload ? retryPhotoLoad() : recheck(); });
            row->pack_start(*retry, Gtk::PACK_SHRINK);
        }
        pane->pack_start(*row, Gtk::PACK_SHRINK);
    }

    pane->pack_start(*exportHeading("Size"), Gtk::PACK_SHRINK);
    auto* presets = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    presets->set_homogeneous(true);
    for (CaseExportPreset p : caseExportPresets()) {
        const CaseExportPresetInfo& info = caseExportPresetInfo(p);
        // _PresetButton
        auto* button = Gtk::make_managed<Gtk::Button>();
        const std::string key = std::string("export-preset-") + info.name;
        a11y::setKey(*button, key);
        auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_markup(p == preset_ ? "<b>" + Glib::Markup::escape_text(info.label) + "</b>"
                                       : Glib::Markup::escape_text(info.label));
        a11y::setKey(*label, key + "-label");
        auto* ratio = Gtk::make_managed<Gtk::Label>(info.ratio);
        ratio->get_style_context()->add_class("dim-label");
        a11y::setKey(*ratio, key + "-ratio");
        lines->pack_start(*label, Gtk::PACK_SHRINK);
        lines->pack_start(*ratio, Gtk::PACK_SHRINK);
        button->add(*lines);
        button->set_size_request(-1, 48);
        if (p == preset_) button->get_style_context()->add_class("export-preset-selected");
        a11y::setName(*button, std::string(info.label) + ", " + info.ratio);
        a11y::setSelection(*button, true, p == preset_);
        button->signal_clicked().connect([this, p] {
            if (busy_ || preset_ == p) return;
            preset_ = p;
            scheduleRebuild();
        });
        presets->pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
    }
    pane->pack_start(*presets, Gtk::PACK_SHRINK);

    pane->pack_start(*exportHeading("Background"), Gtk::PACK_SHRINK);
    platform::SegmentedControl::Params themes;
    themes.segments = {{"light", "Light"}, {"dark", "Dark"}};
    themes.selected = card_.theme == CaseExportTheme::dark ? "dark" : "light";
    themes.accessibleName = "Background";
    themes.onChanged = [this](const std::string& id) {
        chosenTheme_ = id == "dark" ? CaseExportTheme::dark : CaseExportTheme::light;
        scheduleRebuild();
    };
    auto* theme = Gtk::make_managed<platform::SegmentedControl>(std::move(themes));
    a11y::setKey(*theme, "export-card-theme");
    theme->set_halign(Gtk::ALIGN_START);
    pane->pack_start(*theme, Gtk::PACK_SHRINK);

    auto* picker = Gtk::make_managed<WatermarkPicker>(d.options, d.decision.markId, [this](const std::string& id) {
        chosenMarkId_ = id;
        scheduleRebuild();
    });
    pane->pack_start(*picker, Gtk::PACK_SHRINK);
    if (d.decision.markNotReady())
        pane->pack_start(*exportLabel("That mark is not ready yet, so this card will carry the Quorvane mark instead.",
                                      "export-mark-fallback-note"),
                         Gtk::PACK_SHRINK);
    if (error_) {
        auto* error = exportLabel(*error_, "export-error");
        error->get_style_context()->add_class("export-error-text");
        a11y::setLiveRegion(*error);
        pane->pack_start(*error, Gtk::PACK_SHRINK);
    }

    auto* next = exportButton("arrow_forward", "Review and share", "export-continue-button");
    next->get_style_context()->add_class("suggested-action");
    next->signal_clicked().connect([this] {
        error_.reset();
        target_.reset();
        step_ = _ExportStep::confirm;
        scheduleRebuild();
    });
    pane->pack_start(*next, Gtk::PACK_SHRINK);
    auto* instagram = exportButton("photo_camera", "Share to Instagram", "export-instagram-button");
    instagram->get_style_context()->add_class("outlined");
    instagram->signal_clicked().connect([this] { openInstagram(); });
    pane->pack_start(*instagram, Gtk::PACK_SHRINK);
    return pane;
}

void CaseExportSheetView::openInstagram() {
    record("InstagramShareOpened");
    error_.reset();
    if (preset_ == CaseExportPreset::story916) {
        target_ = InstagramShareTarget::story;
    } else {
        target_ = InstagramShareTarget::feed;
        feedPreset_ = preset_;
    }
    step_ = _ExportStep::instagram;
    scheduleRebuild();
}

Gtk::Widget* CaseExportSheetView::buildInstagram(const Derived&) {
    auto* pane = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* back = exportButton("arrow_back", "Back", "instagram-back-button");
    back->set_relief(Gtk::RELIEF_NONE);
    back->set_halign(Gtk::ALIGN_START);
    back->signal_clicked().connect([this] {
        target_.reset();
        step_ = _ExportStep::configure;
        scheduleRebuild();
    });
    pane->pack_start(*back, Gtk::PACK_SHRINK);
    InstagramSharePane::Params p;
    p.target = target_.value_or(InstagramShareTarget::feed);
    p.preset = preset_;
    p.preview = previewOf(240);
    p.defaultCaption = defaultCaption_;
    p.captionOverride = captionOverride_;
    p.onTargetChanged = [this](InstagramShareTarget t) {
        target_ = t;
        preset_ = t == InstagramShareTarget::story ? CaseExportPreset::story916 : feedPreset_;
        scheduleRebuild();
    };
    p.onPresetChanged = [this](CaseExportPreset preset) {
        preset_ = preset;
        feedPreset_ = preset;
        scheduleRebuild();
    };
    // The pane shows its own notes: an edit needs no new build.
    p.onCaptionChanged = [this](std::optional<std::string> caption) { captionOverride_ = std::move(caption); };
    p.carouselCount = carouselQualified_;
    p.carouselOn = carouselOn_;
    p.onCarouselChanged = [this](bool on) {
        carouselOn_ = on;
        scheduleRebuild();
    };
    p.onContinue = [this] {
        error_.reset();
        step_ = _ExportStep::confirm;
        scheduleRebuild();
    };
    pane->pack_start(*Gtk::make_managed<InstagramSharePane>(std::move(p)), Gtk::PACK_SHRINK);
    return pane;
}

std::string CaseExportSheetView::phiIdentity() const {
    if (carouselMode()) return "phi-gate-carousel";
    return std::string("phi-gate-") + (target_ ? toString(*target_) : "share");
}

bool CaseExportSheetView::carouselMode() const {
    return carouselOn_ && target_ == InstagramShareTarget::feed && carouselCards_.size() >= 2;
}

std::vector<std::string> CaseExportSheetView::carouselPhotoIds() const {
    std::vector<std::string> ids;
    for (const auto& c : carouselCards_) ids.push_back(c.photo.id);
    return ids;
}

std::string CaseExportSheetView::confirmSignature(const Derived& d) const {
    // What the review says and offers; busy and the error are not part of it.
    std::string s = phiIdentity() + "|" + caseExportPresetInfo(preset_).name + "|" +
                    (photoOnCard_ ? "photo" : "none") + "|" + d.photoNote.value_or("") + "|" +
                    std::to_string(int(d.action));
    if (photoOnCard_ && photo_) s += "|" + std::to_string(photo_->phiRedactionCount());
    for (const auto& c : carouselCards_) s += "|" + c.photo.id + (c.image ? "+" : "-");
    s += "|" + std::to_string(reminders_.size());
    return s;
}

Gtk::Widget* CaseExportSheetView::buildConfirm(const Derived& d) {
    auto* pane = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    a11y::setKey(*pane, "export-confirm-pane");
    auto* back = exportButton("arrow_back", "Back", "export-back-button");
    back->set_relief(Gtk::RELIEF_NONE);
    back->set_halign(Gtk::ALIGN_START);
    back->set_sensitive(!busy_);
    confirmBack_ = back;
    back->signal_clicked().connect([this] {
        if (busy_) return;
        step_ = target_ ? _ExportStep::instagram : _ExportStep::configure;
        scheduleRebuild();
    });
    pane->pack_start(*back, Gtk::PACK_SHRINK);

    if (target_) {
        // _InstagramCaptionPreview
        auto* preview = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        a11y::setKey(*preview, "instagram-caption-preview");
        auto* heading = exportLabel("Caption (copied when you share)");
        heading->get_style_context()->add_class("dim-label");
        preview->pack_start(*heading, Gtk::PACK_SHRINK);
        preview->pack_start(*exportLabel(InstagramCaption::sanitize(captionOverride_.value_or(defaultCaption_)),
                                         "instagram-caption-preview-text"),
                            Gtk::PACK_SHRINK);
        pane->pack_start(*preview, Gtk::PACK_SHRINK);
    }

    if (carouselMode()) {
        // _CarouselStrip
        auto* strip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        a11y::setKey(*strip, "instagram-carousel-strip");
        strip->pack_start(*exportLabel(std::to_string(carouselCards_.size()) + " cards in this carousel, in this order"),
                          Gtk::PACK_SHRINK);
        auto* cards = Gtk::make_managed<Gtk::FlowBox>();
        cards->set_selection_mode(Gtk::SELECTION_NONE);
        cards->set_column_spacing(8);
        cards->set_row_spacing(8);
        cards->set_homogeneous(false);
        for (const auto& c : carouselCards_) {
            auto* canvas = Gtk::make_managed<CaseExportCanvas>(c.key, preset_, c.card);
            const double ratio = caseExportPresetInfo(preset_).aspectRatio();
            canvas->set_size_request(int(120 * ratio + 0.5), 120);
            cards->add(*canvas);
        }
        strip->pack_start(*cards, Gtk::PACK_SHRINK);
        pane->pack_start(*strip, Gtk::PACK_SHRINK);
    }

    PhiExportConfirmationSheet::Params review;
    review.subject = PhiReviewSubject::card;
    review.confirmIcon = "share";
    if (carouselMode()) {
        review.title = "Review before sharing to Instagram";
        review.confirmLabel = "Share " + std::to_string(carouselCards_.size()) + " cards to Instagram";
        review.onConfirm = [this] { _shareCarouselToInstagram().ignore(); };
    } else if (target_) {
        review.title = "Review before sharing to Instagram";
        review.confirmLabel =
            *target_ == InstagramShareTarget::story ? "Share to Instagram Story" : "Share to Instagram Feed";
        review.onConfirm = [this] { _shareToInstagram().ignore(); };
    } else {
        review.title = "Review before sharing";
        review.confirmLabel = "Share";
        review.onConfirm = [this] { _exportAndShare().ignore(); };
        review.onSaveTo = [this] { _exportAndSaveTo().ignore(); };
    }
    if (carouselMode()) {
        review.imageCount = int(carouselCards_.size());
        review.includesPhoto = true;
        for (const auto& c : carouselCards_) {
            review.redactionCount += int(c.photo.phiRedactionCount());
            for (const auto& reason : c.photo.phiRedactionReasons())
                if (std::find(review.redactionReasons.begin(), review.redactionReasons.end(), reason) ==
                    review.redactionReasons.end())
                    review.redactionReasons.push_back(reason);
        }
        review.checklistItems = reminders_;
        // The main card is still the one the preview step showed.
        auto* hidden = previewOf(120);
        hidden->set_no_show_all(true);
        hidden->hide();
        pane->pack_start(*hidden, Gtk::PACK_SHRINK);
    } else {
        review.imageCount = 1;
        review.includesPhoto = photoOnCard_;
        if (photoOnCard_ && photo_) {
            review.redactionCount = int(photo_->phiRedactionCount());
            review.redactionReasons = photo_->phiRedactionReasons();
            review.checklistItems = reminders_;
        }
        if (!photoOnCard_) review.photoBlockedReason = d.photoNote;
        if (d.action != Derived::Action::none) {
            const bool reload = d.action == Derived::Action::retry;
            review.onRecheck = [this, reload] { reload ? retryPhotoLoad() : recheck(); };
        }
        review.preview = previewOf(240);
        review.previewAspectRatio = caseExportPresetInfo(preset_).aspectRatio();
    }
    review.busy = busy_;
    auto* panel = Gtk::make_managed<PhiExportConfirmationSheet>(std::move(review));
    // A new destination is a new, unticked review.
    a11y::setKey(*panel, phiIdentity());
    pane->pack_start(*panel, Gtk::PACK_SHRINK);
    panel_ = panel;
    panelSignature_ = confirmSignature(d);
    auto* error = exportLabel(error_.value_or(""), "export-error");
    error->get_style_context()->add_class("export-error-text");
    a11y::setLiveRegion(*error);
    error->set_no_show_all(true);
    error->set_visible(error_.has_value());
    confirmError_ = error;
    pane->pack_start(*error, Gtk::PACK_SHRINK);
    return pane;
}

void CaseExportSheetView::recheck() {
    if (!photo_ || rechecking_) return;
    rechecking_ = true;
    error_.reset();
    scheduleRebuild();
    const std::string photoId = photo_->id;
    auto repository = platform::read(container_, photoDeidRepositoryProvider);
    auto checking = repository->check(photoId, true);
    checking.onResult([this, photoId, alive = lifetime_.token()](const auto*, std::exception_ptr) {
        if (!alive) return;
        platform::invalidate(container_, photoDeidStatusProvider(photoId));
        rechecking_ = false;
        scheduleRebuild();
    });
}

void CaseExportSheetView::retryPhotoLoad() {
    if (!photo_) return;
    platform::invalidate(container_, freshPhotoProvider(photo_->id));
    platform::invalidate(container_, exportPhotoImageProvider(
        ExportPhotoKey{photo_->id, drawnUrlFor(*photo_), drawnVariantFor(*photo_) == PhotoExportVariant::enhanced}));
    error_.reset();
    scheduleRebuild();
}

platform::Future<std::optional<std::string>> CaseExportSheetView::_authorizeExport() {
    if (!photoOnCard_ || !photo_) return platform::makeReadyFuture(std::optional<std::string>());
    return platform::read(container_, photoDeidRepositoryProvider)->authorizeExport(photo_->id);
}

void CaseExportSheetView::_abortWithRefusal(const std::string& text) {
    if (photo_) platform::invalidate(container_, photoDeidStatusProvider(photo_->id));
    busy_ = false;
    error_ = text;
    scheduleRebuild();
}

std::string CaseExportSheetView::_fileName() const { return caseExportFileName(preset_, secureHexDigit); }

platform::ShareOrigin CaseExportSheetView::_shareAnchor() {
    if (CaseExportCanvas* canvas = CaseExportCanvas::mounted(kCardKey);
        canvas && canvas->get_allocated_width() > 1 && canvas->get_allocated_height() > 1)
        return shareOriginFor(*canvas);
    if (GdkDisplay* display = gdk_display_get_default()) {
        if (GdkMonitor* monitor = gdk_display_get_primary_monitor(display) ?: gdk_display_get_monitor(display, 0)) {
            GdkRectangle area{};
            gdk_monitor_get_geometry(monitor, &area);
            return {area.width / 2, area.height / 2, 1, 1};
        }
    }
    return {0, 0, 1, 1};
}

platform::Future<std::vector<std::uint8_t>> CaseExportSheetView::captureCard() {
    // The card shows the latest state once the pending build has run.
    auto promise = std::make_shared<platform::Promise<void>>();
    auto waited = promise->future();
    Glib::signal_idle().connect_once([promise] { promise->setValue(); }, Glib::PRIORITY_LOW);
    co_await std::move(waited);
    auto capturing = CaseExportRenderer::capture(kCardKey);
    co_return co_await std::move(capturing);
}

void CaseExportSheetView::startFlow() {
    busy_ = true;
    error_.reset();
    scheduleRebuild();
}

void CaseExportSheetView::endFailed(const platform::WidgetLifetime::Token& alive, const char* breadcrumb,
                                    const char* text) {
    record(breadcrumb);
    if (!shown(alive)) return;
    busy_ = false;
    error_ = text;
    scheduleRebuild();
}

platform::Future<std::optional<std::vector<std::uint8_t>>> CaseExportSheetView::authorizedCapture(
    platform::WidgetLifetime::Token alive) {
    auto authorizing = _authorizeExport();
    std::optional<std::string> refusal = co_await std::move(authorizing);
    if (!shown(alive)) co_return std::nullopt;
    if (refusal) {
        _abortWithRefusal(*refusal);
        co_return std::nullopt;
    }
    auto capturing = captureCard();
    std::vector<std::uint8_t> bytes = co_await std::move(capturing);
    if (!shown(alive)) co_return std::nullopt;
    co_return bytes;
}

platform::Future<void> CaseExportSheetView::_exportAndSaveTo() {
    if (busy_) co_return;
    auto alive = lifetime_.token();
    startFlow();
    bool failed = false;
    try {
        auto preparing = authorizedCapture(alive);
        std::optional<std::vector<std::uint8_t>> captured = co_await std::move(preparing);
        if (!captured) co_return;
        const std::vector<std::uint8_t>& bytes = *captured;
        busy_ = false;
        scheduleRebuild();
        const bool withPhoto = photoOnCard_;
        const CaseExportPreset preset = preset_;
        auto saving = SaveArtifactSheet::show(
            *this, SavedArtifact::image({bytes.begin(), bytes.end()}, case_.id(), _fileName()), true);
        std::optional<SaveOutcome> outcome = co_await std::move(saving);
        if (!shown(alive)) co_return;
        if (!outcome || !outcome->succeeded()) co_return;
        record(std::string("ExportCaseCardCompleted:") + caseExportPresetInfo(preset).ratio + ":save_" +
               toString(outcome->target) + ":photo=" + (withPhoto ? "true" : "false"));
        if (close_) close_();
    } catch (...) {
        failed = true;
    }
    if (failed) endFailed(alive, "ExportCaseCardFailed", kCouldNotCreateCard);
}

platform::Future<void> CaseExportSheetView::_exportAndShare() {
    if (busy_) co_return;
    auto alive = lifetime_.token();
    startFlow();
    bool failed = false;
    try {
        const platform::ShareOrigin origin = _shareAnchor();
        auto preparing = authorizedCapture(alive);
        std::optional<std::vector<std::uint8_t>> captured = co_await std::move(preparing);
        if (!captured) co_return;
        const std::vector<std::uint8_t>& bytes = *captured;
        const bool withPhoto = photoOnCard_;
        const CaseExportPreset preset = preset_;
        auto saver = platform::read(container_, exportFileSaverProvider);
        auto delivering = saver->deliver(*this, {bytes.begin(), bytes.end()}, _fileName(), origin, "image/png");
        const ExportDelivery delivery = co_await std::move(delivering);
        if (!shown(alive)) co_return;
        if (delivery == ExportDelivery::dismissed) {
            // Nothing left the app: the review and the sheet stay.
            record("ExportCaseCardDismissed");
            busy_ = false;
            scheduleRebuild();
            co_return;
        }
        record(std::string("ExportCaseCardCompleted:") + caseExportPresetInfo(preset).ratio + ":shared:photo=" +
               (withPhoto ? "true" : "false"));
        if (close_) close_();
    } catch (...) {
        failed = true;
    }
    if (failed) endFailed(alive, "ExportCaseCardFailed", kCouldNotCreateCard);
}

platform::Future<bool> CaseExportSheetView::_copyCaption(std::string caption) {
    try {
        auto copying = copyToClipboard(*this, std::move(caption));
        const bool copied = co_await std::move(copying);
        co_return copied;
    } catch (...) {
        co_return false;
    }
}

platform::Future<void> CaseExportSheetView::_shareToInstagram() {
    if (busy_ || !target_) co_return;
    const InstagramShareTarget target = *target_;
    const std::string caption = InstagramCaption::sanitize(captionOverride_.value_or(defaultCaption_));
    auto alive = lifetime_.token();
    startFlow();
    // The sheet floats above the page: the window's host when none is above it.
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    if (!host) host = platform::SnackbarHost::root();
    bool failed = false;
    try {
        auto authorizing = _authorizeExport();
        std::optional<std::string> refusal = co_await std::move(authorizing);
        if (!shown(alive)) co_return;
        if (refusal) {
            _abortWithRefusal(*refusal);
            co_return;
        }
        auto copying = _copyCaption(caption);
        const bool copied = co_await std::move(copying);
        if (!shown(alive)) co_return;
        const platform::ShareOrigin origin = _shareAnchor();
        auto capturing = captureCard();
        std::vector<std::uint8_t> bytes = co_await std::move(capturing);
        if (!shown(alive)) co_return;
        auto service = platform::read(container_, instagramShareServiceProvider);
        InstagramPrepare prepare = [this, caption, alive]() -> platform::Future<bool> {
            if (!shown(alive)) return platform::makeReadyFuture(false);
            return _copyCaption(caption);
        };
        auto sharing = service->share(*this, {bytes.begin(), bytes.end()}, _fileName(), prepare, origin, target);
        const InstagramShareOutcome outcome = co_await std::move(sharing);
        if (!shown(alive)) co_return;
        _finishInstagramShare(caption, copied, 1, host, outcome, target);
    } catch (...) {
        failed = true;
    }
    if (failed) endFailed(alive, "InstagramShareFailed", kCouldNotCreateCard);
}

platform::Future<void> CaseExportSheetView::_shareCarouselToInstagram() {
    const std::vector<_CarouselCard> cards = carouselCards_;
    if (busy_ || cards.size() < 2) co_return;
    const std::string caption = InstagramCaption::sanitize(captionOverride_.value_or(defaultCaption_));
    auto alive = lifetime_.token();
    startFlow();
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    if (!host) host = platform::SnackbarHost::root();
    for (const auto& c : cards) {
        if (c.image) continue;
        busy_ = false;
        error_ = "Some photos are still loading. Try again in a moment.";
        scheduleRebuild();
        co_return;
    }
    bool failed = false;
    try {
        auto abortFor = [this](const std::string& text, const std::string& photoId) {
            platform::invalidate(container_, photoDeidStatusProvider(photoId));
            busy_ = false;
            error_ = text;
            scheduleRebuild();
        };
        for (const auto& c : cards) {
            auto reading = platform::readFuture(container_, photoDeidStatusProvider(c.photo.id));
            const PhotoDeidStatus status = co_await std::move(reading);
            if (!shown(alive)) co_return;
            if (status.state != PhotoDeidState::clear || status.variant != drawnVariantFor(c.photo)) {
                abortFor(deidReasonFor(status).value_or(kCouldNotCheckPhoto), c.photo.id);
                co_return;
            }
        }
        auto repository = platform::read(container_, photoDeidRepositoryProvider);
        for (const auto& c : cards) {
            auto authorizing = repository->authorizeExport(c.photo.id);
            std::optional<std::string> refusal = co_await std::move(authorizing);
            if (!shown(alive)) co_return;
            if (refusal) {
                abortFor(*refusal, c.photo.id);
                co_return;
            }
        }
        auto copying = _copyCaption(caption);
        const bool copied = co_await std::move(copying);
        if (!shown(alive)) co_return;
        auto promise = std::make_shared<platform::Promise<void>>();
        auto waited = promise->future();
        Glib::signal_idle().connect_once([promise] { promise->setValue(); }, Glib::PRIORITY_LOW);
        co_await std::move(waited);
        if (!shown(alive)) co_return;
        std::vector<ExportFile> files;
        for (const auto& c : cards) {
            auto capturing = CaseExportRenderer::capture(c.key);
            std::vector<std::uint8_t> bytes = co_await std::move(capturing);
            if (!shown(alive)) co_return;
            files.push_back({{bytes.begin(), bytes.end()}, _fileName()});
        }
        platform::ShareOrigin origin = _shareAnchor();
        if (CaseExportCanvas* first = CaseExportCanvas::mounted(cards.front().key);
            first && first->get_allocated_width() > 1 && first->get_allocated_height() > 1)
            origin = shareOriginFor(*first);
        const int count = int(files.size());
        auto service = platform::read(container_, instagramShareServiceProvider);
        InstagramPrepare prepare = [this, caption, alive]() -> platform::Future<bool> {
            if (!shown(alive)) return platform::makeReadyFuture(false);
            return _copyCaption(caption);
        };
        auto sharing = service->shareCarousel(*this, std::move(files), prepare, origin);
        const InstagramShareOutcome outcome = co_await std::move(sharing);
        if (!shown(alive)) co_return;
        _finishInstagramShare(caption, copied, count, host, outcome, InstagramShareTarget::feed);
    } catch (...) {
        failed = true;
    }
    if (failed) endFailed(alive, "InstagramShareFailed", "Could not create the cards. Try again.");
}

void CaseExportSheetView::_finishInstagramShare(const std::string&, bool copied, int cards,
                                                platform::SnackbarHost* host, InstagramShareOutcome outcome,
                                                InstagramShareTarget target) {
    const bool dismissed = outcome == InstagramShareOutcome::dismissed;
    record(std::string(dismissed ? "InstagramShareDismissed" : "InstagramShareCompleted") + ":" + toString(target) +
           ":" + caseExportPresetInfo(preset_).ratio + ":" + toString(outcome) +
           ":photo=" + ((cards > 1 || photoOnCard_) ? "true" : "false") + ":cards=" + std::to_string(cards) +
           ":captionEdited=" + (captionOverride_ ? "true" : "false"));
    if (dismissed) {
        busy_ = false;
        scheduleRebuild();
        return;
    }
    // The host as it is now: the window may have changed while sharing.
    host = platform::SnackbarHost::of(*this);
    if (!host) host = platform::SnackbarHost::root();
    if (close_) close_();
    if (host) {
        platform::SnackbarOptions toast;
        toast.message =
            copied ? "Caption copied, paste it in Instagram" : "Could not copy the caption. Type it in Instagram.";
        toast.duration = std::chrono::seconds(6);
        toast.name = "instagram-caption-toast";
        host->showSnackbar(toast);
    }
}

platform::Future<void> CaseExportSheet::show(Gtk::Widget& context, platform::ProviderContainer& container,
                                             const CaseModel& theCase, std::optional<PhotoModel> photo,
                                             bool startOnInstagram) {
    platform::bestEffort("export breadcrumb", [&] {
        if (auto crumbs = platform::read(container, caseExportBreadcrumbsProvider)) crumbs("ExportCaseCardOpened");
    });
    platform::DraggableSheetOptions options;
    options.title = "Export card";
    options.snaps = {.initial = 1.0, .lowest = 0.5, .highest = 1.0};
    auto showing = platform::showDraggableSheet<bool>(
        context,
        [&container, theCase, photo, startOnInstagram](std::shared_ptr<platform::SheetHandle<bool>> handle)
            -> Gtk::Widget* {
            std::weak_ptr<platform::SheetHandle<bool>> weak = handle;
            return Gtk::make_managed<CaseExportSheetView>(container, theCase, photo, startOnInstagram, [weak] {
                if (auto h = weak.lock()) h->close(true);
            });
        },
        options);
    co_await std::move(showing);
}

}  // namespace quorvane
