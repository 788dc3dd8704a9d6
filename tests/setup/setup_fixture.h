#pragma once

#include <memory>
#include <span>

#include "config/config_record.h"
#include "setup/setup_dialog.h"
#include "tests/support/program_fixture.h"

namespace vantor::test {

// A program on the fake card whose setup dialog a test opens and works like an operator.
class SetupFixture : public ProgramFixture {
  protected:
    std::unique_ptr<SetupDialog> dialog;

    SetupFixture() { useFakeCard = true; }

    // The program, its configuration loaded from the file the test wrote.
    ControlProgram& loaded() {
        ControlProgram& p = make();
        p.configStore.loadConfig();
        return p;
    }

    SetupServices services() {
        ControlProgram& p = *program;
        return SetupServices{p.configStore,       p.scanSettings,   p.log,         p.dialogs,
                             p.platform.ui,       p.platform.clock, p.diagnostics, p.serialLinks,
                             p.io.spindleCoolant, &p.toolOperations};
    }

    // The dialog as the main window opens it, loaded and active, at the main window's design
    // size.
    SetupDialog& open() {
        dialog = std::make_unique<SetupDialog>(services());
        dialog->load(kMainDesignWidth, kMainDesignHeight);
        dialog->activate();
        return *dialog;
    }

    ControlState& control(std::string_view name) { return dialog->window()[name]; }

    // Record 1 of "default.cfg" as stored, without the repairs a load applies.
    MachineConfig storedRecord() const {
        const std::vector<std::uint8_t> bytes = readBytes(folder / ConfigStore::kFileName);
        EXPECT_GE(bytes.size(), kConfigRecordSize);
        return decodeConfigRecord(
            std::span<const std::uint8_t, kConfigRecordSize>(bytes.data(), kConfigRecordSize));
    }
};

}  // namespace vantor::test
