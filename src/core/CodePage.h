#pragma once
// Conversion between the framework's Unicode strings and the single-byte text
// in which program lines, file paths, parameter names and fixed-size text
// fields are held. Decoding uses Windows-1252; encoding goes through
// theCodePageEncoder (Windows-1252) except where a caller asks for
// Windows-1250. A character or byte without a counterpart becomes '_'.
#include <juce_core/juce_core.h>

#include <cstddef>

// Encodes one code point into out, which has room bytes left. Returns the
// number of bytes written, -1 when the code point has no byte in the page,
// 0 when there is no room. state is for multi-byte pages (unused here).
using CodePageEncoder = int (*)(unsigned char* state, unsigned char* out, char32_t codePoint, int room);

// Decodes the bytes at in (room bytes left) into one code point. Returns the
// number of bytes used, -1 when the byte has no code point, 0 when there is
// no input. state is for multi-byte pages (unused here).
using CodePageDecoder = int (*)(unsigned char* state, char32_t* out, const unsigned char* in, int room);

// Windows-1252 exactly as published: 0x00-0x7F and 0xA0-0xFF are themselves,
// the 27 characters of 0x80-0x9F have their bytes; everything else (the C1
// controls U+0080-U+009F included) is unmappable.
int UnicodeToCp1252(unsigned char* state, unsigned char* out, char32_t codePoint, int room);
// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D are unmappable.
int Cp1252ToUnicode(unsigned char* state, char32_t* out, const unsigned char* in, int room);
// Windows-1250 exactly as published.
int UnicodeToCp1250(unsigned char* state, unsigned char* out, char32_t codePoint, int room);

// The encoder for paths, parameter names, command text and other fields.
extern const CodePageEncoder theCodePageEncoder;

// The replacement for a character or byte without a counterpart.
inline constexpr char kUnmappable = '_';

// Decodes at most length bytes, stopping at a NUL byte, into UTF-16 units;
// out must hold length + 1 units. Returns the number of units produced; the
// terminating 0 is written only when a NUL byte ended the input. A null
// decoder means Cp1252ToUnicode.
int BytesToUnicode(char16_t* out, const char* bytes, int length, CodePageDecoder decoder);

// Encodes at most count UTF-16 units, stopping at a 0 unit, one byte per unit
// (a surrogate unit is unmappable); out must hold count + 1 bytes. Returns the
// number of bytes produced; the NUL is written, not counted, only when a 0
// unit ended the input. A null encoder means theCodePageEncoder.
int UnicodeToBytes(char* out, const char16_t* text, int count, CodePageEncoder encoder);

// Writes text into buffer as single-byte text: pure ASCII is copied, other
// text encoded; at most size - 1 bytes, always NUL-terminated (when size > 0).
// Returns the length written.
int StringToCodePage(const juce::String& text, char* buffer, int size, CodePageEncoder encoder);

template <std::size_t N>
int StringToCodePage(const juce::String& text, char (&buffer)[N], CodePageEncoder encoder = theCodePageEncoder)
{
    return StringToCodePage(text, buffer, static_cast<int>(N), encoder);
}

// Reads at most length bytes, stopping at a NUL: bytes all below 0x80 are
// taken as they are, otherwise the whole text is decoded (no limit on its
// length). A negative length or null bytes give an empty String.
juce::String StringFromCodePage(const char* bytes, int length, CodePageDecoder decoder = Cp1252ToUnicode);

// Size of the buffer of GetAnsiFilePath.
inline constexpr int kAnsiPathSize = 1040;

// Fills buffer with the path as the C library's file functions take it: an
// ASCII path as it is; otherwise, since this platform's file functions take
// UTF-8 names, the UTF-8 bytes of the path. A path that does not fit is not
// cut (a cut path could name another file): the buffer then holds an empty
// text and the result is false.
bool GetAnsiFilePath(const juce::String& path, char* buffer, int size);

inline bool GetAnsiFilePath(const juce::String& path, char (&buffer)[kAnsiPathSize])
{
    return GetAnsiFilePath(path, buffer, kAnsiPathSize);
}
