/*
 * Checks the gate in front of setup against a table of cases. Each case writes a master password
 * file when it has one, hashed with hashPassword, and sets the stored password. It queues the
 * operator's answer if the case has one and expects setupPasswordAccepted to open or refuse. The
 * operator must be asked exactly once when an answer is scripted, and never otherwise. An empty
 * stored password opens without asking, even with a master file present. Stored and master
 * passwords match with spaces and case ignored, and an empty answer cancels.
 */
#include "setup/setup_password.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "testing/scripted_operator.h"
#include "testing/virtual_clock.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

struct GateCase {
    const char* name;
    const char* stored;  // blank: no password
    const char* master;  // nullptr: no master password file
    const char* answer;  // nullptr: the operator is not asked
    bool opens;
};

class SetupPasswordGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(SetupPasswordGate, OpensOnlyForTheStoredOrTheMasterPassword) {
    const GateCase& g = GetParam();
    test::TempFolder folder;
    const std::filesystem::path file = folder / MasterPassword::kFileName;
    if (g.master != nullptr) {
        std::string hashed;
        ASSERT_TRUE(hashPassword(g.master, hashed).succeeded());
        // The hashed form, not the plain text, is written to the file as one line.
        std::ofstream(file) << hashed << "\n";
    }
    MachineConfig config;
    config.setupPassword.assign(g.stored);
    VirtualClock clock;
    ScriptedOperator op(clock);
    if (g.answer != nullptr) op.answerTextEntry(g.answer);
    EXPECT_EQ(setupPasswordAccepted(config, MasterPassword(file, ::geteuid()), op), g.opens);
    EXPECT_EQ(op.shown().size(), g.answer != nullptr ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupPasswordGate,
    ::testing::Values(GateCase{"NoPasswordOpensAtOnce", "", nullptr, nullptr, true},
                      GateCase{"NoPasswordIgnoresTheMaster", "", "shopfloor", nullptr, true},
                      GateCase{"StoredPassword", "lathe", nullptr, " Lathe ", true},
                      GateCase{"WrongAnswer", "lathe", nullptr, "mill", false},
                      GateCase{"Cancelled", "lathe", nullptr, "", false},
                      GateCase{"MasterPasswordSet", "lathe", "shopfloor", "ShopFloor", true},
                      GateCase{"NoMasterPasswordSet", "lathe", nullptr, "shopfloor", false},
                      GateCase{"WrongMasterPassword", "lathe", "shopfloor", "shopflor", false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vantor
