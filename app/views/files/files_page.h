#pragma once
// The member's Files: a search field, a filter by kind, the list of
// documents, a preview sheet that fetches one document afresh, and
// deletion after a confirmation. Reached at "/files".
#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/files/document_model.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"

namespace Gtk {
class Box;
class Entry;
class Stack;
class ToggleButton;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// "Letter · 2025-03-03", or the label alone without a created time.
std::string filesRowSubtitle(const DocumentModel& document);

class FilesPage : public Gtk::Box {
public:
    explicit FilesPage(platform::ProviderContainer& container);
    ~FilesPage() override;

    // Pushes "/files" on the router of `context`.
    static void open(Gtk::Widget& context);

    // What the body shows: "loading", "error", "empty" or "list".
    const std::string& shownPart() const { return shown_; }
    Gtk::Entry* searchField() const { return search_; }

private:
    void render(const platform::AsyncValue<std::vector<DocumentModel>>& value);
    void showList(const std::vector<DocumentModel>& documents);
    void showError(std::exception_ptr error);
    void showPart(const std::string& name, Gtk::Widget* content);
    void onSearchChanged();
    void openPreview(const DocumentModel& document);
    platform::Future<void> confirmDelete(DocumentModel document);
    Gtk::Widget* fileRow(const DocumentModel& document);

    platform::ProviderContainer& container_;
    Gtk::Entry* search_ = nullptr;
    std::vector<Gtk::ToggleButton*> chips_;
    bool syncingChips_ = false;
    Gtk::Stack* stack_ = nullptr;
    std::string shown_;
    platform::TimerHandle debounce_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
