#pragma once
// Above the Create Case form while an imported draft is loaded: where the
// draft came from, what in its description could still identify a patient,
// and a way to clear the description. Stateless: the page builds a new one
// whenever the description changes.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "app/services/import/case_import_drafts.h"

namespace quorvane {

class ImportedDraftBanner : public Gtk::Box {
public:
    ImportedDraftBanner(CaseImportSource source, const std::string& description, std::function<void()> onClear);

    static constexpr const char* kHintsKey = "imported-draft-caption-hints";
    static constexpr const char* kClearKey = "imported-draft-clear-description";
};

// A wrapping, start-aligned label of plain text (never markup), with an
// optional style class; the import's views draw their texts with it.
Gtk::Label* importPlainLabel(const std::string& text, const char* styleClass = nullptr);

}  // namespace quorvane
