#pragma once
// Handing in-memory files to the desktop's share dialog: one file, or
// several at once. Errors of the share dialog reach the caller.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/state/provider_types.h"
#include "platform/ui/share_service.h"

namespace quorvane {

enum class ExportDelivery { shared, dismissed };

struct ExportFile {
    std::vector<unsigned char> bytes;
    std::string fileName;
};

class ExportPhotoLoadException : public std::runtime_error {
public:
    explicit ExportPhotoLoadException(std::string message)
        : std::runtime_error("ExportPhotoLoadException: " + message), message(std::move(message)) {}
    std::string message;
};

// A 1 by 1 rectangle at the centre of the window of `context`, or 0,0 1x1
// when the window has no size yet.
platform::ShareOrigin fallbackShareOrigin(Gtk::Widget& context);

class ExportFileSaver {
public:
    virtual ~ExportFileSaver() = default;
    virtual platform::Future<ExportDelivery> deliver(Gtk::Widget& context, std::vector<unsigned char> bytes,
                                                     std::string fileName,
                                                     std::optional<platform::ShareOrigin> origin = std::nullopt,
                                                     std::string mimeType = "image/png",
                                                     std::optional<std::string> subject = std::nullopt) = 0;
};

class ExportFileSaverImpl final : public ExportFileSaver {
public:
    explicit ExportFileSaverImpl(std::shared_ptr<platform::ShareService> share) : share_(std::move(share)) {}
    platform::Future<ExportDelivery> deliver(Gtk::Widget& context, std::vector<unsigned char> bytes,
                                             std::string fileName, std::optional<platform::ShareOrigin> origin,
                                             std::string mimeType, std::optional<std::string> subject) override;

private:
    std::shared_ptr<platform::ShareService> share_;
};

class ExportMultiFileSaver {
public:
    virtual ~ExportMultiFileSaver() = default;
    // The files in order, each under its name; without an origin none is
    // passed on (no fallback).
    virtual platform::Future<ExportDelivery> deliverAll(Gtk::Widget& context, std::vector<ExportFile> files,
                                                        std::string mimeType,
                                                        std::optional<platform::ShareOrigin> origin) = 0;
};

class ExportMultiFileSaverImpl final : public ExportMultiFileSaver {
public:
    explicit ExportMultiFileSaverImpl(std::shared_ptr<platform::ShareService> share) : share_(std::move(share)) {}
    platform::Future<ExportDelivery> deliverAll(Gtk::Widget& context, std::vector<ExportFile> files,
                                                std::string mimeType,
                                                std::optional<platform::ShareOrigin> origin) override;

private:
    std::shared_ptr<platform::ShareService> share_;
};

// The kit's share dialog over the desktop's own choosers.
extern const platform::Provider<std::shared_ptr<platform::ShareService>> exportShareServiceProvider;
extern const platform::Provider<std::shared_ptr<ExportFileSaver>> exportFileSaverProvider;
extern const platform::Provider<std::shared_ptr<ExportMultiFileSaver>> exportMultiFileSaverProvider;

}  // namespace quorvane
