#pragma once
// Where the simulation slider puts the simulated tool: the slider value is
// a fraction of the preview's path length; the position is interpolated on
// the segment that holds that length, and the listing shows that segment's
// program line. Positions are program positions (the preview's points carry
// the display origin, which is taken off).
#include "core/AxisVector.h"

class ToolpathPointStore;
class Toolpath;
struct ToolpathPoint;

namespace PanelRules {

// The points the walk reads (the preview's store, held by the caller for
// the call: the published toolpath is immutable).
class SimPointSource {
public:
    virtual ~SimPointSource() = default;
    virtual int PointCount() const = 0;
    virtual const ToolpathPoint* Point(int i) const = 0;
    virtual int FindByLength(float length) const = 0;
};

struct SimInput {
    double fraction = 0.0;     // the slider value, 0..1
    double totalLength = 0.0;  // of the preview
    int loopsCut = 0;          // a preview cut by the loop limit maps every fraction to length 0
    int programLines = 0;      // lines of the program
    const double* displayOrigin = nullptr; // nine values, null for none
};

struct SimResult {
    int line = -1;         // the listing's line to show; 0 or less: none
    AxisVector position{}; // unset when there is nothing to show
};

SimResult SimulatedPositionAt(const SimPointSource& points, const SimInput& input);

// A preview position (display coordinates) as a program position: the
// display origin (nine values, null for none) taken off; unset axes stay
// unset.
AxisVector WithoutDisplayOrigin(const AxisVector& display, const double* origin);

// Adapters for the store and for the published toolpath.
class StoreSimSource final : public SimPointSource {
public:
    explicit StoreSimSource(const ToolpathPointStore& store) : store(store) {}
    int PointCount() const override;
    const ToolpathPoint* Point(int i) const override;
    int FindByLength(float length) const override;

private:
    const ToolpathPointStore& store;
};

class ToolpathSimSource final : public SimPointSource {
public:
    explicit ToolpathSimSource(const Toolpath& path) : path(path) {}
    int PointCount() const override;
    const ToolpathPoint* Point(int i) const override;
    int FindByLength(float length) const override;

private:
    const Toolpath& path;
};

} // namespace PanelRules
