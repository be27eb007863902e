#include "platform/ui/connectivity.h"

#include <gio/gio.h>

#include <cstring>

namespace platform {

const char* toString(ConnectionKind kind) {
    switch (kind) {
        case ConnectionKind::none: return "none";
        case ConnectionKind::wifi: return "wifi";
        case ConnectionKind::ethernet: return "ethernet";
        case ConnectionKind::mobile: return "mobile";
        case ConnectionKind::vpn: return "vpn";
        case ConnectionKind::bluetooth: return "bluetooth";
        case ConnectionKind::other: return "other";
    }
    return "other";
}

ConnectionKind connectionKindFromNetworkManagerType(const char* type) {
    if (!type || !*type) return ConnectionKind::other;
    if (!std::strcmp(type, "802-11-wireless") || !std::strcmp(type, "wifi-p2p")) return ConnectionKind::wifi;
    if (!std::strcmp(type, "802-3-ethernet") || !std::strcmp(type, "pppoe")) return ConnectionKind::ethernet;
    if (!std::strcmp(type, "gsm") || !std::strcmp(type, "cdma") || !std::strcmp(type, "wwan")) return ConnectionKind::mobile;
    if (!std::strcmp(type, "vpn") || !std::strcmp(type, "wireguard")) return ConnectionKind::vpn;
    if (!std::strcmp(type, "bluetooth")) return ConnectionKind::bluetooth;
    return ConnectionKind::other;
}

Connectivity::Connectivity() {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    handler_ = g_signal_connect_swapped(monitor, "network-changed", G_CALLBACK(+[](Connectivity* self) {
                                            self->onNetworkChanged();
                                        }),
                                        this);
}

Connectivity::~Connectivity() {
    lifetime_.end();
    g_signal_handler_disconnect(g_network_monitor_get_default(), handler_);
}

Future<std::vector<ConnectionKind>> Connectivity::check() {
    Promise<std::vector<ConnectionKind>> promise;
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    if (!g_network_monitor_get_network_available(monitor)) {
        promise.setValue({ConnectionKind::none});
        return promise.future();
    }
    if (!g_getenv("DBUS_SYSTEM_BUS_ADDRESS") && !g_file_test("/run/dbus/system_bus_socket", G_FILE_TEST_EXISTS)) {
        promise.setValue({ConnectionKind::other});
        return promise.future();
    }
    struct Pending {
        Promise<std::vector<ConnectionKind>> promise;
        EventLoop* loop;
    };
    auto* pending = new Pending{promise, &EventLoop::current()};
    g_dbus_proxy_new_for_bus(
        G_BUS_TYPE_SYSTEM, G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START, nullptr, "org.freedesktop.NetworkManager",
        "/org/freedesktop/NetworkManager", "org.freedesktop.NetworkManager", nullptr,
        [](GObject*, GAsyncResult* res, gpointer p) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(p));
            GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(res, nullptr);
            ConnectionKind kind = ConnectionKind::other;
            if (proxy) {
                GVariant* type = g_dbus_proxy_get_cached_property(proxy, "PrimaryConnectionType");
                if (type && g_variant_is_of_type(type, G_VARIANT_TYPE_STRING))
                    kind = connectionKindFromNetworkManagerType(g_variant_get_string(type, nullptr));
                if (type) g_variant_unref(type);
                g_object_unref(proxy);
            }
            auto promise = pending->promise;
            pending->loop->post([promise, kind]() mutable { promise.setValue({kind}); });
        },
        pending);
    return promise.future();
}

void Connectivity::onNetworkChanged() {
    check().onResult(lifetime_.guard([this](const std::vector<ConnectionKind>* kinds, std::exception_ptr) {
        if (kinds) controller_.add(*kinds);
    }));
}

}  // namespace platform
