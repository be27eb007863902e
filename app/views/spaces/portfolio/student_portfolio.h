#pragma once
// A course's students and one student's portfolio: the students tab of a
// dental-school space, and the page listing the student's cases in the
// course twenty at a time.
#include <gtkmm/box.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/space/space_member_model.h"
#include "app/models/space/student_portfolio_result.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_family.h"
#include "platform/state/provider_types.h"

namespace Gtk {
class Label;
class ScrolledWindow;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
class PullToRefresh;
}  // namespace platform

namespace quorvane {

struct PortfolioParams {
    std::string spaceId;
    std::string userId;
    int limit = 20;
    int offset = 0;
    bool operator==(const PortfolioParams&) const = default;
    bool operator<(const PortfolioParams& o) const;
    std::size_t hash() const;
};
std::string toProviderArgText(const PortfolioParams& key);

// One page of a portfolio; dropped as soon as nothing listens to it.
extern const platform::FutureProviderFamily<StudentPortfolioResult, PortfolioParams> studentPortfolioProvider;

// "Mar 5, 2025", in the zone the date was read in.
std::string portfolioCaseDate(const platform::DateTime& createdAt);

class StudentListTab : public Gtk::Box {
public:
    StudentListTab(platform::ProviderContainer& container, std::string spaceId, std::vector<SpaceMemberModel> members,
                   std::function<void()> invite);
    ~StudentListTab() override;

    // The active plain members.
    static std::vector<SpaceMemberModel> studentsOf(const std::vector<SpaceMemberModel>& members);
    // The host hands over new member entries.
    void setMembers(std::vector<SpaceMemberModel> members);

private:
    void build();
    void loadUsers();

    platform::ProviderContainer& container_;
    std::string spaceId_;
    std::vector<SpaceMemberModel> members_;
    std::function<void()> invite_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 6};
    platform::WidgetLifetime lifetime_;
};

class StudentPortfolioPage : public Gtk::Box {
public:
    static constexpr int kPageSize = 20;
    static constexpr double kLoadMoreDistance = 200;

    StudentPortfolioPage(platform::ProviderContainer& container, std::string spaceId, std::string studentId);
    ~StudentPortfolioPage() override;

    // Tests: what the page holds.
    const std::vector<CaseModel>& cases() const { return cases_; }
    bool hasMore() const { return hasMore_; }
    bool loadingMore() const { return loadingMore_; }
    platform::Future<void> loadMore();
    platform::Future<void> refresh();
    Gtk::ScrolledWindow* scroller() const { return scroll_; }

private:
    void onFirstPage(const platform::AsyncValue<StudentPortfolioResult>& value);
    void render();
    void onScrolled();

    platform::ProviderContainer& container_;
    std::string spaceId_;
    std::string studentId_;
    std::vector<CaseModel> cases_;
    std::int64_t offset_ = 0;
    bool loadingMore_ = false;
    bool hasMore_ = true;
    std::optional<platform::AsyncValue<StudentPortfolioResult>> first_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::ScrolledWindow* scroll_ = nullptr;
    Gtk::Box* list_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
