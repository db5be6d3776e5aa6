#pragma once
// The splash screen: the logo, the product name in two colours, the
// software date and the controller's firmware date, 400 x 180, always on
// top, centred. It deletes itself once its minimum time has passed or at the
// next mouse click anywhere in the program (the framework's splash screen).
#include <juce_gui_extra/juce_gui_extra.h>

class Splash : public juce::SplashScreen {
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 180;
    static constexpr double kStartSeconds = 3.0;
    static constexpr double kAboutSeconds = 60.0;

    // Builds and shows it; the caller then calls Show with the minimum time.
    // "Splash shown" and, when it goes, "Splash closed" go to the log.
    Splash();
    ~Splash() override;
    // Starts the timer (50 ms) that removes it after seconds or a click.
    void Show(double seconds);

    void paint(juce::Graphics& g) override;

private:
    juce::Image logo;
};
