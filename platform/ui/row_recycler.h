#pragma once
// Rows that left a lazy list, kept by row type for the next row of that type.
// A row that holds the keyboard focus is never handed back.
#include <cstddef>
#include <unordered_map>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace platform {

class RowRecycler {
public:
    // At most `perType` spare rows of each type are kept; more are destroyed.
    explicit RowRecycler(std::size_t perType = 48) : perType_(perType) {}
    ~RowRecycler();
    RowRecycler(const RowRecycler&) = delete;
    RowRecycler& operator=(const RowRecycler&) = delete;

    // Whether a row leaving the built range may be recycled now.
    static bool mayRecycle(GtkWidget* row);
    // A spare row of that type (the caller owns the reference), or null.
    GtkWidget* take(int type);
    // Takes over the caller's reference to `row`.
    void give(int type, GtkWidget* row);
    std::size_t spareCount() const;

private:
    std::size_t perType_;
    std::unordered_map<int, std::vector<GtkWidget*>> spare_;
};

}  // namespace platform
