#pragma once
// A numeric field's range as MySliderBase::SetRange takes it, with the
// default the field offers, in the unit the field shows.
struct SettingsFieldRange {
    double min;
    double max;
    double interval;
    double step;
    double span;
    double defaultValue;
};
