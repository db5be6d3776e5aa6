#pragma once
// Feeding Gerber text to the reader through the conversion's own block
// feeder, with the comment lines collected.
#include "converters/gerber/GerberReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gerbertest {

// A reader whose comments go into `comments`.
class ReaderHarness {
public:
    explicit ReaderHarness(double tolerance = 0.05)
        : reader([this](const std::string& c) { comments.push_back(c); }, tolerance,
                 [this](const std::string& m) { leftOut.push_back(m); })
    {
        reader.Reset();
    }

    // True when the whole text was read without error.
    bool Read(const std::string& text)
    {
        GerberBlockFeeder feeder(reader);
        return feeder.Feed(text) && feeder.Finish();
    }

    const GerberObject& Object(size_t index) const { return *reader.Objects().at(index); }

    std::vector<std::string> comments;
    std::vector<std::string> leftOut;
    GerberReader reader;
};

} // namespace gerbertest
