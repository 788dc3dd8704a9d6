#pragma once

#include <cstdint>

#include "sim/sim_time.h"

namespace vantor::sim {

class VirtualMachine;

// How the card's input and output registers are wired to the machine. Inputs are read fresh
// from the machine's sensors on every register read; outputs drive its actuators on every write.
class CardWiring {
  public:
    explicit CardWiring(VirtualMachine& machine) : machine_(machine) {}

    std::uint8_t readHomeInputs();
    std::uint8_t readMachineInputs();
    std::uint8_t readControllerInputs(SimTime now);
    std::uint8_t readToolInputs(SimTime now);

    void writeAnalogSpeed(std::uint8_t value, SimTime now);
    void writeControlOutputs(std::uint8_t value, SimTime now);
    void writeToolOutputs(std::uint8_t value, SimTime now);

    std::uint8_t analogSpeed() const { return analogSpeed_; }
    std::uint8_t controlOutputs() const { return control_; }
    std::uint8_t toolOutputs() const { return tool_; }

  private:
    void applySpindleSpeed(SimTime now);
    void applyCoolant();

    VirtualMachine& machine_;
    std::uint8_t analogSpeed_ = 0;
    std::uint8_t control_ = 0;
    std::uint8_t tool_ = 0;
};

// The spindle speed a speed-control form carries, from the bytes on the card's outputs.
double analogSpeedRpm(std::uint8_t registerValue, double minRpm, double maxRpm);
double digitalSpeedRpm(std::uint8_t toolOutputs, double minRpm, double maxRpm);
double riserSpeedRpm(std::uint8_t toolOutputs, double minRpm, double maxRpm);

}  // namespace vantor::sim
