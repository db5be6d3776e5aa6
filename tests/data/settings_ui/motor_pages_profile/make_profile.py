#!/usr/bin/env python3
# Writes Settings.settings: a profile that sets every key the motor and
# motion settings pages read, each to a value other than its default (inch
# display, the driver model 52 as primary controller, backlash on every axis).
keys = [("units", 1), ("connectionPrimaryDevice", 65536 + 52), ("motorStepWidth", 20),
        ("motorEnable", 1), ("motorEnableInvert", 1), ("motorEnableEStop", 1), ("motorEnableDynamic", 1),
        ("motorBacklashType", 2), ("simBacklashEnabled", 1),
        ("motionMaxSpeed", 50), ("motionMaxAcceleration", 254), ("motionMaxDeceleration", 127),
        ("driverCurrent", 1.25), ("driverMicrostepping", 6)]
for i in range(9):
    keys += [("motorOutputOrder%d" % i, 8 - i), ("motorOutputReverse%d" % i, i % 2),
             ("motorOutputInvert%d" % i, (i + 1) % 2), ("motorStepsPerUnit%d" % i, 200 + i),
             ("motorBacklash%d" % i, 0.01 * (i + 1)), ("motorMaxSpeed%d" % i, 50 + i),
             ("motorMaxAcceleration%d" % i, 100 + i), ("motorMaxDeceleration%d" % i, 200 + i),
             ("motorLimitNeg%d" % i, -100 - i), ("motorLimitNegAct%d" % i, 1),
             ("motorLimitPos%d" % i, 300 + i), ("motorLimitPosAct%d" % i, 1),
             ("refLimitNegPin%d" % i, 1 + i), ("refLimitPosPin%d" % i, 9 - i),
             ("motionLimitNeg%d" % i, -50 - i), ("motionLimitNegAct%d" % i, i % 2),
             ("motionLimitPos%d" % i, 250 + i), ("motionLimitPosAct%d" % i, 1),
             ("simBacklash%d" % i, 0.005)]
with open("Settings.settings", "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<Settings>\n')
    for name, value in keys:
        f.write("  <%s>%s</%s>\n" % (name, value, name))
    f.write("</Settings>\n")
