/*
 * Copies and formats byte text into buffers that an OwnedString allocates with malloc and gives
 * back with free. The Assign overloads end in the one taking bytes and a count, while Format
 * passes its arguments to FormatV. Between calls, a held buffer is terminated at length, and
 * capacity counts its bytes including the terminator.
 */
#include "interpreter/OwnedString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Interpreter {

std::size_t CopyBounded(char* buffer, std::size_t size, const char* text)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::size_t length = 0;
    if (text != nullptr) {
        // One byte stays reserved for the terminator: with size 4, "G100" is cut to "G10" and 3 is
        // returned.
        while (length < size - 1 && text[length] != '\0')
            ++length;
        std::memcpy(buffer, text, length);
    }
    std::memset(buffer + length, 0, size - length);
    return length;
}

void OwnedString::Free()
{
    std::free(text);
    text = nullptr;
    length = 0;
    capacity = 0;
}

void OwnedString::Assign(const char* bytes, int count)
{
    if (bytes == text && bytes != nullptr)
        return;
    if (bytes == nullptr || count <= 0) {
        Clear();
        return;
    }
    const std::size_t needed = static_cast<std::size_t>(count) + 1;
    if (needed > static_cast<std::size_t>(capacity)) {
        char* const buffer = static_cast<char*>(std::malloc(needed));
        if (buffer == nullptr) {
            Free();
            return;
        }
        // The old buffer is released only after this copy, because bytes may point into it.
        std::memcpy(buffer, bytes, static_cast<std::size_t>(count));
        Free();
        text = buffer;
        capacity = static_cast<int>(needed);
    } else {
        // Source and target may overlap when bytes lies inside text, which memcpy does not allow.
        std::memmove(text, bytes, static_cast<std::size_t>(count));
    }
    text[count] = '\0';
    length = count;
}

void OwnedString::Assign(const OwnedString& other)
{
    if (&other == this)
        return;
    Assign(other.text, other.length);
}

void OwnedString::Assign(const char* value)
{
    Assign(value, value != nullptr ? static_cast<int>(std::strlen(value)) : 0);
}

void OwnedString::Format(int initialLength, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(initialLength, format, args);
    va_end(args);
}

void OwnedString::FormatV(int initialLength, const char* format, va_list args)
{
    // The old text goes first, so no argument may point into this string.
    Free();
    if (format == nullptr)
        return;
    if (initialLength < 0)
        initialLength = 0;
    size_t bufferSize = static_cast<size_t>(initialLength) + 1;
    char* buffer = static_cast<char*>(std::malloc(bufferSize));
    if (buffer == nullptr)
        return;
    // vsnprintf uses up the list it is given, so each pass works on its own copy.
    va_list first;
    va_copy(first, args);
    const int needed = std::vsnprintf(buffer, bufferSize, format, first);
    va_end(first);
    if (needed <= 0) {
        std::free(buffer);
        return;
    }
    if (static_cast<size_t>(needed) + 1 != bufferSize) {
        // Resize to the formatted length; a longer text is formatted again
        // into the larger buffer so that nothing is cut.
        const size_t wanted = static_cast<size_t>(needed) + 1;
        char* resized = static_cast<char*>(std::realloc(buffer, wanted));
        if (resized == nullptr) {
            std::free(buffer);
            return;
        }
        buffer = resized;
        // With initialLength 4 and a result of "hello", needed is 5 and wanted 6 exceeds
        // bufferSize 5, so the first pass was cut.
        if (wanted > bufferSize) {
            va_list second;
            va_copy(second, args);
            std::vsnprintf(buffer, wanted, format, second);
            va_end(second);
        }
        buffer[needed] = '\0';
    }
    text = buffer;
    length = needed;
    capacity = needed + 1;
}

} // namespace Interpreter
