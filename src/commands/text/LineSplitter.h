#pragma once
// Cuts the byte stream of one control connection into lines at '\n'. Bytes
// are buffered until their line end arrives, so a line written in pieces is
// one line and lines written together are each their own; the bytes after
// the last '\n' (a half line) wait for the rest and are lost when the
// connection ends. A line longer than kMaxLineBytes (line end not counted)
// is dropped whole: the splitter reports it once, when it grows past the
// limit, and discards everything up to and including its line end.
#include <cstddef>
#include <functional>
#include <string>

class LineSplitter {
public:
    static constexpr size_t kMaxLineBytes = 1023;

    // A complete line without its '\n' (it may hold any bytes but '\n').
    using LineFn = std::function<void(const std::string& line)>;
    // A line that grew past the limit (called once per such line).
    using TooLongFn = std::function<void()>;

    void Feed(const char* data, size_t length, const LineFn& onLine, const TooLongFn& onTooLong);

    // Bytes of an unfinished line held for now.
    size_t Pending() const { return pending.size(); }
    bool IsDiscarding() const { return discarding; }

private:
    std::string pending;
    bool discarding = false;
};
