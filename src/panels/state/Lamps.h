#pragma once
// Lamps and the I/O rows of the state tabs: each row shows one status word
// of theMachineState as numbered lamps (read without a lock, once a tick).
#include "panels/base/PanelBase.h"

#include <memory>
#include <vector>

inline constexpr uint32_t lampOnColour = 0xFF00FF7Fu;
inline constexpr uint32_t lampOffColour = 0xFFB22222u;
inline constexpr uint32_t lampPwmColour = 0xFF1E90FFu;

class MachineState;

class Comp_LED : public juce::Component {
public:
    Comp_LED();
    void SetColour(juce::Colour c);
    void SetText(const juce::String& t);
    juce::Colour GetColour() const { return colour; }
    float GetFontHeight() const { return font.getHeight(); }
    void paint(juce::Graphics& g) override;

private:
    juce::Colour colour{0xFF555555u};
    juce::String text;
    juce::Font font;
};

class Comp_LEDBar : public juce::Component {
public:
    Comp_LEDBar();
    void Set(juce::Colour background, juce::Colour fill, float level);
    void SetText(const juce::String& t) { text = t; }
    float GetLevel() const { return level; }
    void paint(juce::Graphics& g) override;

private:
    juce::Colour background{0xFF555555u}, fill{0xFF555555u};
    float level = 0.0f;
    juce::String text;
    juce::Font font;
};

class Comp_LEDArr : public juce::Component {
public:
    explicit Comp_LEDArr(int count);
    void resized() override;
    Comp_LED& Lamp(int i) { return *lamps[static_cast<size_t>(i)]; }
    int Count() const { return static_cast<int>(lamps.size()); }

    int lampsPerRow = 0;
    int lampsShown;
    int rowWidth = 20;

private:
    std::vector<std::unique_ptr<Comp_LED>> lamps;
};

// The kinds of I/O row, in the order the I/O page stacks them.
enum class IoRowKind { Output, Input, Limit, Jog, Ctrl, Aux, ExtIn1, ExtIn2, ExtOut1, ExtOut2 };

class Comp_ValueIO : public Comp_Base {
public:
    explicit Comp_ValueIO(IoRowKind kind);
    int GetPreferredHeight() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void refresh() override;
    void UpdateTexts() override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    virtual void SetTextColour(juce::Colour colour);

    // What a tick shows, for a given machine (null: none).
    void ShowMachine(const MachineState* machine);

    IoRowKind kind;
    Comp_LEDArr lamps;
    juce::Label caption;
    // The aux row's lamps and bars; the jog row's "POT" bar.
    Comp_LED auxError, aux1, aux3;
    Comp_LEDBar aux2, aux4, pot;

private:
    juce::Colour textColour;
    bool followsThemeText = true;
};
