#include "app/services/grpc/transport/grpc_transport_config.h"

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"
#include "platform/state/providers.h"

#ifdef QUORVANE_DEV_GRPC_CA_FILE
#include <glib.h>
#endif

#ifndef QUORVANE_GRPC_ORIGIN
#define QUORVANE_GRPC_ORIGIN ""
#endif

namespace quorvane {

namespace {

#ifdef QUORVANE_DEV_GRPC_CA_FILE
// The dev flavour only: the authority of the local backend, from the file
// the build names, else from the backend's default state directory. None
// while the backend has not made one yet.
std::string devRootCertificates() {
    std::string path = QUORVANE_DEV_GRPC_CA_FILE;
    if (path.empty()) {
        gchar* made = g_build_filename(g_get_user_state_dir(), "quorvane", "devserver", "grpc-ca.pem", nullptr);
        path = made;
        g_free(made);
    }
    gchar* text = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(path.c_str(), &text, &size, nullptr)) return {};
    std::string pem(text, size);
    g_free(text);
    return pem;
}
#endif

}  // namespace

GrpcTransportConfig grpcTransportConfig() {
    GrpcTransportConfig config;
    config.grpcOrigin = QUORVANE_GRPC_ORIGIN;
    config.apiBaseUrl = apiConfig().apiBaseUrl;
#ifdef QUORVANE_DEV_GRPC_CA_FILE
    config.extraRootCertificatesPem = devRootCertificates();
#endif
    return config;
}

const platform::Provider<GrpcTransportConfig> grpcTransportConfigProvider(
    "grpcTransportConfigProvider",
    [](platform::Ref ref) {
        GrpcTransportConfig config = grpcTransportConfig();
        config.apiBaseUrl = ref.read(apiConfigProvider).apiBaseUrl;
        return config;
    },
    platform::Lifetime::kept);

}  // namespace quorvane
