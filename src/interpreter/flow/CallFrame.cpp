/*
 * Gives call frames and O-word records their empty state and keeps the records in a singly linked
 * list that owns them. A look-up moves the found record to the head, so the blocks in use are
 * found quickly. Records leave the list singly by address or together by nesting level; a pointer
 * to one is good until then.
 */
#include "interpreter/flow/CallFrame.h"

#include "core/TextUtils.h"

#include <cstring>

namespace Interpreter {

CallFrame::CallFrame()
    : lineCounter(0), text(nullptr), modalSaved(false), autoRestore(false), blockDepthAtCall(0)
{
    savedModal.Init();
}

void CallFrame::Clear()
{
    name.Clear();
    lineCounter = 0;
    text = nullptr;
    savedParams.Clear();
    locals.Clear();
    savedModal.Init();
    modalSaved = false;
    autoRestore = false;
    blockDepthAtCall = 0;
}

SubCls::SubCls()
    : startLine(0), kind(kSubNone), level(0), fromFile(false), count(0), done(false),
      continued(false), remaining(0.0), seekLine(0), onReturn(nullptr), interp(nullptr), callLine(-1)
{
    std::memset(name, 0, sizeof name);
}

SubCls::~SubCls() = default;

SubCls* SubList::Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    auto before = records.before_begin();
    for (auto it = records.begin(); it != records.end(); before = it, ++it) {
        // Over the stored length, so that a name longer than the record's
        // buffer still finds the record it was cut into.
        if (CompareNoCase((*it)->name, name, kOWordNameSize - 1) == 0) {
            // Only the list node is relinked, so pointers to the records stay valid. The node in
            // front is needed because a forward list can only move what follows a given position.
            if (it != records.begin())
                records.splice_after(records.before_begin(), records, before);
            return records.front().get();
        }
    }
    return nullptr;
}

SubCls* SubList::FindOrAdd(const char* name, int startLine, int kind, int level)
{
    SubCls* record = Find(name);
    if (record == nullptr) {
        records.push_front(std::make_unique<SubCls>());
        record = records.front().get();
        CopyBounded(record->name, name);
    }
    // The text is left as it is: callers that give a sub its own text clear it themselves.
    record->startLine = startLine;
    record->kind = kind;
    record->level = level;
    record->fromFile = false;
    record->count = 0;
    record->done = false;
    record->continued = false;
    record->remaining = 0;
    record->seekLine = 0;
    record->onReturn = nullptr;
    record->interp = nullptr;
    record->savedLine.Reset();
    record->callLine = -1;
    return record;
}

void SubList::Remove(SubCls* record)
{
    records.remove_if([record](const std::unique_ptr<SubCls>& r) { return r.get() == record; });
}

int SubList::RemoveFromLevel(int level)
{
    int removed = 0;
    records.remove_if([level, &removed](const std::unique_ptr<SubCls>& r) {
        // Subs carry level -1, so closing blocks by a level of 0 or more leaves them registered.
        if (r->level < level)
            return false;
        ++removed;
        return true;
    });
    return removed;
}

} // namespace Interpreter
