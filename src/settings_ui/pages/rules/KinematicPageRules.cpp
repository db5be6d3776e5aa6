/*
 * Lists the kinematics kinds the page offers, leaving out ids of 0 or below and empty
 * descriptions, and finds the kind for a stored id, trying kFallbackId when that lookup gives
 * null.
 */
#include "settings_ui/pages/rules/KinematicPageRules.h"

#include "settings/kinematics/KinematicsItem.h"

namespace KinematicPageRules {

std::vector<Choice> Choices()
{
    std::vector<Choice> choices;
    for (const KinematicsItem* kind : KinematicsItem::GetList())
        if (kind->GetId() > 0 && kind->GetDescription().isNotEmpty())
            choices.push_back({kind->GetId(), kind->GetDescription()});
    return choices;
}

KinematicsItem* KindToShow(int motionKinematics)
{
    if (KinematicsItem* kind = KinematicsItem::FindById(motionKinematics))
        return kind;
    return KinematicsItem::FindById(kFallbackId);
}

} // namespace KinematicPageRules
