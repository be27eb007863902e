#include "shell/my_application.h"
#include "shell/process_settings.h"

// GnuTLS comes in with libcurl (through librtmp and libldap, which this
// program never uses; its TLS is OpenSSL's), and by default sets itself up
// as it loads: some 1 MB of its pages and of p11-kit's. Asked here, it skips
// that; every library that does use it calls gnutls_global_init itself.
extern "C" int _gnutls_global_init_skip() { return 1; }

int main(int argc, char** argv) {
    shell::applyProcessSettings();
    MyApplication* app = my_application_new();
    int status = g_application_run(G_APPLICATION(app), argc, argv);
    g_object_unref(app);
    return status;
}
