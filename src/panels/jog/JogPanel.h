#pragma once
// The jog block (a column of four buttons per axis, or a cross for X with Y
// and U with V) and the jog panel that shows and takes the jog speed.
// Pressing a continuous button jogs until it is released; the keep-alive
// timer refreshes the engine's dead-man stamp while only the left mouse
// button is held. A step button asks the engine for one step; the engine
// owns the step latch and refuses a new step while one runs.
#include "panels/base/PanelBase.h"

#include <array>
#include <memory>

// What the block asks of the motion engine (theMotionEngine in the program).
class JogEngine {
public:
    virtual ~JogEngine() = default;
    virtual bool StartJog(int dirBits, double speed) = 0;
    virtual bool StartJogStep(int dirBits, double step, double speed) = 0;
    virtual int GetJogDir() = 0;
    virtual void KeepJogAlive() = 0;
};
// The engine of the program; null without one.
JogEngine* TheJogEngine();

// Its images at their own size (not scaled to the button) on a button face
// in the colour set's button colour.
class Comp_JogDrawableButton : public juce::DrawableButton {
public:
    Comp_JogDrawableButton();
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    void SetJogImages(const juce::Path& icon, int width, int height, int offsetX, int offsetY, float scale,
                      float rotation);
    int dirMask = 0;
    bool isStep = false;
};

class Comp_JogButton : public juce::Component {
public:
    virtual void Init(int axisIndex, juce::Button::Listener* listener) = 0;
    virtual void SetUnit(int u) { unit = u; }
    virtual int GetPreferredWidth() = 0;
    int unit = 0, axis = -1, order = -1;
    std::vector<Comp_JogDrawableButton*> Buttons();

protected:
    std::vector<std::unique_ptr<Comp_JogDrawableButton>> buttons;
    std::vector<std::unique_ptr<juce::Label>> labels;
};

class Comp_JogButtonV : public Comp_JogButton {
public:
    void Init(int axisIndex, juce::Button::Listener* listener) override;
    int GetPreferredWidth() override { return unit; }
    void resized() override;
};

class Comp_JogButtonXY : public Comp_JogButton {
public:
    void Init(int axisIndex, juce::Button::Listener* listener) override;
    int GetPreferredWidth() override { return 3 * unit + 6; }
    void resized() override;
};

class Comp_Jog : public juce::Component,
                 public juce::ChangeBroadcaster,
                 public juce::Button::Listener,
                 private juce::Timer {
public:
    explicit Comp_Jog(JogEngine* engine = TheJogEngine());
    ~Comp_Jog() override;
    void CreateButtons();
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button* button) override;
    bool IsKeepAliveRunning() const { return isTimerRunning(); }
    // The keep-alive tick, with the mouse buttons as read from the system.
    void KeepAlive(bool leftOnly);

    std::array<std::unique_ptr<Comp_JogButton>, 9> axisControls;
    bool crossXY = false, crossUV = false;

private:
    void timerCallback() override;
    JogEngine* engine;
};

class Comp_JogPanel : public Comp_BasePanel, public Comp_BasePanel::PanelListener, public juce::ChangeListener {
public:
    explicit Comp_JogPanel(JogEngine* engine = TheJogEngine());
    void refresh() override;
    void panelTitleClicked(Comp_BasePanel* panel, juce::Button* button) override;
    void panelMouseDoubleClick(Comp_BasePanel* panel, const juce::MouseEvent& e) override;
    void ShowJogSpeedEditor(double value);
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    // The editor's result applied: true when the speed command ran.
    bool ApplyEditorText(const juce::String& text, int commandId);

private:
    JogEngine* engine;
};
