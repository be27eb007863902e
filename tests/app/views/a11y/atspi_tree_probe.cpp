// Reads a part of a running program's window as a screen reader does, over
// the accessibility bus: `atspi_tree_probe <pid> <accessible id>` prints,
// for every node with that accessible id and everything under it,
//   node<TAB><depth><TAB><role><TAB><accessible id><TAB><name><TAB><checked><TAB><text>
// (checked "1", "0" or "-" for nodes that cannot be checked; the text of a
// text node, line feeds as spaces) and exits 0; 2 when the program or the
// id is not on the bus. The id "-" stands for the whole program, what of it
// is on screen (nodes not showing are left out with what is under them);
// the id "+focused" prints only the node on screen that holds the focus.
#include <atspi/atspi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string owned(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    for (char& c : out)
        if (c == '\n' || c == '\t') c = ' ';
    return out;
}

std::string checkedOf(AtspiAccessible* node, AtspiRole role) {
    if (role != ATSPI_ROLE_CHECK_BOX && role != ATSPI_ROLE_CHECK_MENU_ITEM && role != ATSPI_ROLE_TOGGLE_BUTTON) return "-";
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    const bool checked = states && atspi_state_set_contains(states, ATSPI_STATE_CHECKED);
    if (states) g_object_unref(states);
    return checked ? "1" : "0";
}

std::string textOf(AtspiAccessible* node) {
    AtspiText* text = atspi_accessible_get_text_iface(node);
    if (!text) return "";
    const gint n = atspi_text_get_character_count(text, nullptr);
    std::string out = n > 0 ? owned(atspi_text_get_text(text, 0, n, nullptr)) : "";
    g_object_unref(text);
    return out;
}

bool onlyShowing = false;

bool showing(AtspiAccessible* node) {
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    const bool shown = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    if (states) g_object_unref(states);
    return shown;
}

void print(AtspiAccessible* node, int depth) {
    if (depth > 64) return;
    if (onlyShowing && depth >= 1 && !showing(node)) return;
    const AtspiRole role = atspi_accessible_get_role(node, nullptr);
    std::printf("node\t%d\t%s\t%s\t%s\t%s\t%s\n", depth, owned(atspi_accessible_get_role_name(node, nullptr)).c_str(),
                owned(atspi_accessible_get_accessible_id(node, nullptr)).c_str(),
                owned(atspi_accessible_get_name(node, nullptr)).c_str(), checkedOf(node, role).c_str(), textOf(node).c_str());
    const int n = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < n; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        if (!child) continue;
        print(child, depth + 1);
        g_object_unref(child);
    }
}

bool hasState(AtspiAccessible* node, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    const bool has = states && atspi_state_set_contains(states, state);
    if (states) g_object_unref(states);
    return has;
}

// The focused node among those showing, printed alone.
bool findFocused(AtspiAccessible* node, int depth) {
    if (depth > 96) return false;
    if (depth >= 1 && !hasState(node, ATSPI_STATE_SHOWING)) return false;
    if (depth >= 1 && hasState(node, ATSPI_STATE_FOCUSED)) {
        const AtspiRole role = atspi_accessible_get_role(node, nullptr);
        std::printf("node\t0\t%s\t%s\t%s\t%s\t%s\n", owned(atspi_accessible_get_role_name(node, nullptr)).c_str(),
                    owned(atspi_accessible_get_accessible_id(node, nullptr)).c_str(),
                    owned(atspi_accessible_get_name(node, nullptr)).c_str(), checkedOf(node, role).c_str(),
                    textOf(node).c_str());
        return true;
    }
    const int n = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < n; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        if (!child) continue;
        const bool found = findFocused(child, depth + 1);
        g_object_unref(child);
        if (found) return true;
    }
    return false;
}

bool find(AtspiAccessible* node, const std::string& id, int depth) {
    if (depth > 96) return false;
    if (owned(atspi_accessible_get_accessible_id(node, nullptr)) == id) {
        print(node, 0);
        return true;
    }
    bool found = false;
    const int n = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < n; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        if (!child) continue;
        found = find(child, id, depth + 1) || found;
        g_object_unref(child);
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: atspi_tree_probe <pid> <accessible id>\n");
        return 1;
    }
    const long pid = std::strtol(argv[1], nullptr, 10);
    if (atspi_init() < 0) return 2;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    bool found = false;
    const int apps = desktop ? atspi_accessible_get_child_count(desktop, nullptr) : 0;
    for (int i = 0; i < apps; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app) continue;
        if (atspi_accessible_get_process_id(app, nullptr) == static_cast<guint>(pid)) {
            if (std::string(argv[2]) == "+focused") {
                found = findFocused(app, 0) || found;
            } else if (std::string(argv[2]) == "-") {
                onlyShowing = true;
                print(app, 0);
                found = true;
            } else {
                found = find(app, argv[2], 0) || found;
            }
        }
        g_object_unref(app);
    }
    if (desktop) g_object_unref(desktop);
    std::fflush(stdout);
    return found ? 0 : 2;
}
