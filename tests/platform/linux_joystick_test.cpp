// The Linux joystick reader, fed `struct js_event` records through a FIFO as the joystick
// driver hands them to a reader of /dev/input/js<n>.
#include <linux/joystick.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/joystick.h"
#include "testing/fake_joystick.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

TEST(LinuxJoystick, ReadsTheStateTheRecordsBuildAndNeverBlocks) {
    test::TempFolder folder;
    FakeJoystick stick(folder / "js0");
    const auto device = stick.opener()();
    ASSERT_NE(device, nullptr);
    const JoystickRange range = device->range();
    EXPECT_EQ(range.xMin, -32767);
    EXPECT_EQ(range.xMax, 32767);
    EXPECT_EQ(range.yMin, -32767);
    EXPECT_EQ(range.yMax, 32767);

    // The records the driver sends on opening: centred, nothing held.
    auto reading = device->read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->x, 0);
    EXPECT_EQ(reading->y, 0);
    EXPECT_EQ(reading->buttons, 0u);

    stick.moveStick(-32767, 12000);
    stick.holdButtons(0b10);
    reading = device->read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->x, -32767);
    EXPECT_EQ(reading->y, 12000);
    EXPECT_EQ(reading->buttons, 2u);

    // Nothing new: the same state at once, no wait.
    reading = device->read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->buttons, 2u);

    // A record split over two reads counts once it is whole; the third axis is not the stick's.
    js_event event{};
    event.type = JS_EVENT_AXIS;
    event.number = 0;
    event.value = 500;
    const std::string bytes(reinterpret_cast<const char*>(&event), sizeof event);
    stick.writeBytes(bytes.substr(0, 3));
    EXPECT_EQ(device->read()->x, -32767);
    stick.writeBytes(bytes.substr(3));
    event.number = 2;
    event.value = -20000;
    stick.writeBytes(std::string(reinterpret_cast<const char*>(&event), sizeof event));
    reading = device->read();
    EXPECT_EQ(reading->x, 500);
    EXPECT_EQ(reading->y, 12000);

    // -32768 from an uncalibrated device is the end of travel.
    stick.moveStick(-32768, 12000);
    EXPECT_EQ(device->read()->x, -32767);
}

TEST(LinuxJoystick, AnUnpluggedJoystickIsGoneForGood) {
    test::TempFolder folder;
    FakeJoystick stick(folder / "js0");
    const auto device = stick.opener()();
    ASSERT_NE(device, nullptr);
    stick.holdButtons(1);
    ASSERT_TRUE(device->read());
    stick.unplug();
    EXPECT_FALSE(device->read());
    EXPECT_FALSE(device->read());
}

TEST(LinuxJoystick, TheFirstNodeInNumberOrderThatOpensIsTheJoystick) {
    test::TempFolder folder;
    EXPECT_EQ(openFirstJoystick(folder.path()), nullptr);  // none
    EXPECT_EQ(openFirstJoystick(folder / "missing"), nullptr);

    test::writeText(folder / "js1", "not a device");  // a plain file is no joystick
    EXPECT_EQ(openFirstJoystick(folder.path()), nullptr);

    FakeJoystick tenth(folder / "js10");
    FakeJoystick second(folder / "js2");
    FakeJoystick mouse(folder / "mouse0");
    second.holdButtons(2);
    tenth.holdButtons(1);
    mouse.holdButtons(3);
    const auto device = openFirstJoystick(folder.path());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->read()->buttons, 2u);  // js2 before js10
}

}  // namespace
}  // namespace vantor
