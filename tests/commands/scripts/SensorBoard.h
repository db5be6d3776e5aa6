#pragma once
// A world around the fake board for the homing and probing scripts: limit
// switches at fixed places on the axes and a probe that touches a plane
// below the tool or the wall of a bore. The board runs every move at once;
// this world follows the tool along each segment and, on a homing move (G38.1)
// that reaches a switch or a probing move (G38.2 .. G38.5) that touches,
// stops the motors at the contact point, drops the rest of the motion until
// the engine begins again, and reports the event with the probe position
// (machine steps) in the extended status, as the maker's board does.
//
// Positions here are physical: where the tool really is, in millimetres. A
// set-position command (G10 L9) renames the motor position without moving
// anything, so the world keeps its own offset between the two.
#include "controllers/support/FakeBoard.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sensortest {

using Point = std::array<double, 9>;

struct LimitSwitch {
    int axis = 0;
    int direction = 1; // +1 the switch stops a move towards plus, -1 towards minus
    double position = 0;
};

// z = z0 + slopeX * x + slopeY * y; the probe touches at or below it.
struct Plane {
    double z0 = 0;
    double slopeX = 0;
    double slopeY = 0;
    double At(double x, double y) const { return z0 + slopeX * x + slopeY * y; }
};

// A bore around (x, y) of the given diameter: a stylus ball of diameter
// ball touches its wall from inside.
struct Bore {
    double x = 0;
    double y = 0;
    double diameter = 0;
    double ball = 0;
};

// The corner of a block, turned by angle (degrees) about it: its lower edge
// runs from the corner in the direction angle, its left edge at angle + 90.
// The probe touches the block from below (moving +Y) or from the left
// (moving +X).
struct Corner {
    double x = 0;
    double y = 0;
    double angle = 0;
    bool Inside(double px, double py) const;
};

class SensorWorld {
public:
    // Installs the world on the board; stepsPerUnit are the motors' steps
    // per millimetre (the settings'). The motors stand at start, where the
    // physical and the machine position are still the same.
    void Attach(fakeboard::FakeBoard& board, const double (&stepsPerUnit)[9], const Point& start = {});

    // Under the board's lock (the world lives on the board's thread).
    std::vector<LimitSwitch> switches;
    std::optional<Plane> plane;
    std::optional<Bore> bore;
    std::optional<Corner> corner;

    // What happened, in order: "X+", "Z-" for switches, "probe" for touches.
    std::vector<std::string> trips;
    std::vector<Point> contacts; // physical contact points
    // Moves sent while a trip stopped the board (dropped).
    int droppedMoves = 0;

    Point Physical(const fakeboard::BoardModel& model) const;

private:
    bool Run(fakeboard::BoardModel& model, const fakeboard::Bytes& frame);
    bool Move(fakeboard::BoardModel& model, const uint8_t* frame);
    bool Step(fakeboard::BoardModel& model, int kind, const int64_t (&deltas)[9], const int16_t* backlash);
    void SetPosition(fakeboard::BoardModel& model, const uint8_t* frame);
    // The first touch on the way from a to b: the fraction of the way and
    // what touched; nothing when there is none.
    std::optional<std::pair<double, std::string>> FirstTouch(int kind, const Point& a, const Point& b) const;
    bool Touching(int kind, const Point& p, std::string* what) const;
    void Stop(fakeboard::BoardModel& model, const Point& contact, const std::string& what);
    void PatchStatus(uint8_t* reply);

    double steps[9] = {};
    Point offset{};         // physical minus motor position, per axis
    bool stopped = false;   // a trip stopped the board; moves are dropped until the next begin
    bool eventPending = false;
    int eventSequence = -1; // the reply that reports the event
};

} // namespace sensortest
