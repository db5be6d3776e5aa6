#pragma once
// "Set/Motion:Kinematic": which kinematics kinds the page offers and which
// one's panel it shows for the copy. The kinds' parameter values are edited
// in the dialog's lists only; the live kinematics takes them when the
// settings are applied after OK (a new object is installed then), never
// while the dialog is open: other threads convert positions through it.
#include <juce_core/juce_core.h>

#include <vector>

class KinematicsItem;

namespace KinematicPageRules {

inline constexpr int kChoiceWidth = 280;
inline constexpr int kFallbackId = 1;
// The panel holder's bounds before the layout moves it under the separator.
inline constexpr int kHolderX = 10;
inline constexpr int kHolderWidth = 555;
inline constexpr int kHolderHeight = 2500;

struct Choice {
    int id;
    juce::String text; // the kind's description, as written
};
// Every registered kind with an id above 0 and a description, by id.
std::vector<Choice> Choices();

// The kind whose panel shows for a stored id: that kind, else kind 1, else none.
KinematicsItem* KindToShow(int motionKinematics);

} // namespace KinematicPageRules
