#pragma once
// The 3D view's camera as numbers: 4 x 4 matrices (column-major, as OpenGL
// takes them), the camera record's projection and model-view, and the rules
// by which the mouse and the zoom commands change it.
#include <array>
#include <cstdint>

namespace Scene {

using Mat4 = std::array<float, 16>; // column-major: element (row r, column c) at [c * 4 + r]

Mat4 Identity();
// a x b (b applied first to column vectors).
Mat4 Multiply(const Mat4& a, const Mat4& b);
Mat4 Translation(float x, float y, float z);
Mat4 Scaling(float x, float y, float z);
// Rz(z) x Ry(y) x Rx(x), right-handed, radians.
Mat4 RotationXYZ(float x, float y, float z);
// The standard look-at (as gluLookAt): the eye at eye looking at target.
Mat4 LookAt(const float (&eye)[3], const float (&target)[3], const float (&up)[3]);
// The standard orthographic box (as glOrtho).
Mat4 Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane);
// The standard frustum (as glFrustum); identity when near <= 0, far <= 0 or near >= far.
Mat4 Frustum(float left, float right, float bottom, float top, float nearPlane, float farPlane);

inline constexpr float kEyeDistance = 10000.0f;
inline constexpr float kNearPlane = 0.1f;
inline constexpr float kFarPlane = 20000.0f;
// The field of view stays strictly inside (0, pi): at pi the orthographic
// box would be infinite (tan of pi/2).
inline constexpr float kMinFieldOfView = 1.0e-6f;
inline constexpr float kMaxFieldOfView = 3.14f;
inline constexpr float kDefaultFieldOfView = 0.1f;

struct CameraRecord {
    float panX = 0, panY = 0;
    float angle[3] = {-0.52359879f, -0.52359879f, 0.0f};
    float fieldOfView = kDefaultFieldOfView;
    int width = 640, height = 480;
    float viewCentre[3] = {};
    float modelRotation[3] = {};
    float modelScale[3] = {1, 1, 1};
};

// The half height of the orthographic box: tan(fov / 2) x eye distance.
float HalfHeight(float fieldOfView);
Mat4 ProjectionMatrix(const CameraRecord& camera);
// L x T(-pan) x R(angle) x S(model scale) x R(model rotation) x T(-viewCentre).
Mat4 ModelViewMatrix(const CameraRecord& camera);

// A field of view the view can use: not a number gives the default, values
// at or below 0 the smallest, values at or above pi the largest.
float ClampFieldOfView(float fieldOfView);
// A wheel step: up (deltaY > 0) divides by 1.1, down multiplies; the result
// kept inside (0, pi).
float WheelFieldOfView(float fieldOfView, float deltaY);

// Whether a box (low .. high, model coordinates) may cover the pixel (x,
// y) of a viewport of width x height (y from the bottom) under
// projection x modelView, within margin pixels: false only when the box's
// projected corners all lie in front of the eye and their bounding
// rectangle, widened by margin, misses the pixel. Non-finite corners may
// cover it.
bool BoxMayCoverPixel(const Mat4& projection, const Mat4& modelView, const float (&low)[3], const float (&high)[3],
                      float x, float y, int width, int height, float margin);

// Mouse buttons as the drag sees them.
enum MouseButtons : int {
    kLeftButton = 16,
    kRightButton = 32,
    kMiddleButton = 64,
};

// A drag step: exactly the right button turns (angles += dy, dx x 0.005),
// exactly the left button pans by the pixels moved at the view's scale; any
// other combination (or a modifier key) changes nothing. True when the camera
// changed. Zero component sizes count as one pixel.
bool ApplyDrag(CameraRecord& camera, int buttons, bool modifierKeys, int dx, int dy, int componentWidth,
               int componentHeight);

} // namespace Scene
