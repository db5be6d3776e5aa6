#pragma once
// The registry of kinematics kinds. Each kind registers one static
// KinematicsItemStore<T> entry with an id, a name (used in the settings file),
// a description (shown in the settings) and the names of its numeric
// parameters, whose values are kept here between the settings file and the
// kinematics objects.
#include "settings/kinematics/KinematicsBase.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class KinematicsItem
{
public:
    // Makes the settings panel of the kind; set by the user interface layer.
    using PanelFactory = std::function<std::unique_ptr<KinematicsPanel>()>;

    // Registers the entry, each parameter value 0.0.
    KinematicsItem(int id, const juce::String& name, const juce::String& description,
                   const juce::StringArray& paramNames);
    // Removes the entry from the registry.
    virtual ~KinematicsItem();
    KinematicsItem(const KinematicsItem&) = delete;
    KinematicsItem& operator=(const KinematicsItem&) = delete;

    // A new kinematics object of the kind, with its settings panel when a
    // panel factory is set; the caller owns it.
    virtual std::unique_ptr<KinematicsBase> Create() const = 0;

    int GetId() const { return id; }
    const juce::String& GetName() const { return name; }
    const juce::String& GetDescription() const { return description; }
    int GetParamCount() const { return paramNames.size(); }
    // Parameter name i, or "" when i is out of range.
    juce::String GetParamName(int i) const;
    // Stored parameter value i, or 0.0 when i is out of range.
    double GetParamValue(int i) const;
    // Sets stored value i; ignored when i is out of range.
    void SetParamValue(int i, double value);
    // All stored values, one per parameter name.
    const std::vector<double>& GetParamValues() const { return paramValues; }

    void SetPanelFactory(PanelFactory factory);
    std::unique_ptr<KinematicsPanel> CreatePanel() const;

    // A snapshot of every registered kind, sorted by id.
    static std::vector<KinematicsItem*> GetList();
    // The first kind with the id, or null.
    static KinematicsItem* FindById(int id);
    // The first kind whose name equals the text ignoring case, or null.
    static KinematicsItem* FindByName(const juce::String& name);

private:
    const int id;
    const juce::String name;
    const juce::String description;
    const juce::StringArray paramNames;
    std::vector<double> paramValues;
    PanelFactory panelFactory;
};

// The registration object of the kind T.
template <typename T>
class KinematicsItemStore : public KinematicsItem
{
public:
    KinematicsItemStore(int id, const char* name, const char* description,
                        std::initializer_list<const char*> paramNames = {})
        : KinematicsItem(id, name, description, ToStringArray(paramNames))
    {
    }

    std::unique_ptr<KinematicsBase> Create() const override
    {
        auto kinematics = std::make_unique<T>();
        kinematics->SetComponent(CreatePanel());
        return kinematics;
    }

private:
    static juce::StringArray ToStringArray(std::initializer_list<const char*> names)
    {
        juce::StringArray out;
        for (const char* n : names)
            out.add(n);
        return out;
    }
};
