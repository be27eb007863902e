// Reads one dialog of a running program as a screen reader does, over the
// accessibility bus: `atspi_dialog_probe <pid> <dialog name>` prints
//   dialog<TAB><name>
//   button<TAB><accessible id><TAB><name>
// for the dialog and each button in it, and exits 0; 2 when the program or
// the dialog is not on the bus.
#include <atspi/atspi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string owned(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

void printButtons(AtspiAccessible* node, int depth) {
    if (depth > 64) return;
    GError* error = nullptr;
    if (atspi_accessible_get_role(node, &error) == ATSPI_ROLE_PUSH_BUTTON) {
        std::printf("button\t%s\t%s\n", owned(atspi_accessible_get_accessible_id(node, nullptr)).c_str(),
                    owned(atspi_accessible_get_name(node, nullptr)).c_str());
    }
    g_clear_error(&error);
    const int n = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < n; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        if (!child) continue;
        printButtons(child, depth + 1);
        g_object_unref(child);
    }
}

bool findDialog(AtspiAccessible* node, const std::string& name, int depth) {
    if (depth > 64) return false;
    const AtspiRole role = atspi_accessible_get_role(node, nullptr);
    if ((role == ATSPI_ROLE_ALERT || role == ATSPI_ROLE_DIALOG) &&
        owned(atspi_accessible_get_name(node, nullptr)) == name) {
        std::printf("dialog\t%s\n", name.c_str());
        printButtons(node, 0);
        return true;
    }
    const int n = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < n; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        if (!child) continue;
        const bool found = findDialog(child, name, depth + 1);
        g_object_unref(child);
        if (found) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: atspi_dialog_probe <pid> <dialog name>\n");
        return 1;
    }
    const long pid = std::strtol(argv[1], nullptr, 10);
    if (atspi_init() < 0) return 2;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    bool found = false;
    const int apps = desktop ? atspi_accessible_get_child_count(desktop, nullptr) : 0;
    for (int i = 0; i < apps && !found; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app) continue;
        if (atspi_accessible_get_process_id(app, nullptr) == static_cast<guint>(pid)) found = findDialog(app, argv[2], 0);
        g_object_unref(app);
    }
    if (desktop) g_object_unref(desktop);
    std::fflush(stdout);
    return found ? 0 : 2;
}
