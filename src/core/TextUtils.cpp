/*
 * Compares names with ASCII case folded, through one template shared by the byte and UTF-16 forms,
 * and keeps linked lists whose nodes own their texts. Texts come from malloc and nodes from new,
 * so freeing uses free for the one and delete for the other.
 */
#include "core/TextUtils.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kPathLengthLimit = 260;

template <typename Unit>
int UpperAscii(Unit c)
{
    const int v = static_cast<int>(c);
    return v >= 'a' && v <= 'z' ? v - ('a' - 'A') : v;
}

template <typename Unit>
int CompareFolded(const Unit* a, const Unit* b, int n)
{
    // One unit is enough: at i = 0 either the difference or the shared end returns, so index 1 is
    // never read.
    static const Unit empty[1] = {0};
    if (a == nullptr)
        a = empty;
    if (b == nullptr)
        b = empty;
    for (int i = 0; i < n; ++i) {
        const int ca = UpperAscii(a[i]);
        const int cb = UpperAscii(b[i]);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}

} // namespace

int CompareNoCase(const char* a, const char* b, int n)
{
    // Read as unsigned, bytes from 0x80 up sort after ASCII rather than before it as negative
    // values.
    return CompareFolded(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b), n);
}

int CompareNoCaseW(const char16_t* a, const char16_t* b)
{
    return CompareFolded(a, b, kPathLengthLimit);
}

TextListNode* TextListAppend(TextListNode** list, char* text)
{
    if (list == nullptr)
        return nullptr;
    auto* node = new TextListNode{text, nullptr};
    // link is the pointer to fill, the list head itself when the list is empty.
    TextListNode** link = list;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = node;
    return node;
}

TextListNode* TextListAppendCopy(TextListNode** list, const char* text)
{
    if (list == nullptr || text == nullptr)
        return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text, size);
    return TextListAppend(list, copy);
}

void TextListFree(TextListNode** list)
{
    if (list == nullptr)
        return;
    TextListNode* node = *list;
    while (node != nullptr) {
        TextListNode* next = node->next;
        std::free(node->text);
        delete node;
        node = next;
    }
    *list = nullptr;
}
