// Sound playback: one GStreamer playbin per playback, removed when it ends.
// GStreamer is loaded with the first sound, not with the program: most
// sessions never play one.
#include "plugins/sound/sound_plugin.h"

#include <dlfcn.h>
#include <gst/gst.h>

#include <map>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "embedding/channel_names.h"
#include "embedding/native/method_channel.h"
#include "embedding/native/plugin_registry.h"

namespace plugins {
namespace {

using embedding::Json;
using embedding::MethodResult;

// The GStreamer calls the plug-in makes, looked up in the library once it is
// loaded.
struct Gst {
    decltype(&::gst_is_initialized) is_initialized;
    decltype(&::gst_init_check) init_check;
    decltype(&::gst_element_factory_make) element_factory_make;
    decltype(&::gst_element_get_bus) element_get_bus;
    decltype(&::gst_bus_add_watch_full) bus_add_watch_full;
    decltype(&::gst_element_set_state) element_set_state;
    decltype(&::gst_object_unref) object_unref;
    decltype(&::gst_message_parse_error) message_parse_error;
};

// Loads and initialises GStreamer on first use; null when it is not there.
// The library stays loaded for the rest of the process.
const Gst* gst() {
    static const Gst* loaded = [] () -> const Gst* {
        void* lib = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return nullptr;
        static Gst g;
        auto sym = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        bool all = sym(g.is_initialized, "gst_is_initialized") && sym(g.init_check, "gst_init_check") &&
                   sym(g.element_factory_make, "gst_element_factory_make") &&
                   sym(g.element_get_bus, "gst_element_get_bus") &&
                   sym(g.bus_add_watch_full, "gst_bus_add_watch_full") &&
                   sym(g.element_set_state, "gst_element_set_state") && sym(g.object_unref, "gst_object_unref") &&
                   sym(g.message_parse_error, "gst_message_parse_error");
        if (!all) return nullptr;
        if (!g.is_initialized() && !g.init_check(nullptr, nullptr, nullptr)) return nullptr;
        return &g;
    }();
    return loaded;
}

class SoundPlugin : public std::enable_shared_from_this<SoundPlugin> {
public:
    explicit SoundPlugin(std::shared_ptr<embedding::Messenger> messenger)
        : channel_(std::move(messenger), embedding::channels::kSound) {}

    ~SoundPlugin() {
        for (auto& [id, p] : players_) {
            if (p.busWatch) g_source_remove(p.busWatch);
            release(p);
        }
    }

    void attach() {
        std::weak_ptr<SoundPlugin> weak = shared_from_this();
        channel_.setMethodCallHandler([weak](const std::string& method, const Json& args, MethodResult result) {
            if (auto self = weak.lock())
                self->handle(method, args, std::move(result));
            else
                result.notImplemented();
        });
    }

private:
    struct Player {
        GstElement* pipeline = nullptr;
        guint busWatch = 0;
    };
    struct WatchData {
        std::weak_ptr<SoundPlugin> plugin;
        int id;
    };

    void handle(const std::string& method, const Json& args, MethodResult result) {
        if (method == "play") {
            play(args, std::move(result));
        } else if (method == "stop") {
            int id = args.is_object() ? args.value("id", 0) : 0;
            finish(id, "", false);
            result.success();
        } else if (method == "stopAll") {
            std::vector<int> ids;
            for (auto& [id, p] : players_) ids.push_back(id);
            for (int id : ids) finish(id, "", false);
            result.success();
        } else {
            result.notImplemented();
        }
    }

    static std::string toUri(const std::string& source) {
        if (g_path_is_absolute(source.c_str())) {
            gchar* uri = g_filename_to_uri(source.c_str(), nullptr, nullptr);
            std::string out = uri ? uri : "";
            g_free(uri);
            return out;
        }
        gchar* scheme = g_uri_parse_scheme(source.c_str());
        bool isFile = scheme && g_ascii_strcasecmp(scheme, "file") == 0;
        g_free(scheme);
        return isFile ? source : std::string();
    }

    void play(const Json& args, MethodResult result) {
        if (!args.is_object() || !args.contains("source") || !args["source"].is_string()) {
            result.error("bad-args", "a source is needed");
            return;
        }
        // Only local files: nothing is fetched from the network here.
        std::string uri = toUri(args["source"].get<std::string>());
        if (uri.empty()) {
            result.error("bad-source", "the source is not a local file");
            return;
        }
        gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
        bool exists = path && g_file_test(path, G_FILE_TEST_IS_REGULAR);
        g_free(path);
        if (!exists) {
            result.error("not-found", "the sound file does not exist");
            return;
        }
        const Gst* g = gst();
        if (!g) {
            result.error("unavailable", "sound playback is not available");
            return;
        }
        GstElement* pipeline = g->element_factory_make("playbin", nullptr);
        if (!pipeline) {
            result.error("unavailable", "sound playback is not available");
            return;
        }
        double volume = args.value("volume", 1.0);
        if (volume < 0) volume = 0;
        if (volume > 1) volume = 1;
        // Sound only: no video window may open.
        GstElement* fakeVideo = g->element_factory_make("fakesink", nullptr);
        if (fakeVideo) g_object_set(pipeline, "video-sink", fakeVideo, nullptr);
        g_object_set(pipeline, "uri", uri.c_str(), "volume", volume, nullptr);

        int id = nextId_++;
        Player player;
        player.pipeline = pipeline;
        GstBus* bus = g->element_get_bus(pipeline);
        auto* data = new WatchData{weak_from_this(), id};
        player.busWatch = g->bus_add_watch_full(
            bus, G_PRIORITY_DEFAULT,
            [](GstBus*, GstMessage* message, gpointer p) -> gboolean {
                auto* d = static_cast<WatchData*>(p);
                auto self = d->plugin.lock();
                if (!self) return G_SOURCE_REMOVE;
                switch (GST_MESSAGE_TYPE(message)) {
                    case GST_MESSAGE_EOS:
                        self->finish(d->id, "", true);
                        return G_SOURCE_REMOVE;
                    case GST_MESSAGE_ERROR: {
                        GError* error = nullptr;
                        gst()->message_parse_error(message, &error, nullptr);
                        std::string text = error ? error->message : "playback failed";
                        g_clear_error(&error);
                        self->finish(d->id, text.empty() ? "playback failed" : text, true);
                        return G_SOURCE_REMOVE;
                    }
                    default:
                        return G_SOURCE_CONTINUE;
                }
            },
            data, [](gpointer p) { delete static_cast<WatchData*>(p); });
        g->object_unref(bus);
        players_[id] = player;
        if (g->element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            finish(id, "", false);
            result.error("failed", "the sound could not be played");
            return;
        }
        result.success(Json{{"id", id}});
    }

    static void release(Player& p) {
        // A pipeline exists only once GStreamer was loaded.
        if (!p.pipeline) return;
        gst()->element_set_state(p.pipeline, GST_STATE_NULL);
        gst()->object_unref(p.pipeline);
        p.pipeline = nullptr;
    }

    // Ends a playback; tells the application when `notify`.
    void finish(int id, const std::string& error, bool notify) {
        auto it = players_.find(id);
        if (it == players_.end()) return;
        Player p = it->second;
        players_.erase(it);
        if (p.busWatch) g_source_remove(p.busWatch);
        release(p);
        if (!notify) return;
        Json event{{"id", id}};
        if (!error.empty()) event["error"] = error;
        channel_.invokeMethod("finished", event);
    }

    embedding::MethodChannel channel_;
    std::map<int, Player> players_;
    int nextId_ = 1;
};

}  // namespace

void registerSoundPlugin(const std::shared_ptr<embedding::PluginRegistrar>& registrar) {
    auto plugin = std::make_shared<SoundPlugin>(registrar->messenger());
    plugin->attach();
    registrar->messenger()->retain(plugin);
}

}  // namespace plugins
