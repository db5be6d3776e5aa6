/*
 * Turns interpreter state into the plain texts stored in the backup. The builders put their
 * numbers through FormatGeneral8 and end lines with '\n'; WithCrLf is applied to the finished
 * texts later, by WriteProfileBackup.
 */
#include "commands/backup/BackupTexts.h"

#include "interpreter/Interp.h"

#include <charconv>

std::string FormatGeneral8(double value)
{
    char buffer[64];
    // For example 0.5 gives "0.5" and 123456789 gives "1.2345679e+08"; to_chars adds no
    // terminating zero, so written.ptr marks the end.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 8);
    return written.ec == std::errc() ? std::string(buffer, written.ptr) : std::string();
}

std::string WithCrLf(const std::string& text)
{
    std::string out;
    // Leaves room for one added '\r' per 16 characters; text with shorter lines just makes the
    // string grow.
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // "a\nb\r\n" becomes "a\r\nb\r\n": the second '\n' already follows a '\r'.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

std::string NumberedParametersText(const Interpreter::InterpCls& interp)
{
    std::string text;
    // The upper bound is included, so numbered needs kMaxNumberedParam + 1 elements.
    for (int index = 0; index <= Interpreter::kMaxNumberedParam; ++index) {
        const double value = interp.runtime.numbered[index];
        if (value != 0.0) // NaN is not 0
            text += std::to_string(index) + "\t" + FormatGeneral8(value) + "\n";
    }
    return text;
}

std::string SystemParametersText(Interpreter::InterpCls& interp)
{
    Interpreter::NamedParamMap& map = interp.runtime.systemParams;
    std::vector<std::string> names;
    names.reserve(map.Count());
    for (const auto& entry : map.GetEntries())
        if (!entry.first.empty())
            names.push_back(entry.first);
    // Read after the walk: reading a bound value refreshes its entry.
    std::string text;
    for (const std::string& name : names)
        text += name + "\t" + FormatGeneral8(map.Get(name)) + "\n";
    return text;
}

std::string TransformationText(const Interpreter::Transformation& transformation)
{
    std::string text = ";MatrixXYZFor\n";
    for (const double value : transformation.matrix)
        text += FormatGeneral8(value) + "\n";
    text += ";MatrixXYZInv\n";
    for (const double value : transformation.inverse)
        text += FormatGeneral8(value) + "\n";
    return text;
}

std::string WarpText(const Interpreter::Transformation& transformation)
{
    // One letter per axis in index order, so kAxisCount may not exceed these nine.
    static const char kLetters[] = "XYZABCUVW";
    std::string text = ";Warp\n";
    for (const AxisVector& point : transformation.warpPoints) {
        for (int axis = 0; axis < kAxisCount; ++axis) {
            if (axis > 0)
                text += " ";
            // A char plus a std::string joins them: 1.5 on the first axis gives "X1.5".
            text += kLetters[axis] + FormatGeneral8(point.GetAxis(axis));
        }
        text += "\n";
    }
    return text;
}
