#pragma once
// A fresh interpreter with default settings whose motion and segment
// callbacks collect what the handlers emit, for the handler tests.
#include "interpreter/Interp.h"
#include "interpreter/record/MotionCmd.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace handlertest {

inline double Nan()
{
    return std::nan("");
}

inline AxisVector Words()
{
    AxisVector v;
    v.SetUnset();
    return v;
}

inline AxisVector XY(double x, double y)
{
    AxisVector v = Words();
    v.X = x;
    v.Y = y;
    return v;
}

struct Segment {
    int line;
    AxisVector point;
    int kind;
};

class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings = theSettings;
        Fresh();
    }

    // A new interpreter with default settings, its run begun and nothing
    // collected yet; table tests call it once per case.
    virtual void Fresh()
    {
        LoadSettings(); // no store: every default
        records.clear();
        segments.clear();
        interp = std::make_unique<Interpreter::InterpCls>();
        interp->Init(nullptr, nullptr, nullptr);
        interp->motionUser = this;
        interp->motionCallback = &HandlerTest::OnRecord;
        ASSERT_EQ(exec().Cmd_Program_Begin(), 0);
        records.clear();
    }

    void TearDown() override { theSettings = savedSettings; }

    Interpreter::LineExecCls& exec() { return interp->exec; }
    Interpreter::ModalState& modal() { return interp->runtime.modal; }
    Interpreter::RuntimeState& runtime() { return interp->runtime; }

    void CollectSegments()
    {
        interp->segmentUser = this;
        interp->segmentCallback = &HandlerTest::OnSegment;
    }

    // Releases the pending chain so that every record has arrived.
    void Flush() { ASSERT_EQ(exec().MotionCmd_FlushPending(false), 0); }

    std::vector<MotionCmd::Data> OfType(MotionCmd::Type type) const
    {
        std::vector<MotionCmd::Data> out;
        for (const auto& r : records)
            if (r.type == type)
                out.push_back(r);
        return out;
    }

    std::string Message() const { return interp->error.message; }

    static bool OnRecord(void* user, const MotionCmd::Data* record)
    {
        auto* self = static_cast<HandlerTest*>(user);
        self->records.push_back(*record);
        return !self->refuse;
    }

    static bool OnSegment(void* user, int line, const double position[kAxisCount], int kind, double)
    {
        auto* self = static_cast<HandlerTest*>(user);
        Segment s{line, {}, kind};
        for (int i = 0; i < kAxisCount; ++i)
            *s.point.AxisPtr(i) = position[i];
        self->segments.push_back(s);
        return true;
    }

    SettingsData savedSettings{};
    std::unique_ptr<Interpreter::InterpCls> interp;
    std::vector<MotionCmd::Data> records;
    std::vector<Segment> segments;
    bool refuse = false;
};

} // namespace handlertest
