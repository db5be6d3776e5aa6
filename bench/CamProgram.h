#pragma once
// A generated program as CAM software writes one for a 3D surface: raster
// passes across a 200 x 150 mm part of short G1 moves that follow a wavy
// surface in Z, with G2/G3 arcs inside the passes (a fillet's round every
// fifth move) and a half circle at each pass's end to the next pass, and Z
// steps down between layers; every line a move, the arcs about a quarter
// of them (about three preview points a line at the default chord
// tolerance). The benches of the preview, the window and the 3D view open
// the same file.
#include <cmath>
#include <cstdio>
#include <string>

namespace korvbench {

// Writes the program of about `lines` lines; false when the file could not
// be written.
inline bool WriteCamProgram(const std::string& path, long lines)
{
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr)
        return false;
    std::fputs("(CAM-like surface finish)\nG21 G90 G17 G94\nG0 Z5\nG0 X0 Y0\nF1500\n", out);
    long written = 5;
    constexpr double kWidth = 200.0;
    constexpr double kStepOver = 0.25;
    constexpr int kPassesPerLayer = 600;
    double x = 0.0;
    double y = 0.0;
    int pass = 0;
    int layer = 0;
    double direction = 1.0;
    auto surface = [&](double px, double py) {
        return -0.5 * layer - 1.0 + 0.8 * std::sin(px * 0.07) * std::cos(py * 0.05);
    };
    while (written < lines - 2) {
        for (int move = 0; written < lines - 2; ++move) {
            if (move % 5 == 4) {
                // A fillet's round inside the pass: a half circle up and back.
                const double r = 1.2 + 0.3 * (move % 3);
                const double nx = x + direction * 2.0 * r;
                std::fprintf(out, "%s X%.4f Y%.4f Z%.4f I%.4f J0\n", direction > 0 ? "G2" : "G3", nx, y,
                             surface(nx, y), direction * r);
                x = nx;
            } else {
                const double nx = x + direction * (0.2 + 0.05 * (move % 7));
                std::fprintf(out, "G1 X%.4f Y%.4f Z%.4f\n", nx, y, surface(nx, y));
                x = nx;
            }
            ++written;
            if ((direction > 0 && x >= kWidth) || (direction < 0 && x <= 0.0))
                break;
        }
        // To the next pass: a half circle of the step-over's diameter.
        const double ny = y + kStepOver;
        std::fprintf(out, "%s X%.4f Y%.4f I0 J%.4f\n", direction > 0 ? "G3" : "G2", x, ny, kStepOver / 2);
        ++written;
        y = ny;
        direction = -direction;
        if (++pass == kPassesPerLayer) {
            pass = 0;
            ++layer;
            y = 0.0;
            std::fprintf(out, "G0 Z5\nG0 X%.4f Y0\n", x);
            written += 2;
        }
    }
    std::fputs("G0 Z5\nM30\n", out);
    return std::fclose(out) == 0;
}

} // namespace korvbench
