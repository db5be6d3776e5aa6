#pragma once
// The parameter values of every kinematics kind while the settings dialog
// is open: taken from the kinematics registry when it opens, edited by the
// Kinematics page, handed back to the registry on OK only. Message thread
// only.
#include <vector>

struct KinematicsParamList {
    int kinematicsId = 0;
    std::vector<double> values;
};

using KinematicsParamLists = std::vector<KinematicsParamList>;

namespace KinematicsLists {

// One list per registered kind, in the registry's order, one value per
// parameter of the kind.
KinematicsParamLists Collect();
// out = the values of the list with that id (empty when there is none).
void Get(const KinematicsParamLists& lists, int kinematicsId, std::vector<double>& out);
// Replaces the values of the list with that id; nothing when there is none.
void Set(KinematicsParamLists& lists, int kinematicsId, const std::vector<double>& values);
// Every list into the registry: value i of a kind found by id, 0 where the
// list is shorter; values beyond the kind's parameters are dropped, lists of
// kinds no longer registered skipped.
void Apply(const KinematicsParamLists& lists);

} // namespace KinematicsLists
