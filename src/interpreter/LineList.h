#pragma once
// A line-oriented text (a G-code program, a subroutine file, a script's
// output) held as a list of byte chunks of about 256 KB, each ending on a line
// end, with a line index over them. A program of many megabytes loads without
// one huge allocation and any line is found in constant time.
//
// The store keeps bytes as they are. A line ends at "\n", at "\r\n" (one line
// end, not two) or at a lone '\r' (as old Mac tools write). A NUL byte is a
// byte of its line like any other: the reader stops at it, and the lines
// after it keep their numbers.
// Text added from a framework string is encoded as Windows-1250 on the way in.
//
// Threads: loads, the closing of a chunk, index builds and Clear take the
// write side of the store's lock; the save, the whole-text copy and the input
// stream take the read side. Single lines and the line count are read without
// the lock; such reads stay memory-safe while another thread loads, appends
// (closes chunks) or rebuilds the index (a line not yet indexed again reads as
// missing meanwhile), but the store must not be cleared or replaced while
// another thread may still read it.
#include "core/FileRead.h"
#include "interpreter/run/ToolpathRun.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

namespace Interpreter {

// One line of the index: where its bytes are, and the preview's point runs.
struct LineIndexEntry {
    int32_t chunk;      // index of the closed chunk that holds the line
    int32_t offset;     // offset of the line's first byte in that chunk
    int32_t length;     // bytes of the line without its line end
    ToolpathRun* runs;  // owned by the index; filled and read by the preview
};

namespace Detail {

// An append-only array that other threads may read without a lock while its
// one writer appends. Growing copies the elements into a larger block and
// publishes it; older blocks stay until Reset, since a reader may still be
// looking at one. Elements must be trivially copyable.
template <typename T>
class PublishedArray {
public:
    PublishedArray() = default;
    PublishedArray(const PublishedArray&) = delete;
    PublishedArray& operator=(const PublishedArray&) = delete;
    ~PublishedArray() { Reset(); }

    int Size() const { return count.load(std::memory_order_acquire); }

    // Caller checks 0 <= i < Size().
    T Get(int i) const { return current.load(std::memory_order_acquire)->items[i]; }

    // Writer only. False when memory ran out (nothing changed then).
    bool Append(const T& value);

    // Frees every block. No reader may be active.
    void Reset();

    // Exchanges the contents of two arrays. No reader may be active.
    void Swap(PublishedArray& other)
    {
        current.store(other.current.exchange(current.load(std::memory_order_relaxed)), std::memory_order_release);
        count.store(other.count.exchange(count.load(std::memory_order_relaxed)), std::memory_order_release);
    }

private:
    struct Block {
        Block* previous;
        int capacity;
        T* items;
    };
    bool Grow();

    std::atomic<Block*> current{nullptr};
    std::atomic<int> count{0};
};

template <typename T>
bool PublishedArray<T>::Grow()
{
    Block* const old = current.load(std::memory_order_relaxed);
    const int oldCapacity = old != nullptr ? old->capacity : 0;
    const int capacity = oldCapacity + oldCapacity / 2 + 16;
    Block* const block = static_cast<Block*>(std::malloc(sizeof(Block)));
    T* const items = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(capacity)));
    if (block == nullptr || items == nullptr) {
        std::free(block);
        std::free(items);
        return false;
    }
    const int used = count.load(std::memory_order_relaxed);
    if (used > 0)
        std::memcpy(items, old->items, sizeof(T) * static_cast<size_t>(used));
    block->previous = old;
    block->capacity = capacity;
    block->items = items;
    current.store(block, std::memory_order_release);
    return true;
}

template <typename T>
bool PublishedArray<T>::Append(const T& value)
{
    const int used = count.load(std::memory_order_relaxed);
    Block* block = current.load(std::memory_order_relaxed);
    if (block == nullptr || used == block->capacity) {
        if (used == INT32_MAX || !Grow())
            return false;
        block = current.load(std::memory_order_relaxed);
    }
    block->items[used] = value;
    count.store(used + 1, std::memory_order_release);
    return true;
}

template <typename T>
void PublishedArray<T>::Reset()
{
    count.store(0, std::memory_order_release);
    Block* block = current.exchange(nullptr, std::memory_order_acq_rel);
    while (block != nullptr) {
        Block* const previous = block->previous;
        std::free(block->items);
        std::free(block);
        block = previous;
    }
}

// Memory for large texts, their indexes and preview points: blocks aligned
// to 2 MB and offered to the kernel for transparent huge pages, since
// faulting in a hundred megabytes page by page costs more than reading them;
// blocks given back are kept for the next store (core/LargeBlocks.h). Handed
// out front to back and freed only as a whole.
class PageArena {
public:
    PageArena() = default;
    PageArena(const PageArena&) = delete;
    PageArena& operator=(const PageArena&) = delete;
    ~PageArena() { Release(); }

    // At least `bytes` of memory at the cursor (not cleared: a block may have
    // served before); when the current region has less room, a new region of
    // at least regionHint bytes. Null when out of memory. Nothing is used
    // until Commit.
    char* Reserve(size_t bytes, size_t regionHint);

    // Keeps the first bytes of the last reservation.
    void Commit(size_t bytes);

    void Release();

    void Swap(PageArena& other)
    {
        std::swap(current, other.current);
        std::swap(committed, other.committed);
    }

    // Bytes handed out.
    size_t CommittedBytes() const { return committed; }

private:
    struct Region {
        void* mapping;
        size_t mappingSize;
        char* base;
        size_t size;
        size_t used;
        Region* previous;
    };
    Region* current = nullptr;
    size_t committed = 0;
};

} // namespace Detail

class LineListCls {
public:
    static constexpr int chunkSize = 262144;           // bytes read before a chunk is extended to its line end
    static constexpr int chunkExtensionLimit = 511;    // bytes, line end included, a chunk may extend past chunkSize
    static constexpr int chunkBufferSize = 262656;     // bytes of the chunk that AddLine fills
    static constexpr int indexBlockSize = 32768;       // line-index entries per block
    static constexpr int pathCapacity = 260;           // UTF-16 units of the path, terminator included
    static constexpr int addedLineLimit = 511;         // bytes of a line that AddString and AddLineF append

    class InputStream;

    LineListCls();
    ~LineListCls();
    LineListCls(const LineListCls&) = delete;
    LineListCls& operator=(const LineListCls&) = delete;

    // Empties the path, the text, the open chunk and the index.
    void Clear();

    // Exchanges the whole contents (path, text, index) with another store,
    // in constant time: a text read and indexed into a store of its own
    // replaces the program at once, and the old one can be freed elsewhere.
    // Neither store may be read by another thread meanwhile.
    void Swap(LineListCls& other);

    // Called after each chunk a load read, with the bytes read so far; false
    // stops the load (which then fails with Failure::Cancelled).
    using ChunkRead = std::function<bool(int64_t bytesRead)>;

    // Keeps the path (at most 259 units), opens the file for binary reading
    // when it is a regular file of at most maxBytes, and loads it with
    // ReadFile. -1 when the file cannot be opened or is refused; otherwise as
    // ReadFile. *failure, when given, tells why a load gave -1 or failed
    // (None for a loaded or empty file).
    int64_t LoadFile(const juce::String& filePath, FileRead::Failure* failure = nullptr,
                     int64_t maxBytes = FileRead::kMaxProgramBytes, const ChunkRead& onChunk = {});

    // Appends the text of an open file as chunks and closes the file. Each
    // chunk ends on a complete line end: a '\r' at its end takes a following
    // '\n' along. -1 when no file is given; otherwise the bytes read, 0 when
    // the file is empty or the load failed (a read error, memory exhausted,
    // more than maxBytes, or a line that reaches 512 or more bytes past a
    // 256 KB mark, its line end included), in which case the store is cleared
    // and *failure, when given, is set.
    int64_t ReadFile(FILE* file, FileRead::Failure* failure = nullptr, int64_t maxBytes = INT64_MAX,
                     const ChunkRead& onChunk = {});

    // Appends a memory block as chunks, cut as ReadFile cuts a file. The
    // bytes taken; 0 when the block is empty or
    // the load failed (the store is then cleared). The second form also keeps
    // the path.
    int64_t SetText(const void* data, size_t size);
    int64_t SetText(const void* data, size_t size, const juce::String& filePath);

    // Appends one line encoded as Windows-1250 (characters outside the code
    // page become '_'), cut to 511 bytes. As AddLine.
    int AddString(const juce::String& line);

    // Appends one printf-style formatted line, cut to 511 bytes; 0 and nothing
    // appended when formatting fails. As AddLine.
    int AddLineF(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // Appends length bytes and "\n". The line is readable after the next
    // BuildLineIndex. Returns length + 1; 0 when length is negative or
    // chunkBufferSize or more, or memory ran out (the store is then cleared).
    int AddLine(int length, const char* bytes);

    // Closes the open chunk and rebuilds the index, dropping every preview run.
    // The number of lines; 0 when there are none or memory ran out; minus the
    // lines indexed so far when the calling juce::Thread was asked to exit
    // (the partial index stays).
    int BuildLineIndex();

    // Copies line n (from 0) without its line end into buffer and terminates it
    // with NUL, cut to bufferSize - 1 bytes. Returns the bytes copied; -1 with
    // an empty text outside 0 .. GetLineCount() - 1.
    int GetLine(int line, char* buffer, int bufferSize) const;

    template <size_t N>
    int GetLine(int line, char (&buffer)[N]) const
    {
        return GetLine(line, buffer, static_cast<int>(N));
    }

    // Length of line n without its line end, -1 outside the range.
    int GetLineLength(int line) const;

    // The bytes of line n inside its chunk (not NUL-terminated), empty outside
    // the range. Valid until the store is cleared.
    std::string_view GetLineView(int line) const;

    // Frees every entry's preview runs and every index block; line count 0.
    void ClearLineIndex();

    // The line-index entry of line n, for the preview's point runs; null
    // outside the range.
    LineIndexEntry* GetLineEntry(int line);
    const LineIndexEntry* GetLineEntry(int line) const;

    // Writes the whole text exactly as held, lines appended but not yet
    // indexed included, to a temporary file next to target, then renames it
    // over target. False (with the reason in *error) when anything failed; the
    // old file then stays as it was.
    bool SaveProgram(const juce::File& target, juce::String* error = nullptr) const;

    // Writes the whole text exactly as held to a stream. False on a write error.
    bool WriteText(juce::OutputStream& out) const;

    // Hands every indexed line, followed by "\n", to write in blocks of whole
    // lines, under the read side of the lock; a false from write ends the
    // call with false. A text indexed whole whose line ends are all "\n" and
    // that ends on one is handed over as held, chunk by chunk.
    using BlockWrite = std::function<bool(const char* bytes, size_t size)>;
    bool WriteLines(const BlockWrite& write) const;

    // Line n decoded from Windows-1252; empty outside the range.
    juce::String GetProgramLine(int line) const;

    // The closed chunks' text, each byte taken as the character of the same
    // code and a NUL left out. With more chunks than chunkLimit, the
    // first chunkLimit chunks followed directly by "ERROR: MEMORY LIMIT".
    juce::String GetProgramText(int chunkLimit) const;

    int GetLineCount() const { return lineCount.load(std::memory_order_acquire); }
    // Bytes of the longest line the index holds, line end not included; 0
    // without an index.
    int GetLongestLineLength() const { return longestLine.load(std::memory_order_acquire); }
    int GetChunkCount() const { return chunks.Size(); }
    int64_t GetTotalBytes() const { return totalBytes.load(std::memory_order_relaxed); }

    juce::String GetPath() const;
    void SetPath(const juce::String& filePath);
    const char16_t* GetPathChars() const { return path; }

    // The store's lock; the preview takes its write side around its own
    // state that must stay consistent with the text.
    juce::ReadWriteLock& GetLock() const { return lock; }

    // Bytes of memory the store holds for text and index.
    int64_t GetMemoryUsage() const;

private:
    struct ChunkRef {
        char* text;      // NUL-terminated
        int32_t length;  // bytes without the NUL
        bool inArena;    // part of textArena rather than a heap block of its own
    };

    bool AppendClosedChunk(char* buffer, size_t length);
    bool CloseOpenChunk();
    bool OpenNewChunk();
    void FreeRunsAndResetCount();
    LineIndexEntry* BlockForLine(int32_t line);
    bool LocateLine(int line, const char** text, int32_t* length) const;
    int64_t FailLoad(FILE* file);
    int64_t ClosedChunkBytes() const;
    int64_t ReadChunks(FILE* file, int64_t expectedBytes, int64_t maxBytes, FileRead::Failure& failure,
                       const ChunkRead& onChunk);
    bool AppendLoadedChunk(char* buffer, size_t length, bool inArena);

    mutable juce::ReadWriteLock lock;
    Detail::PublishedArray<ChunkRef> chunks;
    std::atomic<int32_t> lineCount{0};
    std::atomic<int32_t> longestLine{0};
    // Chunks the last complete index build found with "\n" line ends only and
    // a line end last; -1 when any of them had another. Under the lock.
    int32_t plainIndexedChunks = -1;
    // The closed chunks as held, in order; the caller holds the lock.
    bool WriteClosedChunks(const BlockWrite& write) const;
    // An entry was handed out since the runs were last freed, so some may
    // hold runs; otherwise freeing them need not visit every entry.
    std::atomic<bool> entriesHandedOut{false};
    Detail::PublishedArray<LineIndexEntry*> indexBlocks;
    char* openChunk = nullptr;
    int32_t openLength = 0;
    char16_t path[pathCapacity] = {};
    std::atomic<int64_t> totalBytes{0};
    Detail::PageArena textArena;
    Detail::PageArena indexArena;
};

// Reads a store's closed chunks as one byte stream. The store is not owned.
// read answers 0 at the end of the text, -1 before its start, beyond its
// end (the text was replaced under the stream) and without a store.
class LineListCls::InputStream : public juce::InputStream {
public:
    explicit InputStream(const LineListCls* store) : list(store) {}

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read(void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition(juce::int64 newPosition) override;

private:
    const LineListCls* list;
    juce::int64 position = 0;
};

} // namespace Interpreter

// The loaded program.
extern Interpreter::LineListCls theProgram;
