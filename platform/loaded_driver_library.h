#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/driver_library.h"
#include "platform/outcome.h"

namespace vantor {

// "libvantorpnp.so" from the program folder, opened with dlopen when the program starts. A
// library that is missing or lacks one of the nine entry points is not an error at this point:
// setupZIZEROVI then fails with the loader's text, and the program runs in demo mode.
class LoadedDriverLibrary final : public DriverLibrary {
  public:
    explicit LoadedDriverLibrary(const std::filesystem::path& libraryFile);
    ~LoadedDriverLibrary() override;
    LoadedDriverLibrary(const LoadedDriverLibrary&) = delete;
    LoadedDriverLibrary& operator=(const LoadedDriverLibrary&) = delete;

    bool loaded() const { return entry_.setup != nullptr; }
    // Success once loaded; otherwise why loading failed.
    Outcome loadOutcome() const {
        return loaded() ? Outcome::success() : Outcome::failure(loadError_);
    }

    std::int16_t setupZIZEROVI() override;
    std::int16_t closeZIZEROVI() override;
    std::string geterrstr() override;
    std::int32_t inportpci(std::int16_t reg) override;
    void outportpci(std::int16_t reg, std::int16_t value) override;
    std::int32_t inportisa(std::int16_t port) override;
    void outportisa(std::int16_t port, std::int16_t value) override;
    void setupchips(std::int16_t axisMask, std::int16_t chip0, std::int16_t chip1,
                    std::int16_t chip2, std::int16_t chip3, std::int16_t timer) override;
    std::int32_t dopts(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t a) override;
    Clock* clock() override { return libraryClock_.get(); }

  private:
    struct EntryPoints {
        std::int16_t (*setup)() = nullptr;
        std::int16_t (*close)() = nullptr;
        void (*errorText)(char*, std::int32_t) = nullptr;
        std::int32_t (*inPci)(std::int16_t) = nullptr;
        void (*outPci)(std::int16_t, std::int16_t) = nullptr;
        std::int32_t (*inIsa)(std::int16_t) = nullptr;
        void (*outIsa)(std::int16_t, std::int16_t) = nullptr;
        void (*setupChips)(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                           std::int16_t) = nullptr;
        std::int32_t (*doPoints)(std::int32_t, std::int32_t, std::int32_t, std::int32_t) = nullptr;
    };

    void* handle_ = nullptr;
    EntryPoints entry_;
    std::string loadError_;
    std::unique_ptr<Clock> libraryClock_;
};

}  // namespace vantor
