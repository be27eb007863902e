#pragma once
// The widget that hosts the application: it loads the application library,
// runs its entry point with the project's arguments once the widget is
// realised, and hands out plug-in registrars. The view owns itself: it goes
// when its widget is destroyed.
#include <memory>
#include <string>
#include <vector>

#include "embedding/abi.h"
#include "embedding/native/plugin_registry.h"

typedef struct _GdkWindow GdkWindow;

namespace embedding {

class Messenger;
class Project;

class View final : public PluginRegistry {
public:
    // The widget is floating until it is added to a container.
    static View* create(const std::shared_ptr<Project>& project);
    static View* fromWidget(GtkWidget* widget);

    GtkWidget* widget() const { return widget_; }
    PluginRegistry& pluginRegistry() { return *this; }
    const std::shared_ptr<Messenger>& messenger() const { return messenger_; }

    std::shared_ptr<PluginRegistrar> registrarForPlugin(const std::string& name) override;
    const std::vector<std::string>& registeredPluginNames() const override { return pluginNames_; }

    // True once the entry point ran and reported success.
    bool started() const { return started_; }

    // Lets the application keep what must survive the process, within about
    // `budgetMs`; the shell calls it when the window closes. Runs once; the
    // view's own destruction calls it too.
    void shutdown(uint32_t budgetMs = kShutdownBudgetMs);
    static constexpr uint32_t kShutdownBudgetMs = 3000;

    ~View() override;

private:
    explicit View(const std::shared_ptr<Project>& project);
    void scheduleStart();
    void start();
    void holdFirstPaint();
    void releaseFirstPaint();

    GtkWidget* widget_ = nullptr;
    std::string appLibraryPath_;
    std::string dataPath_;
    std::vector<std::string> arguments_;
    std::vector<const char*> argv_;
    std::shared_ptr<Messenger> messenger_;
    // Stays valid for as long as the application may call through it.
    QvEntryArgs* abi_ = nullptr;
    std::vector<std::string> pluginNames_;
    QvShutdownFn shutdown_ = nullptr;
    // The window while its first paint waits for the application's content.
    GdkWindow* heldWindow_ = nullptr;
    unsigned holdTimer_ = 0;
    bool startScheduled_ = false;
    bool started_ = false;
    bool shutDown_ = false;
};

}  // namespace embedding
