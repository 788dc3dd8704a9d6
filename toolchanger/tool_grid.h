#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "config/machine_config.h"

namespace vantor {

// The columns of the tool grid (Gr1 on the setup dialog's tool page).
enum ToolGridColumn : int {
    kGridTool = 0,
    kGridName,
    kGridAuto,
    kGridCarousel,
    kGridLength,
    kGridXOffset,
    kGridYOffset,
    kGridM1,
    kGridM2,
    kGridM3,
    kGridColumns
};

inline constexpr std::array<std::string_view, kGridColumns> kToolGridHeadings{
    "Tool #",   "Name",     "Auto", "Carousel", "Z Length Offset",
    "X Offset", "Y Offset", "M1",   "M2",       "M3"};

// The keys the grid reacts to; a printable character comes with its text.
enum class GridKey { Character, Backspace, Enter, Escape };

// The tool table as the operator edits it: row 0 holds the headings, rows 1..100 the tools, and
// the operator types into the current cell by the column's rules (a refused key changes
// nothing). The grid is filled from the configuration when the setup dialog loads and written
// back by its OK; rows the Enter key adds beyond 100 are not stored.
class ToolGrid {
  public:
    using Row = std::array<std::string, kGridColumns>;

    void fill(const MachineConfig& config);
    void writeBack(MachineConfig& config) const;

    // "Automatic Toolchanger Present" ticked or cleared: every tool's "Auto" follows it.
    void setEveryAuto(bool automatic);

    void select(int row, int column);
    void press(GridKey key, char character = 0);

    int rowCount() const { return static_cast<int>(rows_.size()); }
    int currentRow() const { return row_; }
    int currentColumn() const { return column_; }
    const std::string& cell(int row, int column) const {
        return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    // Bumped on every change, so a window redraws only when something changed.
    int revision() const { return revision_; }

  private:
    std::string& current() {
        return rows_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)];
    }
    void type(char character);

    std::vector<Row> rows_;
    int row_ = 1;
    int column_ = kGridName;
    int revision_ = 0;
};

}  // namespace vantor
