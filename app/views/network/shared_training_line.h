#pragma once
// The line on another member's profile naming the training the viewer
// shares with them; pressing it opens the roster of that training. Shows
// nothing when they share none.
#include <gtkmm/button.h>

#include <optional>

#include "app/models/user/user_model.h"
#include "app/views/network/shared_training.h"

namespace quorvane {

class SharedTrainingLine : public Gtk::Button {
public:
    SharedTrainingLine(const UserModel& user, const UserModel& viewer);
    const std::optional<SharedTraining>& training() const { return training_; }

private:
    std::optional<SharedTraining> training_;
};

}  // namespace quorvane
