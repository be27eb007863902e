#pragma once
// How ready the member is for the next renewal: the score ring, what is
// done, the cycle, the audit badge, the open requirements with a shortcut
// where the client knows one, and the met ones folded away. Also the
// gaps' shortcuts and wording and the notes the CE rules sheet shows.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/credential_vault/vault_records.h"

namespace Gtk {
class Expander;
}

namespace quorvane {

// A gap's shortcut: a credential of the kind, or a CE entry without one.
struct GapAddTarget {
    std::optional<std::string> kind;
    bool operator==(const GapAddTarget&) const = default;
};

std::optional<GapAddTarget> gapAddTarget(const ReadinessItem& gap);
// Pushes the shortcut's form over `context`'s router; nothing without a shortcut.
void openGapAdd(Gtk::Widget& context, const ReadinessItem& gap);
bool gapIsOverdue(const ReadinessItem& gap);
// The detail with "1 more hour" in the singular and the add word where it belongs.
std::string gapDetailText(const ReadinessItem& gap, bool hasShortcut);
// The notes without "Quorvane never submits a renewal.", trimmed, empty ones dropped.
std::vector<std::string> readinessNotes(const std::vector<std::string>& notes);

// A wrapping, start-aligned line of text in a style class of the cards.
Gtk::Label* vaultCardLine(const std::string& text, const char* styleClass);
// ASCII letters lower-cased, for the cards' keyword tests.
std::string vaultLowerAscii(std::string text);

// A circular progress ring with a text in its centre.
class VaultProgressRing : public Gtk::Overlay {
public:
    VaultProgressRing(double value, const std::string& centre, int size, const std::string& accessibleName);
    // The fill, 0 to 1.
    double value() const { return value_; }
    std::string centreText() const { return centre_.get_text(); }

private:
    bool draw(const Cairo::RefPtr<Cairo::Context>& cr);

    double value_;
    Gtk::DrawingArea area_;
    Gtk::Label centre_;
};

class ReadinessCard : public Gtk::Box {
public:
    ReadinessCard(const CredentialReadiness& readiness, std::function<void(const ReadinessItem&)> onGap);

    VaultProgressRing& ring() { return *ring_; }
    Gtk::Expander* doneSection() const { return done_; }

private:
    VaultProgressRing* ring_ = nullptr;
    Gtk::Expander* done_ = nullptr;
};

}  // namespace quorvane
