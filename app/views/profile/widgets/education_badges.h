#pragma once
// The badges of where a member trained: the dental school with its degree
// and year, and up to two residency programmes (never for a dental
// student). A badge whose place is known opens the people from it.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/credential/credential_model.h"
#include "app/models/enums/residency_program.h"
#include "app/models/user/user_model.h"

namespace quorvane {

class EducationBadges : public Gtk::Box {
public:
    struct Badge {
        std::string text;
        std::optional<std::int64_t> year;
        std::string yearText;
        bool school = false;
        bool tappable = false;
        std::optional<ResidencyProgram> residency;
    };
    // What the badges show, in order; empty shows nothing.
    static std::vector<Badge> badgesFor(const UserModel& member, const std::vector<CredentialModel>& credentials);

    EducationBadges(const UserModel& member, const std::vector<CredentialModel>& credentials,
                    std::function<void()> onSchoolTap,
                    std::function<void(ResidencyProgram, std::optional<std::int64_t>)> onResidencyTap);
    const std::vector<Badge>& badges() const { return badges_; }

private:
    std::vector<Badge> badges_;
};

}  // namespace quorvane
