#pragma once

#include <map>
#include <string>
#include <vector>

#include "sim/geometry.h"
#include "sim/machine_description.h"
#include "sim/sim_time.h"

namespace vantor::sim {

class CarouselModel;
class StateRecord;

// The power chuck and its drawbar, the safety slide (or HSK tool cover), the tool stands and
// where every tool is. Opening the chuck pushes the drawbar down within chuck_open_time; when it
// is down the tool is released: into the stand the spindle nose sits at (or the carousel pocket
// standing at the carousel's station), into the operator's hand when it is at the chuck, or else
// it falls (a fault). Closing pulls the drawbar up within chuck_close_time and clamps whatever
// tool is offered: the one in the stand or pocket under the nose or the one the operator holds
// in.
class ChuckModel {
  public:
    ChuckModel(const ToolchangerDescription& description,
               const std::vector<ToolDescription>& tools);

    void commandOpen(bool open, SimTime now);
    void commandSlide(bool extended, SimTime now);
    void setConeCleaner(bool on) { coneCleaner_ = on; }

    // True when drawbar travel ends by `now` and update() has something to finish.
    bool travelDue(SimTime now) const {
        return (state_ == Drawbar::MovingDown || state_ == Drawbar::MovingUp) &&
               now >= travelEndsAt_;
    }
    // Finishes drawbar travel that has run its time; `nose` is where the spindle nose stands.
    void update(SimTime now, Vec3 nose, std::vector<std::string>& faults,
                CarouselModel* carousel = nullptr);
    // When the drawbar and the safety slide come to rest after their latest command.
    SimTime drawbarSettlesAt() const { return drawbarMoving() ? travelEndsAt_ : 0; }
    SimTime slideSettlesAt() const { return slideChangedAt_ + fromSeconds(description_.slideTime); }

    bool drawbarDown() const { return state_ == Drawbar::Down; }
    bool drawbarUp() const { return state_ == Drawbar::Up; }
    bool commandedOpen() const { return commandedOpen_; }
    bool slideExtended(SimTime now) const {
        return slideCommanded_ && now - slideChangedAt_ >= fromSeconds(description_.slideTime);
    }
    bool coneCleaner() const { return coneCleaner_; }
    int toolInChuck() const { return toolInChuck_; }
    // The tool standing in the stand of tool `stand` (0: empty or no such stand).
    int toolInStand(int stand) const;
    // Every stand (numbered by its tool) and the tool standing in it (0: empty).
    const std::map<int, int>& standContents() const { return standContents_; }
    double toolLength() const;

    // A fault: the tool sticks in the chuck (a taper that has seized). The drawbar still goes
    // down, but the tool stays in the spindle and the sensor keeps reading it.
    void setToolSticks(bool sticks) { toolSticks_ = sticks; }
    bool toolSticks() const { return toolSticks_; }

    // The operator's hand at the chuck, holding `tool` (0: an empty hand ready to take one).
    void putOperatorHandAtChuck(int tool) { hand_ = tool; }
    // Takes the hand away; returns the tool it holds (now on the bench), 0 when none.
    int withdrawOperatorHand();
    bool operatorHandAtChuck() const { return hand_ >= 0; }

    void save(StateRecord& record) const;
    void restore(const StateRecord& record);

  private:
    enum class Drawbar { Up, MovingDown, Down, MovingUp };

    bool drawbarMoving() const {
        return state_ == Drawbar::MovingDown || state_ == Drawbar::MovingUp;
    }
    void release(SimTime now, Vec3 nose, std::vector<std::string>& faults, CarouselModel* carousel);
    void clamp(SimTime now, Vec3 nose, CarouselModel* carousel);
    int standAt(Vec3 nose) const;

    ToolchangerDescription description_;
    std::map<int, Vec3> standPositions_;  // stand number (its tool's number) -> nose position
    std::map<int, double> toolLengths_;
    std::map<int, int> standContents_;  // stand -> tool standing in it (0: empty)
    Drawbar state_ = Drawbar::Up;
    bool commandedOpen_ = false;
    SimTime travelEndsAt_ = 0;
    bool slideCommanded_ = false;
    SimTime slideChangedAt_ = 0;
    bool coneCleaner_ = false;
    int toolInChuck_ = 0;
    int hand_ = -1;  // -1: the operator's hand is not at the chuck
    bool toolSticks_ = false;
};

}  // namespace vantor::sim
