#pragma once
// What the applicant has typed, summed up: whether leaving needs a
// confirmation, and what a draft store would keep.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "app/views/registration/providers/application_state.h"
#include "platform/state/provider_types.h"

namespace quorvane {

struct WizardDraft {
    int step = 0;
    std::optional<std::string> profileType;
    std::string email;
    std::string firstName;
    std::string lastName;
    std::string preferredFirstName;
    std::string npiNumber;
    std::optional<int> graduationYear;
    std::optional<int> residencyGraduationYear;
    std::string practiceName;
    std::string yearsInPractice;

    static WizardDraft fromState(const ApplicationState& state);
    WizardDraft withoutEmail() const;
    // The step and the type never count as input.
    bool hasInput() const;
    std::string encode() const;
    std::size_t hash() const;
    friend bool operator==(const WizardDraft& a, const WizardDraft& b) { return a.encode() == b.encode(); }
};

// Where drafts are kept between visits.
class WizardDraftStore {
public:
    virtual ~WizardDraftStore() = default;
    virtual void save(const std::string& encoded) = 0;
    virtual std::optional<std::string> load() = 0;
    virtual void clear() = 0;
};

// Keeps nothing: reopening the wizard starts empty.
class _NoWizardDraftStore final : public WizardDraftStore {
public:
    void save(const std::string&) override {}
    std::optional<std::string> load() override { return std::nullopt; }
    void clear() override {}
};

extern const platform::Provider<std::shared_ptr<WizardDraftStore>> wizardDraftStoreProvider;

}  // namespace quorvane
