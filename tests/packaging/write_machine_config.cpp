// Writes into FOLDER the configuration that the first-time setup leaves for a "KR Series"
// machine (the one the simulated card's machine file describes), so that the packaging test can
// start the installed program past that window, which nobody can click on the offscreen
// platform. The start-up's plots warning and the run's return to the start stay off, as in the
// program's own process tests.
#include <filesystem>
#include <iostream>

#include "config/config_store.h"
#include "testing/scripted_operator.h"
#include "testing/virtual_clock.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_machine_config FOLDER\n";
        return 2;
    }
    try {
        vantor::VirtualClock clock;
        vantor::ScriptedOperator quiet(clock);
        vantor::ConfigStore store(std::filesystem::path(argv[1]), quiet);
        if (!store.applyMachinePreset(2)) return 1;
        store.config.plotsEnabled = false;
        store.config.returnToStartAfterRun = false;
        store.config.spindle.delay = 0;
        store.saveConfig();
    } catch (const std::exception& e) {
        std::cerr << "write_machine_config: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
