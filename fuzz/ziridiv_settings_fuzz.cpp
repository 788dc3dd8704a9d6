// Any bytes as "ziridiv.cfg": the preprocessor's settings reader either refuses them with a
// SettingsError or yields settings the planner can work with.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "preprocessor/machine_settings.h"
#include "preprocessor/preprocess_errors.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const MachineSettings s =
            parseMachineSettings(std::string_view(reinterpret_cast<const char*>(data), size));
        if (!(s.rapidSpeed > 0) || !(s.cutSpeed > 0) || !(s.cutAccel > 0)) std::abort();
        bool anyAxis = false;
        for (double scale : s.programAxisScale) {
            if (!std::isfinite(scale)) std::abort();
            anyAxis = anyAxis || scale != 0;
        }
        if (!anyAxis) std::abort();
    } catch (const SettingsError&) {
    }
    return 0;
}
