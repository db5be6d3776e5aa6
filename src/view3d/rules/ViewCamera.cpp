/*
 * Builds the matrices that take scene points to the screen and works out how wheel and drag change
 * the view. ProjectionMatrix and ModelViewMatrix are computed afresh from a CameraRecord on each
 * call; BoxMayCoverPixel runs a box's corners through the product of two such matrices. HalfHeight
 * links zoom and drag: it sizes the projection and also converts mouse pixels to pan distance, so
 * the scene keeps up with the pointer at any zoom. Matrices are stored column by column, and a
 * product applies its right factor first.
 */
#include "view3d/rules/ViewCamera.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace Scene {

namespace {

float& At(Mat4& m, int row, int column)
{
    return m[static_cast<std::size_t>(column * 4 + row)];
}

float Get(const Mat4& m, int row, int column)
{
    return m[static_cast<std::size_t>(column * 4 + row)];
}

void Normalise(float (&v)[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (float& c : v)
            c /= length;
}

void Cross(const float (&a)[3], const float (&b)[3], float (&out)[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

Mat4 Identity()
{
    Mat4 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

Mat4 Multiply(const Mat4& a, const Mat4& b)
{
    Mat4 m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += Get(a, r, k) * Get(b, k, c);
            At(m, r, c) = sum;
        }
    return m;
}

Mat4 Translation(float x, float y, float z)
{
    Mat4 m = Identity();
    At(m, 0, 3) = x;
    At(m, 1, 3) = y;
    At(m, 2, 3) = z;
    return m;
}

Mat4 Scaling(float x, float y, float z)
{
    Mat4 m = Identity();
    At(m, 0, 0) = x;
    At(m, 1, 1) = y;
    At(m, 2, 2) = z;
    return m;
}

Mat4 RotationXYZ(float x, float y, float z)
{
    Mat4 rx = Identity(), ry = Identity(), rz = Identity();
    At(rx, 1, 1) = std::cos(x), At(rx, 1, 2) = -std::sin(x), At(rx, 2, 1) = std::sin(x), At(rx, 2, 2) = std::cos(x);
    At(ry, 0, 0) = std::cos(y), At(ry, 0, 2) = std::sin(y), At(ry, 2, 0) = -std::sin(y), At(ry, 2, 2) = std::cos(y);
    At(rz, 0, 0) = std::cos(z), At(rz, 0, 1) = -std::sin(z), At(rz, 1, 0) = std::sin(z), At(rz, 1, 1) = std::cos(z);
    // Turns about x first, then y, then z, with angles in radians; another order would give
    // another orientation.
    return Multiply(rz, Multiply(ry, rx));
}

// up must not be parallel to the line of sight: the cross product would then be zero, Normalise
// leaves a zero vector as it is, and the matrix would lose its side and up rows.
Mat4 LookAt(const float (&eye)[3], const float (&target)[3], const float (&up)[3])
{
    float forward[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    Normalise(forward);
    float side[3], trueUp[3];
    Cross(forward, up, side);
    Normalise(side);
    Cross(side, forward, trueUp);
    Mat4 m = Identity();
    for (int c = 0; c < 3; ++c) {
        At(m, 0, c) = side[c];
        At(m, 1, c) = trueUp[c];
        At(m, 2, c) = -forward[c];
    }
    return Multiply(m, Translation(-eye[0], -eye[1], -eye[2]));
}

Mat4 Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    Mat4 m = Identity();
    At(m, 0, 0) = 2.0f / (right - left);
    At(m, 1, 1) = 2.0f / (top - bottom);
    At(m, 2, 2) = -2.0f / (farPlane - nearPlane);
    At(m, 0, 3) = -(right + left) / (right - left);
    At(m, 1, 3) = -(top + bottom) / (top - bottom);
    At(m, 2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return m;
}

Mat4 Frustum(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    if (nearPlane <= 0.0f || farPlane <= 0.0f || nearPlane >= farPlane)
        return Identity();
    Mat4 m{};
    At(m, 0, 0) = 2.0f * nearPlane / (right - left);
    At(m, 1, 1) = 2.0f * nearPlane / (top - bottom);
    At(m, 0, 2) = (right + left) / (right - left);
    At(m, 1, 2) = (top + bottom) / (top - bottom);
    At(m, 2, 2) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    // Makes w equal to -z, so that dividing by w shrinks distant points. Element (3, 3) must stay
    // 0 for this, hence the start from an all-zero matrix where Ortho starts from the identity.
    At(m, 3, 2) = -1.0f;
    At(m, 2, 3) = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    return m;
}

// Takes the full vertical angle in radians and gives half the height seen at kEyeDistance.
float HalfHeight(float fieldOfView)
{
    return std::tan(ClampFieldOfView(fieldOfView) / 2.0f) * kEyeDistance;
}

Mat4 ProjectionMatrix(const CameraRecord& camera)
{
    const float h = HalfHeight(camera.fieldOfView);
    const float a = static_cast<float>(std::max(camera.width, 1)) / static_cast<float>(std::max(camera.height, 1));
    return Ortho(-h * a, h * a, -h, h, kNearPlane, kFarPlane);
}

Mat4 ModelViewMatrix(const CameraRecord& camera)
{
    static const float eye[3] = {0, 0, kEyeDistance}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    // Read from the last factor back: a point is moved so that viewCentre is the origin, then gets
    // the model rotation, the scale, the view rotation, the pan and the eye distance. Panning
    // after the rotations keeps it along the screen's axes, and both rotations pivot on
    // viewCentre.
    Mat4 m = LookAt(eye, target, up);
    m = Multiply(m, Translation(-camera.panX, -camera.panY, 0.0f));
    m = Multiply(m, RotationXYZ(camera.angle[0], camera.angle[1], camera.angle[2]));
    m = Multiply(m, Scaling(camera.modelScale[0], camera.modelScale[1], camera.modelScale[2]));
    m = Multiply(m, RotationXYZ(camera.modelRotation[0], camera.modelRotation[1], camera.modelRotation[2]));
    return Multiply(m, Translation(-camera.viewCentre[0], -camera.viewCentre[1], -camera.viewCentre[2]));
}

float ClampFieldOfView(float fieldOfView)
{
    // std::clamp would hand a NaN straight through, as its comparisons are all false.
    if (std::isnan(fieldOfView))
        return kDefaultFieldOfView;
    return std::clamp(fieldOfView, kMinFieldOfView, kMaxFieldOfView);
}

float WheelFieldOfView(float fieldOfView, float deltaY)
{
    float next = fieldOfView;
    if (deltaY > 0.0f)
        next = fieldOfView / 1.1f;
    else if (deltaY < 0.0f)
        next = fieldOfView * 1.1f;
    if (!(next > 0.0f))
        next = fieldOfView;
    return ClampFieldOfView(next);
}

bool ApplyDrag(CameraRecord& camera, int buttons, bool modifierKeys, int dx, int dy, int componentWidth,
               int componentHeight)
{
    if (modifierKeys)
        return false;
    // An exact comparison: a value of buttons that matches neither constant leaves the camera
    // alone. 100 pixels turn the view by 0.5 radians.
    if (buttons == kRightButton) {
        camera.angle[0] += static_cast<float>(dy) * 0.005f;
        camera.angle[1] += static_cast<float>(dx) * 0.005f;
        return true;
    }
    if (buttons == kLeftButton) {
        // The visible height is h and the visible width h x aspect, so a drag across the whole
        // component pans by the whole view. ModelViewMatrix subtracts the pan, so lowering panX
        // moves the scene right and raising panY moves it down.
        const float h = 2.0f * HalfHeight(camera.fieldOfView);
        const float w = static_cast<float>(std::max(componentWidth, 1));
        const float ht = static_cast<float>(std::max(componentHeight, 1));
        const float aspect = static_cast<float>(std::max(camera.width, 1)) / static_cast<float>(std::max(camera.height, 1));
        camera.panX -= static_cast<float>(dx) * (h / w) * aspect;
        camera.panY += static_cast<float>(dy) * (h / ht);
        return true;
    }
    return false;
}

// False means the pixel lies outside the rectangle around the eight projected corners, widened by
// margin; true only means it may be covered, as depth is not looked at. y counts up from the
// bottom edge, since clip y = -1 gives 0.
bool BoxMayCoverPixel(const Mat4& projection, const Mat4& modelView, const float (&low)[3], const float (&high)[3],
                      float x, float y, int width, int height, float margin)
{
    const Mat4 m = Multiply(projection, modelView);
    float left = std::numeric_limits<float>::infinity(), right = -left, bottom = left, top = -left;
    for (int corner = 0; corner < 8; ++corner) {
        const float p[3] = {(corner & 1) != 0 ? high[0] : low[0], (corner & 2) != 0 ? high[1] : low[1],
                            (corner & 4) != 0 ? high[2] : low[2]};
        float clip[4];
        for (std::size_t r = 0; r < 4; ++r)
            clip[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
        // A corner with w at or below 0 has no usable projection, so the answer falls back to
        // true.
        if (!(clip[3] > 0.0f))
            return true;
        const float wx = (clip[0] / clip[3] + 1.0f) * 0.5f * static_cast<float>(width);
        const float wy = (clip[1] / clip[3] + 1.0f) * 0.5f * static_cast<float>(height);
        if (!std::isfinite(wx) || !std::isfinite(wy))
            return true;
        left = std::min(left, wx);
        right = std::max(right, wx);
        bottom = std::min(bottom, wy);
        top = std::max(top, wy);
    }
    return x >= left - margin && x <= right + margin && y >= bottom - margin && y <= top + margin;
}

} // namespace Scene
