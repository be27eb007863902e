#include "app/models/practice/practice_relation_type.h"

namespace quorvane {

std::string_view PracticeRelationType::relationshipType() const noexcept {
    switch (value_) {
        case owner: return "owner";
        case partner: return "partner";
        case associate: return "associate";
        case employee: return "employee";
        case pastEmployee: return "past_employee";
        case interestedIn: return "interested_in";
    }
    return "associate";
}

std::string_view PracticeRelationType::displayName() const noexcept {
    switch (value_) {
        case owner: return "Owner";
        case partner: return "Partner";
        case associate: return "Associate";
        case employee: return "Employee";
        case pastEmployee: return "Past Employee";
        case interestedIn: return "Interested In";
    }
    return "Associate";
}

std::string PracticeRelationType::toString() const {
    switch (value_) {
        case owner: return "PracticeRelationType.owner";
        case partner: return "PracticeRelationType.partner";
        case associate: return "PracticeRelationType.associate";
        case employee: return "PracticeRelationType.employee";
        case pastEmployee: return "PracticeRelationType.pastEmployee";
        case interestedIn: return "PracticeRelationType.interestedIn";
    }
    return "PracticeRelationType.associate";
}

const std::array<PracticeRelationType, 6>& PracticeRelationType::values() {
    static const std::array<PracticeRelationType, 6> all{owner, partner, associate, employee, pastEmployee, interestedIn};
    return all;
}

}  // namespace quorvane
