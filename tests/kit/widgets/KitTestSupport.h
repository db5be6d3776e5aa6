#pragma once
// What the widget tests share: a listener that records every report, and
// the settings the kit reads, restored after each test.
#include "kit/widgets/MyBaseComp.h"
#include "kit/support/KitSettings.h"
#include "settings/SettingsData.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kittest {

struct Report {
    std::string kind;
    MyBaseComp* sender = nullptr;
    int64_t value = 0;
    int index = -1;
    bool state = false;
    int count = 0;
    juce::String text;
};

class RecordingListener : public MyBaseComp::Listener {
public:
    std::vector<Report> reports;

    void myValue64Changed(MyBaseComp* s, int64_t v) override { Add("value64", s).value = v; }
    void myRadioButtonChanged(MyBaseComp* s, int index, bool state, int count) override
    {
        Report& r = Add("radio", s);
        r.index = index;
        r.state = state;
        r.count = count;
    }
    void myTextChanged(MyBaseComp* s, const juce::String& text) override { Add("text", s).text = text; }
    void mySliderValueChanged(MyBaseComp* s) override { Add("slider", s); }
    void myValueChanged(MyBaseComp* s, int v) override { Add("value", s).value = v; }
    void myButtonClicked(MyBaseComp* s) override { Add("button", s); }

    size_t Count(const std::string& kind) const
    {
        size_t n = 0;
        for (const Report& r : reports)
            n += r.kind == kind ? 1 : 0;
        return n;
    }

private:
    Report& Add(const char* kind, MyBaseComp* sender)
    {
        reports.emplace_back();
        reports.back().kind = kind;
        reports.back().sender = sender;
        return reports.back();
    }
};

// The settings every widget test starts from (KitSettings.h); what the test
// posted is delivered before they are put back.
class KitTest : public ::testing::Test {
protected:
    void TearDown() override { korvtest::gui::DrainMessages(); }

    korvtest::KitSettings settings;
    RecordingListener heard;
};

} // namespace kittest
