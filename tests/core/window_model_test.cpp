#include "core/window_model.h"

#include <gtest/gtest.h>

#include "core/main_window_model.h"

namespace vantor {
namespace {

TEST(ProportionalLayout, ScalesPositionsSizesAndFonts) {
    WindowModel window(1000, 800);
    window.add({.name = "a", .design = {100, 200, 300, 40}, .designFontSize = 8.25});
    window.applyProportionalLayout(2000, 1200);  // wide window: fonts follow the vertical ratio
    const ControlState& a = window["a"];
    EXPECT_EQ(a.current, (Rect{200, 300, 600, 60}));
    EXPECT_EQ(a.fontSize, 12);  // int(1.5 * 8.25)

    window.applyProportionalLayout(1000, 1600);  // tall window: fonts follow the horizontal ratio
    EXPECT_EQ(window["a"].current, (Rect{100, 400, 300, 80}));
    EXPECT_EQ(window["a"].fontSize, 8);
}

TEST(MainWindowModel, EveryControlLiesInsideItsContainer) {
    MainWindowModel window;
    for (const ControlState& c : window.controls()) {
        const double width = c.parent.empty() ? kMainDesignWidth : window[c.parent].design.width;
        const double height = c.parent.empty() ? kMainDesignHeight : window[c.parent].design.height;
        EXPECT_GE(c.design.left, 0) << c.name;
        EXPECT_GE(c.design.top, 0) << c.name;
        EXPECT_LE(c.design.left + c.design.width, width) << c.name;
        EXPECT_LE(c.design.top + c.design.height, height) << c.name;
    }
    EXPECT_THROW(window["NoSuchControl"], std::out_of_range);
}

}  // namespace
}  // namespace vantor
