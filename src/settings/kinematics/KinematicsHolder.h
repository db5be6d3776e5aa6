#pragma once
// Shared use of the current kinematics across threads. The status decoders,
// the interpolators and host threads convert positions while the message
// thread may swap the kinematics for a new one (settings applied), so a
// thread other than the message thread never calls through theKinematics:
// it acquires a reference for the duration of its calls. A replaced object
// is deleted on the message thread once no reference to it is left (it may
// own a settings panel, which belongs to that thread).
#include "settings/kinematics/KinematicsBase.h"

#include <memory>

using KinematicsRef = std::shared_ptr<KinematicsBase>;

// The current kinematics, or null; callable from any thread.
KinematicsRef AcquireKinematics();

// Message thread: makes the object current (null: none) and sets
// theKinematics; the previous one is retired and deleted by
// CollectRetiredKinematics once no thread uses it any more.
void InstallKinematics(std::unique_ptr<KinematicsBase> kinematics);

// Message thread: deletes the retired objects nobody uses any more; true
// when none is left retired.
bool CollectRetiredKinematics();
