#include "app/views/cases/export/case_export_canvas.h"

#include <algorithm>
#include <map>

#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

namespace {

// The canvases in a window, by key; the UI thread's alone.
std::multimap<std::string, CaseExportCanvas*>& mountedCanvases() {
    static std::multimap<std::string, CaseExportCanvas*> canvases;
    return canvases;
}

void unmount(CaseExportCanvas* canvas) {
    auto& all = mountedCanvases();
    for (auto it = all.begin(); it != all.end();) it = it->second == canvas ? all.erase(it) : std::next(it);
}

}  // namespace

CaseExportCanvas::CaseExportCanvas(std::string key, CaseExportPreset preset, CaseExportCard card)
    : key_(std::move(key)), preset_(preset), card_(std::move(card)) {
    card_.preset = preset_;
    a11y::setKey(*this, key_);
    a11y::setName(*this, "Case card: " + card_.title);
    const CaseExportPresetSize size = caseExportPresetSize(preset_);
    // Small, in its proportions; it grows with the space it is given.
    set_size_request(std::max(1, size.width / 10), std::max(1, size.height / 10));
}

CaseExportCanvas::~CaseExportCanvas() { unmount(this); }

void CaseExportCanvas::setCard(CaseExportCard card) {
    card_ = std::move(card);
    card_.preset = preset_;
    cached_.clear();
    a11y::setName(*this, "Case card: " + card_.title);
    queue_draw();
}

CaseExportImage CaseExportCanvas::surface() {
    if (!cached_) cached_ = card_.render();
    return cached_;
}

CaseExportRect CaseExportCanvas::shownRect() const {
    const CaseExportPresetSize size = caseExportPresetSize(preset_);
    const double w = get_allocated_width(), h = get_allocated_height();
    const double scale = std::min(w / size.width, h / size.height);
    return {(w - size.width * scale) / 2, (h - size.height * scale) / 2, size.width * scale, size.height * scale};
}

bool CaseExportCanvas::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const CaseExportPresetSize size = caseExportPresetSize(preset_);
    const CaseExportRect shown = shownRect();
    if (shown.width <= 0 || shown.height <= 0) return true;
    CaseExportImage image = surface();
    cr->save();
    cr->translate(shown.x, shown.y);
    cr->scale(shown.width / size.width, shown.height / size.height);
    cr->set_source(image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
    cr->paint();
    cr->restore();
    return true;
}

void CaseExportCanvas::on_realize() {
    Gtk::DrawingArea::on_realize();
    if (!realized_) mountedCanvases().emplace(key_, this);
    realized_ = true;
}

void CaseExportCanvas::on_unrealize() {
    unmount(this);
    realized_ = false;
    Gtk::DrawingArea::on_unrealize();
}

CaseExportCanvas* CaseExportCanvas::mounted(const std::string& key) {
    auto& all = mountedCanvases();
    auto it = all.find(key);
    return it == all.end() ? nullptr : it->second;
}

}  // namespace quorvane
