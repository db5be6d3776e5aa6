/*
 * Keeps an affine coordinate transformation with its inverse and a list of height points, and
 * splits straight moves so that their Z follows those heights. Scales and planar fits go through
 * ComposeStep, which saves the prior state so that Undo can go back one step at a time. The matrix
 * and its inverse change together: a matrix that cannot be inverted is refused and the former pair
 * put back. A planar fit takes two calls, FitTransformToPoints to solve for the coefficients and
 * AddPoints to compose them. The height points act apart from the matrix, through SplitMove and
 * GetWarpOffset.
 */
#include "interpreter/exec/Transformation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

// The determinant shrinks with the cube of a uniform scale, so the limit is tiny: a scale of 1e-30
// gives 1e-90 and is still inverted, while a zero scale is refused.
constexpr double kSingularDeterminant = 1e-100;
constexpr double kSingularPivot = 1e-10;

bool AllFinite(const Matrix4& m)
{
    return std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); });
}

// Rows (a, b, 0, c), (d, e, 0, f), (0, 0, 1, 0), (0, 0, 0, 1).
Matrix4 PlanarAffine(double a, double b, double c, double d, double e, double f)
{
    return {a, b, 0.0, c,  d, e, 0.0, f,  0.0, 0.0, 1.0, 0.0,  0.0, 0.0, 0.0, 1.0};
}

// Nearest integer, halves to the even neighbour, whatever the rounding mode.
double RoundHalfEven(double v)
{
    const double r = std::round(v); // halves away from zero
    // 2.5 rounds to 3, which is odd, so it steps back to 2; 3.5 rounds to 4 and stays. copysign
    // makes the step go toward zero for negative values as well, so -2.5 gives -2.
    if (std::fabs(r - v) == 0.5 && std::fmod(r, 2.0) != 0.0)
        return r - std::copysign(1.0, v);
    return r;
}

} // namespace

Matrix4 IdentityMatrix4()
{
    return {1.0, 0.0, 0.0, 0.0,  0.0, 1.0, 0.0, 0.0,  0.0, 0.0, 1.0, 0.0,  0.0, 0.0, 0.0, 1.0};
}

// Starts from a copy, so whatever else the vector holds passes through unchanged. The translation
// sits in elements 3, 7 and 11; the bottom row is taken as 0 0 0 1 and there is no division by w.
AxisVector TransformPoint(const Matrix4& m, const AxisVector& p)
{
    AxisVector out = p;
    out.X = m[0] * p.X + m[1] * p.Y + m[2] * p.Z + m[3];
    out.Y = m[4] * p.X + m[5] * p.Y + m[6] * p.Z + m[7];
    out.Z = m[8] * p.X + m[9] * p.Y + m[10] * p.Z + m[11];
    return out;
}

// Row-major product. With TransformPoint's column convention, right is applied to a point first
// and left second.
Matrix4 MultiplyMatrix4(const Matrix4& left, const Matrix4& right)
{
    Matrix4 out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += left[i * 4 + k] * right[k * 4 + j];
            out[i * 4 + j] = sum;
        }
    return out;
}

// Inverts by adjugate over determinant. On failure out is the identity and the result false, so a
// caller that needs its old inverse must keep a copy. out is written only after m has been read,
// so both may be the same matrix.
bool InvertMatrix4(const Matrix4& m, Matrix4& out)
{
    // 2x2 minors of the upper two rows (s) and the lower two rows (c); every
    // cofactor is a sum of three products of a matrix element and a minor.
    const double s0 = m[0] * m[5] - m[4] * m[1];
    const double s1 = m[0] * m[6] - m[4] * m[2];
    const double s2 = m[0] * m[7] - m[4] * m[3];
    const double s3 = m[1] * m[6] - m[5] * m[2];
    const double s4 = m[1] * m[7] - m[5] * m[3];
    const double s5 = m[2] * m[7] - m[6] * m[3];
    const double c5 = m[10] * m[15] - m[14] * m[11];
    const double c4 = m[9] * m[15] - m[13] * m[11];
    const double c3 = m[9] * m[14] - m[13] * m[10];
    const double c2 = m[8] * m[15] - m[12] * m[11];
    const double c1 = m[8] * m[14] - m[12] * m[10];
    const double c0 = m[8] * m[13] - m[12] * m[9];
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

    // The negated comparison also catches a NaN determinant, which would pass a plain "less than"
    // test.
    if (!(std::fabs(det) >= kSingularDeterminant) || !std::isfinite(det)) {
        out = IdentityMatrix4();
        return false;
    }
    const Matrix4 adjugate = {
        m[5] * c5 - m[6] * c4 + m[7] * c3,    -m[1] * c5 + m[2] * c4 - m[3] * c3,
        m[13] * s5 - m[14] * s4 + m[15] * s3, -m[9] * s5 + m[10] * s4 - m[11] * s3,
        -m[4] * c5 + m[6] * c2 - m[7] * c1,   m[0] * c5 - m[2] * c2 + m[3] * c1,
        -m[12] * s5 + m[14] * s2 - m[15] * s1, m[8] * s5 - m[10] * s2 + m[11] * s1,
        m[4] * c4 - m[5] * c2 + m[7] * c0,    -m[0] * c4 + m[1] * c2 - m[3] * c0,
        m[12] * s4 - m[13] * s2 + m[15] * s0, -m[8] * s4 + m[9] * s2 - m[11] * s0,
        -m[4] * c3 + m[5] * c1 - m[6] * c0,   m[0] * c3 - m[1] * c1 + m[2] * c0,
        -m[12] * s3 + m[13] * s1 - m[14] * s0, m[8] * s3 - m[9] * s1 + m[10] * s0,
    };
    Matrix4 inverse;
    for (int i = 0; i < 16; ++i)
        inverse[i] = adjugate[i] / det;
    // An inverse that overflows is no inverse: transformed points would be
    // infinite or NaN.
    if (!AllFinite(inverse)) {
        out = IdentityMatrix4();
        return false;
    }
    out = inverse;
    return true;
}

// Compares exactly, without a tolerance: a matrix that is off by one rounding error counts as a
// transformation, and so does one holding NaN, because the negated equality is true for it.
bool MatrixIsNotIdentity(const Matrix4& m)
{
    // Asked for every move while a transformation is enabled.
    static constexpr Matrix4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) {
        if (!(m[i] == kIdentity[i]))
            return true;
    }
    return false;
}

// Least-squares fit of x' = a x + b y + c and y' = d x + e y + f that maps first onto second. It
// builds the 3x3 normal equations in columns 0 to 2, with the right-hand sides for x' in column 3
// and y' in column 4. Both share one left side, so one elimination solves them. Points that all
// lie on one line, or fewer than three, leave the system singular and give false.
bool FitTransformToPoints(const Vec3* first, int firstCount, const Vec3* second, int secondCount,
                          FitSystem& out)
{
    if (firstCount != secondCount || firstCount <= 0 || first == nullptr || second == nullptr)
        return false;
    out.fill(0.0);
    for (int n = 0; n < firstCount; ++n) {
        const double s[3] = {first[n].x, first[n].y, 1.0};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                out[i * 5 + j] += s[i] * s[j];
            out[i * 5 + 3] += second[n].x * s[i];
            out[i * 5 + 4] += second[n].y * s[i];
        }
    }
    return SolveLinearSystem(out);
}

// Gaussian elimination in place on 3 rows of 5 columns. On success columns 3 and 4 hold the two
// solutions; on false the array is left partly reduced and must not be used.
bool SolveLinearSystem(FitSystem& a)
{
    constexpr int kRows = 3;
    constexpr int kCols = 5;
    auto at = [&a](int row, int col) -> double& { return a[row * kCols + col]; };

    for (int col = 0; col < kRows; ++col) {
        int pivot = col;
        // Taking the largest remaining entry as pivot keeps the factors below at most 1 in size,
        // which limits the growth of rounding errors.
        for (int row = col + 1; row < kRows; ++row)
            if (std::fabs(at(row, col)) > std::fabs(at(pivot, col)))
                pivot = row;
        if (!(std::fabs(at(pivot, col)) > kSingularPivot))
            return false;
        if (pivot != col)
            for (int k = 0; k < kCols; ++k)
                std::swap(at(pivot, k), at(col, k));
        for (int row = col + 1; row < kRows; ++row) {
            const double factor = at(row, col) / at(col, col);
            for (int k = col; k < kCols; ++k)
                at(row, k) -= factor * at(col, k);
        }
    }
    // Back substitution: the solution of unknown i replaces row i's right-hand
    // sides.
    for (int rhs = 3; rhs < kCols; ++rhs)
        for (int row = kRows - 1; row >= 0; --row) {
            double sum = at(row, rhs);
            for (int k = row + 1; k < kRows; ++k)
                sum -= at(row, k) * at(k, rhs);
            at(row, rhs) = sum / at(row, row);
        }
    return true;
}

namespace Interpreter {

// ---------------------------------------------------------------- PointArray

PointArray::PointArray(const PointArray& other) { *this = other; }

PointArray& PointArray::operator=(const PointArray& other)
{
    if (this == &other)
        return *this;
    // Clearing first means that an empty source leaves an empty array, without an allocation.
    Clear();
    if (other.count > 0) {
        items = std::make_unique<AxisVector[]>(static_cast<std::size_t>(other.count));
        std::copy(other.begin(), other.end(), items.get());
        capacity = count = other.count;
    }
    return *this;
}

PointArray::PointArray(PointArray&& other) noexcept { *this = std::move(other); }

PointArray& PointArray::operator=(PointArray&& other) noexcept
{
    if (this != &other) {
        items = std::move(other.items);
        capacity = std::exchange(other.capacity, 0);
        count = std::exchange(other.count, 0);
    }
    return *this;
}

// Appends a copy and returns false only when the capacity limit is reached. Growing moves the
// elements, so pointers and iterators into the array do not survive a call.
bool PointArray::Add(const AxisVector& point)
{
    if (count == capacity) {
        // Grows by about half, rounded to a multiple of 8: 0 becomes 8, 8 becomes 16, 16 becomes
        // 32 and 32 becomes 56. The sum is done in long long because it could exceed int near the
        // limit.
        const long long grown = (static_cast<long long>(count) + (count + 1LL) / 2 + 9) / 8 * 8;
        const long long limit = INT_MAX / 8 * 8;
        const int newCapacity = static_cast<int>(std::min(grown, limit));
        if (newCapacity <= count)
            return false;
        auto grownItems = std::make_unique<AxisVector[]>(static_cast<std::size_t>(newCapacity));
        std::copy(begin(), end(), grownItems.get());
        items = std::move(grownItems);
        capacity = newCapacity;
    }
    items[count++] = point;
    return true;
}

void PointArray::Clear()
{
    items.reset();
    capacity = count = 0;
}

// ------------------------------------------------------------ Transformation

void Transformation::Reset()
{
    matrix = IdentityMatrix4();
    inverse = IdentityMatrix4();
    warpPoints.Clear();
    mode = 0;
    ClearUndo();
}

// Takes over matrices, points and mode but not the undo history, so Undo on the copy has nothing
// to go back to until a new step is made.
void Transformation::CopyStateFrom(const Transformation& source)
{
    if (&source == this)
        return;
    Reset();
    matrix = source.matrix;
    inverse = source.inverse;
    warpPoints = source.warpPoints;
    mode = source.mode;
}

void Transformation::InitIdentity(TransformationStep& step)
{
    step.matrix = IdentityMatrix4();
    step.inverse = IdentityMatrix4();
}

// Multiplies the step on the left, so it acts after what is already there: with a shift of 10 in
// place, a scale by 2 takes x = 1 to 22, not 12.
bool Transformation::ComposeStep(const Matrix4& step)
{
    auto saved = std::make_unique<TransformationStep>();
    saved->matrix = matrix;
    saved->inverse = inverse;
    saved->warpPointCount = warpPoints.Count();
    saved->mode = mode;

    matrix = MultiplyMatrix4(step, matrix);
    // The inverse is recomputed from the whole product. On failure it has been overwritten with
    // the identity, so both matrices are restored, and no undo step is recorded.
    if (!InvertMatrix4(matrix, inverse)) {
        matrix = saved->matrix;
        inverse = saved->inverse;
        return false;
    }
    undoList.push_back(std::move(saved));
    return true;
}

// Unit factors succeed without recording an undo step, so a true result does not prove that there
// is something to undo. A zero factor makes the matrix singular and is refused.
bool Transformation::AddScale(double sx, double sy, double sz)
{
    if (sx == 1.0 && sy == 1.0 && sz == 1.0)
        return true;
    Matrix4 scale{};
    scale[0] = sx;
    scale[5] = sy;
    scale[10] = sz;
    scale[15] = 1.0;
    return ComposeStep(scale);
}

bool Transformation::AddPoints(const FitSystem* fit)
{
    if (fit == nullptr)
        return true;
    const FitSystem& f = *fit;
    // The solutions stand in columns of the 3x5 system: 3, 8, 13 are the x' coefficients and 4, 9,
    // 14 the y' coefficients.
    return ComposeStep(PlanarAffine(f[3], f[8], f[13], f[4], f[9], f[14]));
}

// Replaces the matrix instead of composing onto it. The undo history is dropped before the new
// matrix is tested, so it is gone even when false is returned; warp points and mode stay.
bool Transformation::SetMatrix(double a, double b, double c, double d, double e, double f)
{
    ClearUndo();
    const Matrix4 oldMatrix = matrix;
    const Matrix4 oldInverse = inverse;
    matrix = PlanarAffine(a, b, c, d, e, f);
    if (!InvertMatrix4(matrix, inverse)) {
        matrix = oldMatrix;
        inverse = oldInverse;
        return false;
    }
    return true;
}

void Transformation::ClearWarpPoints()
{
    if (warpPoints.Count() == 0)
        return;
    auto saved = std::make_unique<TransformationStep>();
    saved->matrix = matrix;
    saved->inverse = inverse;
    saved->warpPointCount = warpPoints.Count();
    saved->mode = mode;
    undoList.push_back(std::move(saved));
    warpPoints.Clear();
}

void Transformation::ClearPoints() { warpPoints.Clear(); }

void Transformation::RemoveLastStep()
{
    if (undoList.empty())
        return;
    undoList.pop_back();
    if (undoList.empty())
        ClearUndo();
}

// Swapping with an empty vector also releases its storage, which clear() would keep.
void Transformation::ClearUndo() { std::vector<std::unique_ptr<TransformationStep>>().swap(undoList); }

bool Transformation::Undo()
{
    if (undoList.empty())
        return false;
    const TransformationStep& step = *undoList.back();
    matrix = step.matrix;
    inverse = step.inverse;
    mode = step.mode;
    // A step holds the number of warp points, not the points themselves, so a list of another
    // length cannot be rebuilt and is emptied.
    if (warpPoints.Count() != step.warpPointCount)
        ClearPoints();
    // Must come last, because it destroys the object that step refers to.
    RemoveLastStep();
    return true;
}

AxisVector Transformation::ApplyInverse(const AxisVector& machinePoint) const
{
    return TransformPoint(inverse, machinePoint);
}

// Appends to out without clearing it; end is always the last point offered. With fewer than three
// warp points or no positive segment length, end goes in unchanged.
void Transformation::SplitMove(PointArray& out, const AxisVector& start, const AxisVector& end,
                               double segmentLength) const
{
    if (!(warpPoints.Count() > 2 && segmentLength > 0.0)) {
        out.Add(end);
        return;
    }
    auto warped = [this](AxisVector p) {
        double offset = 0.0;
        GetWarpOffset(p.X, p.Y, offset);
        p.Z += offset;
        return p;
    };
    if (start.AllSet()) {
        // Only the XY length counts, so a pure Z move is not split.
        const double distance = std::hypot(end.X - start.X, end.Y - start.Y);
        // Rounding to nearest lets pieces be longer than segmentLength: 10 over 3 gives 3 pieces
        // of 3.33, and 1.4 over 1 stays whole. The cap is applied before the conversion to int.
        const double pieces = std::min(RoundHalfEven(distance / segmentLength), double(kMaxWarpPieces));
        if (distance > segmentLength && pieces > 1.0) {
            const int n = static_cast<int>(pieces);
            const AxisVector step = end.Sub(start).Div(n);
            for (int i = 1; i < n; ++i) {
                // Each point is computed from start rather than from the previous point, so
                // rounding errors do not add up along the move.
                AxisVector p = step;
                p.Scale(i);
                for (int axis = 0; axis < kAxisCount; ++axis)
                    *p.AxisPtr(axis) += start.GetAxis(axis);
                out.Add(warped(p));
            }
        }
    }
    out.Add(warped(end));
}

namespace {

// Quadrants around the query point; the row is bit 1 (lower 0, upper 1), the
// column bit 0 (left 0, right 1), so q ^ 1 is the quadrant in the same row,
// q ^ 2 the one in the same column and q ^ 3 the diagonal one.
enum Quadrant { kLowerLeft = 0, kLowerRight = 1, kUpperLeft = 2, kUpperRight = 3 };

// A point on a dividing line goes to the first test that matches: straight below or straight left
// counts as lower left, straight above as upper left, straight right as lower right.
int QuadrantOf(const AxisVector& p, double x, double y)
{
    if (p.X <= x && p.Y <= y)
        return kLowerLeft;
    if (p.X >= x && p.Y <= y)
        return kLowerRight;
    if (p.X <= x && p.Y >= y)
        return kUpperLeft;
    if (p.X >= x && p.Y >= y)
        return kUpperRight;
    return -1; // a coordinate is NaN
}

double SquaredDistance(const AxisVector& p, double x, double y)
{
    const double dx = p.X - x;
    const double dy = p.Y - y;
    return dx * dx + dy * dy;
}

// Z at x on the line through the two points; their mean when they share x.
double InterpolateInX(const AxisVector& left, const AxisVector& right, double x)
{
    if (left.X == right.X)
        return (left.Z + right.Z) / 2.0;
    return left.Z + (right.Z - left.Z) * (x - left.X) / (right.X - left.X);
}

} // namespace

// Interpolates Z between the nearest warp point of each quadrant around (x, y), scanning the whole
// list on every call. False means fewer than three points or no usable one, with offset 0.
bool Transformation::GetWarpOffset(double x, double y, double& offset) const
{
    offset = 0.0;
    if (warpPoints.Count() < 3)
        return false;

    const AxisVector* corner[4] = {nullptr, nullptr, nullptr, nullptr};
    double nearest[4] = {0.0, 0.0, 0.0, 0.0};
    for (const AxisVector& p : warpPoints) {
        // An exact hit returns at once, so the first of several points at the same place decides.
        if (p.X == x && p.Y == y) {
            offset = p.Z;
            return true;
        }
        const int q = QuadrantOf(p, x, y);
        if (q < 0)
            continue;
        const double d = SquaredDistance(p, x, y);
        if (corner[q] == nullptr || d <= nearest[q]) { // a later point wins a tie
            corner[q] = &p;
            nearest[q] = d;
        }
    }

    int filled = 0;
    for (const AxisVector* c : corner)
        filled += c != nullptr;
    if (filled == 0)
        return false;

    // With one point in all four corners the interpolation below yields its Z unchanged.
    if (filled == 1) {
        const AxisVector* only = *std::find_if(corner, corner + 4, [](const AxisVector* c) { return c; });
        std::fill(corner, corner + 4, only);
    } else if (filled == 2) {
        if ((corner[kLowerLeft] && corner[kUpperRight]) || (corner[kLowerRight] && corner[kUpperLeft]))
            return true; // only diagonal quadrants: no offset
        // Two empty quadrants on one side take the points of the opposite side.
        const bool emptyShareRow = (corner[kLowerLeft] == nullptr) == (corner[kLowerRight] == nullptr);
        const int partner = emptyShareRow ? 2 : 1;
        for (int q = 0; q < 4; ++q)
            if (corner[q] == nullptr)
                corner[q] = corner[q ^ partner];
    } else if (filled == 3) {
        // The empty corner takes the closer of its two neighbours, the one in the same column on a
        // tie.
        const int q = static_cast<int>(std::find(corner, corner + 4, nullptr) - corner);
        const int sameRow = q ^ 1;
        const int sameColumn = q ^ 2;
        corner[q] = nearest[sameRow] < nearest[sameColumn] ? corner[sameRow] : corner[sameColumn];
    }

    const double lower = InterpolateInX(*corner[kLowerLeft], *corner[kLowerRight], x);
    const double upper = InterpolateInX(*corner[kUpperLeft], *corner[kUpperRight], x);
    const double yLower = (corner[kLowerLeft]->Y + corner[kLowerRight]->Y) / 2.0;
    const double yUpper = (corner[kUpperLeft]->Y + corner[kUpperRight]->Y) / 2.0;
    // Equal heights, as when one row was copied from the other, would divide by zero. Otherwise,
    // with lower 1 at Y 0 and upper 3 at Y 10, y = 2.5 gives 1.5.
    if (yUpper == yLower)
        offset = (lower + upper) / 2.0;
    else
        offset = lower + (upper - lower) * (y - yLower) / (yUpper - yLower);
    return true;
}

} // namespace Interpreter
