#pragma once
// Named parameters: maps of NamedParam records keyed by name, compared
// without regard to case ("_X" and "_x" are one parameter). Every interpreter
// has a system map for the names that begin with '_' (bound to the
// interpreter, so that system ids read and write its state) and every call
// frame a local map for the other names.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Interpreter {

class InterpCls;

// Longest name that takes part in a look-up; longer names are cut, as the
// 512-byte name buffers of the reader and the expression bridge do.
inline constexpr std::size_t kMaxParamNameLength = 511;

// Unit classes: what a value measures. Stored values are always millimetres
// and degrees; readers in inch mode convert by the class.
enum UnitClass : int32_t {
    kUnitUnknown = -1,
    kUnitPlain = 0,          // number, code or flag
    kUnitLength = 1,         // mm; read in inch mode divided by 25.4
    kUnitAngle = 2,          // degrees
    kUnitStepsPerLength = 3, // steps per mm; read in inch mode multiplied by 25.4
    kUnitStepsPerAngle = 4,  // steps per degree
    kUnitSurfaceSpeed = 5,   // S of G96
};

// System ids: -1 not known yet (loaded from "Parameters.txt" before the
// system names were registered), 0 a plain value, above 0 a system parameter.
inline constexpr int32_t kSystemIdUnknown = -1;
inline constexpr int32_t kSystemIdPlain = 0;

struct NamedParam {
    double value;        // the stored value; for a system id the value last read or written
    int32_t systemId;    // see kSystemIdUnknown, kSystemIdPlain
    double* boundValue;  // variable holding a bound system parameter's value, or null
    int32_t unitClass;   // UnitClass, -1 not known yet
    bool persistent;     // saved to "Parameters.txt"
};

class NamedParamMap {
public:
    using Entries = std::unordered_map<std::string, NamedParam>;

    // Empty map; without an owner system ids read as 0.
    NamedParamMap() = default;
    explicit NamedParamMap(InterpCls* ownerInterp) : owner(ownerInterp) {}
    NamedParamMap(const NamedParamMap&) = delete;
    NamedParamMap& operator=(const NamedParamMap&) = delete;

    // The entry of the name, or null. An entry with a system id first takes
    // the id's current value from the owner (0 without an owner).
    NamedParam* Find(std::string_view name);
    // NaN for a name that is not in the map; otherwise the value, refreshed
    // as by Find.
    double Get(std::string_view name);

    // Adds or updates an entry: a new entry gets every field from the
    // arguments (its value the system value of the id, when the id is neither
    // 0 nor -1); an entry of unknown id takes the id and bound variable (a
    // system id then receives the entry's value); a plain entry stores the
    // value (and its bound variable too); a plain write (systemId 0) to a
    // system parameter goes to the owner. The persistent flag of an existing
    // entry never changes. Returns the entry.
    NamedParam* Set(std::string_view name, double value, int32_t systemId = kSystemIdPlain,
                    double* boundValue = nullptr, int32_t unitClass = kUnitPlain, bool persistent = false);

    // Set for every entry of source with all of its fields; own entries that
    // are not in source stay. A bound variable inside the source's owner is
    // rebound to the same field of this map's owner. Returns the number copied.
    int CopyFrom(const NamedParamMap& source);

    // Removes every entry.
    void Clear();

    std::size_t Count() const { return entries.size(); }
    // The entries by lower-cased name, for walks over the map (registration,
    // saving, panels). The order is not defined.
    Entries& GetEntries()
    {
        ForgetRecent(); // the caller may remove entries
        return entries;
    }
    const Entries& GetEntries() const { return entries; }

    // The key of a name: lower case (A-Z only), cut to kMaxParamNameLength.
    static std::string KeyOf(std::string_view name);

    InterpCls* owner = nullptr;

private:
    double LookupSystemValue(int32_t systemId) const;
    double* RebindToOwner(double* bound, const NamedParamMap& source) const;

    // The entries found last, by their keys: a loop reads and writes the
    // same few names again and again. An entry stays where it is in the map
    // until it is removed, and only Clear removes entries.
    struct RecentEntry {
        std::string key;
        NamedParam* entry = nullptr;
    };
    static constexpr int kRecentCount = 4;
    NamedParam* FindRecent(std::string_view name) const;
    void Remember(const std::string& key, NamedParam* entry);
    void ForgetRecent();

    Entries entries;
    RecentEntry recent[kRecentCount];
    int nextRecent = 0;
};

} // namespace Interpreter
