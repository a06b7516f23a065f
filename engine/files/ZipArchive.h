#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace QV {

// Read-only zip reader: stored and deflated entries, no encryption, no multi-disk archives, no
// 64-bit extensions. One ZipArchive per open zip file holds the stream; any number of ZipCursors
// on it each keep their own current entry and their own decompression state, so several entries
// can be read at once. No locking: an archive and all of its cursors are used from one thread at
// a time (the main thread). Everything a file declares is checked before it is trusted.

// Results of the zip functions. Reading an entry returns a byte count, one of these, or a
// negative zlib code (-3 for damaged compressed data).
constexpr int kZipOk = 0;
constexpr int kZipIoError = -1;        // the file functions failed (short read, failed seek)
constexpr int kZipEndOfList = -100;    // no (further) entry
constexpr int kZipBadParameter = -102;
constexpr int kZipBadZipFile = -103;   // a record is malformed, or an entry cannot be read
constexpr int kZipOutOfMemory = -104;
constexpr int kZipCrcMismatch = -105;

// Open modes for ZipFileFunctions::open: bits 0..1 the access, then the disposition.
constexpr int kZipOpenRead = 1;
constexpr int kZipOpenWrite = 2;
constexpr int kZipOpenExisting = 4;
constexpr int kZipOpenCreate = 8;

// Origins for ZipFileFunctions::seek.
constexpr int kZipSeekSet = 0;
constexpr int kZipSeekCurrent = 1;
constexpr int kZipSeekEnd = 2;

// Name comparison for zipLocateEntry and zipContainsEntry: kZipCaseExact compares bytes; any
// other mode takes the ASCII letters a..z as A..Z and compares every other byte exactly.
constexpr int kZipCaseIgnoreAscii = 0;
constexpr int kZipCaseExact = 1;

// Longest name that can be looked up; longer stored names are never found.
constexpr size_t kZipMaxNameLength = 255;

// Callers allocate an entry's declared uncompressed size, so zipOpenEntry refuses (kZipBadZipFile)
// an entry that declares more than kZipMaxEntrySize, or more than kZipMaxCompressionRatio times
// its compressed size (deflate itself cannot exceed about 1032:1).
constexpr uint32_t kZipMaxEntrySize = 256u << 20;
constexpr uint32_t kZipMaxCompressionRatio = 1032;

// Compressed data is read in blocks of this size.
constexpr size_t kZipInputBufferSize = 16384;
// The central directory is read ahead in blocks of this size.
constexpr size_t kZipDirectoryCacheSize = 16384;

// How the reader reaches the bytes of a zip file. Every call receives `opaque`. The reader only
// opens with kZipOpenRead | kZipOpenExisting and never writes; `write` may be null.
struct ZipFileFunctions {
    void* (*open)(void* opaque, const char* name, int mode) = nullptr;       // null on failure
    size_t (*read)(void* opaque, void* stream, void* buffer, size_t size) = nullptr;  // bytes read
    size_t (*write)(void* opaque, void* stream, const void* buffer, size_t size) = nullptr;
    int64_t (*tell)(void* opaque, void* stream) = nullptr;                   // -1 on failure
    int (*seek)(void* opaque, void* stream, int64_t offset, int origin) = nullptr;  // 0 on success
    int (*close)(void* opaque, void* stream) = nullptr;
    int (*error)(void* opaque, void* stream) = nullptr;                      // non-zero after an error
    void* opaque = nullptr;
};

// The C runtime's FILE*, opened by a narrow-character path: "rb" for read access, else "r+b" for
// an existing file, else "wb" to create one. Seeks report the runtime's own failure.
ZipFileFunctions zipDefaultFileFunctions();

// Bytes in memory, read-only (tests and fuzzing). The source, and the bytes it points to, must
// outlive every archive opened through these functions; the name given to open is ignored.
struct ZipMemorySource {
    const uint8_t* data = nullptr;
    size_t size = 0;
};
ZipFileFunctions zipMemoryFileFunctions(const ZipMemorySource& source);

// Date and time of an entry, from its DOS fields.
struct ZipDate {
    uint32_t second = 0;
    uint32_t minute = 0;
    uint32_t hour = 0;
    uint32_t day = 0;
    uint32_t month = 0;   // 0-based
    uint32_t year = 0;
};

// An entry as its central directory record describes it.
struct ZipEntryInfo {
    uint32_t versionMadeBy = 0;
    uint32_t versionNeeded = 0;
    uint32_t flags = 0;               // bit 0 encrypted, bit 3 sizes in a trailing descriptor
    uint32_t compressionMethod = 0;   // 0 stored, 8 deflated; others cannot be read
    uint32_t dosDate = 0;             // DOS date in the high 16 bits, DOS time in the low 16
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t fileNameLength = 0;
    uint32_t extraFieldLength = 0;
    uint32_t commentLength = 0;
    uint32_t diskNumberStart = 0;
    uint32_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
    ZipDate date;
};

// One open zip file. Made by zipOpen, destroyed by zipClose after every cursor on it is freed.
struct ZipArchive {
    ZipFileFunctions functions;
    void* stream = nullptr;
    uint32_t entryCount = 0;          // 0xFFFF: unknown, the directory is walked to its end
    uint32_t commentSize = 0;
    uint64_t bytesBefore = 0;         // bytes in front of the archive proper (a zip appended to a file)
    uint64_t centralPosition = 0;     // file offset of the end record
    uint32_t centralSize = 0;
    uint32_t centralOffset = 0;       // relative to the archive proper, like every offset below

    // The reader's own read-ahead of the central directory, which is read a record at a time:
    // without it every record costs a seek, a system call with the C runtime. Empty until used.
    std::unique_ptr<uint8_t[]> directoryCache;
    size_t directoryCacheSize = 0;    // bytes held
    uint64_t directoryCacheStart = 0; // file offset of the first
};

struct ZipReadState;   // an opened entry's buffers and inflate stream; private to the reader

// A reader of entries. Borrows its archive; made by zipCreateCursor, freed by zipFreeCursor.
struct ZipCursor {
    uint32_t entryNumber = 0;
    bool currentOk = false;            // the current entry's record was read successfully
    uint64_t centralEntryPosition = 0;
    ZipEntryInfo info;
    uint32_t localHeaderOffset = 0;
    ZipReadState* readState = nullptr; // null unless an entry is open
    ZipArchive* archive = nullptr;
};

// Opens a zip file through the default functions; null when it is missing or not a zip file.
ZipArchive* zipOpen(const char* path);
// The same through the given functions, which are copied. An archive whose end record is the
// first thing in the file (an empty zip) does not open.
ZipArchive* zipOpenWithFunctions(const char* path, const ZipFileFunctions& functions);
// Closes the stream and frees the archive. kZipBadParameter for null.
int zipClose(ZipArchive* archive);

// A new cursor on the first entry; null for a null archive, without memory, or when the first
// entry cannot be read (an archive without entries included).
ZipCursor* zipCreateCursor(ZipArchive* archive);
// Closes the cursor's open entry, if any, and frees it. kZipBadParameter for null.
int zipFreeCursor(ZipCursor* cursor);

int zipGoToFirstEntry(ZipCursor* cursor);
// kZipEndOfList after the last entry, or when the current entry is not valid.
int zipGoToNextEntry(ZipCursor* cursor);

// Moves the cursor to the first entry of that name (caseMode as above). When none matches the
// cursor goes back to the entry it was on and the walk's error (kZipEndOfList) is returned.
// kZipBadParameter for a name longer than kZipMaxNameLength, kZipEndOfList when the cursor's
// current entry is not valid.
int zipLocateEntry(ZipCursor* cursor, const char* name, int caseMode);
// kZipOk when the archive holds the name; touches no cursor.
int zipContainsEntry(ZipArchive* archive, const char* name, int caseMode);

// The current entry's information; any output may be null. A name shorter than its buffer is
// copied with a terminating zero, a longer one fills the buffer without one; the extra field and
// the comment are copied the same way. kZipEndOfList when the cursor has no valid entry.
int zipGetEntryInfo(ZipCursor* cursor, ZipEntryInfo* info, char* nameBuffer, size_t nameBufferSize,
                    void* extraBuffer, size_t extraBufferSize, char* commentBuffer,
                    size_t commentBufferSize);

// Prepares the current entry for reading, closing an entry already open on the cursor. A
// password (anything but null) is refused with kZipBadParameter: there is no decryption.
// kZipBadZipFile when the local header disagrees with the central record, the method is neither
// 0 nor 8, the entry is encrypted, or its declared sizes are over the caps above; after kZipOk
// the entry's uncompressedSize is safe to allocate.
int zipOpenEntry(ZipCursor* cursor, const char* password);
// Up to `length` next bytes of the open entry, never more than its declared size; 0 at its end.
// A deflated stream that ends before the declared size is damaged data (-3), not a short entry.
int zipReadEntry(ZipCursor* cursor, void* buffer, unsigned length);
// Ends reading. kZipCrcMismatch when the whole entry was read and its CRC-32 does not match;
// an entry closed before its end is not checked. kZipBadParameter when no entry is open.
int zipCloseEntry(ZipCursor* cursor);

}  // namespace QV
