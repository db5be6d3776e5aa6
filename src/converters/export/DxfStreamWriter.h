#pragma once
// dxflib's ASCII writer with its groups sent to an export file instead of the
// library's own file stream: the groups are buffered (the library's stream
// flushes after every real number), and a failed write is seen and reported
// by the export file. The library's number formatting is kept: dxfReal and
// dxfHex format the value and hand the text to dxfString.
#include "converters/export/ExportFile.h"

#include <dxflib/dl_writer_ascii.h>

#include <string>

class DxfStreamWriter : public DL_WriterA {
public:
    DxfStreamWriter(ExportFile& file, DL_Codes::version version);

    void dxfString(int gc, const char* value) const override;
    void dxfString(int gc, const std::string& value) const override;
    void dxfInt(int gc, int value) const override;

private:
    void WriteGroup(int gc, const char* value, std::size_t length) const;

    ExportFile& file;
};
