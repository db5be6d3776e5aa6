#pragma once
// Name comparison without regard to ASCII case, and the singly linked list of
// owned texts that holds the interpreter's include paths.

// Compares at most n bytes, folding only a-z to upper case: 0 when equal over
// n characters or when both end together before that, otherwise the
// upper-cased byte of a minus that of b at the first difference (so a
// shorter a is less). n <= 0 answers 0; a null text reads as empty.
int CompareNoCase(const char* a, const char* b, int n);

// The same for UTF-16 texts over at most 260 units (the path length limit).
int CompareNoCaseW(const char16_t* a, const char16_t* b);

// One node of a text list; the list is the pointer to its first node, null
// when empty. The node owns text, which was allocated with malloc (the spline
// reader keeps its control points in such nodes too).
struct TextListNode {
    char* text;
    TextListNode* next;
};

// Appends a node that takes ownership of text (malloc'ed) and returns it.
TextListNode* TextListAppend(TextListNode** list, char* text);
// Appends a malloc'ed copy of text.
TextListNode* TextListAppendCopy(TextListNode** list, const char* text);
// Frees every node and its text and sets the list to empty.
void TextListFree(TextListNode** list);
