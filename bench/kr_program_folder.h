#pragma once

// A program folder of its own for a benchmark that runs the whole program: the simulated card's
// driver library, the preprocessor library, the machine file and a saved "KR Series"
// configuration that neither swaps X and Y nor moves anywhere before or after a run. The
// benchmark's target defines where the three files are (VANTOR_DRIVER_LIBRARY_FILE,
// VANTOR_PREPROCESSOR_LIBRARY_FILE, VANTOR_MACHINE_FILE).
#include <filesystem>
#include <string>

#include "config/config_store.h"
#include "platform/operator_interface.h"

namespace vantor::bench {

inline std::filesystem::path prepareKrProgramFolder(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(VANTOR_DRIVER_LIBRARY_FILE, folder / "libvantorpnp.so");
    fs::copy_file(VANTOR_PREPROCESSOR_LIBRARY_FILE, folder / "libvantorcm1.so");
    fs::copy_file(VANTOR_MACHINE_FILE, folder / "vantorpnp-machine.ini");
    // Nobody answers while the configuration is made: every question takes its quiet answer.
    struct Quiet final : OperatorInterface {
        MessageAnswer messageBox(const MessageBoxRequest&) override { return MessageAnswer::No; }
        std::string numericEntry(const NumericEntryRequest&) override { return {}; }
        SystemAnswer systemMessageBox(const SystemMessageRequest& r) override {
            return r.defaultAnswer;
        }
        std::string textEntry(const TextEntryRequest&) override { return {}; }
        void showModalWindow(ModalWindow& w) override { w.closeByFrame(); }
        int chooseMachinePreset() override { return 2; }
        void showSplash(const SplashContent&) override {}
        void closeSplash() override {}
        void handlePendingEvents() override {}
        bool handlingPendingEvents() const override { return false; }
        void repaintMainWindow() override {}
    } quiet;
    ConfigStore store(folder, quiet);
    store.applyMachinePreset(2);
    store.config.swapXY = false;
    store.config.overrideSpeeds = false;
    store.config.moveToOriginBeforeRun = false;
    store.config.returnToStartAfterRun = false;
    store.config.spindle.delay = 0;
    store.saveConfig();
    return folder;
}

}  // namespace vantor::bench
