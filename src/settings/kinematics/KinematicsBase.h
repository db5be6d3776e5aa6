#pragma once
// A kinematics converts between motor coordinates (controller counts divided
// by motorStepsPerUnit) and axis coordinates (what programs and the operator
// see). Every nine-value array is in the axis order X Y Z A B C U V W.
#include <cstdint>
#include <memory>
#include <vector>

// The settings panel of a kinematics kind. The user interface layer derives
// its panel component from this, so the kinematics themselves stay free of
// any user interface code.
class KinematicsPanel
{
public:
    virtual ~KinematicsPanel() = default;
    // Puts parameter values into the panel's editors, in parameter order.
    virtual void SetParameters(const std::vector<double>& values) = 0;
    // Reads the edited values back.
    virtual void GetParameters(std::vector<double>& values) = 0;
};

class KinematicsBase
{
public:
    KinematicsBase() = default;
    virtual ~KinematicsBase();
    KinematicsBase(const KinematicsBase&) = delete;
    KinematicsBase& operator=(const KinematicsBase&) = delete;

    // The id of the kind.
    virtual int GetIdx() const = 0;
    // Applies parameter values in the order of the kind's parameter names.
    virtual void SetParameters(const std::vector<double>& values) = 0;
    // Appends the kind's default parameter values.
    virtual void GetParameters(std::vector<double>& values) const = 0;
    // Motor to axis coordinates; false when the position has no image.
    virtual bool Forward(const double motor[9], double axis[9]) = 0;
    // Axis to motor coordinates; false when the position has no image.
    virtual bool Inverse(const double axis[9], double motor[9]) = 0;
    // A limit test whose four arguments the host gives meaning to; inside the
    // program only the exported limit function calls it.
    virtual bool Limits(std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d) = 0;

    // The settings panel made with this object, or null (no user interface).
    KinematicsPanel* GetComponent() const { return component.get(); }
    void SetComponent(std::unique_ptr<KinematicsPanel> panel) { component = std::move(panel); }

private:
    std::unique_ptr<KinematicsPanel> component;
};

// The kinematics in use; null before the main window creates it and after it
// deleted it. Readers on other threads test it for null.
extern KinematicsBase* theKinematics;
