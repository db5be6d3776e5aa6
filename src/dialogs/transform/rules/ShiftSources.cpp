/*
 * Computes the shift that carries a reference point of the program, the minimum corner of its
 * extents or their centre, onto a target point. ShiftFor takes target minus reference, once the
 * extents and any position or line the choice needs are flagged present and fully set. The work
 * zero has to be put into the inputs beforehand, and WorkZero supplies it.
 */
#include "dialogs/transform/rules/ShiftSources.h"

#include "interpreter/exec/Utils.h"

namespace ShiftSources {

const char* ItemKey(int choice)
{
    switch (choice) {
    case kZero: return "DlgShift/Zero";
    case kExtentsToZero: return "DlgShift/Extents To Zero";
    case kExtentsToPosition: return "DlgShift/Extents To Position";
    case kExtentsToLine: return "DlgShift/Extents To G-Code Line";
    case kCenterToZero: return "DlgShift/Center To Zero";
    case kCenterToPosition: return "DlgShift/Center To Position";
    case kCenterToLine: return "DlgShift/Center To G-Code Line";
    default: return nullptr;
    }
}

AxisVector WorkZero(const Interpreter::UtilsCls& utils)
{
    AxisVector zero{};
    AxisVector machine{};
    // The false leaves the program transformation out. With it, earlier steps would move the
    // target along with the program.
    utils.ToMachine(zero, machine, false);
    return machine;
}

namespace {

Vec3 Xyz(const AxisVector& v)
{
    return {v.X, v.Y, v.Z};
}

Vec3 Minus(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Centre(const Inputs& in)
{
    return {(in.extentMin.X + in.extentMax.X) * 0.5, (in.extentMin.Y + in.extentMax.Y) * 0.5,
            (in.extentMin.Z + in.extentMax.Z) * 0.5};
}

bool ExtentsKnown(const Inputs& in)
{
    return in.hasExtents && in.extentMin.AllSet() && in.extentMax.AllSet();
}

bool PositionKnown(const Inputs& in)
{
    return in.hasPosition && in.position.AllSet();
}

bool LineKnown(const Inputs& in)
{
    return in.hasLine && in.line.AllSet();
}

} // namespace

std::optional<Vec3> ShiftFor(int choice, const Inputs& in)
{
    const Vec3 zero = Xyz(in.workZero);
    switch (choice) {
    // Means no movement at all, not a move to the work zero, so it needs no input.
    case kZero: return Vec3{0.0, 0.0, 0.0};
    case kExtentsToZero:
        // With a minimum corner of (10, 20, -5) and a work zero of (100, 50, 0) the shift is (90,
        // 30, 5).
        if (ExtentsKnown(in))
            return Minus(zero, Xyz(in.extentMin));
        break;
    case kExtentsToPosition:
        if (ExtentsKnown(in) && PositionKnown(in))
            return Minus(Xyz(in.position), Xyz(in.extentMin));
        break;
    case kExtentsToLine:
        if (ExtentsKnown(in) && LineKnown(in))
            return Minus(Xyz(in.line), Xyz(in.extentMin));
        break;
    case kCenterToZero:
        // Extents from X 10 to X 30 have their centre at 20, so a work zero at X 100 gives a shift
        // of 80 in X.
        if (ExtentsKnown(in))
            return Minus(zero, Centre(in));
        break;
    case kCenterToPosition:
        if (ExtentsKnown(in) && PositionKnown(in))
            return Minus(Xyz(in.position), Centre(in));
        break;
    case kCenterToLine:
        if (ExtentsKnown(in) && LineKnown(in))
            return Minus(Xyz(in.line), Centre(in));
        break;
    default: break;
    }
    return std::nullopt;
}

} // namespace ShiftSources
