/*
 * Checks how locateProgram decides from an executable's path whether the program is installed, and
 * which folders it then uses. It also covers how librarySearch orders library candidates and how
 * prepareProgramFolder creates and refills the per-user folder from templates. An installed
 * program keeps the operator's files in <data home>/vantor and takes its package, template and
 * shop folders from the installation. Any other program uses its own folder for all three and has
 * no templates. LoadedPreprocessorLibrary is checked to search its list anew on each call.
 */
#include "platform/program_locations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/preprocessor_library.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Parent folders are created first, so any path in the tree can be written.
void makeFile(const fs::path& file, const std::string& text = "x") {
    fs::create_directories(file.parent_path());
    test::writeText(file, text);
}

// A folder tree with an installation under <root>/usr (its package and data folders) and
// others that only look like parts of one.
class ProgramLocationsTest : public ::testing::Test {
  protected:
    TempFolder root;
    // UserFolders pairs the data home with the home folder; both are absolute here, so an
    // installed program's folder is root/data/vantor.
    UserFolders user{(root / "data").string(), (root / "home").string()};
    const InstallationLayout& layout = installationLayout();
    const fs::path usr = root / "usr";
    const fs::path package = usr / layout.packageLibraries;  // usr/lib/<multiarch>/vantor

    void SetUp() override {
        fs::create_directories(package);
        fs::create_directories(usr / layout.templates);
        // half has package libraries but no template folder, so nothing under it counts as an
        // installation.
        fs::create_directories(root / "half" / layout.packageLibraries);  // no share/vantor
    }
};

TEST_F(ProgramLocationsTest, AnInstalledProgramKeepsTheOperatorsFilesInTheUsersFolder) {
    struct Case {
        fs::path file;
        bool installed;
    };
    for (const Case& c : {
             Case{usr / "bin/vantor", true}, Case{usr / "sbin/vantor-master-password", true},
             Case{package / "preview", true},
             Case{package / "libvantorpnp.so", true},   // the driver library, dlopened
             Case{usr / "bin/../bin/vantor", true},     // as a loader may name it
             Case{root / "build/bin/vantor", false},    // a build tree
             Case{root / "shop/vantor/vantor", false},  // a folder of its own
             Case{root / "half/bin/vantor", false},     // no share/vantor beside the libraries
             Case{root / "half" / layout.packageLibraries / "vantor", false},
             Case{package / "old/vantor", false},  // a copy inside the package folder
         }) {
        SCOPED_TRACE(c.file);
        const ProgramLocations at = locateProgram(c.file, user);
        EXPECT_EQ(at.installed, c.installed);
        // Installed: the operator's folder comes from the data home, while the package, template
        // and shop folders sit under usr.
        if (c.installed) {
            EXPECT_EQ(at.programFolder, root / "data" / "vantor");
            EXPECT_EQ(at.packageFolder, package);
            EXPECT_EQ(at.templateFolder, usr / "share/vantor/program-folder");
            EXPECT_EQ(at.shopFolder, usr / "etc/vantor");
        } else {
            // weakly_canonical resolves "..", so e.g. root/build/bin/vantor maps all three folders
            // to root/build/bin.
            const fs::path own = fs::weakly_canonical(c.file).parent_path();
            EXPECT_EQ(at.programFolder, own);
            EXPECT_EQ(at.packageFolder, own);
            EXPECT_EQ(at.shopFolder, own);
            EXPECT_TRUE(at.templateFolder.empty());
        }
    }
}

TEST_F(ProgramLocationsTest, TheUsersFolderFollowsTheDesktopsDataHome) {
    const std::string home = (root / "home").string();
    struct Case {
        std::string dataHome;
        std::string home;
        fs::path expected;  // empty: no folder, and a problem that says why
    };
    for (const Case& c : {
             // An absolute data home is used as given. An empty or relative one falls back to
             // home/.local/share. A missing or relative home gives no folder and a non-empty
             // problem.
             Case{(root / "data").string(), home, root / "data/vantor"},
             Case{"", home, root / "home/.local/share/vantor"},
             Case{"relative/data", home, root / "home/.local/share/vantor"},  // ignored
             Case{"", "", fs::path()},
             Case{"", "relative/home", fs::path()},
         }) {
        SCOPED_TRACE(c.dataHome + " | " + c.home);
        const ProgramLocations at = locateProgram(usr / "bin/vantor", {c.dataHome, c.home});
        EXPECT_EQ(at.programFolder, c.expected);
        // problem is empty exactly when a folder was found.
        EXPECT_EQ(at.problem.empty(), !c.expected.empty()) << at.problem;
    }
}

TEST_F(ProgramLocationsTest, LibrariesComeFromTheProgramFolderFirst) {
    const ProgramLocations installed = locateProgram(usr / "bin/vantor", user);
    const fs::path own = installed.programFolder / "libvantorpnp.so";
    const fs::path packaged = installed.packageFolder / "libvantorpnp.so";
    // The program folder comes first, then the package folder.
    ASSERT_EQ(librarySearch(installed, "libvantorpnp.so"), (std::vector{own, packaged}));

    // Neither there: the program folder is named, where a card's library belongs.
    EXPECT_EQ(firstExistingFile(librarySearch(installed, "libvantorpnp.so")), own);
    // With only the packaged copy present it is found; once the program folder's copy appears,
    // that one wins again.
    makeFile(packaged);
    EXPECT_EQ(firstExistingFile(librarySearch(installed, "libvantorpnp.so")), packaged);
    makeFile(own);
    EXPECT_EQ(firstExistingFile(librarySearch(installed, "libvantorpnp.so")), own);

    const ProgramLocations built = locateProgram(root / "build/bin/vantor", user);
    // For a program that is not installed, its own folder is the only place searched.
    EXPECT_EQ(librarySearch(built, "libvantorcm1.so"),
              (std::vector{root / "build/bin/libvantorcm1.so"}));
}

TEST_F(ProgramLocationsTest, TheFirstStartMakesAPrivateFolderFromTheTemplates) {
    const ProgramLocations at = locateProgram(usr / "bin/vantor", user);
    makeFile(at.templateFolder / "default.opn", "notes template\n");
    makeFile(at.templateFolder / "vantorpnp-machine.ini", "[machine]\n");
    // Only files are copied from the templates; the subfolder is not.
    fs::create_directories(at.templateFolder / "not-a-file");

    ASSERT_TRUE(prepareProgramFolder(at).succeeded());
    struct stat made {};
    ASSERT_EQ(::stat(at.programFolder.c_str(), &made), 0);
    EXPECT_TRUE(S_ISDIR(made.st_mode));
    // The created folder has mode 0700.
    EXPECT_EQ(made.st_mode & 0777, 0700u);
    EXPECT_EQ(test::readText(at.programFolder / "default.opn"), "notes template\n");
    EXPECT_EQ(test::readText(at.programFolder / "vantorpnp-machine.ini"), "[machine]\n");
    EXPECT_FALSE(fs::exists(at.programFolder / "not-a-file"));

    // Later starts: the user's own files stay as they are, a deleted template comes back.
    test::writeText(at.programFolder / "vantorpnp-machine.ini", "[machine]\nunits = mm\n");
    fs::remove(at.programFolder / "default.opn");
    // A link that points nowhere still occupies its name, so the template of the same name does
    // not replace it.
    fs::create_symlink("/nowhere", at.programFolder / "linked.ini");
    makeFile(at.templateFolder / "linked.ini", "template\n");
    ASSERT_TRUE(prepareProgramFolder(at).succeeded());
    EXPECT_EQ(test::readText(at.programFolder / "vantorpnp-machine.ini"),
              "[machine]\nunits = mm\n");
    EXPECT_EQ(test::readText(at.programFolder / "default.opn"), "notes template\n");
    EXPECT_TRUE(fs::is_symlink(at.programFolder / "linked.ini"));
}

TEST_F(ProgramLocationsTest, AFolderThatCannotBeMadeIsReportedByName) {
    // A file where the folder belongs makes creation fail, and the reason names the path.
    makeFile(root / "data" / "vantor", "a file where the folder belongs");
    const ProgramLocations blocked = locateProgram(usr / "bin/vantor", user);
    const Outcome prepared = prepareProgramFolder(blocked);
    ASSERT_TRUE(prepared.failed());
    EXPECT_NE(prepared.reason().find((root / "data" / "vantor").string()), std::string::npos)
        << prepared.reason();

    // With neither a data home nor a home, the failure reason mentions HOME.
    const ProgramLocations homeless = locateProgram(usr / "bin/vantor", {"", ""});
    const Outcome withoutHome = prepareProgramFolder(homeless);
    ASSERT_TRUE(withoutHome.failed());
    EXPECT_NE(withoutHome.reason().find("HOME"), std::string::npos) << withoutHome.reason();
}

TEST_F(ProgramLocationsTest, ABuildTreeIsLeftAsItIs) {
    const ProgramLocations built = locateProgram(root / "build/bin/vantor", user);
    // Preparing a program that is not installed creates nothing, not even the data folder.
    ASSERT_TRUE(prepareProgramFolder(built).succeeded());
    EXPECT_FALSE(fs::exists(root / "build"));
    EXPECT_FALSE(fs::exists(root / "data"));
}

#ifdef VANTOR_PREPROCESSOR_LIBRARY_FILE
// The preprocessor library is looked for at each call: one dropped into the program folder while
// the program runs is the one the next preprocess uses.
TEST_F(ProgramLocationsTest, EachPreprocessTakesTheLibraryThatIsThereNow) {
    // own is searched before packaged; at first neither file exists.
    const fs::path own = root / "data/vantor/libvantorcm1.so";
    const fs::path packaged = package / "libvantorcm1.so";
    LoadedPreprocessorLibrary library({own, packaged});
    const fs::path program = root / "part.nc";
    test::writeText(program, "G0 X0\nM30\n");

    // With nothing found, no call is made and the error names the first candidate.
    const PreprocessCall missing = library.preprocess(program.string(), {}, root.path());
    EXPECT_FALSE(missing.called);
    EXPECT_NE(missing.errorText.find(own.string()), std::string::npos) << missing.errorText;

    // The same library object finds the copy on its next call, without being rebuilt.
    fs::copy_file(VANTOR_PREPROCESSOR_LIBRARY_FILE, packaged);
    const PreprocessCall installed = library.preprocess(program.string(), {}, root.path());
    EXPECT_TRUE(installed.called) << installed.errorText;

    // A file in the program folder that is no library: that one is taken, and fails.
    makeFile(own, "not a library");
    const PreprocessCall dropped = library.preprocess(program.string(), {}, root.path());
    EXPECT_FALSE(dropped.called);
    EXPECT_NE(dropped.errorText.find(own.string()), std::string::npos) << dropped.errorText;
}
#endif

}  // namespace
}  // namespace vantor
