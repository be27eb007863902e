#include "app/views/cases/detail/case_cdt_summary.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>
#include <glibmm/markup.h>

#include <algorithm>

#include "app/models/cdt/cdt_catalog.h"
#include "app/repositories/cdt/cdt_providers.h"
#include "app/utils/semantic_labels.h"
#include "app/views/annotation/annotation_view.h"
#include "app/views/cases/procedure/cdt_code_picker.h"
#include "app/views/shared/images/cached_image.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr int kCdtTileSide = 84;

Gtk::Label* cdtPill(const std::string& text, bool emphasised) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_name(emphasised ? "cdt-pill-emphasised" : "cdt-pill");
    l->get_style_context()->add_class(emphasised ? "pill-primary" : "pill");
    return l;
}

}  // namespace

std::string humaniseStageKey(const std::string& key) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char ch : key + "_") {
        if (ch == '_') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += ch;
        }
    }
    std::string out;
    for (std::string& p : pieces) {
        p[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
        if (!out.empty()) out += ' ';
        out += p;
    }
    return out;
}

bool cdtSectionAutoExpanded(const std::vector<PhotoModel>& photos, platform::DateTime now) {
    const platform::DateTime since = now.subtract(std::chrono::seconds(2592000));
    return std::any_of(photos.begin(), photos.end(), [&](const PhotoModel& p) { return p.createdAt > since; });
}

std::vector<std::string> cdtCaptionsFor(const std::vector<PhotoModel>& photos) {
    std::vector<std::string> out;
    for (const PhotoModel& p : photos)
        if (p.caption && !p.caption->empty()) out.push_back(*p.caption);
    return out;
}

std::vector<PhotoModel> cdtSectionPhotos(const CaseModel& theCase, const std::string& code) {
    std::vector<PhotoModel> out;
    for (const PhotoModel& p : theCase.fields().photos)
        if (p.cdtCode.value_or("") == code) out.push_back(p);
    std::stable_sort(out.begin(), out.end(), [](const PhotoModel& a, const PhotoModel& b) { return a.createdAt < b.createdAt; });
    return out;
}

CdtStagePlan planCdtStageRows(const std::vector<PhotoModel>& photos, std::vector<CdtProcedureStage> stages,
                              bool isOwner) {
    std::vector<std::pair<std::string, std::vector<PhotoModel>>> groups;
    for (const PhotoModel& p : photos) {
        const std::string key = p.procedureStage && !p.procedureStage->empty() ? *p.procedureStage : "_untagged";
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
        if (it == groups.end()) groups.push_back({key, {p}});
        else it->second.push_back(p);
    }
    std::stable_sort(stages.begin(), stages.end(),
                     [](const CdtProcedureStage& a, const CdtProcedureStage& b) { return a.displayOrder < b.displayOrder; });
    CdtStagePlan plan;
    plan.stages = static_cast<int>(stages.size());
    for (const CdtProcedureStage& s : stages) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == s.stageKey; });
        if (it != groups.end()) {
            std::vector<PhotoModel> taken = std::move(it->second);
            groups.erase(it);
            if (!taken.empty()) {
                plan.rows.push_back({s.stageLabel, std::move(taken), false});
                ++plan.documented;
                continue;
            }
        }
        if (isOwner) plan.rows.push_back({s.stageLabel, {}, true});
    }
    for (auto& g : groups)
        if (!g.second.empty()) plan.rows.push_back({humaniseStageKey(g.first), std::move(g.second), false});
    return plan;
}

std::string cdtPhotoCountText(std::size_t n) { return std::to_string(n) + (n == 1 ? " photo" : " photos"); }

// ---------------------------------------------------------------------------

CaseCdtSummary::CaseCdtSummary(platform::ProviderContainer& container, const CaseModel& theCase, std::string memberId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), case_(theCase), memberId_(std::move(memberId)) {
    set_name("case-cdt-summary");
    isOwner_ = !memberId_.empty() && case_.fields().ownerId == memberId_;
    const auto codes = case_.distinctCdtCodes();
    const bool tagged = std::any_of(case_.fields().photos.begin(), case_.fields().photos.end(),
                                    [](const PhotoModel& p) { return p.cdtCode && !p.cdtCode->empty(); });
    if (codes.empty() || !tagged) {
        set_no_show_all(true);
        hide();
        return;
    }
    get_style_context()->add_class("card");
    set_border_width(12);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    pack_start(*body_, Gtk::PACK_SHRINK);
    auto* notice = Gtk::make_managed<CdtCopyrightNotice>();
    notice->set_halign(Gtk::ALIGN_START);
    pack_start(*notice, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, cdtCodesProvider(std::nullopt),
                                     [this, alive](const platform::AsyncValue<CdtCodeList>& value) {
                                         if (!alive) return;
                                         codes_ = value.valueOrNull() && !value.isLoading() ? *value.valueOrNull() : nullptr;
                                         rebuild();
                                     });
    for (const std::string& code : codes) watchStages(code);
    rebuild();
}

CaseCdtSummary::~CaseCdtSummary() {
    resized_.disconnect();
    lifetime_.end();
}

void CaseCdtSummary::watchStages(const std::string& code) {
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, cdtStagesForCodeProvider(code),
                                     [this, alive, code](const platform::AsyncValue<CdtStageList>& value) {
                                         if (!alive) return;
                                         if (value.isLoading()) {
                                             stages_.erase(code);
                                             stagesFailed_.erase(code);
                                         } else if (value.hasError()) {
                                             stages_.erase(code);
                                             stagesFailed_[code] = true;
                                         } else if (value.valueOrNull()) {
                                             stages_[code] = *value.valueOrNull();
                                             stagesFailed_.erase(code);
                                         }
                                         rebuild();
                                     });
}

void CaseCdtSummary::on_map() {
    Gtk::Box::on_map();
    if (widthOverride_ || resized_.connected()) return;
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (!window) return;
    auto alive = lifetime_.token();
    resized_ = window->signal_size_allocate().connect([this, alive](Gtk::Allocation& a) {
        if (!alive || widthOverride_) return;
        const bool next = a.get_width() < kNarrowWidth;
        if (next != narrow_) {
            narrow_ = next;
            Glib::signal_idle().connect_once([this, alive] {
                if (alive) rebuild();
            });
        }
    });
    const bool next = window->get_allocated_width() < kNarrowWidth;
    if (next != narrow_) {
        narrow_ = next;
        rebuild();
    }
}

void CaseCdtSummary::setWidthForLayout(int width) {
    widthOverride_ = width;
    narrow_ = width < kNarrowWidth;
    rebuild();
}

const CdtCode* CaseCdtSummary::codeOf(const std::string& code) const {
    if (!codes_) return nullptr;
    for (const CdtCode& c : *codes_)
        if (c.code == code) return &c;
    return nullptr;
}

std::string CaseCdtSummary::labelOf(const std::string& code) const {
    const CdtCode* c = codeOf(code);
    return c && !c->shortLabel.empty() ? c->shortLabel : code;
}

bool CaseCdtSummary::expanded(const std::string& code) const {
    if (!narrow_) return true;
    auto it = expandedState_.find(code);
    if (it != expandedState_.end() && it->second) return *it->second;
    return cdtSectionAutoExpanded(cdtSectionPhotos(case_, code), platform::Clock::system().now());
}

void CaseCdtSummary::toggle(const std::string& code) {
    if (!narrow_) return;
    expandedState_[code] = !expanded(code);
    rebuild();
}

void CaseCdtSummary::rebuild() {
    if (!body_) return;
    for (Gtk::Widget* w : body_->get_children()) platform::discardChild(*body_, *w);
    const auto codes = case_.distinctCdtCodes();
    const std::string primary = case_.fields().primaryCdtCode.value_or("");
    if (codes.size() >= 2) {
        auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        header->set_name("cdt-procedures-header");
        header->pack_start(*Gtk::make_managed<Gtk::Label>("Procedures:"), Gtk::PACK_SHRINK);
        for (std::size_t i = 0; i < codes.size(); ++i) header->pack_start(*cdtPill(labelOf(codes[i]), i == 0), Gtk::PACK_SHRINK);
        body_->pack_start(*header, Gtk::PACK_SHRINK);
    }
    for (const std::string& code : codes)
        body_->pack_start(*buildSection(code, !primary.empty() && primary == code, codes.size() >= 2), Gtk::PACK_SHRINK);
    if (codes.size() == 1 && !primary.empty()) {
        auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        chips->set_name("cdt-case-level-chips");
        const CdtCode* c = codeOf(primary);
        if (c && !c->category.empty()) chips->pack_start(*cdtPill(categoryDisplayLabel(c->category), true), Gtk::PACK_SHRINK);
        chips->pack_start(*cdtPill(c && !c->shortLabel.empty() ? c->shortLabel : primary, false), Gtk::PACK_SHRINK);
        body_->pack_start(*chips, Gtk::PACK_SHRINK);
    }
    body_->show_all();
}

Gtk::Widget* CaseCdtSummary::buildSection(const std::string& code, bool isPrimary, bool multiple) {
    auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    section->set_name("cdt-section-" + code);
    const auto photos = cdtSectionPhotos(case_, code);
    const bool open = expanded(code);
    // A single-code section still gets a header on a narrow window, or its
    // folded photos could never be opened.
    if (multiple || narrow_) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        if (narrow_)
            row->pack_start(*Gtk::make_managed<Gtk::Image>(open ? "pan-down-symbolic" : "pan-end-symbolic", Gtk::ICON_SIZE_MENU),
                            Gtk::PACK_SHRINK);
        auto* title = Gtk::make_managed<Gtk::Label>();
        title->set_markup("<b>" + Glib::Markup::escape_text(code + " \u00B7 " + labelOf(code)) + "</b>");
        title->set_xalign(0);
        row->pack_start(*title, Gtk::PACK_SHRINK);
        std::string accessible = code + " \u00B7 " + labelOf(code);
        if (narrow_ && !open) {
            auto* count = Gtk::make_managed<Gtk::Label>(cdtPhotoCountText(photos.size()));
            count->set_name("cdt-section-count");
            count->get_style_context()->add_class("dim-label");
            row->pack_start(*count, Gtk::PACK_SHRINK);
            accessible += ", " + cdtPhotoCountText(photos.size());
        }
        if (isPrimary && open) {
            auto* badge = Gtk::make_managed<Gtk::Label>("Primary");
            badge->get_style_context()->add_class("pill-primary");
            row->pack_start(*badge, Gtk::PACK_SHRINK);
        }
        if (narrow_) {
            auto* tap = Gtk::make_managed<Gtk::Button>();
            tap->set_name("cdt-section-header");
            tap->set_relief(Gtk::RELIEF_NONE);
            tap->add(*row);
            a11y::setName(*tap, accessible);
            auto alive = lifetime_.token();
            tap->signal_clicked().connect([this, alive, code] {
                if (!alive) return;
                // Rebuilding inside the click would drop the button under it.
                Glib::signal_idle().connect_once([this, alive, code] {
                    if (alive) toggle(code);
                });
            });
            section->pack_start(*tap, Gtk::PACK_SHRINK);
        } else {
            row->set_name("cdt-section-header");
            section->pack_start(*row, Gtk::PACK_SHRINK);
        }
    }
    if (!open) return section;
    if (stagesFailed_.count(code)) {
        section->pack_start(*buildStageRow("Photos", photos), Gtk::PACK_SHRINK);
        return section;
    }
    auto it = stages_.find(code);
    if (it == stages_.end()) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        spinner->set_halign(Gtk::ALIGN_START);
        section->pack_start(*spinner, Gtk::PACK_SHRINK);
        return section;
    }
    const std::vector<CdtProcedureStage> stages = it->second ? *it->second : std::vector<CdtProcedureStage>{};
    const CdtStagePlan plan = planCdtStageRows(photos, stages, isOwner_);
    for (const CdtStageRowPlan& r : plan.rows) {
        if (!r.pending) {
            section->pack_start(*buildStageRow(r.label, r.photos), Gtk::PACK_SHRINK);
            continue;
        }
        auto* pending = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        pending->set_name("cdt-stage-pending");
        pending->get_style_context()->add_class("dim-label");
        pending->pack_start(*Gtk::make_managed<Gtk::Image>("list-add-symbolic", Gtk::ICON_SIZE_MENU), Gtk::PACK_SHRINK);
        pending->pack_start(*Gtk::make_managed<Gtk::Label>(r.label + " (pending)"), Gtk::PACK_SHRINK);
        auto* add = Gtk::make_managed<Gtk::Label>("Add photo");
        add->set_halign(Gtk::ALIGN_END);
        add->set_hexpand(true);
        pending->pack_start(*add, Gtk::PACK_EXPAND_WIDGET);
        section->pack_start(*pending, Gtk::PACK_SHRINK);
    }
    if (isOwner_ && plan.stages > 0) {
        auto* progress = Gtk::make_managed<Gtk::Label>(std::to_string(plan.documented) + " of " +
                                                       std::to_string(plan.stages) + " stages documented");
        progress->set_name("cdt-stage-progress");
        progress->set_halign(Gtk::ALIGN_END);
        section->pack_start(*progress, Gtk::PACK_SHRINK);
    }
    return section;
}

Gtk::Widget* CaseCdtSummary::buildStageRow(const std::string& label, const std::vector<PhotoModel>& photos) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    row->set_name("cdt-stage-row");
    auto* title = Gtk::make_managed<Gtk::Label>("\u2022 " + label);
    title->set_name("cdt-stage-label");
    title->set_xalign(0);
    row->pack_start(*title, Gtk::PACK_SHRINK);
    auto* strip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    strip->set_halign(Gtk::ALIGN_START);
    const auto& all = case_.fields().photos;
    for (const PhotoModel& p : photos) {
        int index = 0;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].id == p.id) {
                index = static_cast<int>(i);
                break;
            }
        CachedImageParams ip;
        ip.photo = p;
        ip.tier = ImageTier::thumb;
        ip.shape = ImageShape::rectangle;
        ip.brokenImageFallback = true;
        const std::string name = casePhotoSemanticLabel(p.caption, index, static_cast<int>(all.size()));
        ip.semanticLabel = name;
        auto* image = Gtk::make_managed<CachedImage>(ip);
        image->set_size_request(kCdtTileSide, kCdtTileSide);
        auto* tile = Gtk::make_managed<Gtk::Button>();
        tile->set_name("cdt-stage-photo");
        tile->set_relief(Gtk::RELIEF_NONE);
        tile->add(*image);
        a11y::setName(*tile, name);
        auto alive = lifetime_.token();
        tile->signal_clicked().connect([this, alive, index] {
            if (!alive) return;
            platform::Router* router = platform::routerOf(*this);
            if (!router) return;
            const std::string id = case_.id();
            const std::string owner = case_.fields().ownerId;
            const auto list = case_.fields().photos;
            platform::PageRoute page;
            page.name = "case-photo-viewer";
            page.fullscreenDialog = true;
            page.builder = [id, owner, list, index](platform::RouteContext&) -> Gtk::Widget* {
                return Gtk::make_managed<AnnotationView>(id, owner, list, index);
            };
            router->pushPage(std::move(page)).ignore();
        });
        strip->pack_start(*tile, Gtk::PACK_SHRINK);
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroller->set_size_request(-1, kCdtTileSide + 12);
    scroller->add(*strip);
    row->pack_start(*scroller, Gtk::PACK_SHRINK);
    for (const std::string& caption : cdtCaptionsFor(photos)) {
        auto* line = Gtk::make_managed<Gtk::Label>();
        line->set_markup("<small><i>" + Glib::Markup::escape_text(caption) + "</i></small>");
        line->set_xalign(0);
        line->set_line_wrap(true);
        row->pack_start(*line, Gtk::PACK_SHRINK);
    }
    return row;
}

}  // namespace quorvane
