#pragma once
// The changelog under the roadmap: one block per month, the newest open and
// the older ones closed, each release a card of its lines with their
// platforms. Nothing at all while there are no months.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <map>
#include <vector>

#include "app/views/roadmap/providers/roadmap_providers.h"

namespace quorvane {

class ChangelogEntryCard : public Gtk::Box {
public:
    // `key` names the card: the date, "-" and the release's place in its month.
    ChangelogEntryCard(const ChangelogEntry& entry, const std::string& key);
    // "changelog-entry-2026-05-02T00:00:00.000Z-1" for the first of that day's month.
    static std::string keyFor(const ChangelogEntry& entry, std::size_t positionInMonth);
};

class ChangelogSection : public Gtk::Box {
public:
    ChangelogSection();
    // Shows these months; a month shown before keeps whether it is open.
    void setMonths(const std::vector<ChangelogMonth>& months);
    bool hasMonths() const { return !months_.empty(); }

private:
    std::vector<ChangelogMonth> months_;
    std::map<std::string, bool> expanded_;
};

}  // namespace quorvane
