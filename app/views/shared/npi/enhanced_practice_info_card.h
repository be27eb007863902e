#pragma once
// What the backend's place lookup added to a practice address: phone,
// website, rating, hours and business status, each row only when present.
#include <nlohmann/json_fwd.hpp>

#include <gtkmm/box.h>

#include <memory>

#include "app/views/shared/npi/practice_info_rows.h"

namespace quorvane {

class EnhancedPracticeInfoCard : public Gtk::Box {
public:
    // `data` is the enrichment map; nothing is shown for an empty one.
    EnhancedPracticeInfoCard(const nlohmann::ordered_json& data, bool loading);

    const PracticeInfoRows& rows() const { return rows_; }
    // The row of a key ("practiceInfoPhone"), or none.
    Gtk::Widget* row(const std::string& name);

private:
    void openLink(const std::optional<std::string>& uri);
    PracticeInfoRows rows_;
};

}  // namespace quorvane
