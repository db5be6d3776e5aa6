/*
 * Keeps a working copy of the kinematics parameter values apart from the registry. Collect reads
 * the registry into plain lists, Get and Set then see those lists alone, and Apply is the one step
 * that writes back.
 */
#include "settings_ui/dialog/rules/KinematicsLists.h"

#include "settings/kinematics/KinematicsItem.h"

namespace KinematicsLists {

KinematicsParamLists Collect()
{
    KinematicsParamLists lists;
    for (const KinematicsItem* kind : KinematicsItem::GetList()) {
        KinematicsParamList list;
        list.kinematicsId = kind->GetId();
        for (int i = 0; i < kind->GetParamCount(); ++i)
            list.values.push_back(kind->GetParamValue(i));
        lists.push_back(std::move(list));
    }
    return lists;
}

void Get(const KinematicsParamLists& lists, int kinematicsId, std::vector<double>& out)
{
    out.clear();
    for (const KinematicsParamList& list : lists)
        if (list.kinematicsId == kinematicsId) {
            out = list.values;
            return;
        }
}

void Set(KinematicsParamLists& lists, int kinematicsId, const std::vector<double>& values)
{
    for (KinematicsParamList& list : lists)
        if (list.kinematicsId == kinematicsId) {
            list.values = values;
            return;
        }
}

void Apply(const KinematicsParamLists& lists)
{
    for (const KinematicsParamList& list : lists) {
        // Looked up by id, so Apply does not depend on the registry still having the order Collect
        // saw.
        KinematicsItem* kind = KinematicsItem::FindById(list.kinematicsId);
        if (kind == nullptr)
            continue;
        // Bounded by the kind's own count: a kind of three parameters with the list {5, 7} gets 5,
        // 7 and 0.
        for (int i = 0; i < kind->GetParamCount(); ++i)
            kind->SetParamValue(i, i < static_cast<int>(list.values.size()) ? list.values[static_cast<size_t>(i)] : 0.0);
    }
}

} // namespace KinematicsLists
