// libFuzzer target for the zip reader: arbitrary bytes opened as a zip file through the memory
// functions. Every entry is walked, looked up by its own name in both case modes, read to its end
// and closed, with a second cursor reading interleaved so the shared stream keeps moving.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/files/ZipArchive.h"

namespace {

using namespace QV;

// Lookups scan the directory from its start, so only the first entries are looked up: the
// walk already visits every record, and this keeps one input's cost near linear.
constexpr int kLookedUpEntries = 64;

// Reads both cursors' open entries in alternation until both end or fail. The chunk size comes
// from the input so that short and long reads are both tried.
void readInterleaved(ZipCursor* a, ZipCursor* b, unsigned chunk) {
    static uint8_t buffer[8192];
    bool aOpen = a && zipOpenEntry(a, nullptr) == kZipOk;
    bool bOpen = b && zipOpenEntry(b, nullptr) == kZipOk;
    while (aOpen || bOpen) {
        if (aOpen && zipReadEntry(a, buffer, chunk) <= 0) aOpen = false;
        if (bOpen && zipReadEntry(b, buffer, sizeof buffer) <= 0) bOpen = false;
    }
    if (a) zipCloseEntry(a);
    if (b) zipCloseEntry(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ZipMemorySource source{data, size};
    ZipArchive* archive = zipOpenWithFunctions("fuzz input", zipMemoryFileFunctions(source));
    if (!archive) return 0;
    ZipCursor* walker = zipCreateCursor(archive);
    ZipCursor* finder = zipCreateCursor(archive);
    const unsigned chunk = 1 + static_cast<unsigned>(size % 5000);
    int err = walker ? kZipOk : kZipEndOfList;
    for (int n = 0; err == kZipOk; ++n) {
        ZipEntryInfo info;
        char name[kZipMaxNameLength + 1];
        char extra[32];
        char comment[32];
        if (zipGetEntryInfo(walker, &info, name, sizeof name, extra, sizeof extra, comment, sizeof comment) == kZipOk &&
            n < kLookedUpEntries) {
            name[std::min<size_t>(info.fileNameLength, kZipMaxNameLength)] = '\0';
            const int mode = n % 2 ? kZipCaseExact : kZipCaseIgnoreAscii;
            zipContainsEntry(archive, name, mode);
            if (finder) zipLocateEntry(finder, name, mode);
            readInterleaved(walker, finder, chunk);
        } else {
            readInterleaved(walker, nullptr, chunk);
        }
        err = zipGoToNextEntry(walker);
    }
    // Freeing a cursor with an entry still open must release it too.
    if (finder && zipGoToFirstEntry(finder) == kZipOk && zipOpenEntry(finder, nullptr) == kZipOk) {
        uint8_t some[16];
        zipReadEntry(finder, some, sizeof some);
    }
    zipFreeCursor(finder);
    zipFreeCursor(walker);
    zipClose(archive);
    return 0;
}
