/*
 * Checks password hashing and the master password file check. hashPassword writes a salted hash
 * into its out parameter, and passwordMatchesHash tests a password against such a hash.
 * MasterPassword reads a hash file and accepts a password only when the file has the required
 * owner and neither group nor others may write it.
 */
#include "platform/master_password.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

TEST(MasterPassword, AHashIsSaltedAndMatchesOnlyItsPassword) {
    std::string first;
    std::string second;
    ASSERT_TRUE(hashPassword("shopfloor", first).succeeded());
    ASSERT_TRUE(hashPassword("shopfloor", second).succeeded());
    // The same password hashed twice gives two different strings, yet both match it.
    EXPECT_NE(first, second);  // a fresh salt each time
    EXPECT_EQ(first.find("shopfloor"), std::string::npos);
    EXPECT_TRUE(passwordMatchesHash("shopfloor", first));
    EXPECT_TRUE(passwordMatchesHash("shopfloor", second));
    // One trailing space is enough to refuse the password; an empty password and an empty hash
    // never match.
    EXPECT_FALSE(passwordMatchesHash("shopfloor ", first));
    EXPECT_FALSE(passwordMatchesHash("", first));
    EXPECT_FALSE(passwordMatchesHash("shopfloor", ""));
    EXPECT_FALSE(passwordMatchesHash("shopfloor", "shopfloor"));  // a word in clear is no hash
}

class MasterPasswordFile : public ::testing::Test {
  protected:
    test::TempFolder folder;
    std::filesystem::path file = folder / MasterPassword::kFileName;

    // write stores the hash followed by a newline and then sets the mode, so each test controls
    // the permissions.
    void write(const std::string& password, mode_t mode) {
        std::string hashed;
        ASSERT_TRUE(hashPassword(password, hashed).succeeded());
        std::ofstream(file) << hashed << "\n";
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    }
};

TEST_F(MasterPasswordFile, OnlyAFileOfTheRequiredOwnerThatNobodyElseMayWriteCounts) {
    const unsigned me = ::geteuid();
    EXPECT_FALSE(MasterPassword(file, me).matches("shopfloor"));  // no file, no master password
    write("shopfloor", 0644);
    EXPECT_TRUE(MasterPassword(file, me).matches("shopfloor"));
    EXPECT_FALSE(MasterPassword(file, me).matches("shopfloo"));
    // Requiring owner me + 1 refuses a file that me owns.
    EXPECT_FALSE(MasterPassword(file, me + 1).matches("shopfloor"));
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    // 0664 lets the group write and 0646 lets others write; either way the file is ignored.
    EXPECT_FALSE(MasterPassword(file, me).matches("shopfloor"));
    ASSERT_EQ(::chmod(file.c_str(), 0646), 0);
    EXPECT_FALSE(MasterPassword(file, me).matches("shopfloor"));
}

}  // namespace
}  // namespace vantor
