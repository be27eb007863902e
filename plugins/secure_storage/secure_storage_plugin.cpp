// Secrets in the desktop keyring through the Secret Service (libsecret).
// Every call is asynchronous and bounded: a keyring that cannot be reached
// answers "unavailable", one that does not answer in time "timeout".
#include "plugins/secure_storage/secure_storage_plugin.h"

#include <libsecret/secret.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "embedding/channel_names.h"
#include "embedding/native/method_channel.h"
#include "embedding/native/plugin_registry.h"

namespace plugins {
namespace {

using embedding::Json;
using embedding::MethodResult;

// Long enough for a member to answer an unlock prompt.
constexpr guint kCallTimeoutMs = 20000;

const SecretSchema* schema() {
    static const SecretSchema s = {"com.quorvane.SecureStorage",
                                   SECRET_SCHEMA_NONE,
                                   {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// What the keyring holds when the plug-in is registered, read on a thread of
// its own while the application library loads: the application's first reads
// wait on the keyring's answers before its first page, and would otherwise
// start only once it has loaded. A read is answered from it only for a key
// not read before, within a few seconds of registration and before any write
// or delete. Whatever it cannot tell goes to the keyring as before: a read
// before it is taken, a key stored twice, and every read when it failed or
// met a locked item or a value that is not text.
class Snapshot {
public:
    static constexpr gint64 kFreshForUs = 10 * G_USEC_PER_SEC;

    static std::shared_ptr<Snapshot> start() {
        auto snapshot = std::make_shared<Snapshot>();
        std::thread([snapshot] { snapshot->take(); }).detach();
        return snapshot;
    }

    // The stored value (none when the keyring has no item for the key), or
    // nothing when the keyring is to be asked.
    std::optional<std::optional<std::string>> answer(const std::string& key) {
        std::lock_guard lock(mutex_);
        const bool first = served_.insert(key).second;
        if (!first || !ready_ || !usable_ || g_get_monotonic_time() - startedAt_ > kFreshForUs) return std::nullopt;
        if (unknown_.count(key)) return std::nullopt;
        auto it = values_.find(key);
        if (it == values_.end()) return std::optional<std::string>();
        return std::optional<std::string>(it->second);
    }

    void invalidate() {
        std::lock_guard lock(mutex_);
        usable_ = false;
    }

    bool waitReady(gint64 timeoutUs) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::microseconds(timeoutUs), [&] { return ready_; });
    }

private:
    void take() {
        // A context of its own: nothing of this thread's work is dispatched
        // on the application's loop, and the service object is not the
        // shared one the plug-in's calls use.
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        std::map<std::string, std::string> values;
        std::set<std::string> unknown;
        bool ok = false;
        GError* error = nullptr;
        SecretService* service =
            secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        g_clear_error(&error);
        if (service) {
            GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
            // Never unlocks: no prompt comes from here.
            auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
            GList* items = secret_service_search_sync(service, schema(), attrs, flags, nullptr, &error);
            g_hash_table_unref(attrs);
            if (!error) {
                ok = true;
                for (GList* l = items; l && ok; l = l->next) {
                    SecretItem* item = SECRET_ITEM(l->data);
                    GHashTable* itemAttrs = secret_item_get_attributes(item);
                    const gchar* key =
                        itemAttrs ? static_cast<const gchar*>(g_hash_table_lookup(itemAttrs, "key")) : nullptr;
                    SecretValue* value = secret_item_get_secret(item);
                    const gchar* text = value ? secret_value_get_text(value) : nullptr;
                    // A locked item, one without its key or a value that is
                    // not text: the keyring itself answers every read.
                    if (!key || !text)
                        ok = false;
                    else if (!values.emplace(key, text).second)
                        unknown.insert(key);
                    if (value) secret_value_unref(value);
                    if (itemAttrs) g_hash_table_unref(itemAttrs);
                }
            }
            g_clear_error(&error);
            g_list_free_full(items, g_object_unref);
            g_object_unref(service);
        }
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
        std::lock_guard lock(mutex_);
        values_ = std::move(values);
        unknown_ = std::move(unknown);
        usable_ = usable_ && ok;
        ready_ = true;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    const gint64 startedAt_ = g_get_monotonic_time();
    bool ready_ = false;
    bool usable_ = true;
    std::map<std::string, std::string> values_;
    std::set<std::string> unknown_;
    std::set<std::string> served_;
};

std::mutex gLatestMutex;
std::weak_ptr<Snapshot> gLatest;

enum class Kind { read, write, remove, readAll, available };

// One call in flight.
struct Op {
    Kind kind;
    std::string key;
    std::string value;
    MethodResult result;
    GCancellable* cancellable = g_cancellable_new();
    guint timeout = 0;
    bool timedOut = false;
    SecretService* service = nullptr;

    Op(Kind k, std::string key_, std::string value_, MethodResult r)
        : kind(k), key(std::move(key_)), value(std::move(value_)), result(std::move(r)) {
        timeout = g_timeout_add(kCallTimeoutMs, [](gpointer p) -> gboolean {
            auto* op = static_cast<Op*>(p);
            op->timeout = 0;
            op->timedOut = true;
            g_cancellable_cancel(op->cancellable);
            return G_SOURCE_REMOVE;
        }, this);
    }
    ~Op() {
        if (timeout) g_source_remove(timeout);
        g_object_unref(cancellable);
        if (service) g_object_unref(service);
    }

    void fail(GError* error, bool connecting) {
        std::string code = "failed";
        if (timedOut || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            code = "timeout";
        else if (connecting)
            code = "unavailable";
        else if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
            code = "locked";
        // The message names the failure only; no key or value goes into it.
        std::string message = code == "unavailable" ? "the keyring cannot be reached"
                              : code == "timeout"    ? "the keyring did not answer in time"
                              : code == "locked"     ? "the keyring is locked"
                                                     : (error && error->message ? error->message : "keyring failure");
        if (kind == Kind::available)
            result.success(false);
        else
            result.error(code, message);
    }
};

GHashTable* attributesFor(const std::string& key) {
    GHashTable* attrs = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(attrs, g_strdup("key"), g_strdup(key.c_str()));
    return attrs;
}

void onLookup(GObject* source, GAsyncResult* res, gpointer p) {
    std::unique_ptr<Op> op(static_cast<Op*>(p));
    GError* error = nullptr;
    SecretValue* value = secret_service_lookup_finish(SECRET_SERVICE(source), res, &error);
    if (error) {
        op->fail(error, false);
        g_error_free(error);
        return;
    }
    if (!value) {
        op->result.success(Json{{"found", false}});
        return;
    }
    const gchar* text = secret_value_get_text(value);
    if (!text) {
        secret_value_unref(value);
        op->result.error("failed", "the stored value is not text");
        return;
    }
    Json answer{{"found", true}, {"value", text}};
    secret_value_unref(value);
    op->result.success(answer);
}

void onStore(GObject* source, GAsyncResult* res, gpointer p) {
    std::unique_ptr<Op> op(static_cast<Op*>(p));
    GError* error = nullptr;
    if (!secret_service_store_finish(SECRET_SERVICE(source), res, &error)) {
        op->fail(error, false);
        g_clear_error(&error);
        return;
    }
    op->result.success();
}

void onClear(GObject* source, GAsyncResult* res, gpointer p) {
    std::unique_ptr<Op> op(static_cast<Op*>(p));
    GError* error = nullptr;
    // False without an error: nothing was stored under the key.
    secret_service_clear_finish(SECRET_SERVICE(source), res, &error);
    if (error) {
        op->fail(error, false);
        g_error_free(error);
        return;
    }
    op->result.success();
}

void onSearch(GObject* source, GAsyncResult* res, gpointer p) {
    std::unique_ptr<Op> op(static_cast<Op*>(p));
    GError* error = nullptr;
    GList* items = secret_service_search_finish(SECRET_SERVICE(source), res, &error);
    if (error) {
        op->fail(error, false);
        g_error_free(error);
        return;
    }
    Json all = Json::object();
    for (GList* l = items; l; l = l->next) {
        SecretItem* item = SECRET_ITEM(l->data);
        GHashTable* attrs = secret_item_get_attributes(item);
        const gchar* key = attrs ? static_cast<const gchar*>(g_hash_table_lookup(attrs, "key")) : nullptr;
        SecretValue* value = secret_item_get_secret(item);
        const gchar* text = value ? secret_value_get_text(value) : nullptr;
        if (key && text) all[key] = text;
        if (value) secret_value_unref(value);
        if (attrs) g_hash_table_unref(attrs);
    }
    g_list_free_full(items, g_object_unref);
    op->result.success(all);
}

void onDefaultCollection(GObject*, GAsyncResult* res, gpointer p) {
    std::unique_ptr<Op> op(static_cast<Op*>(p));
    GError* error = nullptr;
    SecretCollection* collection = secret_collection_for_alias_finish(res, &error);
    g_clear_error(&error);
    op->result.success(collection != nullptr);
    if (collection) g_object_unref(collection);
}

void onService(GObject*, GAsyncResult* res, gpointer p) {
    Op* op = static_cast<Op*>(p);
    GError* error = nullptr;
    op->service = secret_service_get_finish(res, &error);
    if (!op->service) {
        op->fail(error, true);
        g_clear_error(&error);
        delete op;
        return;
    }
    switch (op->kind) {
        case Kind::read: {
            GHashTable* attrs = attributesFor(op->key);
            secret_service_lookup(op->service, schema(), attrs, op->cancellable, &onLookup, op);
            g_hash_table_unref(attrs);
            break;
        }
        case Kind::write: {
            GHashTable* attrs = attributesFor(op->key);
            SecretValue* value = secret_value_new(op->value.c_str(), -1, "text/plain");
            std::string label = "Quorvane: " + op->key;
            secret_service_store(op->service, schema(), attrs, SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                 op->cancellable, &onStore, op);
            secret_value_unref(value);
            g_hash_table_unref(attrs);
            break;
        }
        case Kind::remove: {
            GHashTable* attrs = attributesFor(op->key);
            secret_service_clear(op->service, schema(), attrs, op->cancellable, &onClear, op);
            g_hash_table_unref(attrs);
            break;
        }
        case Kind::readAll: {
            GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
            auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
            secret_service_search(op->service, schema(), attrs, flags, op->cancellable, &onSearch, op);
            g_hash_table_unref(attrs);
            break;
        }
        case Kind::available:
            secret_collection_for_alias(op->service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, op->cancellable,
                                        &onDefaultCollection, op);
            break;
    }
}

std::string keyArg(const Json& args) {
    if (!args.is_object()) return {};
    auto it = args.find("key");
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void handle(Snapshot& snapshot, const std::string& method, const Json& args, MethodResult result) {
    Kind kind;
    if (method == "read")
        kind = Kind::read;
    else if (method == "write")
        kind = Kind::write;
    else if (method == "delete")
        kind = Kind::remove;
    else if (method == "readAll")
        kind = Kind::readAll;
    else if (method == "isAvailable")
        kind = Kind::available;
    else
        return result.notImplemented();

    std::string key = keyArg(args);
    std::string value;
    if ((kind == Kind::read || kind == Kind::write || kind == Kind::remove) && key.empty())
        return result.error("bad-args", "a key is needed");
    if (kind == Kind::write) {
        auto it = args.find("value");
        if (it == args.end() || !it->is_string()) return result.error("bad-args", "a text value is needed");
        value = it->get<std::string>();
    }
    if (kind == Kind::write || kind == Kind::remove) snapshot.invalidate();
    if (kind == Kind::read) {
        if (auto stored = snapshot.answer(key)) {
            // Answered from the loop, as a keyring answer would be, never
            // inside the call.
            struct Answer {
                MethodResult result;
                Json value;
            };
            auto* answer = new Answer{std::move(result), *stored ? Json{{"found", true}, {"value", **stored}}
                                                                 : Json{{"found", false}}};
            g_idle_add(
                [](gpointer p) -> gboolean {
                    std::unique_ptr<Answer> a(static_cast<Answer*>(p));
                    a->result.success(a->value);
                    return G_SOURCE_REMOVE;
                },
                answer);
            return;
        }
    }
    auto* op = new Op(kind, std::move(key), std::move(value), std::move(result));
    secret_service_get(SECRET_SERVICE_OPEN_SESSION, op->cancellable, &onService, op);
}

}  // namespace

bool waitForSecureStorageSnapshot(int timeoutMs) {
    std::shared_ptr<Snapshot> snapshot;
    {
        std::lock_guard lock(gLatestMutex);
        snapshot = gLatest.lock();
    }
    return snapshot && snapshot->waitReady(gint64(timeoutMs) * 1000);
}

void registerSecureStoragePlugin(const std::shared_ptr<embedding::PluginRegistrar>& registrar) {
    auto channel = std::make_shared<embedding::MethodChannel>(registrar->messenger(), embedding::channels::kSecureStorage);
    auto snapshot = Snapshot::start();
    {
        std::lock_guard lock(gLatestMutex);
        gLatest = snapshot;
    }
    channel->setMethodCallHandler([snapshot](const std::string& method, const Json& args, MethodResult result) {
        handle(*snapshot, method, args, std::move(result));
    });
    registrar->messenger()->retain(channel);
}

}  // namespace plugins
