/*
 * Turns the Home page's choices into stored order, direction and position values. Order and
 * direction choices are written to the settings at once, and the value actually stored is returned
 * so that the page can correct its boxes and toggles. Positions and hysteresis are described as
 * slider rows, whose accessors hand out a reference to the setting itself.
 */
#include "settings_ui/pages/rules/HomeOptionsPageRules.h"

#include "dialogs/transform/rules/DisplayUnits.h"

namespace HomeOptionsPageRules {

using MotionProgramRows::Conversion;
using MotionProgramRows::SliderRow;

namespace {

constexpr MotionProgramRows::Range kPositionRange = {-1000000, 1000000, 0.0001, 1, 1000, 0};

// A row's accessor receives only the settings, so the axis is fixed as a template argument, giving
// one function per axis.
template <int Axis>
double& HomePos(SettingsData& s)
{
    return s.homePos[Axis];
}

Conversion PositionConversion(int axis)
{
    return DisplayUnits::IsLinearAxis(axis) ? Conversion::Length : Conversion::None;
}

bool IsAxis(int axis)
{
    return axis >= 0 && axis < kAxisCount;
}

} // namespace

int OrderItemId(int place)
{
    return place == 0 ? kNoPlaceId : place + 10;
}

int OrderPlace(int itemId)
{
    return itemId <= 10 ? 0 : itemId - 10;
}

int ChooseOrder(SettingsData& settings, int axis, int itemId)
{
    if (!IsAxis(axis))
        return 0;
    int place = OrderPlace(itemId);
    // The scan includes the axis itself. If axis 0 holds place 2, choosing item 12 for axis 3
    // stores 0 there, and choosing it again for axis 0 clears axis 0. A refused choice also drops
    // the place the axis held before.
    if (place > 0)
        for (int other = 0; other < kAxisCount; ++other)
            if (settings.homeOrder[other] == place)
                place = 0;
    settings.homeOrder[axis] = place;
    return place;
}

int ChooseDirection(SettingsData& settings, int axis, int index, bool on)
{
    // A bad index on a valid axis changes nothing and answers the stored direction.
    if (!IsAxis(axis) || index < 0 || index > 1)
        return IsAxis(axis) ? settings.homeDir[axis] : 0;
    const int direction = !on ? 0 : (index == 1 ? 1 : -1);
    settings.homeDir[axis] = direction;
    return direction;
}

const SliderRow& Position(int axis)
{
    static const SliderRow rows[kAxisCount] = {
        {"", kPositionRange, PositionConversion(0), MotionProgramRows::kNoFloor, &HomePos<0>},
        {"", kPositionRange, PositionConversion(1), MotionProgramRows::kNoFloor, &HomePos<1>},
        {"", kPositionRange, PositionConversion(2), MotionProgramRows::kNoFloor, &HomePos<2>},
        {"", kPositionRange, PositionConversion(3), MotionProgramRows::kNoFloor, &HomePos<3>},
        {"", kPositionRange, PositionConversion(4), MotionProgramRows::kNoFloor, &HomePos<4>},
        {"", kPositionRange, PositionConversion(5), MotionProgramRows::kNoFloor, &HomePos<5>},
        {"", kPositionRange, PositionConversion(6), MotionProgramRows::kNoFloor, &HomePos<6>},
        {"", kPositionRange, PositionConversion(7), MotionProgramRows::kNoFloor, &HomePos<7>},
        {"", kPositionRange, PositionConversion(8), MotionProgramRows::kNoFloor, &HomePos<8>},
    };
    // The axis is not checked here, so callers must pass 0 to 8.
    return rows[axis];
}

const SliderRow& Hysteresis()
{
    static const SliderRow row = {"Switch Hysteresis", {0, 1000000, 0.01, 1, 1000, 2}, Conversion::Length,
                                  MotionProgramRows::kNoFloor,
                                  [](SettingsData& s) -> double& { return s.homeSwitchHysteresis; }, nullptr, true, ""};
    return row;
}

} // namespace HomeOptionsPageRules
