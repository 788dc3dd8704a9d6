/*
 * Keeps the tool table as rows of text cells that the operator edits. fill turns each configured
 * tool into formatted strings and puts the headings in row 0. press and type edit the current cell
 * by the rules of its column, and writeBack reads the text back into the configuration. fill,
 * setEveryAuto, a valid select and every key except Escape bump the revision, even when type
 * refuses the key.
 */
#include "toolchanger/tool_grid.h"

#include <cmath>
#include <string>

#include "core/number_format.h"

namespace vantor {

namespace {

// The longest name a cell takes, and the longest text a numeric cell takes.
constexpr std::size_t kNameLength = 20;
constexpr std::size_t kNumberLength = 7;
// type checks only that a character belongs to this set, not where it falls, so "1-.2" can be
// typed.
constexpr std::string_view kNumberCharacters = "0123456789+-.";

std::string threeDecimals(double value) {
    return formatPicture(value, "0.000");
}

}  // namespace

void ToolGrid::fill(const MachineConfig& config) {
    // This discards any rows that Enter added. Row 0 holds the headings and rows 1 to
    // kToolEntries-1 hold the tools.
    rows_.assign(kToolEntries, Row{});
    for (int column = 0; column < kGridColumns; ++column)
        rows_[0][static_cast<std::size_t>(column)] =
            std::string(kToolGridHeadings[static_cast<std::size_t>(column)]);
    for (std::size_t tool = 1; tool < kToolEntries; ++tool) {
        const ToolEntry& t = config.tools[tool];
        const ToolXYOffset& xy = config.toolXYOffsets[tool];
        Row& r = rows_[tool];
        r[kGridTool] = std::to_string(tool);
        r[kGridName] = trimmed(t.name.text());
        r[kGridAuto] = t.autoChange ? "Y" : "N";
        r[kGridCarousel] = formatPicture(t.carouselSlot, "0");
        r[kGridLength] = threeDecimals(t.lengthOffset);
        r[kGridXOffset] = threeDecimals(xy.x);
        r[kGridYOffset] = threeDecimals(xy.y);
        r[kGridM1] = threeDecimals(t.standPosition[0]);
        r[kGridM2] = threeDecimals(t.standPosition[1]);
        r[kGridM3] = threeDecimals(t.standPosition[2]);
    }
    // The selection starts on tool 1's name, because row 0 cannot be selected.
    row_ = 1;
    column_ = kGridName;
    ++revision_;
}

void ToolGrid::writeBack(MachineConfig& config) const {
    // Before fill this does nothing. Rows that Enter added past the table are ignored.
    for (std::size_t tool = 1; tool < kToolEntries && tool < rows_.size(); ++tool) {
        const Row& r = rows_[tool];
        ToolEntry& t = config.tools[tool];
        ToolXYOffset& xy = config.toolXYOffsets[tool];
        t.name.assign(trimmed(r[kGridName]));
        t.autoChange = r[kGridAuto] == "Y";
        // Rounding and then clamping keeps the cast to int16 defined: "7.6" becomes 8, and a huge
        // value stops at 32767.
        const double slot = std::nearbyint(leadingNumber(r[kGridCarousel]));
        t.carouselSlot = static_cast<std::int16_t>(std::clamp(slot, -32768.0, 32767.0));
        t.lengthOffset = static_cast<float>(leadingNumber(r[kGridLength]));
        xy.x = static_cast<float>(leadingNumber(r[kGridXOffset]));
        xy.y = static_cast<float>(leadingNumber(r[kGridYOffset]));
        t.standPosition[0] = static_cast<float>(leadingNumber(r[kGridM1]));
        t.standPosition[1] = static_cast<float>(leadingNumber(r[kGridM2]));
        t.standPosition[2] = static_cast<float>(leadingNumber(r[kGridM3]));
    }
}

void ToolGrid::setEveryAuto(bool automatic) {
    for (std::size_t tool = 1; tool < kToolEntries && tool < rows_.size(); ++tool)
        rows_[tool][kGridAuto] = automatic ? "Y" : "N";
    ++revision_;
}

void ToolGrid::select(int row, int column) {
    // Out-of-range requests are ignored without bumping the revision, and the heading row is never
    // selected.
    if (row < 1 || row >= rowCount() || column < 0 || column >= kGridColumns) return;
    row_ = row;
    column_ = column;
    ++revision_;
}

void ToolGrid::press(GridKey key, char character) {
    if (rows_.empty()) return;
    switch (key) {
        case GridKey::Escape:
            return;
        case GridKey::Backspace:
            if (!current().empty()) current().pop_back();
            break;
        case GridKey::Enter:
            if (column_ < kGridColumns - 1) {
                ++column_;
            } else {
                // Enter on the last cell of the last row appends a row numbered by its index. With
                // 101 rows the new row is "101".
                if (row_ == rowCount() - 1) {
                    Row added{};
                    added[kGridTool] = std::to_string(rowCount());
                    rows_.push_back(added);
                }
                ++row_;
                column_ = kGridName;
            }
            break;
        case GridKey::Character:
            type(character);
            break;
    }
    ++revision_;
}

void ToolGrid::type(char c) {
    std::string& text = current();
    switch (column_) {
        case kGridTool:
            return;  // the tool numbers are fixed
        case kGridName:
            // Only printable ASCII is accepted, up to kNameLength characters.
            if (text.size() >= kNameLength || c < ' ' || c > '~') return;
            text += c;
            return;
        case kGridAuto:
            if (c != 'y' && c != 'n' && c != 'Y' && c != 'N') return;
            text = (c == 'y' || c == 'Y') ? "Y" : "N";
            return;
        case kGridCarousel:
            if (c < '0' || c > '9') return;
            // The typed digit replaces the cell, so a typed slot is a single digit from 0 to 9.
            text = std::string(1, c);
            return;
        default:
            if (kNumberCharacters.find(c) == std::string_view::npos || text.size() >= kNumberLength)
                return;
            text += c;
            return;
    }
}

}  // namespace vantor
