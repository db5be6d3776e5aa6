#pragma once
// Feeding Gerber text to the reader line by line through the conversion's
// own line feeder, with the comment lines collected.
#include "converters/gerber/GerberReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace gerbertest {

// A reader whose comments go into `comments`.
class ReaderHarness {
public:
    explicit ReaderHarness(double tolerance = 0.05)
        : reader([this](const std::string& c) { comments.push_back(c); }, tolerance)
    {
        reader.Reset();
    }

    // True when every line was read without error.
    bool Read(const std::string& text)
    {
        GerberLineFeeder feeder(reader);
        std::istringstream in(text);
        std::string line;
        int number = 0;
        while (std::getline(in, line))
            if (!feeder.Line(line, ++number))
                return false;
        return feeder.Finish();
    }

    const GerberObject& Object(size_t index) const { return *reader.Objects().at(index); }

    std::vector<std::string> comments;
    GerberReader reader;
};

} // namespace gerbertest
