/*
 * Reads binary STL and text OFF meshes into a triangle list and reports the outcome as a string,
 * empty on success and a message for the user otherwise. The Load functions open the file as a
 * stream and hand it to the Read functions, which work on any stream: STL in fixed 50-byte
 * records, OFF token by token. Counts stated in a file are checked against its length or the
 * triangle limit before they size an allocation. Triangles are appended as they are read, so after
 * an error or a stop the list may hold part of a mesh. The stop flag is looked at once every 4096
 * elements.
 */
#include "view3d/mesh/MeshFiles.h"

#include "core/FileRead.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Mesh {

const char* const kOpenFailedText = "Input file is not a valid";
const char* const kInvalidOffText = "Input file is not a valid OFF file";
const char* const kStoppedText = "Reading the mesh file was stopped";

namespace {

constexpr int kStlHeaderBytes = 80;
constexpr int kStlFacetBytes = 50;

// A FILE* opened by FileRead::OpenRegular as a stream (stdio buffers it).
class StdioInputStream final : public juce::InputStream {
public:
    // Takes ownership of f, which must not be null: the destructor closes it.
    StdioInputStream(std::FILE* f, int64_t size) : file(f), length(size) {}
    ~StdioInputStream() override { std::fclose(file); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return std::feof(file) != 0 || getPosition() >= length; }
    int read(void* destination, int bytes) override
    {
        return bytes <= 0 ? 0 : static_cast<int>(std::fread(destination, 1, static_cast<size_t>(bytes), file));
    }
    juce::int64 getPosition() override { return ftello(file); }
    bool setPosition(juce::int64 position) override { return fseeko(file, position, SEEK_SET) == 0; }

private:
    std::FILE* file;
    int64_t length;
};

bool Stopped(const std::atomic<bool>* stop)
{
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// Opens a mesh file for reading, or says why not.
std::unique_ptr<juce::InputStream> OpenMeshFile(const juce::File& file, juce::String& error)
{
    // Only a file that is missing or cannot be opened gets the short text; the other failures are
    // described by FileRead, which is given the size limit for its message.
    FileRead::Failure failure = FileRead::Failure::None;
    std::FILE* f = FileRead::OpenRegular(file.getFullPathName(), kMaxMeshFileBytes, &failure);
    if (f == nullptr) {
        const bool plainFailure = failure == FileRead::Failure::NotFound || failure == FileRead::Failure::CannotOpen;
        error = plainFailure ? juce::String(kOpenFailedText) : FileRead::Describe(failure, kMaxMeshFileBytes);
        return nullptr;
    }
    return std::make_unique<StdioInputStream>(f, file.getSize());
}

juce::String TooManyTriangles()
{
    return "Mesh file has too many triangles (more than " + juce::String(kMaxMeshTriangles) + ")";
}

float LittleEndianFloat(const uint8_t* bytes)
{
    // Each byte is widened before the shift, since a byte of 128 or more shifted by 24 would
    // overflow an int. The bytes 00 00 80 3F give 0x3F800000, which is 1.0.
    const uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                          static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The message for a facet that ended after `got` of its 50 bytes.
juce::String MissingStlValue(int got)
{
    static const char* const names[] = {"normal x-coordinate", "normal y-coordinate", "normal z-coordinate",
                                        "vertex x-coordinate", "vertex y-coordinate", "vertex z-coordinate"};
    // Bytes 0 to 11 are the normal, 12 to 47 the three vertices, 48 and 49 the attribute count.
    // With got = 30, (30 - 12) / 4 = 4 and 4 % 3 = 1, so names[4] reports a vertex y-coordinate.
    const char* name = "attribute byte count";
    if (got < 12)
        name = names[got / 4];
    else if (got < 48)
        name = names[3 + ((got - 12) / 4) % 3];
    return juce::String("Input file is not a valid STL file (missing ") + name + ")";
}

// Reads up to `bytes` bytes, as many as the stream has.
int ReadFully(juce::InputStream& in, uint8_t* destination, int bytes)
{
    // A stream may deliver less than asked before its end, so only a read of nothing or an error
    // ends the loop.
    int got = 0;
    while (got < bytes) {
        const int n = in.read(destination + got, bytes - got);
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

// Whitespace-separated tokens of a text stream, read in blocks.
class Tokens {
public:
    static constexpr size_t kMaxTokenChars = 400;

    explicit Tokens(juce::InputStream& stream) : in(stream) {}

    // The next token; false at the end of the input and for a token longer
    // than any number or keyword of an OFF file (TokenTooLong then says so).
    bool Next(std::string& token)
    {
        token.clear();
        int c;
        while ((c = Get()) >= 0 && IsBlank(c)) {
        }
        if (c < 0)
            return false;
        // The rest of an overlong token is consumed but not stored, so input without blanks cannot
        // make the string grow past kMaxTokenChars.
        bool longer = false;
        do {
            if (token.size() < kMaxTokenChars)
                token.push_back(static_cast<char>(c));
            else
                longer = true;
        } while ((c = Get()) >= 0 && !IsBlank(c));
        // Stays set once it is true, which lets the caller tell an overlong token from the end of
        // the input; Next answers false for both.
        tooLong = tooLong || longer;
        return !longer;
    }
    bool TokenTooLong() const { return tooLong; }

private:
    static bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
    int Get()
    {
        if (position == filled) {
            filled = in.read(buffer, sizeof buffer);
            position = 0;
            if (filled <= 0) {
                // A negative result left in filled would differ from position, and the next call
                // would take a byte from the buffer instead of asking the stream again.
                filled = 0;
                return -1;
            }
        }
        return static_cast<uint8_t>(buffer[position++]);
    }

    juce::InputStream& in;
    char buffer[65536];
    int position = 0, filled = 0;
    bool tooLong = false;
};

// std::from_chars refuses a leading '+', so one is skipped here. The sign stays in "+-5" and in a
// lone "+", which then fail to parse.
const char* SkipPlus(const std::string& token)
{
    const char* first = token.data();
    // As the C library reads numbers, a leading '+' is allowed.
    if (token.size() > 1 && first[0] == '+' && first[1] != '-')
        ++first;
    return first;
}

bool WholeInteger(const std::string& token, int64_t& value)
{
    const char* first = SkipPlus(token);
    const char* last = token.data() + token.size();
    // The parse must end at the token's last character, so "3.0" and "12abc" are refused; a value
    // beyond int64 fails through ec.
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last && first != last;
}

bool WholeFiniteNumber(const std::string& token, double& value)
{
    const char* first = SkipPlus(token);
    const char* last = token.data() + token.size();
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", which the last test turns away.
    return result.ec == std::errc() && result.ptr == last && first != last && std::isfinite(value);
}

// The cross product of the edges from a, following the right-hand rule: (0,0,0), (1,0,0), (0,1,0)
// give (0,0,1). Swapping two corners turns the normal round.
Vec3 FaceNormal(const Vec3& a, const Vec3& b, const Vec3& c)
{
    const Vec3 u{b.x - a.x, b.y - a.y, b.z - a.z};
    const Vec3 v{c.x - a.x, c.y - a.y, c.z - a.z};
    Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    // Coordinates near the end of the double range overflow: no direction.
    if (!std::isfinite(n.Normalize()))
        return Vec3{0, 0, 0};
    return n;
}

} // namespace

bool IsOffFileName(const juce::String& fileName)
{
    // The comparison respects case: "part.off" matches, "part.OFF" does not.
    return fileName.endsWith(".off");
}

juce::String ReadStl(juce::InputStream& in, TriangleList& triangles, const std::atomic<bool>* stop)
{
    uint8_t header[kStlHeaderBytes];
    if (ReadFully(in, header, kStlHeaderBytes) < kStlHeaderBytes)
        return "Input file is not a valid STL file";
    uint8_t countBytes[4];
    if (ReadFully(in, countBytes, 4) < 4)
        return "Input file is not a valid STL file (missing number of facets)";
    const uint32_t count = static_cast<uint32_t>(countBytes[0]) | static_cast<uint32_t>(countBytes[1]) << 8 |
                           static_cast<uint32_t>(countBytes[2]) << 16 | static_cast<uint32_t>(countBytes[3]) << 24;
    // The list grows with what the file holds, never by the count alone.
    const int64_t length = in.getTotalLength();
    // 84 is the header plus the 4 count bytes. A 584-byte file that claims a million facets
    // reserves at most (584 - 84) / 50 = 10. Without a known length nothing is reserved and the
    // list grows as facets arrive.
    if (length > 0)
        triangles.reserve(static_cast<size_t>(std::min<int64_t>(
            {static_cast<int64_t>(count), std::max<int64_t>(length - 84, 0) / kStlFacetBytes, kMaxMeshTriangles})));
    uint8_t facet[kStlFacetBytes];
    for (uint32_t k = 0; k < count; ++k) {
        if ((k & 4095u) == 0 && Stopped(stop))
            return kStoppedText;
        const int got = ReadFully(in, facet, kStlFacetBytes);
        if (got < kStlFacetBytes)
            return MissingStlValue(got);
        // Checked after the facet has been read, so a file that ends right at the limit is
        // reported as cut short, not as too large.
        if (static_cast<int64_t>(k) >= kMaxMeshTriangles)
            return TooManyTriangles();
        // Twelve floats take up 48 bytes; the two attribute bytes after them are read with the
        // facet but not used.
        float values[12];
        for (int i = 0; i < 12; ++i) {
            values[i] = LittleEndianFloat(facet + 4 * i);
            if (!std::isfinite(values[i]))
                return "Input file is not a valid STL file (a value is not a finite number)";
        }
        Triangle t;
        // The normal is taken as the file gives it, unlike in ReadOff, which computes it from the
        // corners.
        t.normal.Set(values[0], values[1], values[2]);
        for (int v = 0; v < 3; ++v)
            t.vertex[v].Set(values[3 + 3 * v], values[4 + 3 * v], values[5 + 3 * v]);
        triangles.push_back(t);
    }
    // Bytes after the last counted facet are not looked at.
    return {};
}

juce::String LoadStlFile(const juce::File& file, TriangleList& triangles, const std::atomic<bool>* stop)
{
    juce::String error;
    const std::unique_ptr<juce::InputStream> in = OpenMeshFile(file, error);
    return in != nullptr ? ReadStl(*in, triangles, stop) : error;
}

juce::String ReadOff(juce::InputStream& in, TriangleList& triangles, const std::atomic<bool>* stop)
{
    Tokens tokens(in);
    std::string token;
    if (!tokens.Next(token) || token != "OFF")
        return kInvalidOffText;
    int64_t counts[3];
    // The third count, the edges in the OFF format, must be there and be an integer, but its value
    // is not used.
    for (int64_t& count : counts)
        if (!tokens.Next(token) || !WholeInteger(token, count))
            return kInvalidOffText;
    const int64_t vertexCount = counts[0], faceCount = counts[1];
    if (vertexCount < 0 || faceCount < 0)
        return kInvalidOffText;
    // A triangle has three corners, hence three times the limit for vertices. This test comes
    // before the products below, so that huge counts from the file never reach the multiplication.
    if (faceCount > kMaxMeshTriangles || vertexCount > 3 * kMaxMeshTriangles)
        return TooManyTriangles();
    // Every vertex takes three tokens and every face four, each at least one
    // character and a separator: counts the file cannot hold are refused
    // before anything is allocated for them.
    const int64_t length = in.getTotalLength();
    // 8 vertices and 12 faces need 24 + 48 = 72 tokens, so 144 characters with separators; the
    // last token needs none, so 143 bytes still pass. A negative length skips the test.
    if (length >= 0 && (3 * vertexCount + 4 * faceCount) * 2 > length + 1)
        return kInvalidOffText;

    std::vector<Vec3> points;
    points.reserve(static_cast<size_t>(vertexCount));
    for (int64_t i = 0; i < vertexCount; ++i) {
        if ((i & 4095) == 0 && Stopped(stop))
            return kStoppedText;
        double xyz[3];
        for (double& value : xyz)
            if (!tokens.Next(token) || !WholeFiniteNumber(token, value))
                return kInvalidOffText;
        points.push_back(Vec3{xyz[0], xyz[1], xyz[2]});
    }
    triangles.reserve(triangles.size() + static_cast<size_t>(faceCount));
    for (int64_t f = 0; f < faceCount; ++f) {
        if ((f & 4095) == 0 && Stopped(stop))
            return kStoppedText;
        int64_t corners = 0;
        // Only triangles are taken: a face line such as "4 0 1 2 3" fails the whole file instead
        // of being split.
        if (!tokens.Next(token) || !WholeInteger(token, corners) || corners != 3)
            return kInvalidOffText;
        int64_t index[3];
        // The range test has to stay ahead of the lookup below, as the vector's operator[] does
        // not check its index.
        for (int64_t& i : index)
            if (!tokens.Next(token) || !WholeInteger(token, i) || i < 0 || i >= vertexCount)
                return kInvalidOffText;
        Triangle t;
        for (int v = 0; v < 3; ++v)
            t.vertex[v] = points[static_cast<size_t>(index[v])];
        t.normal = FaceNormal(t.vertex[0], t.vertex[1], t.vertex[2]);
        triangles.push_back(t);
    }
    // Per-face colours or anything else after the faces are not part of the
    // format this reader takes.
    if (tokens.Next(token) || tokens.TokenTooLong())
        return kInvalidOffText;
    return {};
}

juce::String LoadOffFile(const juce::File& file, TriangleList& triangles, const std::atomic<bool>* stop)
{
    // Stays empty when the file opens, and the result then comes from ReadOff; the stream closes
    // the file on return.
    juce::String error;
    const std::unique_ptr<juce::InputStream> in = OpenMeshFile(file, error);
    return in != nullptr ? ReadOff(*in, triangles, stop) : error;
}

} // namespace Mesh
