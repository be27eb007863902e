#pragma once
// A window the way the application makes it for these widgets: an overlay
// host for dialogs and sheets, a provider scope with the code set of a
// scripted repository, real file preferences and a signed-in member the
// test can switch.
#include <filesystem>
#include <map>
#include <stdexcept>

#include <gtkmm/box.h>

#include "app/config/root/root_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/cdt/cdt_providers.h"
#include "platform/prefs/file_preferences.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/cases/procedure/procedure_ui_support.h"

namespace quorvane::proceduretest {

inline CdtCode cdt(std::string c, std::string category, std::string label, bool common = false, bool active = true) {
    CdtCode out;
    out.code = std::move(c);
    out.category = std::move(category);
    out.shortLabel = std::move(label);
    out.isCommon = common;
    out.isActive = active;
    return out;
}

// The local backend's kind of code set, with two codes served under
// another category than their number range.
inline std::vector<CdtCode> sampleCodes() {
    return {cdt("D0120", "diagnostic", "Periodic check-up", true),
            cdt("D1110", "preventive", "Adult cleaning", true),
            cdt("D2391", "restorative", "Resin filling, one surface", true),
            cdt("D2740", "restorative", "Ceramic crown", true),
            cdt("D2750", "restorative", "Crown, high noble metal"),
            cdt("D2950", "endodontics", "Core build-up"),
            cdt("D3330", "endodontics", "Root canal, molar", true),
            cdt("D4341", "periodontics", "Deep cleaning, per quadrant", true),
            cdt("D6750", "prosth_fixed", "Retainer crown, ceramic"),
            cdt("D7140", "oral_surgery", "Extraction, erupted tooth", true),
            cdt("D9944", "adjunctive", "Night guard (retired)", false, false)};
}

// Answers from the test's list; the next `failures` reads fail.
struct ScriptedCdt : CdtRepository {
    std::vector<CdtCode> codes = sampleCodes();
    int failures = 0;
    int listCalls = 0;
    std::map<std::string, std::vector<CdtProcedureStage>> stages;

    platform::Future<CdtCodeList> listCodes(std::optional<std::string>) override {
        ++listCalls;
        if (failures > 0) {
            --failures;
            return platform::Future<CdtCodeList>::failed(std::make_exception_ptr(std::runtime_error("down")));
        }
        return platform::Future<CdtCodeList>::ready(std::make_shared<const std::vector<CdtCode>>(codes));
    }
    platform::Future<CdtStageList> stagesForCode(std::string code) override {
        return platform::Future<CdtStageList>::ready(
            std::make_shared<const std::vector<CdtProcedureStage>>(stages[code]));
    }
};

inline const platform::StateProvider<std::optional<std::string>> signedInMember(
    "testSignedInMember", [](platform::Ref) -> std::optional<std::string> { return std::string("member-1"); },
    platform::Lifetime::kept);

class ScopedWindowTest : public WindowTest {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("quorvane-procedure-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        platform::FilePreferences::Options o;
        o.path = (dir / "preferences.json").string();
        auto opened = platform::FilePreferences::open(o);
        viewtest::runUntil(loop, [&] { return opened.isReady(); });
        prefs = opened.get();
        platform::ProviderContainer::Options options;
        options.overrides.push_back(cdtRepositoryProvider.overrideWithValue(repository()));
        options.overrides.push_back(
            sharedPreferencesProvider.overrideWithValue(std::static_pointer_cast<platform::Preferences>(prefs)));
        options.overrides.push_back(currentUIDProvider.overrideWith(
            [](platform::Ref ref) { return ref.watch(signedInMember); }));
        options.retry = [](int, std::exception_ptr) -> std::optional<platform::Duration> { return std::nullopt; };
        container = std::make_unique<platform::ProviderContainer>(std::move(options));
        platform::ProviderScope::attach(window, *container);
        host.add(slot);
        slot.set_border_width(16);
    }
    void TearDown() override {
        window.remove();
        settle();
        std::filesystem::remove_all(dir);
    }
    virtual std::shared_ptr<CdtRepository> repository() { return scripted; }

    // Shows `content` in the window's page at that size.
    void mount(Gtk::Widget& content, int width = 480, int height = 800) {
        slot.pack_start(content, Gtk::PACK_SHRINK);
        present(host, width, height);
    }
    void signIn(const std::string& member) {
        platform::notifier(*container, signedInMember)->setState(member);
        settle();
    }

    std::filesystem::path dir;
    std::shared_ptr<platform::FilePreferences> prefs;
    std::shared_ptr<ScriptedCdt> scripted = std::make_shared<ScriptedCdt>();
    std::unique_ptr<platform::ProviderContainer> container;
    platform::OverlayHost host;
    Gtk::Box slot{Gtk::ORIENTATION_VERTICAL, 16};
};

}  // namespace quorvane::proceduretest
