// The simulated card has no thread of its own: it is served from the program's calls. While the
// operator reads a modal dialog the program makes none of its own, so the operator interface
// keeps the card's clock read; the card's control socket must answer meanwhile.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/loaded_driver_library.h"
#include "sim/control_channel.h"
#include "tests/support/temp_folder.h"
#include "ui/qt_operator_interface.h"

namespace vantor {
namespace {

TEST(CardService, ControlSocketAnswersWhileAModalDialogIsOpen) {
    test::TempFolder folder;
    const char* source = std::getenv("VANTOR_SOURCE_DIR");
    std::filesystem::copy_file(
        std::filesystem::path(source != nullptr ? source : VANTOR_SOURCE_DIR_FALLBACK) / "sim" /
            "vantorpnp-machine.ini",
        folder / "vantorpnp-machine.ini");
    ::setenv("VANTORPNP_FOLDER", folder.path().c_str(), 1);
    ::setenv("VANTORPNP_TIME", "real", 1);

    LoadedDriverLibrary driver(VANTOR_DRIVER_LIBRARY_FILE);
    ASSERT_TRUE(driver.loaded()) << driver.loadOutcome().reason();
    ASSERT_NE(driver.clock(), nullptr);
    ASSERT_EQ(driver.setupZIZEROVI(), 0) << driver.geterrstr();

    ui::QtOperatorInterface dialogs;
    dialogs.keepClockServed(*driver.clock());

    // A client asks the card for its status from another thread, as vantor-simctl would.
    std::atomic<bool> answered = false;
    std::string reply;
    std::string failure;
    std::thread client;
    QTimer::singleShot(50, [&] {
        client = std::thread([&] {
            try {
                reply = sim::sendControlCommand(folder / sim::kControlSocketName, "status", 3.0);
            } catch (const std::exception& error) {
                failure = error.what();
            }
            answered = true;
        });
    });
    // The operator closes the dialog once the client has its answer (or gave up).
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!answered) return;
        if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
    });
    closer.start(10);

    dialogs.messageBox({.text = "Re-enable the controller?",
                        .level = MessageLevel::Question,
                        .yesVisible = true,
                        .cancelVisible = true,
                        .caption = "Vantor Zephrinax"});
    closer.stop();
    client.join();
    EXPECT_EQ(failure, "");
    EXPECT_NE(reply.find("time"), std::string::npos) << reply;
    EXPECT_EQ(driver.closeZIZEROVI(), 0);
}

}  // namespace
}  // namespace vantor
