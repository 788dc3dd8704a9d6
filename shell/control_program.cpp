#include "shell/control_program.h"

#include "shell/build_info.h"

namespace vantor {

ControlProgram::ControlProgram(PlatformServices services)
    : platform(std::move(services)),
      identity(builtIdentity()),
      configStore(platform.programFolder, platform.ui),
      log(platform.programFolder, platform.clock,
          [this] { return configStore.config.disableLogging; }),
      dialogs(platform.ui, log, run, mainWindow, identity),
      board(platform.driver) {}

AppIdentity builtIdentity() {
    AppIdentity identity;
    identity.majorVersion = kBuildMajorVersion;
    identity.minorVersion = kBuildMinorVersion;
    identity.revision = kBuildRevision;
    return identity;
}

}  // namespace vantor
