#include "interpreter/run/RecordJson.h"

#include "core/AxisVector.h"
#include "core/CodePage.h"
#include "core/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Interpreter {

namespace {

class JsonObject {
public:
    JsonObject() { text = "{"; }

    std::string Close() { return text + "}"; }

    void Raw(const char* key, const std::string& value)
    {
        if (text.size() > 1)
            text += ',';
        text += '"';
        text += key;
        text += "\":";
        text += value;
    }
    void Number(const char* key, double value) { Raw(key, JsonNumber(value)); }
    void Int(const char* key, long long value) { Raw(key, std::to_string(value)); }
    void Array(const char* key, const double* values, int count)
    {
        std::string list = "[";
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                list += ',';
            list += JsonNumber(values[i]);
        }
        Raw(key, list + "]");
    }
    void Bytes(const char* key, const uint8_t* bytes, int count)
    {
        std::string list = "[";
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                list += ',';
            list += std::to_string(bytes[i]);
        }
        Raw(key, list + "]");
    }
    void String(const char* key, const std::string& utf8) { Raw(key, Quote(utf8)); }

private:
    static std::string Quote(const std::string& utf8)
    {
        std::string out = "\"";
        for (const char c : utf8) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (u < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                out += escaped;
            } else {
                out += c;
            }
        }
        return out + "\"";
    }

    std::string text;
};

std::string TypeName(MotionCmd::Type type)
{
    if (type == MotionCmd::Marker)
        return "Marker";
    return MotionCmd::Typ2Str(type).toStdString();
}

void AddMove(JsonObject& json, const MotionCmd::Data& record)
{
    const MotionCmd::MovePayload& m = record.move;
    json.Array("start", m.start, kAxisCount);
    json.Array("end", m.end, kAxisCount);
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
        json.Array("position", r.begin.position, kAxisCount);
        json.Array("backlash", r.begin.backlashState, kAxisCount);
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
        json.Array("position", r.setPosition.position, kAxisCount);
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

std::string RecordToJson(const MotionCmd::Data& record)
{
    JsonObject json;
    json.String("type", TypeName(record.type));
    if (record.line >= 0)
        json.Int("line", static_cast<long long>(record.line) + 1);
    else
        json.Raw("line", "null");
    AddPayload(json, record);
    return json.Close();
}

} // namespace Interpreter
