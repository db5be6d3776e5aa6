#pragma once
// A heap-owned, NUL-terminated single-byte text with its length: names of call
// frames and O-words, comments and script text of a parsed line.
#include <cstdarg>
#include <cstddef>

namespace Interpreter {

// Copies text into a fixed buffer of size bytes: at most size - 1 bytes and
// always terminated (when size > 0); the rest of the buffer is zero-filled.
// A null text gives an empty buffer. Returns the number of bytes copied.
std::size_t CopyBounded(char* buffer, std::size_t size, const char* text);
template <std::size_t N>
std::size_t CopyBounded(char (&buffer)[N], const char* text)
{
    return CopyBounded(buffer, N, text);
}

class OwnedString {
public:
    OwnedString() = default;
    ~OwnedString() { Free(); }
    OwnedString(const OwnedString&) = delete;
    OwnedString& operator=(const OwnedString&) = delete;

    // Copies exactly other's length characters and a terminator; an empty
    // other leaves this empty.
    void Assign(const OwnedString& other);
    // Copies length bytes of bytes (which need not be terminated; they may
    // lie inside this string's own text). The buffer is reused when it is
    // large enough.
    void Assign(const char* bytes, int length);
    // Copies a NUL-terminated text; null empties.
    void Assign(const char* text);

    // Formats into a fresh buffer of initialLength + 1 bytes; when the
    // formatted text is longer or shorter the buffer is resized to the
    // formatted length and holds the whole text. A null format (or a
    // formatting failure) leaves the string empty.
    void Format(int initialLength, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    void FormatV(int initialLength, const char* format, va_list args);

    // Releases the buffer; length 0.
    void Free();
    // Empties the text but keeps the buffer for the next Assign: names and
    // texts that change on every line do not allocate each time. Inline:
    // every line clears several.
    void Clear()
    {
        if (text != nullptr)
            text[0] = '\0';
        length = 0;
    }

    bool IsEmpty() const { return length == 0; }
    // The text, or "" when there is none; never null.
    const char* CStr() const { return text != nullptr ? text : ""; }

    char* text = nullptr; // owned and terminated; null when no buffer is held
    int length = 0;

private:
    int capacity = 0; // bytes of the buffer text points to
};

} // namespace Interpreter
