/*
 * Tracks the drawbar, the tool in the spindle, the tool stands and an operator's hand. commandOpen
 * and commandSlide only record commands and times. update, given the nose position, completes
 * drawbar travel once it is due. Opening releases the tool to the hand, a carousel pocket, a
 * stand, or a fault message appended to the caller's vector. Closing takes a tool from the hand, a
 * pocket or a stand. save and restore persist the commanded states and where every tool sits.
 */
#include "sim/chuck_model.h"

#include <cmath>
#include <cstdio>

#include "sim/carousel_model.h"
#include "sim/state_record.h"

namespace vantor::sim {

ChuckModel::ChuckModel(const ToolchangerDescription& description,
                       const std::vector<ToolDescription>& tools)
    : description_(description), toolInChuck_(description.toolInChuck) {
    // Every tool gets a length, but only tools with a stand position get a stand. A stand is keyed
    // by its tool number and starts holding that tool, unless the tool is in the chuck.
    for (const ToolDescription& tool : tools) {
        toolLengths_[tool.number] = tool.length;
        if (!tool.stand) continue;
        standPositions_[tool.number] = *tool.stand;
        standContents_[tool.number] = tool.number == toolInChuck_ ? 0 : tool.number;
    }
}

void ChuckModel::commandOpen(bool open, SimTime now) {
    // A repeated command is ignored, so it never restarts the travel timer.
    if (open == commandedOpen_) return;
    commandedOpen_ = open;
    // Reversing mid-travel restarts the full open or close time from now. Commanding the end the
    // drawbar already stands at changes only the commanded flag.
    if (open && state_ != Drawbar::Down) {
        state_ = Drawbar::MovingDown;
        travelEndsAt_ = now + fromSeconds(description_.chuckOpenTime);
    } else if (!open && state_ != Drawbar::Up) {
        state_ = Drawbar::MovingUp;
        travelEndsAt_ = now + fromSeconds(description_.chuckCloseTime);
    }
}

void ChuckModel::commandSlide(bool extended, SimTime now) {
    if (extended == slideCommanded_) return;
    slideCommanded_ = extended;
    slideChangedAt_ = now;
}

void ChuckModel::update(SimTime now, Vec3 nose, std::vector<std::string>& faults,
                        CarouselModel* carousel) {
    if (!travelDue(now)) return;
    if (state_ == Drawbar::MovingDown) {
        state_ = Drawbar::Down;
        release(now, nose, faults, carousel);
    } else {
        state_ = Drawbar::Up;
        clamp(now, nose, carousel);
    }
}

int ChuckModel::standAt(Vec3 nose) const {
    // Stands are checked in number order, and the first within tolerance on all three axes wins.
    for (const auto& [stand, position] : standPositions_)
        if (std::abs(nose.x - position.x) <= description_.standTolerance &&
            std::abs(nose.y - position.y) <= description_.standTolerance &&
            std::abs(nose.z - position.z) <= description_.standTolerance)
            return stand;
    return 0;
}

void ChuckModel::release(SimTime now, Vec3 nose, std::vector<std::string>& faults,
                         CarouselModel* carousel) {
    // Nothing falls when the chuck is empty or the tool sticks.
    if (toolInChuck_ == 0 || toolSticks_) return;
    const int tool = toolInChuck_;
    toolInChuck_ = 0;
    // A hand of 0 catches the tool. After withdrawOperatorHand the hand is -1, and the release
    // goes on to the carousel and the stands.
    if (hand_ == 0) {
        hand_ = tool;
        return;
    }
    // The carousel station is checked before the stands. Only an empty pocket standing exactly at
    // the station takes the tool. Otherwise the tool, already cleared from the chuck, is recorded
    // nowhere, and only a fault is raised.
    if (carousel != nullptr && carousel->noseAtStation(nose, description_.standTolerance)) {
        const int pocket = carousel->pocketAtStation(now);
        if (pocket != 0 && carousel->toolInPocket(pocket) == 0) {
            carousel->putTool(pocket, tool);
            return;
        }
        char text[160];
        if (pocket != 0)
            std::snprintf(text, sizeof text, "tool %d dropped onto pocket %d, which holds tool %d",
                          tool, pocket, carousel->toolInPocket(pocket));
        else
            std::snprintf(text, sizeof text,
                          "tool %d dropped at the carousel station, no pocket in place", tool);
        faults.emplace_back(text);
        return;
    }
    const int stand = standAt(nose);
    // stand is a key of standPositions_, which the constructor also entered in standContents_.
    if (stand != 0 && standContents_[stand] == 0) {
        standContents_[stand] = tool;
        return;
    }
    char text[160];
    if (stand != 0)
        std::snprintf(text, sizeof text, "tool %d dropped onto stand %d, which holds tool %d", tool,
                      stand, standContents_[stand]);
    else
        std::snprintf(text, sizeof text, "tool %d dropped at X %.4f Y %.4f Z %.4f", tool, nose.x,
                      nose.y, nose.z);
    faults.emplace_back(text);
}

void ChuckModel::clamp(SimTime now, Vec3 nose, CarouselModel* carousel) {
    if (toolInChuck_ != 0) return;
    // A hand holding a tool hands it back before the carousel or the stands are considered.
    if (hand_ > 0) {
        toolInChuck_ = hand_;
        hand_ = 0;
        return;
    }
    // At the station, an empty or missing pocket leaves the chuck empty; the stands are not tried.
    if (carousel != nullptr && carousel->noseAtStation(nose, description_.standTolerance)) {
        const int pocket = carousel->pocketAtStation(now);
        if (pocket != 0 && carousel->toolInPocket(pocket) != 0) {
            toolInChuck_ = carousel->toolInPocket(pocket);
            carousel->putTool(pocket, 0);
        }
        return;
    }
    const int stand = standAt(nose);
    if (stand != 0 && standContents_[stand] != 0) {
        toolInChuck_ = standContents_[stand];
        standContents_[stand] = 0;
    }
}

int ChuckModel::toolInStand(int stand) const {
    const auto found = standContents_.find(stand);
    return found == standContents_.end() ? 0 : found->second;
}

double ChuckModel::toolLength() const {
    // The length is 0 for an empty chuck, since no tool is numbered 0 here.
    const auto found = toolLengths_.find(toolInChuck_);
    return found == toolLengths_.end() ? 0.0 : found->second;
}

int ChuckModel::withdrawOperatorHand() {
    // The hand is marked -1 whether or not it held a tool, so later releases skip it.
    const int tool = hand_ > 0 ? hand_ : 0;
    hand_ = -1;
    return tool;
}

void ChuckModel::save(StateRecord& record) const {
    record.put("chuck.open", commandedOpen_);
    record.put("chuck.slide", slideCommanded_);
    record.put("chuck.tool", std::int64_t{toolInChuck_});
    for (const auto& [stand, tool] : standContents_)
        record.put("stand" + std::to_string(stand) + ".tool", std::int64_t{tool});
}

void ChuckModel::restore(const StateRecord& record) {
    // A controller that kept its power finds everything where it was left, at rest.
    commandedOpen_ = record.flag("chuck.open");
    // The drawbar is placed at its commanded end with no travel pending.
    state_ = commandedOpen_ ? Drawbar::Down : Drawbar::Up;
    slideCommanded_ = record.flag("chuck.slide");
    // The slide's change time is backdated by a full slide time before time zero.
    slideChangedAt_ = -fromSeconds(description_.slideTime);
    const auto knownTool = [this, &record](const std::string& key) {
        const std::int64_t tool = record.integer(key, 0, 100);
        // A tool number is accepted only if the description gave it a length, which means it is
        // one of the machine file's tools.
        if (tool != 0 && toolLengths_.count(static_cast<int>(tool)) == 0)
            throw record.error(key, "the machine file has no tool " + std::to_string(tool));
        return static_cast<int>(tool);
    };
    toolInChuck_ = knownTool("chuck.tool");
    // Only stands created from the description are read back.
    for (auto& [stand, tool] : standContents_)
        tool = knownTool("stand" + std::to_string(stand) + ".tool");
}

}  // namespace vantor::sim
