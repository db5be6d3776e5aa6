#pragma once
// The control points of the spline being collected (a NURBS block of G5.2
// lines), and the offsets the next cubic spline continues from.
#include <deque>

namespace Interpreter {

struct SplinePoint {
    double x;
    double y;
    double weight;
};

class SplinePoints {
public:
    SplinePoints() = default;
    ~SplinePoints() { Clear(); }
    SplinePoints(const SplinePoints&) = delete;
    SplinePoints& operator=(const SplinePoints&) = delete;

    // Frees every point, count 0; order and the previous offsets stay.
    void Clear()
    {
        points.clear();
        count = 0;
    }
    // Appends a point {0, 0, 0} and returns it for the caller to fill; the
    // address stays valid until Clear.
    SplinePoint* Add()
    {
        points.push_back({0.0, 0.0, 0.0});
        ++count;
        return &points.back();
    }

    int count = 0;
    int order = 0;                                   // NURBS order k (degree k - 1)
    double previousSecondOffset[3] = {0.0, 0.0, 0.0}; // negated P Q R of the last cubic spline, mm
    std::deque<SplinePoint> points;                  // in the order they were added
};

} // namespace Interpreter
