#pragma once
// The override panels' arithmetic and what the feed and spindle panels show.
namespace PanelRules {

enum class OverrideButton { Decrease, Increase, Reset };

// The slider's range and step, in percent.
inline constexpr double kOverrideMinPercent = 1.0;
inline constexpr double kOverrideMaxPercent = 250.0;

// The slider's value (percent) after a click: Decrease 10 less, Increase 10
// more (10 from the minimum), Reset 100; limited to 1..250 and rounded to
// the slider's 0.1 step.
double OverrideAfterClick(OverrideButton button, double sliderPercent);

// The slider value for a factor (1.0 = 100 %), limited and stepped as above.
double SliderPercentFor(double factor);

// The extra controls start shown unless the stored factor is 100 % when
// rounded to a whole percent.
bool OverrideControlsShownFor(double factor);

// The feed panel's value: the controller's speed per second shown per
// minute, in inches with units 1.
double FeedPanelValue(double speedPerSecond, int units);

// The spindle panel's value by displaySpindleRPM: 1 the index input's speed,
// 2 the signed measured speed, else the commanded speed.
double SpindlePanelValue(int mode, double indexRpm, double direction, double measuredRpm, double commanded);

} // namespace PanelRules
