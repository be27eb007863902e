#pragma once
// The export card on screen: the card drawn once at its preset's full pixel
// size and shown scaled down to fit whatever space the canvas is given, so
// the preview and the exported file never differ. While it is on screen its
// key finds it for capture.
#include <gtkmm/drawingarea.h>

#include <string>

#include "app/views/cases/export/case_export_card.h"

namespace quorvane {

class CaseExportCanvas : public Gtk::DrawingArea {
public:
    CaseExportCanvas(std::string key, CaseExportPreset preset, CaseExportCard card);
    ~CaseExportCanvas() override;

    const std::string& key() const { return key_; }
    CaseExportPreset preset() const { return preset_; }
    const CaseExportCard& card() const { return card_; }
    void setCard(CaseExportCard card);
    // The card at its full size, drawn on first use and kept until the card
    // changes.
    CaseExportImage surface();
    // The full-size card drawn so far (null before the first draw), and
    // taking over one drawn for an equal card, so a new canvas of the same
    // card draws nothing again.
    const CaseExportImage& drawnSurface() const { return cached_; }
    void adoptSurface(CaseExportImage drawn) { cached_ = std::move(drawn); }
    // Where the card sits in the canvas, in widget pixels.
    CaseExportRect shownRect() const;

    // The canvas that carries `key` and is in a window, or none.
    static CaseExportCanvas* mounted(const std::string& key);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_realize() override;
    void on_unrealize() override;

private:
    std::string key_;
    CaseExportPreset preset_;
    CaseExportCard card_;
    CaseExportImage cached_;
    bool realized_ = false;
};

}  // namespace quorvane
