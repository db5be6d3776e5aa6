/*
 * Embeds a profile's JavaScript file in an import, so that script hooks can add to or replace the
 * lines an ImportWriter produces. Open creates the engine, publishes the writer, registers the
 * bindings and then evaluates the file, in that order, because top-level script code may already
 * use the bindings. Later the writer's calls funnel through CallFunction into the engine, and the
 * bindings they trigger reach back to the same ImportScript through the engine's owner pointer.
 * The two sides share the position array, which a move call fills and the script may edit, and the
 * writer's own record of axes, feed, spindle and coolant. The first failure sets a flag that turns
 * each later hook call into a quiet false.
 */
#include "converters/script/ImportScript.h"

#include "hooks/MainFormHooks.h"
#include "converters/writer/ImportWriter.h"
#include "core/AxisVector.h"
#include "core/FileRead.h"
#include "core/CodePage.h"
#include "script/ScriptFunctions.h"
#include "settings/SettingsData.h"
#include "settings/Translator.h"

#include <cmath>
#include <iterator>

// Set in Open and cleared by the destructor, which leaves it alone if another import has replaced
// the value since.
std::atomic<ImportWriter*> theImportWriter{nullptr};

namespace {

// Absolute difference up to which an axis counts as unchanged in WriteChangedAxes.
constexpr double kAxisTolerance = 1e-11;
// The index of a letter is the axis number used throughout: in position, in GetAxis and AxisPtr,
// and as the magic of the Position functions. X is 0 and W is 8, so reordering the letters would
// attach names to the wrong axes.
const char kAxisLetters[] = "XYZABCUVW";

// Falls back to the key itself when no translator exists, so a caller has text to show either way.
juce::String Translated(const char* key)
{
    return theTranslator != nullptr ? theTranslator->Translate(key) : juce::String(key);
}

// Zero and negative timeouts become 10000 ms, so a setting of 0 does not mean an unlimited run.
Script::Limits ImportLimits(int timeoutMs)
{
    Script::Limits limits;
    limits.timeoutMs = timeoutMs > 0 ? timeoutMs : 10000;
    return limits;
}

// Defines an accessor property on the object at objectIndex: neither
// enumerable nor configurable; magic tells the C function which value.
void DefineAccessor(duk_context* context, duk_idx_t objectIndex, const char* name, duk_c_function getter,
                    duk_c_function setter, int magic)
{
    // duk_def_prop expects the key, then the getter, then the setter on top of the stack, and pops
    // them all. Because these pushes shift relative positions, objectIndex must be an absolute
    // index, as duk_push_object returns it, not a negative one.
    duk_push_string(context, name);
    duk_push_c_function(context, getter, 0);
    duk_set_magic(context, -1, magic);
    // HAVE_ENUMERABLE and HAVE_CONFIGURABLE without their value flags set both attributes
    // explicitly to false.
    duk_uint_t flags = DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_ENUMERABLE | DUK_DEFPROP_HAVE_CONFIGURABLE;
    // Without a setter the property is read only: an assignment is ignored in sloppy script code
    // and throws a TypeError in strict code.
    if (setter != nullptr) {
        duk_push_c_function(context, setter, 1);
        duk_set_magic(context, -1, magic);
        flags |= DUK_DEFPROP_HAVE_SETTER;
    }
    duk_def_prop(context, objectIndex, flags);
}

// Stores an ordinary property, which the script can overwrite, unlike the accessors. The magic has
// the same meaning as in DefineAccessor, so one C function can serve both Position.X and
// Position.getX().
void DefineMethod(duk_context* context, duk_idx_t objectIndex, const char* name, duk_c_function function,
                  duk_idx_t arguments, int magic)
{
    duk_push_c_function(context, function, arguments);
    duk_set_magic(context, -1, magic);
    duk_put_prop_string(context, objectIndex, name);
}

} // namespace

// The C functions of the script objects and globals.
struct ImportScriptBindings {
    // Finds the ImportScript from the running context instead of a global, which keeps parallel
    // imports apart. The cast is valid because the constructor hands its own this pointer to the
    // engine as owner.
    static ImportScript* Self(duk_context* context)
    {
        Script::Engine* engine = Script::Engine::Of(context);
        return engine != nullptr ? static_cast<ImportScript*>(engine->Owner()) : nullptr;
    }

    // ---- Position

    static duk_ret_t PositionGet(duk_context* context)
    {
        // Serves both the property and the get method of an axis; a magic outside 0 to 8 reads as
        // NaN.
        ImportScript* self = Self(context);
        const int axis = duk_get_current_magic(context);
        duk_push_number(context, self != nullptr && axis >= 0 && axis < 9 ? self->position[axis] : NAN);
        return 1;
    }

    static duk_ret_t PositionSet(duk_context* context)
    {
        // No conversion takes place: the string "5" is rejected with a TypeError, which leaves the
        // function at once. NaN is a number to Duktape and is accepted; it marks the axis as
        // unset, and WriteChangedAxes then skips it.
        if (!duk_is_number(context, 0))
            return duk_type_error(context, "Position: a number is required");
        ImportScript* self = Self(context);
        const int axis = duk_get_current_magic(context);
        // Changes only the script's target. The writer's current position follows when
        // moveTraverse or moveFeed writes the axis.
        if (self != nullptr && axis >= 0 && axis < 9)
            self->position[axis] = duk_get_number(context, 0);
        return 0;
    }

    static duk_ret_t PositionText(duk_context* context)
    {
        ImportScript* self = Self(context);
        // Room for the longest %f output: a double near the maximum takes 309 digits, a point, 6
        // decimals and a sign, 317 characters. Three of them plus five letters and spaces and the
        // terminator make 957, below the 998 bytes here.
        char text[3 * 330 + 8] = {};
        // An unset value reads "nan" whatever the sign of its bits.
        auto shown = [](double v) { return std::isnan(v) ? std::fabs(v) : v; };
        if (self != nullptr)
            std::snprintf(text, sizeof text, "X%f Y%f Z%f", shown(self->position[0]), shown(self->position[1]),
                          shown(self->position[2]));
        duk_push_string(context, text);
        return 1;
    }

    // ---- Settings and State

    enum SettingsValue {
        // Each value is the magic of a getter and also the index into kSettingsNames, so both
        // lists must keep the same order and length. A name list that is too short would still
        // compile and leave null names at its end.
        kMode, kPlane, kAxesXYZ, kAxesABC, kAxesUVW, kScale, kFeedSpeed, kPlungeSpeed, kSafeHeightEnabled,
        kSafeHeight, kStartHeight, kCutHeight, kUseToolChange, kUseToolChangePause, kUseSpindle, kSpindleSpeed,
        kUseFlood, kUseMist, kSettingsCount
    };
    static constexpr const char* kSettingsNames[kSettingsCount] = {
        "Mode", "Plane", "AxesXYZ", "AxesABC", "AxesUVW", "Scale", "FeedSpeed", "PlungeSpeed",
        "SafeHeightEnabled", "SafeHeight", "StartHeight", "CutHeight", "UseToolChange", "UseToolChangePause",
        "UseSpindle", "SpindleSpeed", "UseFlood", "UseMist",
    };

    static void PushBool(duk_context* context, bool value) { duk_push_boolean(context, value ? 1 : 0); }

    // Reads the writer at the moment of the call, so a script sees a changed setting without
    // registering anything again.
    static duk_ret_t SettingsGet(duk_context* context)
    {
        ImportScript* self = Self(context);
        const int which = duk_get_current_magic(context);
        if (self == nullptr) {
            duk_push_int(context, 0);
            return 1;
        }
        const ImportWriter& w = self->writer;
        switch (which) {
        case kMode: duk_push_int(context, w.Mode); break;
        case kPlane: duk_push_int(context, w.Plane); break;
        case kAxesXYZ: PushBool(context, w.AxesXYZ); break;
        case kAxesABC: PushBool(context, w.AxesABC); break;
        case kAxesUVW: PushBool(context, w.AxesUVW); break;
        case kScale: duk_push_number(context, w.Scale); break;
        // Feeds and heights pass through ToOutput before the script sees them; Scale and
        // SpindleSpeed are handed over as they are stored.
        case kFeedSpeed: duk_push_number(context, w.ToOutput(w.FeedSpeed)); break;
        case kPlungeSpeed: duk_push_number(context, w.ToOutput(w.PlungeSpeed)); break;
        case kSafeHeightEnabled: PushBool(context, w.SafeHeightEnabled); break;
        case kSafeHeight: duk_push_number(context, w.ToOutput(w.SafeHeight)); break;
        case kStartHeight: duk_push_number(context, w.ToOutput(w.StartHeight)); break;
        case kCutHeight: duk_push_number(context, w.ToOutput(w.CutHeight)); break;
        case kUseToolChange: PushBool(context, w.UseToolChange); break;
        case kUseToolChangePause: PushBool(context, w.UseToolChangePause); break;
        case kUseSpindle: PushBool(context, w.UseSpindle); break;
        case kSpindleSpeed: duk_push_number(context, w.SpindleSpeed); break;
        case kUseFlood: PushBool(context, w.UseFlood); break;
        case kUseMist: PushBool(context, w.UseMist); break;
        default: duk_push_int(context, 0); break;
        }
        return 1;
    }

    // Indexes kStateNames in the same way as the settings list. The spindle speed entry carries
    // the extra State in its name because kSpindleSpeed is already taken in this struct.
    enum StateValue { kSpeed, kSpindle, kStateSpindleSpeed, kMist, kFlood, kStateCount };
    static constexpr const char* kStateNames[kStateCount] = {"Speed", "Spindle", "SpindleSpeed", "Mist", "Flood"};

    static duk_ret_t StateGet(duk_context* context)
    {
        ImportScript* self = Self(context);
        const int which = duk_get_current_magic(context);
        if (self == nullptr) {
            duk_push_int(context, 0);
            return 1;
        }
        const ImportWriter& w = self->writer;
        switch (which) {
        // The last feed reaches the script as an integer, limited to the 32-bit range before the
        // push.
        case kSpeed: duk_push_int(context, Script::ClampToInt32(w.lastFeed)); break;
        case kSpindle: PushBool(context, w.spindleOn); break;
        case kStateSpindleSpeed: duk_push_number(context, w.lastSpindleSpeed); break;
        case kMist: PushBool(context, w.mistOn); break;
        case kFlood: PushBool(context, w.floodOn); break;
        default: duk_push_int(context, 0); break;
        }
        return 1;
    }

    static duk_ret_t SettingsText(duk_context* context)
    {
        duk_push_string(context, "SETTINGS object");
        return 1;
    }

    // ---- Global functions

    static duk_ret_t Msg(duk_context* context)
    {
        // Numbers and other values are not turned into text: msg(5) throws a TypeError in the
        // script.
        if (!duk_is_string(context, 0))
            return duk_type_error(context, "msg: a text is required");
        const juce::String text = juce::String::fromUTF8(duk_get_string(context, 0));
        // Shown by the message thread; the converter never waits for it.
        MainFormHooks::ShowMessage(Translated("Script"), text);
        return 0;
    }

    // Passes the text on as it is; this function derives no axis position or spindle state from it
    // for the later change checks.
    static duk_ret_t AddGCodeLine(duk_context* context)
    {
        if (!duk_is_string(context, 0))
            return duk_type_error(context, "addGCodeLine: a text is required");
        if (ImportScript* self = Self(context))
            self->writer.WriteLine(juce::String::fromUTF8(duk_get_string(context, 0)));
        return 0;
    }

    // "G00"/"G01" with every axis whose Position value is a number that the
    // writer's position does not already hold; nothing when none changed.
    static void WriteChangedAxes(ImportScript& self, bool feedMove, double feed)
    {
        // Two passes are needed: the first finds out which axes are due, so that the G word is
        // written only if at least one axis will follow it.
        ImportWriter& w = self.writer;
        bool due[9] = {};
        bool any = false;
        for (int axis = 0; axis < 9; ++axis) {
            const double value = self.position[axis];
            const double held = w.current.GetAxis(axis);
            // An axis is due when its target is finite and the writer's value is unknown or
            // differs by more than the tolerance. With X held at 10, a target of 10 is skipped and
            // 10.5 is written; with X held as NaN, even a target of 0 is written. A NaN or
            // infinite target never is.
            due[axis] = std::isfinite(value) && (!std::isfinite(held) || std::fabs(held - value) > kAxisTolerance);
            any = any || due[axis];
        }
        // A moveFeed without a changed axis ends here, so its feed is neither written nor offered
        // to AppendFeedIfChanged.
        if (!any)
            return;
        w.Printf("%s", feedMove ? "G01" : "G00");
        for (int axis = 0; axis < 9; ++axis) {
            if (!due[axis])
                continue;
            // The writer's position is updated along with the output, so calling the same move
            // again finds nothing due and writes no second line.
            w.Printf(" ");
            w.AppendAxisLetter(kAxisLetters[axis]);
            w.AppendNumber(self.position[axis]);
            *w.current.AxisPtr(axis) = self.position[axis];
        }
        if (feedMove)
            w.AppendFeedIfChanged(feed);
        w.FlushLine();
    }

    static duk_ret_t MoveTraverse(duk_context* context)
    {
        // The feed of 0.0 is a placeholder; a traverse never reads it.
        if (ImportScript* self = Self(context))
            WriteChangedAxes(*self, false, 0.0);
        return 0;
    }

    static duk_ret_t MoveFeed(duk_context* context)
    {
        if (!duk_is_number(context, 0))
            return duk_type_error(context, "moveFeed: a number is required");
        if (ImportScript* self = Self(context))
            WriteChangedAxes(*self, true, duk_get_number(context, 0));
        return 0;
    }

    static duk_ret_t SetSpindleOn(duk_context* context)
    {
        if (!duk_is_number(context, 0))
            return duk_type_error(context, "setSpindleOn: a number is required");
        ImportScript* self = Self(context);
        if (self == nullptr)
            return 0;
        ImportWriter& w = self->writer;
        const double speed = duk_get_number(context, 0);
        // Zero, negative and NaN speeds fail the first test and give no S word; the same goes for
        // a speed the writer recorded last.
        const bool newSpeed = speed > 0.0 && speed != w.lastSpindleSpeed;
        // Starting from a stopped spindle and another recorded speed, setSpindleOn(12000) writes
        // M3 with an S word, a second identical call writes nothing, and setSpindleOn(8000) writes
        // the S word alone. A stopped spindle with speed 0 gets a bare M3.
        if (!w.spindleOn) {
            w.Printf("M3");
            if (newSpeed) {
                w.Printf(" S");
                w.AppendNumber(speed);
                w.lastSpindleSpeed = speed;
            }
            w.FlushLine();
            w.spindleOn = true;
        } else if (newSpeed) {
            w.Printf("S");
            w.AppendNumber(speed);
            w.FlushLine();
            w.lastSpindleSpeed = speed;
        }
        return 0;
    }

    // setSpindleOff, setMistOn and setFloodOn: one state switch each,
    // chosen by the function's magic.
    struct Switch {
        const char* name;
        // A pointer to member lets each table row name the writer flag it concerns, so SetSwitch
        // needs no case per function.
        bool ImportWriter::*state;
        bool newState;
        const char* code;
    };
    // A row's index becomes the magic of its function in Register, so rows can be added or
    // reordered here without touching other code.
    static constexpr Switch kSwitches[] = {
        {"setSpindleOff", &ImportWriter::spindleOn, false, "M5"},
        {"setMistOn", &ImportWriter::mistOn, true, "M7"},
        {"setFloodOn", &ImportWriter::floodOn, true, "M8"},
    };

    static duk_ret_t SetSwitch(duk_context* context)
    {
        const int which = duk_get_current_magic(context);
        ImportScript* self = Self(context);
        // The magic is checked against the table size before it is used as an index.
        if (self != nullptr && which >= 0 && which < static_cast<int>(std::size(kSwitches))) {
            const Switch& s = kSwitches[which];
            self->writer.WriteSwitch(self->writer.*s.state, s.newState, s.code);
        }
        return 0;
    }

    // Not a row of kSwitches, because a row describes one state flag while this call concerns mist
    // and flood together.
    static duk_ret_t SetMistFloodOff(duk_context* context)
    {
        if (ImportScript* self = Self(context))
            self->writer.WriteCoolantOff("M9");
        return 0;
    }

    // Must run inside Engine::Run, as RegisterBindings arranges, so that a Duktape error raised
    // while registering comes back as an error text. Each object is pushed, filled and then popped
    // by duk_put_global_string, which leaves the stack balanced.
    static void Register(duk_context* context, ImportScript& self)
    {
        Script::RegisterGlobalFunctions(context);
        Script::RegisterUtils(context, &self);
        Script::RegisterMath(context, &self);

        Script::RegisterGlobalFunction(context, "msg", &Msg, 1);
        Script::RegisterGlobalFunction(context, "addGCodeLine", &AddGCodeLine, 1);
        Script::RegisterGlobalFunction(context, "moveTraverse", &MoveTraverse, 0);
        Script::RegisterGlobalFunction(context, "moveFeed", &MoveFeed, 1);
        Script::RegisterGlobalFunction(context, "setSpindleOn", &SetSpindleOn, 1);
        for (int which = 0; which < static_cast<int>(std::size(kSwitches)); ++which) {
            // Built by hand because the function needs its magic set while it is still on the
            // stack, before it is stored under its global name.
            duk_push_c_function(context, &SetSwitch, 0);
            duk_set_magic(context, -1, which);
            duk_put_global_string(context, kSwitches[which].name);
        }
        Script::RegisterGlobalFunction(context, "setMistFloodOff", &SetMistFloodOff, 0);

        // Position
        duk_idx_t object = duk_push_object(context);
        // Axis 0 yields the property X and the methods getX and setX, all with magic 0. The
        // object's index stays valid throughout the loop since the helpers pop whatever they push.
        for (int axis = 0; axis < 9; ++axis) {
            const char name[2] = {kAxisLetters[axis], '\0'};
            DefineAccessor(context, object, name, &PositionGet, &PositionSet, axis);
            // Three letters, the axis letter and the terminator fill the five characters exactly.
            const char getter[5] = {'g', 'e', 't', kAxisLetters[axis], '\0'};
            const char setter[5] = {'s', 'e', 't', kAxisLetters[axis], '\0'};
            DefineMethod(context, object, getter, &PositionGet, 0, axis);
            DefineMethod(context, object, setter, &PositionSet, 1, axis);
        }
        DefineMethod(context, object, "toString", &PositionText, 0, 0);
        duk_put_global_string(context, "Position");

        // Settings
        object = duk_push_object(context);
        for (int which = 0; which < kSettingsCount; ++which) {
            DefineAccessor(context, object, kSettingsNames[which], &SettingsGet, nullptr, which);
            // The joined name needs a local String, since toRawUTF8 points into it and must stay
            // valid during DefineMethod.
            const juce::String method = juce::String("get") + kSettingsNames[which];
            DefineMethod(context, object, method.toRawUTF8(), &SettingsGet, 0, which);
        }
        DefineMethod(context, object, "toString", &SettingsText, 0, 0);
        duk_put_global_string(context, "Settings");

        // State
        object = duk_push_object(context);
        for (int which = 0; which < kStateCount; ++which) {
            DefineAccessor(context, object, kStateNames[which], &StateGet, nullptr, which);
            const juce::String method = juce::String("get") + kStateNames[which];
            DefineMethod(context, object, method.toRawUTF8(), &StateGet, 0, which);
        }
        DefineMethod(context, object, "toString", &SettingsText, 0, 0);
        duk_put_global_string(context, "State");
    }
};

// ---- Life cycle

ImportScript::ImportScript(ImportWriter& owner) : writer(owner), engine(ImportLimits(owner.ScriptTimeoutMs), this)
{
    // Fills all nine values before the script loads, because its top-level code can read Position
    // before the first CallMove.
    const AxisVector& held = writer.current;
    for (int axis = 0; axis < 9; ++axis)
        position[axis] = held.GetAxis(axis) * writer.Scale;
}

ImportScript::~ImportScript()
{
    // A local copy is required because compare_exchange_strong overwrites its expected value on a
    // mismatch. If import A opens, then B, and A is destroyed first, the stored pointer is B's and
    // stays in place.
    ImportWriter* mine = &writer;
    theImportWriter.compare_exchange_strong(mine, nullptr);
}

// Folder and name are joined without a separator, so the folder text has to end in one: "/cnc/"
// and "Mill" give "/cnc/Mill/Scripts.txt". The result may name a file that does not exist; Open
// checks that.
juce::File ImportScript::ProfileScriptFile()
{
    const juce::String folder = GetSettingText(theSettings.profilesFolder);
    const juce::String name = GetSettingText(theSettings.profileName);
    if (folder.isEmpty() && name.isEmpty())
        return {};
    const juce::String profile = folder + name;
    // juce::File needs an absolute path, so a relative profile counts as no profile.
    if (!juce::File::isAbsolutePath(profile))
        return {};
    return juce::File(profile).getChildFile("Scripts.txt");
}

std::unique_ptr<ImportScript> ImportScript::Open(ImportWriter& writer, const juce::File& scriptFile)
{
    if (scriptFile == juce::File() || !scriptFile.existsAsFile())
        return nullptr; // no script: the import runs without one
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<ImportScript> script(new ImportScript(writer));
    // Tested before anything is registered or run, since those steps need a context.
    if (script->engine.Context() == nullptr) {
        writer.WriteLine("; Script error : Failed to create a script engine");
        writer.Fail("Import script: failed to create a script engine");
        return nullptr;
    }
    // Published before the script file is evaluated, as its top-level code can already write
    // lines. If either step below fails, script is destroyed on return and its destructor takes
    // the pointer back.
    theImportWriter.store(&writer);
    if (!script->RegisterBindings() || !script->Load(scriptFile))
        return nullptr;
    return script;
}

bool ImportScript::RegisterBindings()
{
    // Run reports failure by returning false and filling error, which NoteFailure passes on to the
    // writer.
    std::string error;
    auto body = [this](duk_context* context) { ImportScriptBindings::Register(context, *this); };
    if (engine.Run(body, error))
        return true;
    NoteFailure(error);
    return false;
}

bool ImportScript::Load(const juce::File& scriptFile)
{
    juce::MemoryBlock bytes;
    // Checked first so that an oversized file gets its own message; a file of exactly 16777216
    // bytes is still accepted. The read below is given the same limit.
    if (scriptFile.getSize() > kMaxScriptBytes) {
        NoteFailure("the script file is larger than 16 MB");
        return false;
    }
    // Only a regular file is read: a FIFO would block the import and a
    // device would never end it.
    FileRead::Failure failure = FileRead::Failure::None;
    if (!FileRead::ReadAll(scriptFile, kMaxScriptBytes, bytes, &failure)) {
        NoteFailure(failure == FileRead::Failure::NotRegular ? "the script file is not a regular file"
                                                             : "the script file cannot be read");
        return false;
    }
    // Evaluate takes the path as a narrow string, hence the conversion into a fixed buffer.
    char ansiPath[kAnsiPathSize] = {};
    GetAnsiFilePath(scriptFile.getFullPathName(), ansiPath);
    std::string error;
    // A view into bytes with an explicit length: the data needs no terminator, but bytes must
    // outlive the Evaluate call.
    const std::string_view text(static_cast<const char*>(bytes.getData()), bytes.getSize());
    if (engine.Evaluate(text, ansiPath, error))
        return true;
    NoteFailure(error);
    return false;
}

void ImportScript::NoteFailure(const std::string& text)
{
    // From here on CallFunction returns before it touches the engine, so a broken script is
    // reported once and not again at each move.
    failed = true;
    errorText = juce::String::fromUTF8(text.c_str());
    // The comment line must fit a program line: a long error text (a thrown
    // string, say) is cut there; the failure keeps it whole.
    constexpr int kShownErrorCharacters = 400;
    // An error of 1000 characters becomes a line of 418: the 15-character prefix, 400 characters
    // of text and three dots. One of exactly 400 is not cut.
    writer.WriteLine(";Script error: " + (errorText.length() > kShownErrorCharacters
                                               ? errorText.substring(0, kShownErrorCharacters) + "..."
                                               : errorText));
    writer.Fail("Import script error: " + errorText);
}

// ---- Hooks

namespace {

// Borrows the caller's array, which must stay alive until CallFunction returns.
struct NumberArguments {
    const double* values;
    int count;
};

// A push function must leave exactly as many values on the stack as the argumentCount given to
// CallFunction, because duk_call finds the function by counting down from the top.
void PushNumbers(duk_context* context, void* user)
{
    const auto* args = static_cast<const NumberArguments*>(user);
    for (int i = 0; i < args->count; ++i)
        duk_push_number(context, args->values[i]);
}

// The name points into the caller's String and is valid only while that String is unchanged.
struct LayerArguments {
    const char* name;
    int tool;
    double diameter;
};

void PushLayer(duk_context* context, void* user)
{
    const auto* args = static_cast<const LayerArguments*>(user);
    // The push order is the parameter order the script's hook sees: name, tool number, diameter.
    duk_push_string(context, args->name);
    duk_push_int(context, args->tool);
    duk_push_number(context, args->diameter);
}

void PushText(duk_context* context, void* user)
{
    duk_push_string(context, static_cast<const char*>(user));
}

} // namespace

// Common path of all hooks. Arguments are pushed by a callback because that has to happen inside
// the protected run, after the function itself is on the stack. False means that the hook is
// undefined, returned a false value, or the script has failed; Failed tells the last case apart.
bool ImportScript::CallFunction(const char* hook, int argumentCount, void (*pushArguments)(duk_context*, void*),
                                void* user)
{
    if (failed)
        return false;
    // Stays false if the hook is undefined or throws before its result is read.
    bool result = false;
    auto body = [&](duk_context* context) {
        // A hook the script does not define is no error.
        if (!duk_get_global_string(context, hook) || !duk_is_function(context, -1)) {
            // One pop fits both cases, since duk_get_global_string pushes undefined for a missing
            // name.
            duk_pop(context);
            return;
        }
        if (pushArguments != nullptr)
            pushArguments(context, user);
        // Replaces the function and its arguments with the single return value. A script error
        // leaves body here, skips the lines below and surfaces as a false return from Run.
        duk_call(context, argumentCount);
        // JavaScript truth rules apply: a hook without a return statement gives undefined and so
        // false, as do 0 and an empty string, while the string "false" counts as true.
        result = duk_to_boolean(context, -1) != 0;
        duk_pop(context);
    };
    std::string error;
    if (engine.Run(body, error))
        return result;
    NoteFailure(error);
    return false;
}

// Converts the name into a local buffer that outlives the call. The hook's return value is
// ignored, so a header hook can add lines but cannot suppress any.
void ImportScript::CallHeader(const juce::String& sourceName)
{
    char ansi[kAnsiPathSize] = {};
    GetAnsiFilePath(sourceName, ansi);
    CallFunction("onImportHeader", 1, &PushText, ansi);
}

bool ImportScript::CallLayerChange(const juce::String& layerName, int toolNumber, double toolDiameter)
{
    const LayerArguments args{layerName.toRawUTF8(), toolNumber, toolDiameter};
    // The cast only satisfies the void pointer parameter; PushLayer turns it back to const and
    // does not write through it.
    return CallFunction("onImportLayerChange", 3, &PushLayer, const_cast<LayerArguments*>(&args));
}

bool ImportScript::CallHook(const char* hook)
{
    return CallFunction(hook, 0, nullptr, nullptr);
}

// Position is set even if the hook turns out to be undefined, and it receives all nine axes
// however few values are passed as arguments.
bool ImportScript::CallMove(const char* hook, const AxisVector& target, const double* values, int count)
{
    for (int axis = 0; axis < 9; ++axis)
        position[axis] = target.GetAxis(axis);
    // Declared outside the if block because values may point to it until CallFunction returns.
    double nine[9];
    // Null values replace any count given with nine, so the hook receives the full target in axis
    // order, X to W.
    if (values == nullptr) {
        for (int axis = 0; axis < 9; ++axis)
            nine[axis] = position[axis];
        values = nine;
        count = 9;
    }
    NumberArguments args{values, count};
    // The same count goes to duk_call and, through args, to PushNumbers; the two must agree to
    // keep the stack correct.
    return CallFunction(hook, count, &PushNumbers, &args);
}
