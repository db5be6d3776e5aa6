/*
 * Keeps one program-wide list of kinematics kinds, which entries join in their constructor and
 * leave in their destructor. Lookups search a copy of the list taken under the registry's mutex,
 * so no lock is held while they compare. The list stores plain pointers and does not own the
 * entries. The mutex covers the list alone, not an entry's parameter values or panel factory.
 */
#include "settings/kinematics/KinematicsItem.h"

#include "settings/kinematics/Kinematics_Trivial.h"

#include <algorithm>
#include <mutex>

namespace {

struct Registry
{
    std::mutex mutex;
    std::vector<KinematicsItem*> items; // sorted by id
};

// Built on first use, so that static registrations in any order find it.
Registry& TheRegistry()
{
    // An entry's constructor gets here before that entry is complete, so the registry outlives
    // static entries and their destructors can still use it.
    static Registry registry;
    return registry;
}

std::vector<KinematicsItem*> Snapshot()
{
    // Referencing the built-in kind here also keeps its registration linked
    // into every program that uses the registry.
    RegisterKinematicsTrivial();
    auto& registry = TheRegistry();
    // Locked only after the registration call above, because a KinematicsItem constructor takes
    // this same non-recursive mutex.
    const std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.items;
}

} // namespace

KinematicsItem::KinematicsItem(int kindId, const juce::String& kindName, const juce::String& kindDescription,
                               const juce::StringArray& names)
    : id(kindId), name(kindName), description(kindDescription), paramNames(names),
      paramValues(static_cast<size_t>(names.size()), 0.0)
{
    auto& registry = TheRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    auto& items = registry.items;
    // Behind any entry with the same id, so the list stays ascending.
    const auto at = std::upper_bound(items.begin(), items.end(), id,
                                     [](int value, const KinematicsItem* item) { return value < item->id; });
    // With ids 0, 2 and 2 listed, another 2 goes to the end, so FindById keeps returning the one
    // registered first.
    items.insert(at, this);
}

KinematicsItem::~KinematicsItem()
{
    auto& registry = TheRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    auto& items = registry.items;
    const auto it = std::find(items.begin(), items.end(), this);
    if (it != items.end())
        items.erase(it);
}

juce::String KinematicsItem::GetParamName(int i) const
{
    return i >= 0 && i < paramNames.size() ? paramNames[i] : juce::String();
}

double KinematicsItem::GetParamValue(int i) const
{
    return i >= 0 && static_cast<size_t>(i) < paramValues.size() ? paramValues[static_cast<size_t>(i)] : 0.0;
}

void KinematicsItem::SetParamValue(int i, double value)
{
    if (i >= 0 && static_cast<size_t>(i) < paramValues.size())
        paramValues[static_cast<size_t>(i)] = value;
}

void KinematicsItem::SetPanelFactory(PanelFactory factory)
{
    panelFactory = std::move(factory);
}

std::unique_ptr<KinematicsPanel> KinematicsItem::CreatePanel() const
{
    return panelFactory ? panelFactory() : nullptr;
}

std::vector<KinematicsItem*> KinematicsItem::GetList()
{
    return Snapshot();
}

KinematicsItem* KinematicsItem::FindById(int wanted)
{
    for (auto* item : Snapshot())
        if (item->id == wanted)
            return item;
    return nullptr;
}

KinematicsItem* KinematicsItem::FindByName(const juce::String& wanted)
{
    for (auto* item : Snapshot())
        if (item->name.equalsIgnoreCase(wanted))
            return item;
    return nullptr;
}
