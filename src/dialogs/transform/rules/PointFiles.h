#pragma once
// The two point files of the transformation dialogs, offered as "*.pts" and
// "*.txt":
//
// Warp point file (read only): one measured point per line, as words of an
// axis letter and a number, for example "X10 Y20.5 Z-0.12"; axes a line does
// not name are 0, a line without axis words adds nothing.
//
// Point pair file: one pair per line, four numbers (source X, source Y,
// destination X, destination Y) with six decimals, separated by single
// blanks and ended by CR LF, no header.
//
// Both readers take lines of any length (LF, CR LF or a lone CR end a
// line), split words at any run of blanks and tabs, skip a line that is
// empty or begins with '/' or ';', read numbers with '.' whatever the locale,
// and count a word only when it is a whole number (after its axis letter in
// the warp file): "comment" and "Y20)" set nothing. A reader either gives
// the whole file's points or a message; the callers keep what they had when
// it fails.
#include "core/AxisVector.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PointFiles {

// Larger files are refused before they are read.
inline constexpr int64_t kMaxFileBytes = int64_t(64) << 20;
// More points or pairs than these are refused.
inline constexpr int kMaxWarpPoints = 1000000;
inline constexpr int kMaxPairs = 100000;

struct WarpRead {
    std::vector<AxisVector> points; // X to W, 0 where a line named no axis
    juce::String error;             // empty when the file was read
};

// The warp points of a file's text. Refused: a NUL byte (not a text file), a
// number too large for a double, no point at all, more than kMaxWarpPoints.
WarpRead ParseWarp(const char* data, std::size_t size);
WarpRead ReadWarpFile(const juce::File& file);

// One pair, in the dialog's display units.
struct PointPair {
    double sourceX = 0, sourceY = 0, destinationX = 0, destinationY = 0;

    bool operator==(const PointPair& o) const
    {
        return sourceX == o.sourceX && sourceY == o.sourceY && destinationX == o.destinationX
               && destinationY == o.destinationY;
    }
};

struct PairsRead {
    std::vector<PointPair> pairs;
    juce::String error;
};

// The pairs of a file's text. Refused: a NUL byte, a line that is not a
// comment and not four whole numbers (its number is named), a number too
// large for a double, more than kMaxPairs. An empty file gives no pairs.
PairsRead ParsePairs(const char* data, std::size_t size);
PairsRead ReadPairsFile(const juce::File& file);

// The file text of the pairs ("%.6f" with '.', blanks, CR LF).
std::string PairsText(const std::vector<PointPair>& pairs);
// Writes the pairs through a temporary file renamed over file; false, with
// the reason in error, when it could not be written (the old file stays).
bool WritePairsFile(const juce::File& file, const std::vector<PointPair>& pairs, juce::String& error);

// The chosen file with the extension appended when its name has no '.'.
juce::File WithDefaultExtension(const juce::File& file, const juce::String& extension);

} // namespace PointFiles
