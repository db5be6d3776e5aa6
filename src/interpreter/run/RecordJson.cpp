#include "interpreter/run/RecordJson.h"

#include "core/AxisVector.h"
#include "core/CodePage.h"
#include "core/NumberText.h"
#include "interpreter/run/NumberTextCache.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace Interpreter {

namespace {

// The text of the nine-axis array written last, with the bits of its
// values: a move starts where the move before it ended, so the start of a
// record is mostly the array the record before it ended with.
struct AxisArrayText {
    static constexpr std::size_t kLongestKept = 256; // nine short numbers fit
    double values[kAxisCount] = {};
    std::size_t length = 0; // 0: no text kept
    char text[kLongestKept] = {};
};

// What consecutive records of a thread share.
struct RecentTexts {
    NumberTextCache numbers;
    AxisArrayText axes;
};

// utf8 as a JSON string: in quotes, with quotes, backslashes and control
// characters escaped.
std::string QuotedText(std::string_view utf8)
{
    std::string quoted;
    quoted.reserve(utf8.size() + 2);
    quoted += '"';
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (u < 0x20) {
            char escaped[8];
            const int length = std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            quoted.append(escaped, static_cast<std::size_t>(length));
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

// Builds one object in one string. A long program turns into millions of
// these: the text is put together in a buffer on the stack and goes into
// the string in a few large pieces. Keys are string literals, their lengths
// known when compiling.
class JsonObject {
public:
    // The object goes after out's text, which it keeps.
    JsonObject(RecentTexts& recentTexts, std::string& out)
        : numbers(recentTexts.numbers), lastAxes(recentTexts.axes), text(out)
    {
        Put('{');
    }

    void Close()
    {
        Put('}');
        Flush();
    }

    // Text that is already a whole member ("key":value), the first one.
    void FirstMember(std::string_view member)
    {
        empty = false;
        Put(member.data(), member.size());
    }
    template <std::size_t N>
    void Raw(const char (&key)[N], std::string_view value)
    {
        Key(key);
        Put(value.data(), value.size());
    }
    template <std::size_t N>
    void Number(const char (&key)[N], double value)
    {
        Key(key);
        AppendNumber(value);
    }
    template <std::size_t N>
    void Int(const char (&key)[N], long long value)
    {
        Key(key);
        AppendInt(value);
    }
    template <std::size_t N>
    void Array(const char (&key)[N], const double* values, int count)
    {
        Key(key);
        Put('[');
        for (int i = 0; i < count; ++i) {
            // One check of the room for the comma and the number.
            MakeRoom(kNumberTextSize + 1);
            if (i > 0)
                staged[used++] = ',';
            WriteNumber(values[i]);
        }
        Put(']');
    }
    // The nine axes X to W. The same values as the array before give the
    // same text, copied; A to W all 0.0 are written in one piece.
    template <std::size_t N>
    void AxisArray(const char (&key)[N], const double (&values)[kAxisCount])
    {
        Key(key);
        if (lastAxes.length != 0 && std::memcmp(lastAxes.values, values, sizeof values) == 0) {
            Put(lastAxes.text, lastAxes.length);
            return;
        }
        MakeRoom(AxisArrayText::kLongestKept);
        const std::size_t begin = used;
        const int flushesBefore = flushes;
        Put('[');
        constexpr int kLinearAxes = 3;
        for (int i = 0; i < kLinearAxes; ++i) {
            MakeRoom(kNumberTextSize + 1);
            if (i > 0)
                staged[used++] = ',';
            WriteNumber(values[i]);
        }
        if (AllPositiveZero(values + kLinearAxes, kAxisCount - kLinearAxes)) {
            constexpr std::string_view kOtherAxesAtZero = ",0.0,0.0,0.0,0.0,0.0,0.0";
            static_assert(kOtherAxesAtZero.size() == 4 * (kAxisCount - kLinearAxes));
            Put(kOtherAxesAtZero.data(), kOtherAxesAtZero.size());
        } else {
            for (int i = kLinearAxes; i < kAxisCount; ++i) {
                MakeRoom(kNumberTextSize + 1);
                staged[used++] = ',';
                WriteNumber(values[i]);
            }
        }
        Put(']');
        Keep(values, begin, flushesBefore);
    }
    template <std::size_t N>
    void Bytes(const char (&key)[N], const uint8_t* bytes, int count)
    {
        Key(key);
        Put('[');
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                Put(',');
            AppendInt(bytes[i]);
        }
        Put(']');
    }
    template <std::size_t N>
    void String(const char (&key)[N], std::string_view utf8)
    {
        Key(key);
        const std::string quoted = QuotedText(utf8);
        Put(quoted.data(), quoted.size());
    }

private:
    static constexpr std::size_t kStaged = 1024;

    void Flush()
    {
        text.append(staged, used);
        used = 0;
        ++flushes;
    }
    // The array text written from begin on becomes the one kept, when it
    // is still whole in the buffer and short enough.
    void Keep(const double (&values)[kAxisCount], std::size_t begin, int flushesBefore)
    {
        const std::size_t length = used - begin;
        if (flushes != flushesBefore || length > AxisArrayText::kLongestKept) {
            lastAxes.length = 0;
            return;
        }
        std::memcpy(lastAxes.values, values, sizeof values);
        std::memcpy(lastAxes.text, staged + begin, length);
        lastAxes.length = length;
    }
    // True when all count values are 0.0 with a positive sign: their bits
    // are all zero.
    static bool AllPositiveZero(const double* values, int count)
    {
        std::uint64_t any = 0;
        for (int i = 0; i < count; ++i) {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &values[i], sizeof bits);
            any |= bits;
        }
        return any == 0;
    }
    // Room for count more bytes in the buffer.
    void MakeRoom(std::size_t count)
    {
        if (count > kStaged - used)
            Flush();
    }
    void Put(char c)
    {
        MakeRoom(1);
        staged[used++] = c;
    }
    void Put(const char* bytes, std::size_t count)
    {
        if (count > kStaged) {
            Flush();
            text.append(bytes, count);
            return;
        }
        MakeRoom(count);
        std::memcpy(staged + used, bytes, count);
        used += count;
    }
    // ,"key": (no comma before the first key) in one piece.
    template <std::size_t N>
    void Key(const char (&key)[N])
    {
        constexpr std::size_t length = N - 1;
        MakeRoom(length + 4);
        if (!empty)
            staged[used++] = ',';
        empty = false;
        staged[used++] = '"';
        std::memcpy(staged + used, key, length);
        used += length;
        staged[used++] = '"';
        staged[used++] = ':';
    }
    void AppendNumber(double value)
    {
        MakeRoom(kNumberTextSize);
        WriteNumber(value);
    }
    // The text of value where the buffer has room for kNumberTextSize bytes.
    void WriteNumber(double value)
    {
        // Most axes of a move are 0: its text needs no conversion. A negative
        // zero keeps its sign, as SPrintNumber writes it.
        if (value == 0.0 && !std::signbit(value)) {
            PutUnchecked("0.0");
            return;
        }
        const int length = std::isfinite(value) ? numbers.Write(staged + used, value) : 0;
        if (length > 0)
            used += static_cast<std::size_t>(length);
        else
            PutUnchecked("null");
    }
    template <std::size_t N>
    void PutUnchecked(const char (&literal)[N])
    {
        std::memcpy(staged + used, literal, N - 1);
        used += N - 1;
    }
    void AppendInt(long long value)
    {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        Put(buffer, static_cast<std::size_t>(result.ptr - buffer));
    }

    NumberTextCache& numbers;
    AxisArrayText& lastAxes;
    char staged[kStaged];
    std::size_t used = 0;
    int flushes = 0;
    bool empty = true;
    std::string& text;
};

thread_local RecentTexts recentTexts;

// The "type" members of the record types ("type":"MoveLine"), made once:
// every record starts with one. Every value outside the table has the one
// name of an unknown type.
class TypeNames {
public:
    TypeNames() : unknown(Member(static_cast<MotionCmd::Type>(-1)))
    {
        for (int type = 0; type < kNamed; ++type)
            names[type] = Member(static_cast<MotionCmd::Type>(type));
    }
    std::string_view Get(MotionCmd::Type type) const
    {
        const int index = static_cast<int>(type);
        return index >= 0 && index < kNamed ? names[index] : unknown;
    }

private:
    static std::string Member(MotionCmd::Type type)
    {
        const std::string name = type == MotionCmd::Marker ? "Marker" : MotionCmd::Typ2Str(type).toStdString();
        return "\"type\":" + QuotedText(name);
    }
    static constexpr int kNamed = MotionCmd::Comment + 1;
    std::string names[kNamed];
    std::string unknown;
};

std::string_view TypeMember(MotionCmd::Type type)
{
    static const TypeNames names;
    return names.Get(type);
}

void AddMove(JsonObject& json, const MotionCmd::Data& record)
{
    const MotionCmd::MovePayload& m = record.move;
    json.AxisArray("start", m.start);
    json.AxisArray("end", m.end);
    json.Number("speed", m.speed);
    json.Int("speedMode", m.speedMode);
    json.Number("speedValue", m.speedValue);
    if (m.stopAtEnd != 0)
        json.Int("stopAtEnd", m.stopAtEnd);
    if (m.segmentKind != 0)
        json.Int("segmentKind", m.segmentKind);
    if (m.limitMode != 0)
        json.Int("limitMode", m.limitMode);
    if (record.signalExpected != 0)
        json.Int("signalExpected", record.signalExpected);
    if (record.type == MotionCmd::MoveArc) {
        json.Array("centre", m.center, 3);
        json.Number("radius", m.radius);
        json.Number("angle", m.angle);
        json.Int("plane", m.plane);
    }
}

void AddDataIO(JsonObject& json, const MotionCmd::DataIOPayload& io)
{
    json.Int("channel", io.channel);
    json.Int("address", io.address);
    json.Int("count", io.count);
    json.Bytes("bytes", io.bytes, io.ByteCount());
    json.Int("param", io.param);
    json.Int("reply", io.reply);
}

void AddPayload(JsonObject& json, const MotionCmd::Data& r)
{
    using namespace MotionCmd;
    switch (r.type) {
    case MoveTraverse:
    case MoveLine:
    case MoveArc: AddMove(json, r); break;
    case Begin:
        json.AxisArray("position", r.begin.position);
        json.AxisArray("backlash", r.begin.backlashState);
        json.Int("value", r.begin.beginValue);
        break;
    case Probe:
        json.Int("kind", r.probe.probeKind);
        json.Int("input", r.probe.probeInput);
        break;
    case Delay:
        json.Number("seconds", r.delay.seconds);
        json.Int("wait", r.delay.wait);
        break;
    case SetPosition:
        json.Int("mask", r.setPosition.axisMask);
        json.AxisArray("position", r.setPosition.position);
        break;
    case Pause: json.Int("optional", r.pause.optional); break;
    case Spindle:
        json.Int("state", r.spindle.state);
        json.Number("rpm", r.spindle.rpm);
        json.Int("immediate", r.spindle.immediate);
        break;
    case SpindleCmd:
        json.Int("code", r.spindleCmd.code);
        json.Int("immediate", r.spindleCmd.immediate);
        break;
    case CoolantMist:
    case CoolantFlood:
        json.Int("on", r.coolant.on);
        json.Int("immediate", r.coolant.immediate);
        break;
    case Output:
        json.Int("pin", r.output.pin);
        json.Int("value", r.output.value);
        json.Int("immediate", r.output.immediate);
        break;
    case OutputPWM:
        json.Int("pin", r.outputPWM.pin);
        json.Number("frequency", r.outputPWM.value);
        json.Number("duty", r.outputPWM.value2);
        json.Int("immediate", r.outputPWM.immediate);
        break;
    case ExtOut:
    case TXOut:
    case I2C:
    case Input:
    case ExtIn:
    case Aux:
    case WaitInput: AddDataIO(json, r.io); break;
    case THC: json.Int("on", r.thc.on); break;
    case MotionMode:
        json.Int("blend", r.motionMode.blend);
        json.Number("tolerance", r.motionMode.tolerance);
        break;
    case Comment: {
        json.Int("kind", r.comment.commentKind);
        const std::string bytes = r.comment.Text();
        json.String("text", StringFromCodePage(bytes.c_str(), static_cast<int>(bytes.size())).toStdString());
        break;
    }
    default: break;
    }
}

} // namespace

std::string JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    char buffer[kNumberTextSize];
    if (SPrintNumber(buffer, value) <= 0)
        return "null";
    return buffer;
}

void WriteRecordJson(const MotionCmd::Data& record, std::string& out)
{
    out.clear();
    AppendRecordJson(record, out);
}

void AppendRecordJson(const MotionCmd::Data& record, std::string& out)
{
    JsonObject json(recentTexts, out);
    json.FirstMember(TypeMember(record.type));
    if (record.line >= 0)
        json.Int("line", static_cast<long long>(record.line) + 1);
    else
        json.Raw("line", "null");
    AddPayload(json, record);
    json.Close();
}

std::string RecordToJson(const MotionCmd::Data& record)
{
    std::string text;
    WriteRecordJson(record, text);
    return text;
}

} // namespace Interpreter
