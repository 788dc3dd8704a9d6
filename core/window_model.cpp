/*
 * Keeps a window's controls in insertion order, finds them by name, and scales them in proportion
 * to the window. add makes each control's current geometry equal its design. recordDesignGeometry
 * captures the present geometry and scale as the design, and applyProportionalLayout scales every
 * control from that design.
 */
#include "core/window_model.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vantor {

ControlState& WindowModel::add(ControlState control) {
    control.current = control.design;
    control.fontSize = control.designFontSize;
    // A later add may reallocate the vector and invalidate this reference.
    controls_.push_back(std::move(control));
    return controls_.back();
}

ControlState& WindowModel::operator[](std::string_view name) {
    // Linear search; with duplicate names the first added wins.
    for (ControlState& c : controls_)
        if (c.name == name) return c;
    throw std::out_of_range("no control named " + std::string(name));
}

const ControlState& WindowModel::operator[](std::string_view name) const {
    return const_cast<WindowModel&>(*this)[name];
}

bool WindowModel::has(std::string_view name) const {
    return std::any_of(controls_.begin(), controls_.end(),
                       [name](const ControlState& c) { return c.name == name; });
}

void WindowModel::recordDesignGeometry() {
    for (ControlState& c : controls_) {
        c.design = c.current;
        c.designFontSize = c.fontSize;
    }
    designScaleWidth_ = scaleWidth_;
    designScaleHeight_ = scaleHeight_;
}

void WindowModel::applyProportionalLayout(double scaleWidth, double scaleHeight) {
    scaleWidth_ = scaleWidth;
    scaleHeight_ = scaleHeight;
    const double horizontal = scaleWidth / designScaleWidth_;
    const double vertical = scaleHeight / designScaleHeight_;
    // For 12000x6000 twips the aspect is 0.5, so fonts follow the vertical ratio.
    const double fontRatio = (scaleHeight / scaleWidth > 0.75) ? horizontal : vertical;
    for (ControlState& c : controls_) {
        c.current.left = c.design.left * horizontal;
        c.current.width = c.design.width * horizontal;
        c.current.top = c.design.top * vertical;
        c.current.height = c.design.height * vertical;
        // A design font of 8.25 at ratio 1.5 becomes floor(12.375) = 12; at ratio 0.1 it is
        // clamped to 1.
        c.fontSize = std::max(1.0, std::floor(fontRatio * c.designFontSize));
    }
}

}  // namespace vantor
