#pragma once
// Fakes and helpers of the text protocol's tests: a status source with
// plain fields, a shell port that records its calls, a socket client, and
// a wait that keeps the message loop running (the test thread is the
// message thread).
#include "commands/text/TextActions.h"
#include "commands/text/TextQueries.h"
#include "platform/control/ControlSocket.h"
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace controltest {

class FakeStatus : public ControlStatusSource {
public:
    ControlStatusSample sample;
    double workOffset = 0.0; // work position = machine position - workOffset
    int lineCount = 0;
    int line = -1;
    int lineAsked = 0;

    ControlStatusSample Sample() override { return sample; }
    AxisVector ToWork(const AxisVector& machine) override
    {
        AxisVector work = machine;
        for (int axis = 0; axis < kAxisCount; ++axis)
            *work.AxisPtr(axis) -= workOffset;
        return work;
    }
    int ProgramLineCount() override { return lineCount; }
    int CurrentProgramLine() override
    {
        ++lineAsked;
        return line;
    }
};

// Records "Name(argument)" per call; the calls arrive on the message thread.
class FakeShell : public TextShellPort {
public:
    std::vector<std::string> calls;

    void SetMainWindowVisible(bool visible) override { calls.push_back(visible ? "Show()" : "Hide()"); }
    void ExecuteMdiLine(const juce::String& line) override { calls.push_back("Mdi(" + line.toStdString() + ")"); }
    void OpenOrImport(const juce::String& path) override { calls.push_back("Open(" + path.toStdString() + ")"); }
    void LoadProgramLines(const juce::String& text) override
    {
        calls.push_back("GCode(" + text.toStdString() + ")");
    }
};

using korvtest::PumpPending;
using korvtest::PumpUntil;

// A client of the control socket that keeps the message loop running while
// it waits, since the server may need the message thread for its answer.
class Client {
public:
    explicit Client(const std::string& path)
    {
        std::string error;
        connection = Platform::ConnectControlSocket(path, 2000, error);
    }

    bool Connected() const { return connection != nullptr; }
    Platform::ControlConnection& Connection() { return *connection; }

    bool Send(const std::string& bytes) { return connection->SendAll(bytes.data(), bytes.size(), 2000); }

    // Reads until at least `bytes` bytes arrived (or the safety net ran out).
    std::string ReadAtLeast(size_t bytes, int timeoutMs = 5000)
    {
        PumpUntil(
            [&] {
                Drain();
                return received.size() >= bytes || closed;
            },
            timeoutMs);
        std::string text = received.substr(0, std::min(bytes, received.size()));
        received.erase(0, text.size());
        return text;
    }

    // One line sent, its reply of the expected length read.
    std::string Ask(const std::string& line, size_t replyBytes)
    {
        Send(line + "\n");
        return ReadAtLeast(replyBytes);
    }

    // Everything received so far without waiting.
    std::string Available()
    {
        Drain();
        std::string text;
        text.swap(received);
        return text;
    }

    // Whether the connection failed (a reset) rather than ended in order.
    bool WasReset() const { return reset; }

    // Whether the server closed the connection (within the safety net).
    bool WaitClosed(int timeoutMs = 5000)
    {
        return PumpUntil(
            [&] {
                Drain();
                return closed;
            },
            timeoutMs);
    }

private:
    void Drain()
    {
        char buffer[4096];
        for (;;) {
            const long got = connection->Receive(buffer, sizeof buffer);
            if (got > 0) {
                received.append(buffer, static_cast<size_t>(got));
                continue;
            }
            if (got == 0 || got == -2)
                closed = true;
            reset = reset || got == -2;
            return;
        }
    }

    std::unique_ptr<Platform::ControlConnection> connection;
    std::string received;
    bool closed = false;
    bool reset = false;
};

} // namespace controltest
