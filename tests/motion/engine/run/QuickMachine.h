#pragma once
// Settings of a quick machine for runs on the simulated controller: the
// programs of the machine-run tests take a fraction of a second.
#include "settings/SettingsData.h"

namespace machinetest {

inline void Quick(SettingsData& s)
{
    for (int i = 0; i < 9; ++i) {
        s.motorMaxSpeed[i] = 500;
        s.motorMaxAcceleration[i] = 5000;
        s.motorMaxDeceleration[i] = 5000;
    }
    s.motionMaxSpeed = 500;
    s.motionMaxAcceleration = 5000;
    s.motionMaxDeceleration = 5000;
    s.speedTraverse = 30000;
}

} // namespace machinetest
