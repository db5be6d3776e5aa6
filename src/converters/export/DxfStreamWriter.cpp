#include "converters/export/DxfStreamWriter.h"

#include <cstdio>
#include <cstring>

// The base's own file stream is given no name and stays closed.
DxfStreamWriter::DxfStreamWriter(ExportFile& exportFile, DL_Codes::version version)
    : DL_WriterA("", version), file(exportFile)
{
}

// A group: its code right-aligned in three columns, a line end, the value,
// a line end.
void DxfStreamWriter::WriteGroup(int gc, const char* value, std::size_t length) const
{
    char code[16];
    const int codeLength = std::snprintf(code, sizeof code, "%3d\n", gc);
    file.Write(code, static_cast<std::size_t>(codeLength));
    file.Write(value, length);
    file.Write("\n", 1);
}

void DxfStreamWriter::dxfString(int gc, const char* value) const
{
    if (value == nullptr)
        value = "";
    WriteGroup(gc, value, std::strlen(value));
}

void DxfStreamWriter::dxfString(int gc, const std::string& value) const
{
    WriteGroup(gc, value.data(), value.size());
}

void DxfStreamWriter::dxfInt(int gc, int value) const
{
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d", value);
    WriteGroup(gc, text, static_cast<std::size_t>(length));
}
