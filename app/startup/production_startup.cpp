#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/api/api_config.h"
#include "app/api/endpoint_templates.h"
#include <nlohmann/json.hpp>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/root/app_version.h"
#include "app/config/root/logger.h"
#include "app/config/theme/bundled_icons.h"
#include "app/core/buses/app_buses.h"
#include "app/core/startup_trace/heap_give_back.h"
#include "app/core/startup_trace/journey_trace.h"
#include "app/db/db_helper.h"
#include "app/flavors.h"
#include "app/services/auth/session/session_rest_hooks.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/error_reporting/sanitized_transport_failure.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/import/cloud_file_sources.h"
#include "app/services/import/instagram_import_service.h"
#include "app/services/product_events/app_lifecycle_source.h"
#include "app/startup/desktop_update_gate.h"
#include "app/startup/page_marks.h"
#include "app/startup/startup.h"
#include "app/utils/gtk_window_manager.h"
#include "app/utils/storage.h"
#include "app/utils/window.h"
#include "app/views/auth/onboarding/invite_onboarding_state.h"
#include "embedding/app/app_host.h"
#include "embedding/app/clients/file_drop_client.h"
#include "embedding/app/platform_channel.h"
#include "embedding/channel_names.h"
#include "platform/async/worker_pool.h"
#include "platform/db/database.h"
#include "platform/prefs/file_preferences.h"
#include "platform/router/route_requests.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/file_drop.h"

namespace quorvane {

using namespace platform;

namespace {

// The state container of the process: it owns every long-lived object.
std::unique_ptr<ProviderContainer>& rootContainer() {
    static std::unique_ptr<ProviderContainer> c;
    return c;
}

WorkerPool& fileWorker() {
    static WorkerPool pool(1);
    return pool;
}

// The bundle's asset manifest, written by the build beside the other data.
Future<void> loadAssetManifest() {
    embedding::AppHost* host = embedding::AppHost::instanceOrNull();
    std::string path = (host ? host->dataDirectory() : std::string(".")) + "/AssetManifest.bin";
    return fileWorker().run([path]() {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open AssetManifest.bin");
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw std::runtime_error("cannot read AssetManifest.bin");
    });
}

GtkWindow* mainWindow() {
    embedding::AppHost* host = embedding::AppHost::instanceOrNull();
    if (!host || !host->view()) return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(host->view());
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// The platform's route requests reach the observers the UI registered (the
// session-restore splash stashes them).
void listenToRouteRequests() {
    static const embedding::PlatformChannel channel(embedding::channels::kNavigation);
    channel.setMethodCallHandler([](const std::string& method, const embedding::Json& args) -> Future<embedding::Json> {
        if (method != "pushRouteInformation" || !args.is_object() || !args.contains("location") ||
            !args["location"].is_string())
            return makeReadyFuture(embedding::Json(false));
        const bool handled = RouteRequests::dispatch(RouteRequest::fromLocation(args["location"].get<std::string>()));
        return makeReadyFuture(embedding::Json(handled));
    });
}

// Files dragged over the window reach the drop target under the pointer.
void listenToFileDrops() {
    static const embedding::FileDropClient client;
    client.setHandler([](const embedding::FileDropEvent& e) {
        platform::WindowFileDrop drop;
        switch (e.kind) {
            case embedding::FileDropEvent::Kind::entered: drop.kind = platform::WindowFileDrop::Kind::entered; break;
            case embedding::FileDropEvent::Kind::moved: drop.kind = platform::WindowFileDrop::Kind::moved; break;
            case embedding::FileDropEvent::Kind::exited: drop.kind = platform::WindowFileDrop::Kind::exited; break;
            case embedding::FileDropEvent::Kind::dropped: drop.kind = platform::WindowFileDrop::Kind::dropped; break;
        }
        drop.x = e.x;
        drop.y = e.y;
        drop.paths = e.paths;
        platform::deliverWindowFileDrop(drop);
    });
}

Future<RestoredWindow> restoreWindow() {
    GtkWindow* window = mainWindow();
    if (window) {
        auto pendingRestore = Window::ensureInitialized(std::make_shared<GtkWindowManager>(window));
        co_await std::move(pendingRestore);
    }
    co_return RestoredWindow{Window::preferences(), Window::fullscreen()};
}

// A damaged local database was set aside: the developer line names the new
// file, the report carries only what happened and SQLite's result code.
void reportDamagedDatabase(const DamagedDatabaseReport& report) {
    std::string aside = std::filesystem::path(report.setAsidePath).filename().string();
    debugPrint("[db] " + std::string(DBHelper::kFileName) + " was damaged (SQLite result code " +
               std::to_string(report.sqliteCode) + "); set aside as " + aside + ", a fresh one made");
    SentryService::instance().captureException(std::make_exception_ptr(SanitizedTransportFailure(
        "LocalDatabaseSetAside", std::nullopt, "sqlite_" + std::to_string(report.sqliteCode))));
}

}  // namespace

StartupSteps productionStartupSteps() {
    StartupSteps s;
    s.beginTrace = [] {
        JourneyTrace::instance().begin();
        giveBackHeapAfterStartup(JourneyTrace::instance(), std::chrono::seconds(1));
    };
    s.initBindings = [] { Gtk::Main::init_gtkmm_internals(); };
    s.warmAssets = [] { return warmAssetManifest(loadAssetManifest); };
    s.openTypedPreferences = []() -> Future<void> {
        // The store is opened here and handed over, rather than opened inside
        // Storage (whose default-argument open miscompiles under g++ 12's
        // coroutines).
        FilePreferences::Options options;
        auto pendingStore = FilePreferences::open(options);
        std::shared_ptr<FilePreferences> store = co_await std::move(pendingStore);
        auto pendingEnsureInitialized = Storage::ensureInitialized(store);
        co_await std::move(pendingEnsureInitialized);
    };
    // Google Drive beside the Files source (never available on the desktop).
    s.registerCloudFileSource = [] { registerCloudFileSource(std::make_shared<GoogleDriveWebSource>()); };
    s.restoreWindow = restoreWindow;
    // The session store wraps the store the typed access opened: credential
    // keys go to the keyring, every other key passes through. From here on
    // the typed access reads through it too.
    s.openPreferences = []() -> Future<std::shared_ptr<Preferences>> {
        return Storage::ensureInitialized()
            .then([] { return openSessionPreferences(Storage::handle()); })
            .then([](std::shared_ptr<Preferences> session) {
                return Storage::ensureInitialized(session).then([session] { return session; });
            });
    };
    // Invitation drafts older than their 72 hours go before the first screen.
    s.sweepInviteDrafts = [](Preferences& preferences) { sweepStaleInviteDrafts(preferences); };
    s.markRunApp = [] { JourneyTrace::instance().mark(JourneyMark::runApp); };
    s.mountUi = [](ProviderContainer::Options options) {
        // The session's seams of the REST clients and the remote flags.
        for (auto& o : sessionRootOverrides()) options.overrides.push_back(std::move(o));
        options.overrides.push_back(linkOpenerOverride());
        for (auto& o : arrivedAreaOverrides()) options.overrides.push_back(std::move(o));
        // The local database reports a damaged file it set aside.
        options.overrides.push_back(localDatabaseProvider.overrideWithValue(
            std::make_shared<LocalDatabase>(LocalDatabaseSettings{.onDamagedFileSetAside = reportDamagedDatabase})));
        // A pushed page's location is the one the window reports.
        options.overrides.push_back(platform::imperativePushBecomesLocationProvider.overrideWithValue(true));
        embedding::AppHost* host = embedding::AppHost::instanceOrNull();
        // The application's lifecycle is that of the window holding the view.
        if (host && host->view())
            options.overrides.push_back(
                appLifecycleSourceProvider.overrideWithValue(windowLifecycleSource(host->view())));
        rootContainer() = std::make_unique<ProviderContainer>(std::move(options));
        if (!host || !host->view()) return;
        listenToRouteRequests();
        listenToFileDrops();
        BundledIcons::install();
        mountDesktopUpdateGate(*Glib::wrap(host->view()), *rootContainer());
        watchPageMarks(host->view());
    };
    s.attachNotificationDeepLinkRouter = [](std::shared_ptr<Preferences> preferences) {
        if (auto& root = rootContainer()) attachNotificationDeepLinkRouterTo(*root, std::move(preferences));
        startPushAtLaunch();
    };
    s.openLocalDatabase = []() -> Future<void> {
        if (!rootContainer()) return makeReadyFuture();
        return dbHelperOf(*rootContainer()).db().then([](const std::shared_ptr<Database>&) {});
    };
    s.loadAppVersion = [] { AppVersion::load().ignore(); };
    // The presenters of the root container's buses, mounted by then.
    s.attachUploadLimitListener = [] {
        if (auto& root = rootContainer()) appBusesOf(*root)->attachUploadLimitListener();
    };
    s.attachSessionExpiryListener = [] {
        if (auto& root = rootContainer()) appBusesOf(*root)->attachSessionExpiryListener();
    };
    // The import area clears its temporary files and attaches the share channel.
    s.clearImportTemp = [] { clearInstagramImportTemp().ignore(); };
    s.attachShareImportChannel = [] {
        if (auto& root = rootContainer()) attachShareImportChannelTo(*root);
    };
    s.log = [](const std::string& line) { debugPrint(line); };
    return s;
}

Future<void> runProductionEntryPoint(std::function<Future<void>()> mainStartup) {
    JourneyTrace::instance().begin();
    Gtk::Main::init_gtkmm_internals();
#ifdef QUORVANE_DEV_FLAVOR
    F::appFlavor = Flavor::dev;
#else
    F::appFlavor = Flavor::prod;
#endif
    SentryService::Settings reporting = SentryService::Settings::fromBuild();
    reporting.apiBaseUrl = apiConfig().apiBaseUrl;
    reporting.endpointTemplates = endpointTemplates();
    Future<void> started = SentryService::init(std::move(mainStartup), std::move(reporting));
    co_await std::move(started);
}

}  // namespace quorvane
