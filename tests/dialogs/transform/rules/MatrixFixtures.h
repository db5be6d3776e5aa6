/*
 * Reads expected results from two text files, one of named matrices and one of point fits, so that
 * tests can compare computed values with them. Both readers find their file through FixtureFile
 * and return a new container, so they share no state and can be called in any order. The matrix
 * file is read line by line and the fit file word by word. In both, text after a leading # is
 * skipped.
 */
#pragma once
// The numpy reference data of tests/data/dialogs/transform (made by
// make_fixtures.py there).
#include "dialogs/transform/rules/PointFiles.h"
#include "interpreter/exec/Transformation.h"
#include "support/TestSupport.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace dialogtest {

inline juce::File FixtureFile(const char* name)
{
    return korvtest::dataDir().getChildFile("dialogs/transform").getChildFile(name);
}

inline std::map<std::string, Matrix4> ReadMatrices()
{
    std::map<std::string, Matrix4> matrices;
    std::istringstream in(korvtest::readFile(FixtureFile("matrices.txt")));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string name;
        words >> name;
        // A line is a name and then the matrix values in the order in which Matrix4 stores them. A
        // name that comes twice keeps the later matrix.
        Matrix4 m{};
        for (double& v : m)
            words >> v;
        matrices[name] = m;
    }
    return matrices;
}

struct FitFixture {
    std::vector<PointFiles::PointPair> pairs;
    double coefficients[6] = {0, 0, 0, 0, 0, 0};
};

// An entry is the word "fit", a count, that many pairs of four numbers, one more word and six
// coefficients. The count decides where the pairs end, so line breaks inside an entry do not
// matter.
inline std::vector<FitFixture> ReadFits()
{
    std::vector<FitFixture> fits;
    std::istringstream in(korvtest::readFile(FixtureFile("fits.txt")));
    std::string word;
    while (in >> word) {
        // Takes the rest of the line away, so that a word such as "fit" inside a comment does not
        // start an entry.
        if (word[0] == '#') {
            std::string rest;
            std::getline(in, rest);
        } else if (word == "fit") {
            int n = 0;
            in >> n;
            FitFixture fit;
            for (int i = 0; i < n; ++i) {
                PointFiles::PointPair p;
                in >> p.sourceX >> p.sourceY >> p.destinationX >> p.destinationY;
                fit.pairs.push_back(p);
            }
            in >> word; // "coef"
            for (double& c : fit.coefficients)
                in >> c;
            fits.push_back(fit);
        }
    }
    return fits;
}

} // namespace dialogtest
