#pragma once
// What the card tests share: finding a card's parts by key or kind, the
// texts it shows, what assistive technology reads of a part, and preview
// operations that answer at once.
#include <gtkmm/container.h>
#include <gtkmm/label.h>

#include <atk/atk.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/views/veska_chat/genui/dental_catalog.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane::veska_card_test {

using Json = nlohmann::ordered_json;

inline Gtk::Widget* keyed(Gtk::Widget* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->get_name() == name) return root;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* hit = keyed(child, name)) return hit;
    return nullptr;
}

template <class W>
std::vector<W*> allOf(Gtk::Widget* root) {
    std::vector<W*> out;
    if (auto* w = dynamic_cast<W*>(root)) out.push_back(w);
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            for (auto* w : allOf<W>(child)) out.push_back(w);
    return out;
}

// The labels on show, one a line, icons left out.
inline void shownTexts(Gtk::Widget* root, std::string& out) {
    if (!root || dynamic_cast<MIcon*>(root) || !root->get_visible()) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(root)) out += l->get_text() + "\n";
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) shownTexts(child, out);
}

inline std::string shownText(Gtk::Widget* root) {
    std::string out;
    shownTexts(root, out);
    return out;
}

inline bool shows(Gtk::Widget* root, const std::string& text) {
    return shownText(root).find(text) != std::string::npos;
}

inline std::string spoken(Gtk::Widget* w) {
    AtkObject* a = w ? gtk_widget_get_accessible(w->gobj()) : nullptr;
    const char* n = a ? atk_object_get_name(a) : nullptr;
    return n ? n : "";
}

inline std::string labelText(Gtk::Widget* root, const std::string& key) {
    auto* l = dynamic_cast<Gtk::Label*>(keyed(root, key));
    return l && l->get_visible() ? std::string(l->get_text()) : std::string("(none)");
}

inline VeskaToolProposal proposalOf(const std::string& tool, const Json& arguments) {
    VeskaToolProposal p;
    p.tool = tool;
    p.arguments = arguments;
    p.confirmationToken = "v1.token";
    p.isWrite = true;
    return p;
}

// Answers every preview with a proposal and keeps the arguments it saw.
inline VeskaPreviewTool answering(std::vector<Json>& seen) {
    return [&seen](std::string tool, Json arguments) {
        seen.push_back(arguments);
        return platform::Future<std::optional<VeskaToolProposal>>::ready(proposalOf(tool, arguments));
    };
}

inline VeskaPreviewTool refusing() {
    return [](std::string, Json) { return platform::Future<std::optional<VeskaToolProposal>>::ready(std::nullopt); };
}

// A run that fails with the expired-token code.
inline VeskaRunTool expiring(int& runs) {
    return [&runs](std::string, Json, std::optional<std::string>) {
        ++runs;
        VeskaToolResult r;
        r.error = "confirmation_expired";
        return platform::Future<VeskaToolResult>::ready(r);
    };
}

// The first widget of that type, other than `except`.
template <typename T>
T* findOf(Gtk::Widget* root, T* except = nullptr) {
    if (auto* hit = dynamic_cast<T*>(root); hit && hit != except) return hit;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* hit = findOf<T>(child, except)) return hit;
    return nullptr;
}

}  // namespace quorvane::veska_card_test
