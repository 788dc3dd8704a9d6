/*
 * Builds the axis letters and jog signs, exchanging X and Y and negating the first sign when
 * swapXY is set.
 */
#include "config/axis_letters.h"

#include <utility>

namespace vantor {

AxisTables axisTablesFor(bool swapXY) {
    AxisTables tables;
    if (swapXY) {
        std::swap(tables.axisLetters[0], tables.axisLetters[1]);
        tables.axisSigns[0] = -1;
    }
    return tables;
}

}  // namespace vantor
