#include "interpreter/params/NamedParams.h"

#include "interpreter/Interp.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace Interpreter {

std::string NamedParamMap::KeyOf(std::string_view name)
{
    std::string key(name.substr(0, kMaxParamNameLength));
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

double NamedParamMap::LookupSystemValue(int32_t systemId) const
{
    return owner != nullptr ? owner->utils.GetLookupParam(systemId) : 0.0;
}

NamedParam* NamedParamMap::FindRecent(std::string_view name) const
{
    // The same test as comparing KeyOf(name) with the key, without making it.
    const std::size_t length = name.size() < kMaxParamNameLength ? name.size() : kMaxParamNameLength;
    for (const RecentEntry& known : recent) {
        if (known.entry == nullptr || known.key.size() != length)
            continue;
        // Programs mostly write a name as it was first written: compared
        // as bytes first, folded only when they differ.
        if (std::memcmp(known.key.data(), name.data(), length) == 0)
            return known.entry;
        std::size_t i = 0;
        for (; i < length; ++i) {
            const char c = name[i];
            const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            if (lower != known.key[i])
                break;
        }
        if (i == length)
            return known.entry;
    }
    return nullptr;
}

void NamedParamMap::Remember(const std::string& key, NamedParam* entry)
{
    RecentEntry& slot = recent[nextRecent];
    slot.key = key;
    slot.entry = entry;
    nextRecent = (nextRecent + 1) % kRecentCount;
}

void NamedParamMap::ForgetRecent()
{
    for (RecentEntry& known : recent)
        known.entry = nullptr;
}

NamedParam* NamedParamMap::Find(std::string_view name)
{
    NamedParam* entry = FindRecent(name);
    if (entry == nullptr) {
        const auto it = entries.find(KeyOf(name));
        if (it == entries.end())
            return nullptr;
        entry = &it->second;
        Remember(it->first, entry);
    }
    if (entry->systemId > 0)
        entry->value = LookupSystemValue(entry->systemId);
    return entry;
}

double NamedParamMap::Get(std::string_view name)
{
    const NamedParam* entry = Find(name);
    return entry != nullptr ? entry->value : std::numeric_limits<double>::quiet_NaN();
}

NamedParam* NamedParamMap::Set(std::string_view name, double value, int32_t systemId, double* boundValue,
                               int32_t unitClass, bool persistent)
{
    NamedParam* known = FindRecent(name);
    bool inserted = false;
    if (known == nullptr) {
        const auto [it, added] = entries.try_emplace(KeyOf(name));
        inserted = added;
        known = &it->second;
        Remember(it->first, known);
    }
    NamedParam& entry = *known;
    if (inserted) {
        entry.systemId = systemId;
        entry.boundValue = boundValue;
        entry.unitClass = unitClass;
        entry.persistent = persistent;
        entry.value = systemId != kSystemIdPlain && systemId != kSystemIdUnknown ? LookupSystemValue(systemId)
                                                                                 : value;
    } else {
        if (entry.systemId == kSystemIdUnknown) {
            // A name loaded from the file meets its registration: the loaded
            // value goes to the system target.
            entry.systemId = systemId;
            entry.boundValue = boundValue;
            if (systemId > 0 && owner != nullptr)
                owner->utils.SetLookupParam(systemId, entry.value);
        }
        if (entry.unitClass == kUnitUnknown)
            entry.unitClass = unitClass;
    }

    if (entry.systemId == kSystemIdPlain) {
        entry.value = value;
        if (entry.boundValue != nullptr)
            *entry.boundValue = value;
    } else if (systemId == kSystemIdPlain && owner != nullptr) {
        // A plain write to a system parameter; a refused write changes nothing.
        if (owner->utils.SetLookupParam(entry.systemId, value) == 0 && entry.boundValue != nullptr)
            entry.value = *entry.boundValue;
    }
    return &entry;
}

double* NamedParamMap::RebindToOwner(double* bound, const NamedParamMap& source) const
{
    // Bound variables of system parameters are fields of the source's
    // interpreter (its modal state); a copy into another interpreter's map
    // must reach the same field of that interpreter, or a write would read
    // back the other interpreter's value. Addresses outside the source's
    // interpreter (settings fields) are shared and stay.
    if (bound == nullptr || source.owner == nullptr || owner == nullptr || source.owner == owner)
        return bound;
    const auto address = reinterpret_cast<std::uintptr_t>(bound);
    const auto begin = reinterpret_cast<std::uintptr_t>(source.owner);
    if (address < begin || address + sizeof(double) > begin + sizeof(InterpCls))
        return bound;
    return reinterpret_cast<double*>(reinterpret_cast<std::uintptr_t>(owner) + (address - begin));
}

int NamedParamMap::CopyFrom(const NamedParamMap& source)
{
    if (&source == this)
        return 0;
    int copied = 0;
    for (const auto& [name, param] : source.entries) {
        Set(name, param.value, param.systemId, RebindToOwner(param.boundValue, source), param.unitClass,
            param.persistent);
        ++copied;
    }
    return copied;
}

void NamedParamMap::Clear()
{
    // Every call and return of a sub clears a frame's locals, mostly empty
    // already; only Clear removes entries, so an empty map holds no buckets
    // worth releasing. A few buckets are kept: the parsed line's named
    // assignments are cleared after every line that assigns one, and would
    // otherwise give their buckets back and take them again each time.
    constexpr std::size_t kKeptBuckets = 16;
    if (entries.empty())
        return;
    ForgetRecent();
    entries.clear();
    if (entries.bucket_count() > kKeptBuckets)
        entries.rehash(0);
}

} // namespace Interpreter
