#pragma once
// Native plug-ins get a registrar by their registration name; through it they
// reach the messenger, the view and its window.
#include <memory>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace embedding {

class Messenger;

class PluginRegistrar {
public:
    PluginRegistrar(std::string name, std::shared_ptr<Messenger> messenger, GtkWidget* view);
    ~PluginRegistrar();
    PluginRegistrar(const PluginRegistrar&) = delete;
    PluginRegistrar& operator=(const PluginRegistrar&) = delete;

    const std::string& name() const { return name_; }
    const std::shared_ptr<Messenger>& messenger() const { return messenger_; }
    // The view widget; null once it is destroyed.
    GtkWidget* view() const { return view_; }
    // The window that holds the view, or null.
    GtkWindow* window() const;

private:
    std::string name_;
    std::shared_ptr<Messenger> messenger_;
    GtkWidget* view_;
};

class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    virtual std::shared_ptr<PluginRegistrar> registrarForPlugin(const std::string& name) = 0;
    // Names asked for, in order.
    virtual const std::vector<std::string>& registeredPluginNames() const = 0;
};

}  // namespace embedding
