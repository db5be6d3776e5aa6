/*
 * Defines the global kinematics pointer, initially null, and the base destructor.
 */
#include "settings/kinematics/KinematicsBase.h"

KinematicsBase* theKinematics = nullptr;

KinematicsBase::~KinematicsBase() = default;
