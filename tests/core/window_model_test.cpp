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

namespace vantor {
namespace {

// Logic names the main window's controls only through the constants of main_window_controls.h:
// each of them must be a control of the model, or the first path that uses it would throw.
TEST(MainWindowControls, EveryNamedControlAndTimerExistsInTheModel) {
    MainWindowModel model;
    for (std::string_view name : ctl::kAllSingleControls)
        EXPECT_TRUE(model.has(name)) << name;
    for (const ControlArray& array : ctl::kAllDenseArrays)
        for (int i = array.first; i <= array.last; ++i)
            EXPECT_TRUE(model.has(array[i])) << array[i];
    for (int i : ctl::kViewButtonIndexes)
        EXPECT_TRUE(model.has(ctl::kViewButtons[i])) << i;
    for (std::string_view panel : kWorkPanels)
        EXPECT_TRUE(model.has(panel)) << panel;
    for (std::string_view name : timers::kAll)
        EXPECT_NO_THROW(model.timer(name)) << name;
    EXPECT_FALSE(model.has("Command11"));  // the names of before are gone
    EXPECT_EQ(model[ctl::kScanButton].caption, "3D SCAN");
    EXPECT_EQ(model[ctl::kTraceButton].caption, "2D TRACE");
    EXPECT_EQ(model[ctl::kSideStopButton].caption, "Stop");
    EXPECT_EQ(model[ctl::kSidePauseButton].caption, "Pause");
    EXPECT_EQ(model[ctl::kViewButtons[0]].caption, "Top View");
    EXPECT_EQ(model[ctl::kViewButtons[12]].caption, "Zoom &Out");
}

}  // namespace
}  // namespace vantor
