/*
 * Checks LoadedDriverLibrary against test libraries whose paths come from build macros: a complete
 * one whose calls are forwarded and whose clock is offered, a path that does not exist, and a
 * library lacking dopts. A failed load leaves the object usable: calls return fixed values and
 * geterrstr carries the loader's text.
 */
#include "platform/loaded_driver_library.h"

#include <gtest/gtest.h>

#include "platform/driver_abi.h"

namespace vantor {
namespace {

TEST(LoadedDriverLibrary, ForwardsTheNineCallsAndOffersTheCardsClock) {
    LoadedDriverLibrary driver(VANTOR_TEST_DRIVER_COMPLETE);
    ASSERT_TRUE(driver.loaded()) << driver.loadOutcome().reason();
    EXPECT_EQ(driver.setupZIZEROVI(), 0);
    driver.outportpci(14, 0x2A);
    EXPECT_EQ(driver.inportpci(13), 0x2A);
    EXPECT_EQ(driver.inportpci(2), 0x42);
    EXPECT_EQ(driver.dopts(1, 2, 3, 4), 0x01020304);
    // dopts packs its four arguments one per byte, first argument highest; doptsStatusOfChip takes
    // byte n counting from the low end, so chip 0 gives 0x04 and chip 3 gives 0x01.
    EXPECT_EQ(doptsStatusOfChip(0x01020304, 0), 0x04);
    EXPECT_EQ(doptsStatusOfChip(0x01020304, 3), 0x01);
    const std::string error = driver.geterrstr();
    // rfind from position 0 checks that the text starts with the prefix.
    EXPECT_EQ(error.rfind("test card:", 0), 0u);
    ASSERT_NE(driver.clock(), nullptr);
    EXPECT_EQ(driver.clock()->monotonicSeconds(), 42.5);
}

TEST(LoadedDriverLibrary, MissingLibraryOrEntryPointFailsTheOpenWithTheLoadersText) {
    LoadedDriverLibrary missing("/nonexistent/libvantorpnp.so");
    EXPECT_FALSE(missing.loaded());
    // Without a library, setupZIZEROVI gives a non-zero result instead of calling through.
    EXPECT_NE(missing.setupZIZEROVI(), 0);
    EXPECT_NE(missing.geterrstr().find("/nonexistent/libvantorpnp.so"), std::string::npos)
        << missing.geterrstr();
    EXPECT_EQ(missing.inportpci(0), 0);  // inert, never crashing
    EXPECT_EQ(missing.clock(), nullptr);

    LoadedDriverLibrary partial(VANTOR_TEST_DRIVER_WITHOUT_DOPTS);
    EXPECT_FALSE(partial.loaded());
    EXPECT_NE(partial.setupZIZEROVI(), 0);
    // One missing entry point fails the whole load, and the error names it.
    EXPECT_NE(partial.geterrstr().find("dopts"), std::string::npos) << partial.geterrstr();
}

}  // namespace
}  // namespace vantor
