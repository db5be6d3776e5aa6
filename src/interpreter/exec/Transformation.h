#pragma once
// Program transformations: a 4x4 matrix that maps program coordinates to
// machine coordinates (moved, rotated, mirrored, scaled, sheared or fitted
// onto measured points), its inverse, the undo steps of the changes, and the
// warp: a set of probed surface points whose interpolated height is added to Z.
//
// Matrices are 16 doubles in row-major order. A point (x, y, z) maps to
// row r . (x, y, z, 1) for r = 0, 1, 2; the fourth row stays (0, 0, 0, 1).
// Only X, Y and Z are transformed; A to W pass unchanged.
#include "core/AxisVector.h"

#include <array>
#include <memory>
#include <vector>

using Matrix4 = std::array<double, 16>;

// The normal equations of a planar point fit as an augmented 3x5 matrix, row
// i = (G[i][0], G[i][1], G[i][2], rx[i], ry[i]); once solved, column 3 holds
// (a, b, c) and column 4 (d, e, f) of x' = a.x + b.y + c, y' = d.x + e.y + f.
using FitSystem = std::array<double, 15>;

Matrix4 IdentityMatrix4();

// X, Y, Z = the first three rows applied to (x, y, z, 1); A to W copied.
AxisVector TransformPoint(const Matrix4& matrix, const AxisVector& point);

// The ordinary product: out[i][j] = sum over k of left[i][k] * right[k][j].
Matrix4 MultiplyMatrix4(const Matrix4& left, const Matrix4& right);

// The inverse by cofactors (adjugate divided by determinant). When the
// determinant's magnitude is below 1e-100, or the matrix or its inverse is not
// finite, out becomes the identity and the answer is false. out may be matrix.
bool InvertMatrix4(const Matrix4& matrix, Matrix4& out);

// True unless the diagonal is exactly 1.0 and every other element exactly 0.0
// (a NaN element makes it true).
bool MatrixIsNotIdentity(const Matrix4& matrix);

// The least-squares planar affine map of the first points (their x and y)
// onto the second, solved into out. False unless both counts are equal and
// above 0, or when the system is singular (fewer than three points, or all
// first points on one line).
bool FitTransformToPoints(const Vec3* first, int firstCount, const Vec3* second, int secondCount,
                          FitSystem& out);

// Solves the augmented system in place for its two right-hand columns by
// Gaussian elimination with partial pivoting. False when a pivot's magnitude
// is 1e-10 or less (or not a number).
bool SolveLinearSystem(FitSystem& system);

namespace Interpreter {

// A growable array of points. When full it grows to
// (count + (count + 1) / 2 + 9) rounded down to a multiple of 8.
class PointArray {
public:
    PointArray() = default;
    PointArray(const PointArray& other);
    PointArray& operator=(const PointArray& other);
    PointArray(PointArray&& other) noexcept;
    PointArray& operator=(PointArray&& other) noexcept;
    ~PointArray() = default;

    // False when the array cannot grow any further (the point is not added).
    bool Add(const AxisVector& point);
    // Frees the storage; count and capacity 0.
    void Clear();

    int Count() const { return count; }
    int Capacity() const { return capacity; }
    AxisVector& operator[](int index) { return items[index]; }
    const AxisVector& operator[](int index) const { return items[index]; }
    const AxisVector* begin() const { return items.get(); }
    const AxisVector* end() const { return items.get() + count; }

private:
    std::unique_ptr<AxisVector[]> items;
    int capacity = 0;
    int count = 0;
};

// The state before one change, for undo.
struct TransformationStep {
    Matrix4 matrix = IdentityMatrix4();
    Matrix4 inverse = IdentityMatrix4();
    int warpPointCount = 0;
    int mode = 0;
};

class Transformation {
public:
    // More pieces than this are never made of one warped move: a tiny segment
    // length on a long move would otherwise exhaust the memory.
    static constexpr int kMaxWarpPieces = 1000000;

    Transformation() = default;
    // The undo list owns its steps; copies of the state go through
    // CopyStateFrom.
    Transformation(const Transformation&) = delete;
    Transformation& operator=(const Transformation&) = delete;
    Transformation(Transformation&&) = default;
    Transformation& operator=(Transformation&&) = default;
    ~Transformation() = default;

    // Identity matrices, no warp points, mode 0, no undo steps.
    void Reset();
    // Takes another transformation's matrix, inverse, warp points and mode,
    // not its undo steps (the preview shows what the live interpreter does).
    void CopyStateFrom(const Transformation& source);

    static void InitIdentity(TransformationStep& step);

    // matrix <- step x matrix (the step acts in machine coordinates after
    // everything composed before), remembering the old state for undo. When
    // the result cannot be inverted the old state stays and the answer is
    // false.
    bool ComposeStep(const Matrix4& step);
    // No change and true when all three factors are exactly 1.0.
    bool AddScale(double sx, double sy, double sz);
    // Composes the fitted map of a solved FitSystem; null: no change, true.
    bool AddPoints(const FitSystem* fit);
    // Replaces the matrix by x' = a.x + b.y + c, y' = d.x + e.y + f, z' = z.
    // Empties the undo list first and adds no step. False (previous matrix
    // kept) when the map cannot be inverted.
    bool SetMatrix(double a, double b, double c, double d, double e, double f);

    // With warp points: saves a step and frees them; without, nothing.
    void ClearWarpPoints();
    // Frees the warp points without a step.
    void ClearPoints();
    // Deletes the newest step; the storage is freed with the last one.
    void RemoveLastStep();
    void ClearUndo();
    // Restores the newest step's matrix, inverse and mode, clears the warp
    // points when their count differs from the step's, and deletes the step.
    // False when there is nothing to undo.
    bool Undo();

    // Machine point to program coordinates (X, Y, Z through the inverse).
    AxisVector ApplyInverse(const AxisVector& machinePoint) const;

    // Appends the points of a feed move with the warp applied: pieces of about
    // segmentLength in X and Y, each point's Z raised by the warp offset.
    // Without more than 2 warp points or a positive length only end is added.
    void SplitMove(PointArray& out, const AxisVector& start, const AxisVector& end,
                   double segmentLength) const;

    // The warp's Z offset at (x, y), interpolated from the nearest warp point
    // of each quadrant around it. False (offset 0.0) with fewer than 3 points
    // or when no point can be compared with (x, y).
    bool GetWarpOffset(double x, double y, double& offset) const;

    Matrix4 matrix = IdentityMatrix4();
    Matrix4 inverse = IdentityMatrix4();
    PointArray warpPoints; // only X, Y and Z are used
    int mode = 0;
    std::vector<std::unique_ptr<TransformationStep>> undoList; // newest last
};

} // namespace Interpreter
