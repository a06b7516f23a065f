/*
 * Reads zip archives through a table of I/O callbacks, for C stdio files or for a block of memory.
 * zipOpenWithFunctions finds the end record and notes where the central directory lies; a
 * ZipCursor then walks the directory one record at a time. zipOpenEntry, zipReadEntry and
 * zipCloseEntry stream one entry's data through zlib, or copy it as stored bytes, and check its
 * CRC. Every cursor of an archive shares the archive's stream and its directory read-ahead, so
 * each stream read first seeks to its own position. bytesBefore is added to every offset the
 * archive stores.
 */
#include "engine/files/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace QV {

// Per-entry read state, made by zipOpenEntry and freed by zipCloseEntry; it copies the archive's
// callbacks, stream and bytesBefore, so reading needs nothing else from the archive.
struct ZipReadState {
    std::unique_ptr<uint8_t[]> input;   // kZipInputBufferSize bytes
    z_stream zs{};                      // also the input cursor of stored entries
    bool inflateReady = false;
    uint32_t expectedCrc = 0;
    uint32_t runningCrc = 0;
    // The bytes still to fetch from the file and the bytes still to hand out; both count down from
    // the central record's sizes.
    uint64_t compressedLeft = 0;
    uint64_t uncompressedLeft = 0;
    uint64_t nextCompressedPosition = 0;   // relative to the archive proper
    uint64_t localExtraOffset = 0;
    uint32_t localExtraSize = 0;
    uint32_t method = 0;
    bool raw = false;
    ZipFileFunctions functions;
    void* stream = nullptr;
    uint64_t bytesBefore = 0;
};

namespace {

// Signatures and fixed sizes of the zip format's end record, central directory record and local
// header.
constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr uint32_t kCentralRecordSignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralRecordSize = 46;
constexpr size_t kLocalHeaderSize = 30;
// An entry count of 0xFFFF, the largest 16-bit value, is taken as unknown: zipGoToNextEntry then
// walks on until a record fails to read.
constexpr uint32_t kUnknownEntryCount = 0xFFFF;
// General-purpose flag bits: bit 0 marks an encrypted entry, and bit 3 means the CRC and sizes
// follow the data instead of the local header.
constexpr uint32_t kFlagEncrypted = 1u << 0;
constexpr uint32_t kFlagDataDescriptor = 1u << 3;
// The end record may be followed by a comment of up to 65,535 bytes; the search covers that much
// of the file's tail in overlapping windows, so a signature across a window edge is still seen.
constexpr uint64_t kEndSearchLimit = 0xFFFF;
// Example for a 3000-byte file: the first window covers bytes 1972 to 2999 and the next covers 948
// to 1975, so the two share 4 bytes.
constexpr uint64_t kEndSearchStep = 1024;
constexpr size_t kEndSearchWindow = kEndSearchStep + 4;

// Zip fields are little-endian; assembling them byte by byte makes the result independent of the
// host's byte order.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool seekTo(const ZipFileFunctions& f, void* stream, uint64_t position) {
    // A position above INT64_MAX cannot be passed to the signed seek callback, so it counts as a
    // failed seek.
    if (position > static_cast<uint64_t>(INT64_MAX)) return false;
    return f.seek(f.opaque, stream, static_cast<int64_t>(position), kZipSeekSet) == 0;
}

bool readExact(const ZipFileFunctions& f, void* stream, void* buffer, size_t size) {
    // A short read counts as failure, so no caller ever parses a partial record.
    return f.read(f.opaque, stream, buffer, size) == size;
}

// Reads `size` bytes of the central directory at file offset `position` through the archive's
// read-ahead. The file never changes while it is open, so what was read once stays valid.
bool readDirectory(ZipArchive& a, uint64_t position, void* buffer, size_t size) {
    // A request larger than the read-ahead buffer skips it and reads straight from the stream.
    if (size > kZipDirectoryCacheSize) {
        return seekTo(a.functions, a.stream, position) && readExact(a.functions, a.stream, buffer, size);
    }
    // The window holds the request when the range from position to position plus size lies inside
    // the bytes last read; subtracting the start first keeps the sum small. Example: start 1000,
    // 4096 bytes held, 46 wanted at 5060: 4060 + 46 = 4106 > 4096, so the buffer is refilled from
    // 5060.
    const bool held = a.directoryCache && position >= a.directoryCacheStart &&
                      position - a.directoryCacheStart + size <= a.directoryCacheSize;
    if (!held) {
        if (!a.directoryCache) {
            // Allocated on first use without throwing; when that fails, each read goes straight to
            // the stream instead.
            a.directoryCache.reset(new (std::nothrow) uint8_t[kZipDirectoryCacheSize]);
            if (!a.directoryCache) {
                return seekTo(a.functions, a.stream, position) && readExact(a.functions, a.stream, buffer, size);
            }
        }
        // Zeroed before the seek, so a failed seek or read leaves no stale window that still
        // counts as held.
        a.directoryCacheSize = 0;
        if (!seekTo(a.functions, a.stream, position)) return false;
        // A short read is the end of the file; only what the caller needs must be there.
        a.directoryCacheSize = a.functions.read(a.functions.opaque, a.stream, a.directoryCache.get(), kZipDirectoryCacheSize);
        a.directoryCacheStart = position;
        if (a.directoryCacheSize < size) return false;
    }
    std::memcpy(buffer, a.directoryCache.get() + (position - a.directoryCacheStart), size);
    return true;
}

// --- the C runtime's FILE* -------------------------------------------------------------------

void* fileOpen(void*, const char* name, int mode) {
    // Read mode, tested on the two low bits, opens for binary reading; otherwise an existing file
    // is opened for update, or a new one is created or truncated; any other mode opens nothing.
    const char* fileMode = nullptr;
    if ((mode & 3) == kZipOpenRead) {
        fileMode = "rb";
    } else if (mode & kZipOpenExisting) {
        fileMode = "r+b";
    } else if (mode & kZipOpenCreate) {
        fileMode = "wb";
    }
    if (!name || !fileMode) return nullptr;
    return std::fopen(name, fileMode);
}

size_t fileRead(void*, void* stream, void* buffer, size_t size) {
    return std::fread(buffer, 1, size, static_cast<FILE*>(stream));
}

size_t fileWrite(void*, void* stream, const void* buffer, size_t size) {
    return std::fwrite(buffer, 1, size, static_cast<FILE*>(stream));
}

int64_t fileTell(void*, void* stream) { return ftello(static_cast<FILE*>(stream)); }

int fileSeek(void*, void* stream, int64_t offset, int origin) {
    int whence;
    switch (origin) {
        case kZipSeekSet: whence = SEEK_SET; break;
        case kZipSeekCurrent: whence = SEEK_CUR; break;
        case kZipSeekEnd: whence = SEEK_END; break;
        default: return -1;
    }
    // A failed seek must be reported: reading on from the old position would parse the wrong bytes.
    return fseeko(static_cast<FILE*>(stream), static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

int fileClose(void*, void* stream) { return std::fclose(static_cast<FILE*>(stream)); }

int fileError(void*, void* stream) { return std::ferror(static_cast<FILE*>(stream)); }

// --- bytes in memory -------------------------------------------------------------------------

struct MemoryStream {
    const ZipMemorySource* source;
    uint64_t position;
};

void* memoryOpen(void* opaque, const char*, int mode) {
    // Memory can only be read, so any other mode is refused; a null data pointer is accepted only
    // for a source of size zero.
    if (!opaque || (mode & 3) != kZipOpenRead) return nullptr;
    const auto* source = static_cast<const ZipMemorySource*>(opaque);
    if (!source->data && source->size != 0) return nullptr;
    return new (std::nothrow) MemoryStream{source, 0};
}

size_t memoryRead(void*, void* stream, void* buffer, size_t size) {
    auto* m = static_cast<MemoryStream*>(stream);
    // Reading at or past the end gives 0 bytes, which readExact treats as a failure.
    if (m->position >= m->source->size || size == 0) return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, m->source->size - m->position));
    std::memcpy(buffer, m->source->data + m->position, n);
    m->position += n;
    return n;
}

// Writing always reports 0 bytes written.
size_t memoryWrite(void*, void*, const void*, size_t) { return 0; }

int64_t memoryTell(void*, void* stream) {
    return static_cast<int64_t>(static_cast<MemoryStream*>(stream)->position);
}

int memorySeek(void*, void* stream, int64_t offset, int origin) {
    auto* m = static_cast<MemoryStream*>(stream);
    int64_t base;
    switch (origin) {
        case kZipSeekSet: base = 0; break;
        case kZipSeekCurrent: base = static_cast<int64_t>(m->position); break;
        case kZipSeekEnd: base = static_cast<int64_t>(m->source->size); break;
        default: return -1;
    }
    int64_t target;
    // A sum that overflows is refused, and so is a target past the data; the end itself is
    // allowed. Example: size 100, offset -10 from the end gives 90.
    if (__builtin_add_overflow(base, offset, &target)) return -1;
    if (target < 0 || static_cast<uint64_t>(target) > m->source->size) return -1;
    m->position = static_cast<uint64_t>(target);
    return 0;
}

int memoryClose(void*, void* stream) {
    delete static_cast<MemoryStream*>(stream);
    return 0;
}

int memoryError(void*, void*) { return 0; }

// --- archive structure ----------------------------------------------------------------------

// Offset of the end record, searched backwards from the end of the file. A hit at offset 0 is
// an archive without any entry in front of its directory: not a usable zip.
bool findEndRecord(const ZipFileFunctions& f, void* stream, uint64_t& recordOffset) {
    // The file's size comes from seeking to its end and reading the position back.
    if (f.seek(f.opaque, stream, 0, kZipSeekEnd) != 0) return false;
    const int64_t tell = f.tell(f.opaque, stream);
    if (tell < 0) return false;
    const uint64_t fileSize = static_cast<uint64_t>(tell);
    // At most 65,535 bytes from the end are scanned, and a smaller file is scanned whole.
    const uint64_t maxBack = std::min(kEndSearchLimit, fileSize);
    uint8_t window[kEndSearchWindow];
    // back starts at 4 so that the first window ends at the file's end. Windows move outward from
    // there and each is searched from its end, so the signature nearest the end of the file is
    // found first.
    uint64_t back = 4;
    while (back < maxBack) {
        back = std::min(back + kEndSearchStep, maxBack);
        const uint64_t position = fileSize - back;
        const size_t size = static_cast<size_t>(std::min<uint64_t>(kEndSearchWindow, fileSize - position));
        if (!seekTo(f, stream, position) || !readExact(f, stream, window, size)) return false;
        // i starts at size - 4, the last offset where a whole four-byte signature fits.
        for (size_t i = size - 3; i-- > 0;) {
            if (le32(window + i) == kEndRecordSignature) {
                recordOffset = position + i;
                return recordOffset != 0;
            }
        }
    }
    return false;
}

// The low 16 bits hold the DOS time and the high 16 the DOS date. Day and hour take 5 bits each,
// month 4 bits (stored from 1, returned from 0), minute 6 bits, and the year counts from 1980;
// seconds are stored halved, so they are doubled.
ZipDate dosDateToDate(uint32_t dosDate) {
    const uint32_t date = dosDate >> 16;
    ZipDate d;
    d.day = date & 0x1f;
    d.month = ((date >> 5) & 0xf) - 1;
    d.year = ((date >> 9) & 0x7f) + 1980;
    d.hour = (dosDate >> 11) & 0x1f;
    d.minute = (dosDate >> 5) & 0x3f;
    d.second = 2 * (dosDate & 0x1f);
    return d;
}

// Reads the central record at the cursor's position into its info.
int readCentralRecord(ZipCursor& cursor) {
    ZipArchive& a = *cursor.archive;
    uint8_t r[kCentralRecordSize];
    // A record sits at its directory offset plus bytesBefore, the count of bytes found before the
    // archive proper.
    if (!readDirectory(a, a.bytesBefore + cursor.centralEntryPosition, r, sizeof r)) return kZipIoError;
    if (le32(r) != kCentralRecordSignature) return kZipBadZipFile;
    ZipEntryInfo& info = cursor.info;
    info.versionMadeBy = le16(r + 4);
    info.versionNeeded = le16(r + 6);
    info.flags = le16(r + 8);
    info.compressionMethod = le16(r + 10);
    info.dosDate = le32(r + 12);
    info.crc = le32(r + 16);
    // Sizes and offsets are taken from the 32-bit fields only; no extra field is consulted.
    info.compressedSize = le32(r + 20);
    info.uncompressedSize = le32(r + 24);
    info.fileNameLength = le16(r + 28);
    info.extraFieldLength = le16(r + 30);
    info.commentLength = le16(r + 32);
    info.diskNumberStart = le16(r + 34);
    info.internalAttributes = le16(r + 36);
    info.externalAttributes = le32(r + 38);
    info.date = dosDateToDate(info.dosDate);
    // The local header offset is kept on the cursor rather than in info; zipOpenEntry reads the
    // entry's header there.
    cursor.localHeaderOffset = le32(r + 42);
    return kZipOk;
}

// Moves to the record at `position` and reads it; the cursor's entry is valid exactly when that
// succeeded.
int readEntryAt(ZipCursor& cursor, uint32_t number, uint64_t position) {
    cursor.entryNumber = number;
    cursor.centralEntryPosition = position;
    const int err = readCentralRecord(cursor);
    cursor.currentOk = err == kZipOk;
    if (!cursor.currentOk) {
        // A failed read clears info so that no field of a half-parsed record survives; currentOk
        // stays false, which makes zipGoToNextEntry report the end.
        cursor.info = ZipEntryInfo{};
        cursor.localHeaderOffset = 0;
    }
    return err;
}

// Copies up to `capacity` bytes of a variable field at `position`; zero-terminated when the
// field is shorter than the buffer.
bool copyField(ZipArchive& a, uint64_t position, uint32_t length, void* buffer, size_t capacity) {
    // A null or zero-size buffer means the caller does not want this field, and that counts as
    // success.
    if (!buffer || capacity == 0) return true;
    const size_t n = std::min<size_t>(length, capacity);
    if (n > 0 && !readDirectory(a, a.bytesBefore + position, buffer, n)) return false;
    // A field that fills the buffer, or is cut off by it, gets no terminator. Example: an 8-byte
    // name in an 8-byte buffer gets no zero byte, but in a 9-byte buffer it gets one at index 8.
    if (n < capacity) static_cast<char*>(buffer)[n] = '\0';
    return true;
}

uint8_t upperAscii(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// The case-insensitive mode folds only ASCII a to z; every other byte, UTF-8 sequences included,
// must match exactly.
bool namesEqual(const uint8_t* stored, const uint8_t* wanted, size_t length, int caseMode) {
    if (caseMode == kZipCaseExact) return std::memcmp(stored, wanted, length) == 0;
    for (size_t i = 0; i < length; ++i) {
        if (upperAscii(stored[i]) != upperAscii(wanted[i])) return false;
    }
    return true;
}

// Whether the cursor's current entry is named `name` (length already checked against the limit).
int currentNameMatches(ZipCursor& cursor, const char* name, size_t length, int caseMode, bool& match) {
    match = false;
    // A stored name of a different length never matches, so most records need no name read.
    if (cursor.info.fileNameLength != length) return kZipOk;
    // The buffer is big enough because nameAcceptable capped the wanted name at kZipMaxNameLength,
    // and the stored length equals the wanted one.
    uint8_t stored[kZipMaxNameLength + 1];
    ZipArchive& a = *cursor.archive;
    if (length > 0 && !readDirectory(a, a.bytesBefore + cursor.centralEntryPosition + kCentralRecordSize, stored, length)) {
        return kZipIoError;
    }
    match = namesEqual(stored, reinterpret_cast<const uint8_t*>(name), length, caseMode);
    return kZipOk;
}

// A linear scan from the first record. On failure the cursor is left on whichever record ended the
// scan, and zipLocateEntry puts it back.
int locate(ZipCursor& cursor, const char* name, int caseMode) {
    const size_t length = std::strlen(name);
    int err = zipGoToFirstEntry(&cursor);
    while (err == kZipOk) {
        bool match = false;
        err = currentNameMatches(cursor, name, length, caseMode, match);
        if (err != kZipOk) break;
        if (match) return kZipOk;
        err = zipGoToNextEntry(&cursor);
    }
    return err;
}

bool nameAcceptable(const char* name) {
    // strnlen stops after kZipMaxNameLength + 1 bytes, so an unterminated or overlong name is
    // refused without reading further.
    return name && strnlen(name, kZipMaxNameLength + 1) <= kZipMaxNameLength;
}

// Refuses what cannot be read correctly or would make a caller allocate without bound.
bool entryReadable(const ZipEntryInfo& info, uint32_t localFlags) {
    if ((info.flags | localFlags) & kFlagEncrypted) return false;   // no decryption: data would be garbage
    if (info.uncompressedSize > kZipMaxEntrySize) return false;
    // A stored entry must have equal sizes. A compressed one may expand at most
    // kZipMaxCompressionRatio times, so a compressed size of 0 allows only an empty entry; the
    // 64-bit product cannot overflow.
    if (info.compressionMethod == 0) return info.compressedSize == info.uncompressedSize;
    return static_cast<uint64_t>(info.uncompressedSize) <=
           static_cast<uint64_t>(info.compressedSize) * kZipMaxCompressionRatio;
}

void freeReadState(ZipReadState* state) {
    // inflateEnd runs only for a stream that inflateInit2 accepted; stored entries never set up
    // zlib.
    if (state->inflateReady) inflateEnd(&state->zs);
    delete state;
}

}  // namespace

ZipFileFunctions zipDefaultFileFunctions() {
    ZipFileFunctions f;
    f.open = fileOpen;
    f.read = fileRead;
    f.write = fileWrite;
    f.tell = fileTell;
    f.seek = fileSeek;
    f.close = fileClose;
    f.error = fileError;
    return f;
}

ZipFileFunctions zipMemoryFileFunctions(const ZipMemorySource& source) {
    ZipFileFunctions f;
    f.open = memoryOpen;
    f.read = memoryRead;
    f.write = memoryWrite;
    f.tell = memoryTell;
    f.seek = memorySeek;
    f.close = memoryClose;
    f.error = memoryError;
    f.opaque = const_cast<ZipMemorySource*>(&source);   // only ever read through
    return f;
}

ZipArchive* zipOpen(const char* path) { return zipOpenWithFunctions(path, zipDefaultFileFunctions()); }

ZipArchive* zipOpenWithFunctions(const char* path, const ZipFileFunctions& f) {
    // Every callback except write is required, since archives are only read.
    if (!path || !f.open || !f.read || !f.tell || !f.seek || !f.close || !f.error) return nullptr;
    void* stream = f.open(f.opaque, path, kZipOpenRead | kZipOpenExisting);
    if (!stream) return nullptr;

    uint64_t recordOffset = 0;
    uint8_t r[kEndRecordSize] = {};
    bool ok = findEndRecord(f, stream, recordOffset) && seekTo(f, stream, recordOffset) &&
              readExact(f, stream, r, sizeof r);
    // Single-disk archives only: both disk numbers 0 and the two entry counts equal.
    ok = ok && le16(r + 4) == 0 && le16(r + 6) == 0 && le16(r + 8) == le16(r + 10);
    const uint32_t centralSize = ok ? le32(r + 12) : 0;
    const uint32_t centralOffset = ok ? le32(r + 16) : 0;
    // Summed in 64 bits so that offset plus size cannot wrap.
    const uint64_t centralEnd = static_cast<uint64_t>(centralOffset) + centralSize;
    ok = ok && recordOffset >= centralEnd;
    ZipArchive* archive = ok ? new (std::nothrow) ZipArchive : nullptr;
    if (!archive) {
        f.close(f.opaque, stream);
        return nullptr;
    }
    archive->functions = f;
    archive->stream = stream;
    archive->entryCount = le16(r + 10);
    archive->commentSize = le16(r + 20);
    // The gap between where the directory says it ends and where the end record actually sits.
    // Example: end record found at 5000, directory offset 1000 and size 3000, so 1000 bytes
    // precede the archive and are added to every stored offset.
    archive->bytesBefore = recordOffset - centralEnd;
    archive->centralPosition = recordOffset;
    archive->centralSize = centralSize;
    archive->centralOffset = centralOffset;
    return archive;
}

int zipClose(ZipArchive* archive) {
    if (!archive) return kZipBadParameter;
    // The close callback's result is ignored and the archive is freed regardless; no cursor of
    // this archive may be used after this.
    archive->functions.close(archive->functions.opaque, archive->stream);
    delete archive;
    return kZipOk;
}

ZipCursor* zipCreateCursor(ZipArchive* archive) {
    if (!archive) return nullptr;
    auto* cursor = new (std::nothrow) ZipCursor;
    if (!cursor) return nullptr;
    cursor->archive = archive;
    // A cursor is returned only when it sits on a readable first record, so an empty archive, or
    // one whose first record cannot be read, yields null.
    if (zipGoToFirstEntry(cursor) != kZipOk) {
        delete cursor;
        return nullptr;
    }
    return cursor;
}

int zipFreeCursor(ZipCursor* cursor) {
    if (!cursor) return kZipBadParameter;
    // Freeing the cursor without its open entry would leak the entry's buffers.
    if (cursor->readState) zipCloseEntry(cursor);
    delete cursor;
    return kZipOk;
}

int zipGoToFirstEntry(ZipCursor* cursor) {
    if (!cursor || !cursor->archive) return kZipBadParameter;
    if (cursor->archive->entryCount == 0) {
        // Nothing to read: the end record itself sits where the first record would be.
        cursor->entryNumber = 0;
        // The position is that of the first record even though none is there, and info is cleared
        // as after a failed read.
        cursor->centralEntryPosition = cursor->archive->centralOffset;
        cursor->currentOk = false;
        cursor->info = ZipEntryInfo{};
        cursor->localHeaderOffset = 0;
        return kZipEndOfList;
    }
    return readEntryAt(*cursor, 0, cursor->archive->centralOffset);
}

int zipGoToNextEntry(ZipCursor* cursor) {
    if (!cursor || !cursor->archive) return kZipBadParameter;
    // After a failed read or the end of the list, the cursor stays ended until zipGoToFirstEntry.
    if (!cursor->currentOk) return kZipEndOfList;
    const uint32_t count = cursor->archive->entryCount;
    // Example: with 3 entries and entryNumber 2, 2 + 1 >= 3, so the list has ended.
    if (count != kUnknownEntryCount && cursor->entryNumber + 1 >= count) return kZipEndOfList;
    const ZipEntryInfo& info = cursor->info;
    // The next record follows this record's fixed part and its three variable fields. Example: at
    // 1000, with a 12-byte name, no extra field and a 5-byte comment: 1000 + 46 + 12 + 0 + 5 =
    // 1063.
    const uint64_t next = cursor->centralEntryPosition + kCentralRecordSize + info.fileNameLength +
                          info.extraFieldLength + info.commentLength;
    const int err = readEntryAt(*cursor, cursor->entryNumber + 1, next);
    // Without a count, the first place that holds no readable record is where the list ends.
    return (err != kZipOk && count == kUnknownEntryCount) ? kZipEndOfList : err;
}

int zipLocateEntry(ZipCursor* cursor, const char* name, int caseMode) {
    if (!cursor || !cursor->archive || !nameAcceptable(name)) return kZipBadParameter;
    if (!cursor->currentOk) return kZipEndOfList;
    const uint32_t number = cursor->entryNumber;
    const uint64_t position = cursor->centralEntryPosition;
    // The current entry is saved by value so that a failed search can put the cursor back where it
    // was.
    const ZipEntryInfo info = cursor->info;
    const uint32_t localHeaderOffset = cursor->localHeaderOffset;
    const int err = locate(*cursor, name, caseMode);
    if (err != kZipOk) {
        cursor->entryNumber = number;
        cursor->centralEntryPosition = position;
        cursor->info = info;
        cursor->localHeaderOffset = localHeaderOffset;
        cursor->currentOk = true;
    }
    return err;
}

int zipContainsEntry(ZipArchive* archive, const char* name, int caseMode) {
    if (!archive || !nameAcceptable(name)) return kZipBadParameter;
    ZipCursor cursor;   // on the stack: an existence test allocates nothing
    cursor.archive = archive;
    return locate(cursor, name, caseMode);
}

int zipGetEntryInfo(ZipCursor* cursor, ZipEntryInfo* info, char* nameBuffer, size_t nameBufferSize,
                    void* extraBuffer, size_t extraBufferSize, char* commentBuffer,
                    size_t commentBufferSize) {
    if (!cursor || !cursor->archive) return kZipBadParameter;
    if (!cursor->currentOk) return kZipEndOfList;
    const ZipEntryInfo& e = cursor->info;
    if (info) *info = e;
    ZipArchive& a = *cursor->archive;
    const uint64_t namePosition = cursor->centralEntryPosition + kCentralRecordSize;
    const uint64_t extraPosition = namePosition + e.fileNameLength;
    const uint64_t commentPosition = extraPosition + e.extraFieldLength;
    // Each field is copied on its own; a failure in any of them reports an I/O error, even if
    // earlier buffers have already been filled.
    if (!copyField(a, namePosition, e.fileNameLength, nameBuffer, nameBufferSize) ||
        !copyField(a, extraPosition, e.extraFieldLength, extraBuffer, extraBufferSize) ||
        !copyField(a, commentPosition, e.commentLength, commentBuffer, commentBufferSize)) {
        return kZipIoError;
    }
    return kZipOk;
}

int zipOpenEntry(ZipCursor* cursor, const char* password) {
    // A password is refused because entries are never decrypted.
    if (password || !cursor || !cursor->archive || !cursor->currentOk) return kZipBadParameter;
    // An entry already open on this cursor is closed first, and its CRC result is discarded.
    if (cursor->readState) zipCloseEntry(cursor);

    const ZipArchive& a = *cursor->archive;
    const ZipEntryInfo& info = cursor->info;
    uint8_t h[kLocalHeaderSize];
    // The local header is read straight from the stream, not through the directory read-ahead,
    // because it lies outside the directory.
    if (!seekTo(a.functions, a.stream, a.bytesBefore + cursor->localHeaderOffset) ||
        !readExact(a.functions, a.stream, h, sizeof h)) {
        return kZipIoError;
    }
    const uint32_t localFlags = le16(h + 6);
    const uint32_t method = le16(h + 8);
    // Only stored (method 0) and deflated entries are read, and the local method must agree with
    // the central record.
    bool ok = le32(h) == kLocalHeaderSignature && method == info.compressionMethod &&
              (method == 0 || method == Z_DEFLATED);
    // With a data descriptor the local CRC and sizes need not be filled in, so they are compared
    // only without one; reading always uses the central record's values.
    if (!(localFlags & kFlagDataDescriptor)) {
        ok = ok && le32(h + 14) == info.crc && le32(h + 18) == info.compressedSize &&
             le32(h + 22) == info.uncompressedSize;
    }
    // The local name length must match, because the data's start is computed from the central name
    // length plus the local extra length.
    ok = ok && le16(h + 26) == info.fileNameLength && entryReadable(info, localFlags);
    if (!ok) return kZipBadZipFile;
    const uint32_t localExtraSize = le16(h + 28);

    auto* state = new (std::nothrow) ZipReadState;
    if (!state) return kZipOutOfMemory;
    state->input.reset(new (std::nothrow) uint8_t[kZipInputBufferSize]);
    if (!state->input) {
        delete state;
        return kZipOutOfMemory;
    }
    if (method == Z_DEFLATED) {
        const int z = inflateInit2(&state->zs, -MAX_WBITS);   // raw deflate data, no zlib header
        if (z != Z_OK) {
            delete state;
            // zlib's own negative codes pass through as the result.
            return z == Z_MEM_ERROR ? kZipOutOfMemory : z;
        }
        state->inflateReady = true;
    }
    state->expectedCrc = info.crc;
    state->runningCrc = 0;
    state->compressedLeft = info.compressedSize;
    state->uncompressedLeft = info.uncompressedSize;
    state->localExtraOffset = static_cast<uint64_t>(cursor->localHeaderOffset) + kLocalHeaderSize + info.fileNameLength;
    state->localExtraSize = localExtraSize;
    // The compressed data starts after the 30-byte local header, the name and the local extra
    // field. Example: a header at 200 with a 10-byte name and a 4-byte extra field gives 244.
    state->nextCompressedPosition = state->localExtraOffset + localExtraSize;
    state->method = method;
    state->functions = a.functions;
    state->stream = a.stream;
    state->bytesBefore = a.bytesBefore;
    cursor->readState = state;
    return kZipOk;
}

int zipReadEntry(ZipCursor* cursor, void* buffer, unsigned length) {
    if (!cursor || !cursor->readState) return kZipBadParameter;
    ZipReadState& s = *cursor->readState;
    if (!s.input) return kZipEndOfList;
    // A zero-length read returns 0 before the buffer is checked, so a null buffer is allowed with
    // length 0.
    if (length == 0) return 0;
    if (!buffer) return kZipBadParameter;

    // Never more than the entry declares, so a caller's buffer of that size cannot overflow; the
    // cap keeps the count within an int.
    const uint64_t room = std::min<uint64_t>({length, s.uncompressedLeft, static_cast<uint64_t>(INT_MAX)});
    z_stream& zs = s.zs;
    zs.next_out = static_cast<Bytef*>(buffer);
    zs.avail_out = static_cast<uInt>(room);
    int produced = 0;
    while (zs.avail_out > 0) {
        // Refills only once zlib has used all its input; each refill reads at most
        // kZipInputBufferSize bytes and never past the entry's compressed size.
        if (zs.avail_in == 0 && s.compressedLeft > 0) {
            const size_t chunk = static_cast<size_t>(std::min<uint64_t>(kZipInputBufferSize, s.compressedLeft));
            // Other cursors move the shared stream: always seek to this entry's own position.
            if (!seekTo(s.functions, s.stream, s.bytesBefore + s.nextCompressedPosition) ||
                !readExact(s.functions, s.stream, s.input.get(), chunk)) {
                return kZipIoError;
            }
            s.nextCompressedPosition += chunk;
            s.compressedLeft -= chunk;
            zs.next_in = s.input.get();
            zs.avail_in = static_cast<uInt>(chunk);
        }
        if (s.method == 0) {
            if (zs.avail_in == 0) break;   // and nothing left to read: the stored data ends
            const uInt n = std::min(zs.avail_in, zs.avail_out);
            std::memcpy(zs.next_out, zs.next_in, n);
            // The CRC is updated over the bytes just copied, read back from the caller's buffer.
            s.runningCrc = static_cast<uint32_t>(crc32(s.runningCrc, zs.next_out, n));
            zs.next_in += n;
            zs.avail_in -= n;
            zs.next_out += n;
            zs.avail_out -= n;
            s.uncompressedLeft -= n;
            produced += static_cast<int>(n);
            continue;
        }
        Bytef* const out = zs.next_out;
        const uInt before = zs.avail_out;
        // Z_SYNC_FLUSH makes zlib write out all it can from the input it holds, so the loop ends
        // as soon as the caller's room is full.
        int z = inflate(&zs, Z_SYNC_FLUSH);
        // A result that is not negative but comes with a zlib message is treated as a data error.
        if (z >= 0 && zs.msg) z = Z_DATA_ERROR;
        const uInt n = before - zs.avail_out;
        // The CRC covers exactly the n bytes inflate wrote in this call, starting where next_out
        // pointed before the call.
        s.runningCrc = static_cast<uint32_t>(crc32(s.runningCrc, out, n));
        s.uncompressedLeft -= n;
        produced += static_cast<int>(n);
        if (z == Z_STREAM_END) {
            // Ending short of the declared size would hand the caller a partly filled buffer.
            return s.uncompressedLeft == 0 ? produced : Z_DATA_ERROR;
        }
        // A negative zlib code is returned as it is, and any other code but Z_OK (Z_NEED_DICT,
        // say) becomes Z_DATA_ERROR. Input that runs out before the stream ends leaves inflate
        // unable to progress, which gives a negative code.
        if (z != Z_OK) return z < 0 ? z : Z_DATA_ERROR;
    }
    // The number of bytes given to the caller in this call: less than length when the entry has
    // fewer bytes left, and 0 once the entry is drained.
    return produced;
}

int zipCloseEntry(ZipCursor* cursor) {
    if (!cursor || !cursor->readState) return kZipBadParameter;
    ZipReadState* state = cursor->readState;
    // The CRC is judged only once every declared byte has been read; closing before that reports
    // success without a check.
    const int err = (state->uncompressedLeft == 0 && state->runningCrc != state->expectedCrc) ? kZipCrcMismatch : kZipOk;
    freeReadState(state);
    // Cleared so that zipFreeCursor and a later zipOpenEntry do not free the state again.
    cursor->readState = nullptr;
    return err;
}

}  // namespace QV
