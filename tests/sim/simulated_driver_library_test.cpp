// The simulated card behind the program's driver-library seam, in-process.
#include <gtest/gtest.h>

#include "sim/simulated_driver_library.h"
#include "sim_test_support.h"

namespace vantor::sim {
namespace {

TEST(SimulatedDriverLibrary, RegistersAnswerOnlyWhileOpenAndTheClockIsTheCards) {
    SimulatedDriverLibrary library(test::parseText(test::kTestMachine));
    DriverLibrary& driver = library;
    EXPECT_EQ(driver.inportpci(0), 0) << "not open yet";
    ASSERT_EQ(driver.setupZIZEROVI(), 0);
    EXPECT_EQ(driver.inportpci(0), 0x84);

    Clock* clock = driver.clock();
    ASSERT_NE(clock, nullptr);
    const double start = clock->monotonicSeconds();
    // Running the card's virtual time forward by 61.5 s moves the driver's clock by the same
    // amount, so the clock follows the card, not the wall.
    library.card().runFor(61.5);
    EXPECT_NEAR(clock->monotonicSeconds() - start, 61.5, 1e-3);
    EXPECT_EQ(clock->localTime(), (CalendarTime{2003, 3, 5, 14, 8, 10}));

    // As in enableAmplifiers, the momentary enable bit is written together with the constant one,
    // then dropped, but here the brake-release bit stays clear.
    driver.outportpci(14, 0x03);
    driver.outportpci(14, 0x02);
    EXPECT_TRUE(library.card().machine().amplifiersEnabled());
    EXPECT_EQ(driver.closeZIZEROVI(), 0);
    EXPECT_EQ(driver.inportpci(0), 0);
    // Closing an already closed card fails with a nonzero code, and geterrstr then gives the
    // reason.
    EXPECT_NE(driver.closeZIZEROVI(), 0);
    EXPECT_EQ(driver.geterrstr(), "the card is not open");
}

}  // namespace
}  // namespace vantor::sim
