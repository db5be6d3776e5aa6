#include "interpreter/LineList.h"

#include "core/CodePage.h"
#include "core/LargeBlocks.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <sys/stat.h>
#define KORV_HAVE_MMAP 1
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

Interpreter::LineListCls theProgram;

namespace Interpreter {

namespace {

// Index entries may be rewritten (with the same values) while another thread
// reads them without the lock, so their fields are accessed atomically; on
// the usual targets these are plain loads and stores.
inline void StoreField(int32_t& field, int32_t value)
{
    __atomic_store_n(&field, value, __ATOMIC_RELAXED);
}

inline int32_t LoadField(const int32_t& field)
{
    return __atomic_load_n(&field, __ATOMIC_RELAXED);
}

constexpr int indexBlockShift = 15;
static_assert((1 << indexBlockShift) == LineListCls::indexBlockSize, "index block shift");

// Texts from this size on, and index blocks from the third on, live in page
// arenas; smaller texts stay on the ordinary heap, so that the many small
// stores (subroutine files, command texts) take no huge pages.
constexpr int64_t arenaTextThreshold = int64_t(8) << 20;
constexpr int heapIndexBlocks = 2;
constexpr size_t indexBlockBytes = sizeof(LineIndexEntry) * LineListCls::indexBlockSize;
constexpr size_t indexBlocksPerRegion = 16;

// Room for the chunks of `remaining` more text bytes: each chunk adds its
// NUL, and the last reservation asks for a whole chunk buffer.
size_t TextRegionHint(int64_t remaining)
{
    const size_t bytes = remaining > 0 ? static_cast<size_t>(remaining) : 0;
    return bytes + bytes / LineListCls::chunkSize + 2 + LineListCls::chunkBufferSize;
}

// The bytes left to read in a regular file, -1 when not known.
int64_t RemainingFileBytes(FILE* file)
{
#if defined(KORV_HAVE_MMAP)
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    const off_t position = ftello(file);
    return position < 0 || position > info.st_size ? -1 : static_cast<int64_t>(info.st_size - position);
#else
    (void)file;
    return -1;
#endif
}

// Calls onNewline(offset) for every '\n' in text[0, length), in order, until
// it answers false; answers whether the scan went to the end. Sixteen bytes
// are compared at a time, so short lines cost no call each.
template <typename OnNewline>
bool ForEachNewline(const char* text, size_t length, OnNewline&& onNewline)
{
    size_t at = 0;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    for (; at + 64 <= length; at += 64) {
        const auto* block = reinterpret_cast<const __m128i*>(text + at);
        const uint64_t m0 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(block), newline)));
        const uint64_t m1 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(block + 1), newline)));
        const uint64_t m2 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(block + 2), newline)));
        const uint64_t m3 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(block + 3), newline)));
        for (uint64_t mask = m0 | (m1 << 16) | (m2 << 32) | (m3 << 48); mask != 0; mask &= mask - 1) {
            if (!onNewline(at + static_cast<size_t>(__builtin_ctzll(mask))))
                return false;
        }
    }
#endif
    while (at < length) {
        const void* const found = std::memchr(text + at, '\n', length - at);
        if (found == nullptr)
            break;
        at = static_cast<size_t>(static_cast<const char*>(found) - text);
        if (!onNewline(at))
            return false;
        ++at;
    }
    return true;
}

// Which bytes of a 64-byte block are '\n' and which are '\r', one bit each.
struct LineEndBits {
    uint64_t lf;
    uint64_t cr;
};

inline LineEndBits ClassifyBlock(const char* block)
{
    LineEndBits bits{0, 0};
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block) + part);
        bits.lf |= uint64_t(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))) << (16 * part);
        bits.cr |= uint64_t(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)))) << (16 * part);
    }
#else
    for (int i = 0; i < 64; ++i) {
        bits.lf |= uint64_t(block[i] == '\n') << i;
        bits.cr |= uint64_t(block[i] == '\r') << i;
    }
#endif
    return bits;
}

// ForEachLineEnd for a text that holds '\r' bytes. Each 64-byte block is
// classified at once; the last byte of every line end is a '\n' or a '\r'
// not followed by '\n', and a '\n' right after a '\r' moves the line's stop
// back by one.
template <typename OnLineEnd>
bool ForEachLineEndWithCr(const char* text, size_t length, OnLineEnd&& onLineEnd)
{
    uint64_t crBeforeBlock = 0; // 1 when the byte before the block is '\r'
    // lfAfterBlock: 1 when the byte after the block is '\n'.
    auto scanBlock = [&](size_t at, const LineEndBits& bits, uint64_t lfAfterBlock) {
        const uint64_t lfAfter = (bits.lf >> 1) | (lfAfterBlock << 63);
        const uint64_t lineEndLast = bits.lf | (bits.cr & ~lfAfter);
        const uint64_t pairedLf = bits.lf & ((bits.cr << 1) | crBeforeBlock);
        crBeforeBlock = bits.cr >> 63;
        for (uint64_t mask = lineEndLast; mask != 0; mask &= mask - 1) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctzll(mask));
            const size_t last = at + bit;
            if (!onLineEnd(last - ((pairedLf >> bit) & 1), last + 1))
                return false;
        }
        return true;
    };
    size_t at = 0;
    for (; at + 64 <= length; at += 64) {
        const uint64_t lfAfterBlock = at + 64 < length && text[at + 64] == '\n' ? 1 : 0;
        if (!scanBlock(at, ClassifyBlock(text + at), lfAfterBlock))
            return false;
    }
    if (at == length)
        return true;
    // The tail, padded with bytes that end no line.
    char tail[64] = {};
    std::memcpy(tail, text + at, length - at);
    return scanBlock(at, ClassifyBlock(tail), 0);
}

// Calls onLineEnd(stop, next) for every line end in text[0, length), in
// order, until it answers false: the line before it stops at `stop`, the next
// one starts at `next`. Line ends are "\n", "\r\n" (one line end) and a lone
// '\r'; a '\r' as the last byte is a lone one. Answers whether the scan went
// to the end. Programs written on Linux and macOS hold no '\r' at all; a chunk
// without one (hasCr false) takes the faster plain '\n' scan.
template <typename OnLineEnd>
bool ForEachLineEnd(const char* text, size_t length, bool hasCr, OnLineEnd&& onLineEnd)
{
    if (hasCr)
        return ForEachLineEndWithCr(text, length, onLineEnd);
    return ForEachNewline(text, length, [&](size_t newline) { return onLineEnd(newline, newline + 1); });
}

enum class Extension { Complete, TextEnded, TooLong };

// Extends a chunk whose first part ends on `lastByte` to the end of the line
// it stops in, so that no line spans two chunks: takes bytes from `source`
// until a line end has been taken. A '\r' at the chunk's end takes the '\n'
// that follows it, since "\r\n" is one line end. At most
// chunkExtensionLimit bytes, the line end included, may be taken.
// Source: Peek() gives the next byte (0..255), or -1 where the text ends;
// Take() appends the peeked byte to the chunk.
template <typename Source>
Extension ExtendToLineEnd(char lastByte, Source& source)
{
    int taken = 0;
    auto takeNext = [&] {
        if (taken == LineListCls::chunkExtensionLimit)
            return false;
        source.Take();
        ++taken;
        return true;
    };
    char last = lastByte;
    while (last != '\n' && last != '\r') {
        const int next = source.Peek();
        if (next < 0)
            return Extension::TextEnded;
        if (!takeNext())
            return Extension::TooLong;
        last = static_cast<char>(next);
    }
    if (last == '\r' && source.Peek() == '\n' && !takeNext())
        return Extension::TooLong;
    return Extension::Complete;
}

// Bytes of an open file for ExtendToLineEnd, appended to a chunk buffer. A
// byte peeked but not taken goes back to the file.
class FileExtensionSource {
public:
    FileExtensionSource(FILE* f, char* chunk, size_t& chunkLength) : file(f), buffer(chunk), length(chunkLength) {}
    FileExtensionSource(const FileExtensionSource&) = delete;
    FileExtensionSource& operator=(const FileExtensionSource&) = delete;
    ~FileExtensionSource()
    {
        if (peeked >= 0)
            std::ungetc(peeked, file);
    }

    int Peek()
    {
        if (peeked < 0 && !atEnd) {
            peeked = std::getc(file);
            atEnd = peeked == EOF;
        }
        return peeked < 0 ? -1 : peeked;
    }

    void Take()
    {
        buffer[length++] = static_cast<char>(peeked);
        peeked = -1;
    }

private:
    FILE* file;
    char* buffer;
    size_t& length;
    int peeked = -1;
    bool atEnd = false;
};

// Bytes of a memory block for ExtendToLineEnd; the block's end ends the text.
class MemoryExtensionSource {
public:
    MemoryExtensionSource(const char* block, size_t blockSize, size_t chunkEnd) : bytes(block), size(blockSize), end(chunkEnd) {}

    int Peek() const { return end < size ? static_cast<unsigned char>(bytes[end]) : -1; }
    void Take() { ++end; }
    size_t End() const { return end; }

private:
    const char* bytes;
    size_t size;
    size_t end;
};

} // namespace

// ---------------------------------------------------------------- page arena

namespace Detail {

char* PageArena::Reserve(size_t bytes, size_t regionHint)
{
    if (current != nullptr && current->size - current->used >= bytes)
        return current->base + current->used;
    constexpr size_t smallPage = 4096;
    const size_t size = (std::max(bytes, regionHint) + smallPage - 1) / smallPage * smallPage;
    Region* const region = new (std::nothrow) Region{};
    if (region == nullptr)
        return nullptr;
    // Aligned to 2 MB and offered for huge pages; a block an earlier text or
    // preview gave back is taken again, since the kernel's clearing of fresh
    // pages costs more than filling them.
    try {
        region->base = static_cast<char*>(LargeBlocks::Map(size));
    } catch (const std::bad_alloc&) {
        delete region;
        return nullptr;
    }
    region->mapping = region->base;
    region->mappingSize = size;
    region->size = size;
    region->used = 0;
    region->previous = current;
    current = region;
    return region->base;
}

void PageArena::Commit(size_t bytes)
{
    current->used += bytes;
    committed += bytes;
}

void PageArena::Release()
{
    while (current != nullptr) {
        Region* const previous = current->previous;
        LargeBlocks::Unmap(current->mapping, current->mappingSize);
        delete current;
        current = previous;
    }
    committed = 0;
}

} // namespace Detail

LineListCls::LineListCls() = default;

LineListCls::~LineListCls()
{
    Clear();
}

void LineListCls::Clear()
{
    const juce::ScopedWriteLock writeLock(lock);
    path[0] = 0;
    totalBytes.store(0, std::memory_order_relaxed);
    std::free(openChunk);
    openChunk = nullptr;
    openLength = 0;
    ClearLineIndex();
    const int count = chunks.Size();
    for (int i = 0; i < count; ++i) {
        const ChunkRef chunk = chunks.Get(i);
        if (!chunk.inArena)
            std::free(chunk.text);
    }
    chunks.Reset();
    textArena.Release();
}

void LineListCls::Swap(LineListCls& other)
{
    if (&other == this)
        return;
    // Both locks, always in the same order, so that two swaps never wait
    // for each other.
    LineListCls* const first = this < &other ? this : &other;
    LineListCls* const second = this < &other ? &other : this;
    const juce::ScopedWriteLock firstLock(first->lock);
    const juce::ScopedWriteLock secondLock(second->lock);
    chunks.Swap(other.chunks);
    indexBlocks.Swap(other.indexBlocks);
    lineCount.store(other.lineCount.exchange(lineCount.load(std::memory_order_relaxed)), std::memory_order_release);
    totalBytes.store(other.totalBytes.exchange(totalBytes.load(std::memory_order_relaxed)), std::memory_order_relaxed);
    longestLine.store(other.longestLine.exchange(longestLine.load(std::memory_order_relaxed)), std::memory_order_release);
    std::swap(plainIndexedChunks, other.plainIndexedChunks);
    entriesHandedOut.store(other.entriesHandedOut.exchange(entriesHandedOut.load()));
    std::swap(openChunk, other.openChunk);
    std::swap(openLength, other.openLength);
    std::swap(path, other.path);
    textArena.Swap(other.textArena);
    indexArena.Swap(other.indexArena);
}

// ---------------------------------------------------------------- paths

void LineListCls::SetPath(const juce::String& filePath)
{
    const auto* const units = reinterpret_cast<const uint16_t*>(filePath.toUTF16().getAddress());
    int length = 0;
    while (length < pathCapacity - 1 && units[length] != 0) {
        path[length] = static_cast<char16_t>(units[length]);
        ++length;
    }
    // Do not keep half of a surrogate pair that the limit cut through.
    if (length > 0 && path[length - 1] >= 0xD800 && path[length - 1] <= 0xDBFF)
        --length;
    path[length] = 0;
}

juce::String LineListCls::GetPath() const
{
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(path)));
}

// ---------------------------------------------------------------- loading

bool LineListCls::AppendLoadedChunk(char* buffer, size_t length, bool inArena)
{
    buffer[length] = '\0';
    const juce::ScopedWriteLock writeLock(lock);
    if (!chunks.Append(ChunkRef{buffer, static_cast<int32_t>(length), inArena})) {
        if (!inArena)
            std::free(buffer);
        return false;
    }
    return true;
}

bool LineListCls::AppendClosedChunk(char* buffer, size_t length)
{
    // Shrinking never fails on the usual allocators; if it does, the larger
    // block is kept.
    if (char* const shrunk = static_cast<char*>(std::realloc(buffer, length + 1)))
        buffer = shrunk;
    return AppendLoadedChunk(buffer, length, false);
}

int64_t LineListCls::FailLoad(FILE* file)
{
    if (file != nullptr)
        std::fclose(file);
    Clear();
    return 0;
}

int64_t LineListCls::LoadFile(const juce::String& filePath, FileRead::Failure* failure, int64_t maxBytes,
                              const ChunkRead& onChunk)
{
    SetPath(filePath);
    return ReadFile(FileRead::OpenRegular(filePath, maxBytes, failure), failure, maxBytes, onChunk);
}

int64_t LineListCls::ReadFile(FILE* file, FileRead::Failure* failure, int64_t maxBytes, const ChunkRead& onChunk)
{
    if (file == nullptr)
        return -1;
    FileRead::Failure problem = FileRead::Failure::None;
    const int64_t bytesRead = ReadChunks(file, RemainingFileBytes(file), maxBytes, problem, onChunk);
    if (failure != nullptr)
        *failure = problem;
    if (bytesRead < 0)
        return FailLoad(file);
    std::fclose(file);
    totalBytes.fetch_add(bytesRead, std::memory_order_relaxed);
    return bytesRead;
}

// Reads chunks of 256 KB, each extended byte by byte to its line end so that
// no line spans two chunks. The bytes read, -1 on failure (the reason in
// failure).
int64_t LineListCls::ReadChunks(FILE* file, int64_t expectedBytes, int64_t maxBytes, FileRead::Failure& failure,
                                const ChunkRead& onChunk)
{
    const bool inArena = expectedBytes >= arenaTextThreshold;
    int64_t bytesRead = 0;
    for (bool ended = false; !ended;) {
        // A file that grows while it is read must still keep to the limit.
        if (bytesRead > maxBytes) {
            failure = FileRead::Failure::TooLarge;
            return -1;
        }
        char* const buffer = inArena ? textArena.Reserve(chunkBufferSize, TextRegionHint(expectedBytes - bytesRead))
                                     : static_cast<char*>(std::calloc(chunkBufferSize, 1));
        failure = FileRead::Failure::NoMemory;
        if (buffer == nullptr)
            return -1;
        auto fail = [&] {
            if (!inArena)
                std::free(buffer);
            return int64_t(-1);
        };
        size_t length = std::fread(buffer, 1, chunkSize, file);
        ended = length < static_cast<size_t>(chunkSize);
        if (!ended) {
            FileExtensionSource source(file, buffer, length);
            const Extension extension = ExtendToLineEnd(buffer[length - 1], source);
            if (extension == Extension::TooLong) {
                failure = FileRead::Failure::LineTooLong;
                return fail();
            }
            ended = extension == Extension::TextEnded;
        }
        // A read error is not the end of the file: the program would be cut short.
        if (std::ferror(file) != 0) {
            failure = FileRead::Failure::ReadError;
            return fail();
        }
        if (inArena) {
            textArena.Commit(length + 1);
            if (!AppendLoadedChunk(buffer, length, true))
                return -1;
        } else if (!AppendClosedChunk(buffer, length)) {
            return -1;
        }
        bytesRead += static_cast<int64_t>(length);
        if (onChunk && !onChunk(bytesRead)) {
            failure = FileRead::Failure::Cancelled;
            return -1;
        }
    }
    if (bytesRead > maxBytes) {
        failure = FileRead::Failure::TooLarge;
        return -1;
    }
    failure = FileRead::Failure::None;
    return bytesRead;
}

int64_t LineListCls::SetText(const void* data, size_t size, const juce::String& filePath)
{
    SetPath(filePath);
    return SetText(data, size);
}

int64_t LineListCls::SetText(const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return 0;
    const char* const bytes = static_cast<const char*>(data);
    const bool inArena = static_cast<int64_t>(size) >= arenaTextThreshold;
    size_t taken = 0;
    for (bool ended = false; !ended && taken < size;) {
        // Up to 256 KB as they are, then up to the next line end; the block's
        // end met there ends the text.
        size_t length = std::min(static_cast<size_t>(chunkSize), size - taken);
        if (taken + length < size) {
            MemoryExtensionSource source(bytes, size, taken + length);
            const Extension extension = ExtendToLineEnd(bytes[taken + length - 1], source);
            if (extension == Extension::TooLong)
                return FailLoad(nullptr);
            ended = extension == Extension::TextEnded;
            length = source.End() - taken;
        }
        char* const buffer = inArena ? textArena.Reserve(length + 1, TextRegionHint(static_cast<int64_t>(size - taken)))
                                     : static_cast<char*>(std::malloc(length + 1));
        if (buffer == nullptr)
            return FailLoad(nullptr);
        std::memcpy(buffer, bytes + taken, length);
        if (inArena)
            textArena.Commit(length + 1);
        if (!AppendLoadedChunk(buffer, length, inArena))
            return FailLoad(nullptr);
        taken += length;
    }
    totalBytes.fetch_add(static_cast<int64_t>(taken), std::memory_order_relaxed);
    return static_cast<int64_t>(taken);
}

// ---------------------------------------------------------------- appending

bool LineListCls::OpenNewChunk()
{
    openChunk = static_cast<char*>(std::calloc(chunkBufferSize, 1));
    openLength = 0;
    return openChunk != nullptr;
}

bool LineListCls::CloseOpenChunk()
{
    if (openChunk == nullptr)
        return true;
    char* const buffer = openChunk;
    const size_t length = static_cast<size_t>(openLength);
    openChunk = nullptr;
    openLength = 0;
    return AppendClosedChunk(buffer, length);
}

int LineListCls::AddLine(int length, const char* bytes)
{
    if (length < 0 || length >= chunkBufferSize || (bytes == nullptr && length > 0))
        return 0;
    // A line that does not fit into the space left closes the chunk first, so
    // chunks still end on line ends and no write passes the buffer's end.
    if (openChunk != nullptr && openLength + length + 1 > chunkBufferSize && !CloseOpenChunk()) {
        Clear();
        return 0;
    }
    if (openChunk == nullptr && !OpenNewChunk()) {
        Clear();
        return 0;
    }
    if (length > 0)
        std::memcpy(openChunk + openLength, bytes, static_cast<size_t>(length));
    openChunk[openLength + length] = '\n';
    openLength += length + 1;
    // The next open chunk is allocated by the next AddLine, so that a text
    // that ends exactly on a full chunk leaves no empty chunk behind.
    if (openLength >= chunkSize && !CloseOpenChunk()) {
        Clear();
        return 0;
    }
    totalBytes.fetch_add(length + 1, std::memory_order_relaxed);
    return length + 1;
}

int LineListCls::AddString(const juce::String& line)
{
    char buffer[addedLineLimit + 1];
    const int length = StringToCodePage(line, buffer, static_cast<int>(sizeof(buffer)), UnicodeToCp1250);
    return AddLine(length, buffer);
}

int LineListCls::AddLineF(const char* format, ...)
{
    if (format == nullptr)
        return 0;
    char buffer[addedLineLimit + 1];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written < 0)
        return 0;
    return AddLine(std::min(written, addedLineLimit), buffer);
}

// ---------------------------------------------------------------- the index

void LineListCls::FreeRunsAndResetCount()
{
    const int32_t count = lineCount.load(std::memory_order_relaxed);
    lineCount.store(0, std::memory_order_release);
    longestLine.store(0, std::memory_order_release);
    plainIndexedChunks = -1;
    // Runs are only set through entries handed out: without one, none holds
    // any, and a large index is not read through once more.
    if (!entriesHandedOut.exchange(false))
        return;
    for (int32_t line = 0; line < count; ++line) {
        LineIndexEntry& entry = indexBlocks.Get(line >> indexBlockShift)[line & (indexBlockSize - 1)];
        FreeToolpathRuns(entry.runs);
        entry.runs = nullptr;
    }
}

void LineListCls::ClearLineIndex()
{
    const juce::ScopedWriteLock writeLock(lock);
    FreeRunsAndResetCount();
    const int blocks = std::min(indexBlocks.Size(), heapIndexBlocks);
    for (int i = 0; i < blocks; ++i)
        std::free(indexBlocks.Get(i));
    indexBlocks.Reset();
    indexArena.Release();
}

LineIndexEntry* LineListCls::BlockForLine(int32_t line)
{
    const int block = line >> indexBlockShift;
    if (block < indexBlocks.Size())
        return indexBlocks.Get(block);
    LineIndexEntry* fresh = nullptr;
    if (block < heapIndexBlocks) {
        fresh = static_cast<LineIndexEntry*>(std::malloc(indexBlockBytes));
    } else if (char* const memory = indexArena.Reserve(indexBlockBytes, indexBlockBytes * indexBlocksPerRegion)) {
        indexArena.Commit(indexBlockBytes);
        fresh = reinterpret_cast<LineIndexEntry*>(memory);
    }
    if (fresh == nullptr)
        return nullptr;
    if (!indexBlocks.Append(fresh)) {
        if (block < heapIndexBlocks)
            std::free(fresh);
        return nullptr;
    }
    return fresh;
}

int LineListCls::BuildLineIndex()
{
    const juce::ScopedWriteLock writeLock(lock);
    // The old blocks are kept and overwritten rather than freed: a thread that
    // reads lines without the lock may still be looking at them.
    FreeRunsAndResetCount();
    if (!CloseOpenChunk()) {
        Clear();
        return 0;
    }
    juce::Thread* const thread = juce::Thread::getCurrentThread();
    int32_t count = 0;
    int32_t longest = 0;
    LineIndexEntry* block = nullptr;
    bool outOfMemory = false;
    bool stopped = false;

    // Adds the line [start, stop) of chunk c; false when the pass must end.
    auto addLine = [&](int c, size_t start, size_t stop) {
        if (thread != nullptr && thread->threadShouldExit()) {
            stopped = true;
            return false;
        }
        if ((count & (indexBlockSize - 1)) == 0) {
            block = count == INT32_MAX ? nullptr : BlockForLine(count);
            if (block == nullptr) {
                outOfMemory = true;
                return false;
            }
        }
        LineIndexEntry& entry = block[count & (indexBlockSize - 1)];
        StoreField(entry.chunk, c);
        StoreField(entry.offset, static_cast<int32_t>(start));
        const auto length = static_cast<int32_t>(stop - start);
        StoreField(entry.length, length);
        longest = std::max(longest, length);
        entry.runs = nullptr;
        lineCount.store(++count, std::memory_order_release);
        return true;
    };

    const int chunkCount = chunks.Size();
    bool plain = true;
    for (int c = 0; c < chunkCount && !stopped && !outOfMemory; ++c) {
        const ChunkRef chunk = chunks.Get(c);
        const char* const text = chunk.text;
        const size_t length = static_cast<size_t>(chunk.length);
        const bool hasCr = std::memchr(text, '\r', length) != nullptr;
        plain = plain && !hasCr && (length == 0 || text[length - 1] == '\n');
        size_t lineStart = 0;
        const bool complete = ForEachLineEnd(text, length, hasCr, [&](size_t stop, size_t next) {
            const bool more = addLine(c, lineStart, stop);
            lineStart = next;
            return more;
        });
        if (complete && lineStart < length)
            addLine(c, lineStart, length);
    }
    if (outOfMemory) {
        Clear();
        return 0;
    }
    longestLine.store(longest, std::memory_order_release);
    plainIndexedChunks = plain && !stopped ? chunkCount : -1;
    return stopped ? -count : count;
}

// ---------------------------------------------------------------- reading lines

bool LineListCls::LocateLine(int line, const char** text, int32_t* length) const
{
    if (line < 0 || line >= lineCount.load(std::memory_order_acquire))
        return false;
    const int block = line >> indexBlockShift;
    if (block >= indexBlocks.Size())
        return false;
    const LineIndexEntry& entry = indexBlocks.Get(block)[line & (indexBlockSize - 1)];
    const int32_t chunk = LoadField(entry.chunk);
    const int32_t offset = LoadField(entry.offset);
    const int32_t bytes = LoadField(entry.length);
    // Checked so that an entry read while it was being rewritten can never
    // send the copy outside its chunk.
    if (chunk < 0 || chunk >= chunks.Size())
        return false;
    const ChunkRef ref = chunks.Get(chunk);
    if (offset < 0 || bytes < 0 || offset > ref.length || bytes > ref.length - offset)
        return false;
    *text = ref.text + offset;
    *length = bytes;
    return true;
}

int LineListCls::GetLine(int line, char* buffer, int bufferSize) const
{
    if (buffer == nullptr || bufferSize <= 0)
        return -1;
    const char* text = nullptr;
    int32_t length = 0;
    if (!LocateLine(line, &text, &length)) {
        buffer[0] = '\0';
        return -1;
    }
    const int copied = std::min(length, bufferSize - 1);
    std::memcpy(buffer, text, static_cast<size_t>(copied));
    buffer[copied] = '\0';
    return copied;
}

int LineListCls::GetLineLength(int line) const
{
    const char* text = nullptr;
    int32_t length = 0;
    return LocateLine(line, &text, &length) ? length : -1;
}

std::string_view LineListCls::GetLineView(int line) const
{
    const char* text = nullptr;
    int32_t length = 0;
    if (!LocateLine(line, &text, &length))
        return {};
    return std::string_view(text, static_cast<size_t>(length));
}

juce::String LineListCls::GetProgramLine(int line) const
{
    const std::string_view text = GetLineView(line);
    return StringFromCodePage(text.data(), static_cast<int>(text.size()), Cp1252ToUnicode);
}

LineIndexEntry* LineListCls::GetLineEntry(int line)
{
    if (line < 0 || line >= lineCount.load(std::memory_order_acquire))
        return nullptr;
    entriesHandedOut.store(true);
    return &indexBlocks.Get(line >> indexBlockShift)[line & (indexBlockSize - 1)];
}

const LineIndexEntry* LineListCls::GetLineEntry(int line) const
{
    return const_cast<LineListCls*>(this)->GetLineEntry(line);
}

// ---------------------------------------------------------------- whole text

bool LineListCls::WriteClosedChunks(const BlockWrite& write) const
{
    const int count = chunks.Size();
    for (int i = 0; i < count; ++i) {
        const ChunkRef chunk = chunks.Get(i);
        if (chunk.length > 0 && !write(chunk.text, static_cast<size_t>(chunk.length)))
            return false;
    }
    return true;
}

bool LineListCls::WriteText(juce::OutputStream& out) const
{
    const juce::ScopedReadLock readLock(lock);
    if (!WriteClosedChunks([&out](const char* bytes, size_t size) { return out.write(bytes, size); }))
        return false;
    if (openChunk != nullptr && openLength > 0 && !out.write(openChunk, static_cast<size_t>(openLength)))
        return false;
    return true;
}

bool LineListCls::WriteLines(const BlockWrite& write) const
{
    const juce::ScopedReadLock readLock(lock);
    // Each line is followed by its "\n" in the chunk already.
    if (plainIndexedChunks == chunks.Size())
        return WriteClosedChunks(write);
    // Lines gathered into blocks: one write per block, not per line.
    constexpr size_t blockBytes = 256 * 1024;
    std::string block;
    block.reserve(blockBytes + chunkBufferSize + 1);
    const int lines = lineCount.load(std::memory_order_acquire);
    for (int i = 0; i < lines; ++i) {
        block += GetLineView(i);
        block += '\n';
        if (block.size() >= blockBytes) {
            if (!write(block.data(), block.size()))
                return false;
            block.clear();
        }
    }
    return block.empty() || write(block.data(), block.size());
}

bool LineListCls::SaveProgram(const juce::File& target, juce::String* error) const
{
    auto fail = [error](const juce::String& reason) {
        if (error != nullptr)
            *error = reason;
        return false;
    };
    if (!target.getParentDirectory().isDirectory())
        return fail("Folder does not exist: " + target.getParentDirectory().getFullPathName());
    juce::TemporaryFile temp(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temp.getFile());
        if (out.failedToOpen())
            return fail("Cannot create " + temp.getFile().getFullPathName() + ": " + out.getStatus().getErrorMessage());
        if (!WriteText(out))
            return fail("Cannot write " + target.getFullPathName() + ": " + out.getStatus().getErrorMessage());
        out.flush();
        if (out.getStatus().failed())
            return fail("Cannot write " + target.getFullPathName() + ": " + out.getStatus().getErrorMessage());
    }
    if (!temp.overwriteTargetFileWithTemporary())
        return fail("Cannot replace " + target.getFullPathName());
    return true;
}

juce::String LineListCls::GetProgramText(int chunkLimit) const
{
    const juce::ScopedReadLock readLock(lock);
    const int count = chunks.Size();
    const int taken = std::clamp(chunkLimit, 0, count);
    std::string utf8;
    size_t bytes = 0;
    for (int i = 0; i < taken; ++i)
        bytes += static_cast<size_t>(chunks.Get(i).length);
    utf8.reserve(bytes + bytes / 8 + 32);
    for (int i = 0; i < taken; ++i) {
        const ChunkRef chunk = chunks.Get(i);
        const size_t length = static_cast<size_t>(chunk.length);
        // Each byte is the character of the same code: ASCII as it is, the
        // upper half as two UTF-8 bytes; a NUL would end the string.
        for (size_t at = 0; at < length; ++at) {
            const auto byte = static_cast<unsigned char>(chunk.text[at]);
            if (byte == 0)
                continue;
            if (byte < 0x80) {
                utf8.push_back(static_cast<char>(byte));
            } else {
                utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
                utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
            }
        }
    }
    if (count > taken)
        utf8 += "ERROR: MEMORY LIMIT";
    return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
}

int64_t LineListCls::GetMemoryUsage() const
{
    const juce::ScopedReadLock readLock(lock);
    int64_t bytes = static_cast<int64_t>(textArena.CommittedBytes() + indexArena.CommittedBytes());
    const int count = chunks.Size();
    for (int i = 0; i < count; ++i) {
        const ChunkRef chunk = chunks.Get(i);
        if (!chunk.inArena)
            bytes += chunk.length + 1;
    }
    if (openChunk != nullptr)
        bytes += chunkBufferSize;
    bytes += static_cast<int64_t>(std::min(indexBlocks.Size(), heapIndexBlocks) * indexBlockBytes);
    return bytes;
}

int64_t LineListCls::ClosedChunkBytes() const
{
    int64_t bytes = 0;
    const int count = chunks.Size();
    for (int i = 0; i < count; ++i)
        bytes += chunks.Get(i).length;
    return bytes;
}

// ---------------------------------------------------------------- input stream

// The length is that of the closed chunks, the bytes the stream can deliver;
// lines appended but not yet indexed are not part of it.
juce::int64 LineListCls::InputStream::getTotalLength()
{
    if (list == nullptr)
        return -1;
    const juce::ScopedReadLock readLock(list->lock);
    return list->ClosedChunkBytes();
}

bool LineListCls::InputStream::isExhausted()
{
    return list == nullptr || position >= getTotalLength();
}

int LineListCls::InputStream::read(void* destBuffer, int maxBytesToRead)
{
    if (list == nullptr)
        return -1;
    const juce::ScopedReadLock readLock(list->lock);
    if (position < 0)
        return -1;
    juce::int64 chunkStart = 0;
    const int count = list->chunks.Size();
    for (int i = 0; i < count; ++i) {
        const ChunkRef chunk = list->chunks.Get(i);
        const juce::int64 chunkEnd = chunkStart + chunk.length;
        if (position < chunkEnd) {
            if (maxBytesToRead <= 0 || destBuffer == nullptr)
                return 0;
            const int copied = static_cast<int>(std::min<juce::int64>(maxBytesToRead, chunkEnd - position));
            std::memcpy(destBuffer, chunk.text + (position - chunkStart), static_cast<size_t>(copied));
            position += copied;
            return copied;
        }
        chunkStart = chunkEnd;
    }
    // At the end of the text, as every stream answers there; beyond it the
    // text was replaced under the stream.
    return position == chunkStart ? 0 : -1;
}

juce::int64 LineListCls::InputStream::getPosition()
{
    return list == nullptr ? -1 : position;
}

bool LineListCls::InputStream::setPosition(juce::int64 newPosition)
{
    if (list == nullptr)
        return false;
    position = newPosition;
    return true;
}

} // namespace Interpreter
