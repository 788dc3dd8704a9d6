#pragma once

#include <algorithm>

#include "shell/startup.h"
#include "tests/support/program_fixture.h"

namespace vantor::test {

// A started program on the simulated "KR Series" machine with the panels alive, or, for the
// bytes on the wire, a program on the fake card with every chip ready.
class MotionFixture : public ProgramFixture {
  protected:
    using ProgramFixture::ProgramFixture;
    ControlProgram& started() {
        ControlProgram& p = make();
        runStartup(p, *window);
        for (int tick = 0; tick < 11; ++tick)
            window->firstCheckTick();
        return p;
    }

    ControlProgram& onFakeCard() {
        useFakeCard = true;
        ControlProgram& p = make();
        p.configStore.loadConfig();
        EXPECT_TRUE(p.board.openPciBoard(0).succeeded());
        card.onRead = [](std::int16_t) { return 0; };  // every chip ready, no flags
        return p;
    }

    // The bytes written to chip `axis` since the last command `command`, that command first.
    std::vector<int> writesSinceCommand(int axis, int command) const {
        std::vector<int> out;
        for (const FakeDriverLibrary::Access& a : card.accesses) {
            if (a.kind != FakeDriverLibrary::Access::Kind::WritePci) continue;
            if (a.reg == 2 * axis && a.value == command) out.clear();
            if (a.reg == 2 * axis || a.reg == 2 * axis + 1) out.push_back(a.value & 0xFF);
        }
        return out;
    }
    std::size_t writeCount() const {
        return static_cast<std::size_t>(std::count_if(
            card.accesses.begin(), card.accesses.end(),
            [](const auto& a) { return a.kind == FakeDriverLibrary::Access::Kind::WritePci; }));
    }

    // Counts per inch of the "KR Series" machine (encoders count down as an axis goes up).
    static constexpr double kScale = -20320;
};

}  // namespace vantor::test
