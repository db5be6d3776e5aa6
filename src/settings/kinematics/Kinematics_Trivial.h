#pragma once
// The identity kinematics "Trivial" (id 1): every axis is its motor.
#include "settings/kinematics/KinematicsBase.h"

class Kinematics_Trivial : public KinematicsBase
{
public:
    static constexpr int kId = 1;

    int GetIdx() const override { return kId; }
    void SetParameters(const std::vector<double>&) override {}
    void GetParameters(std::vector<double>&) const override {}
    bool Forward(const double motor[9], double axis[9]) override;
    bool Inverse(const double axis[9], double motor[9]) override;
    bool Limits(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) override { return false; }
};

// Registers the "Trivial" kind once (at static initialisation; later calls do
// nothing). The entry lives until the program ends.
void RegisterKinematicsTrivial();
