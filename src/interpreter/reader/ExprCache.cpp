#include "interpreter/reader/ExprCache.h"

#include <cstdint>
#include <cstring>

namespace Interpreter {

namespace {

// Characters of an expression that go into its key: enough to tell apart
// the expressions of one loop body.
constexpr int kKeyCharacters = 32;

} // namespace

void ExprTrace::Add(ExprStep::Kind kind, int32_t code, double value, int32_t count)
{
    switch (kind) {
    case ExprStep::kConstant:
    case ExprStep::kNumbered:
    case ExprStep::kNamed: ++depth; break;
    case ExprStep::kBinary: --depth; break;
    case ExprStep::kFunction: depth += 1 - count; break;
    case ExprStep::kNegate:
    case ExprStep::kCheckFinite: break;
    }
    if (depth > kMaxDepth || depth < 0)
        usable = false;
    if (usable)
        steps.push_back({kind, code, count, value});
}

void ExprTrace::AddNamed(std::string_view name)
{
    names.emplace_back(name);
    Add(ExprStep::kNamed, static_cast<int32_t>(names.size() - 1));
}

uint64_t ExprCache::KeyAt(const char* text, int pos, int lineSize, int nesting)
{
    // A polynomial of the first characters, the position and the depth,
    // mixed at the end so that the slot index takes all of them.
    uint64_t key = static_cast<uint64_t>(pos) * 1024u + static_cast<uint64_t>(nesting);
    const int end = pos + kKeyCharacters < lineSize ? pos + kKeyCharacters : lineSize;
    for (int p = pos; p < end && text[p] != '\0'; ++p)
        key = key * 131u + static_cast<unsigned char>(text[p]);
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return key;
}

uint64_t ExprCache::KeyOfSource(const void* source, int line, int pos, int nesting)
{
    uint64_t key = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(source));
    key = key * 31u + static_cast<uint64_t>(static_cast<uint32_t>(line));
    key = key * 1024u + static_cast<uint64_t>(pos) * 128u + static_cast<uint64_t>(nesting);
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return key;
}

ExprCache::Slot& ExprCache::SlotOf(uint64_t key)
{
    if (!slots)
        slots = std::make_unique<Slot[]>(kSlots);
    return slots[key % kSlots];
}

const ExprRecord* ExprCache::Find(uint64_t key, const char* text, int pos, int nesting) const
{
    if (!slots)
        return nullptr;
    const Slot& slot = slots[key % kSlots];
    if (!slot.recorded)
        return nullptr;
    const ExprRecord& record = slot.record;
    if (record.key != key || record.pos != pos || record.nesting != nesting)
        return nullptr;
    // The recorded text holds no NUL: the comparison stops at the line's end.
    if (std::strncmp(text + pos, record.text.data(), record.text.size()) != 0)
        return nullptr;
    return &record;
}

bool ExprCache::MetBefore(uint64_t key)
{
    Slot& slot = SlotOf(key);
    if (slot.candidate == key)
        return true;
    slot.candidate = key;
    return false;
}

void ExprCache::Store(uint64_t key, const char* text, int pos, int length, int nesting, ExprTrace&& trace)
{
    Slot& slot = SlotOf(key);
    slot.recorded = true;
    slot.record.key = key;
    slot.record.pos = pos;
    slot.record.nesting = nesting;
    slot.record.text.assign(text + pos, static_cast<std::size_t>(length));
    slot.record.trace = std::move(trace);
}

} // namespace Interpreter
