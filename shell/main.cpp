#include "shell/my_application.h"
#include "shell/process_settings.h"

QUORVANE_PREINIT_PROCESS_SETTINGS;

int main(int argc, char** argv) {
    shell::applyProcessSettings();
    MyApplication* app = my_application_new();
    int status = g_application_run(G_APPLICATION(app), argc, argv);
    g_object_unref(app);
    return status;
}
