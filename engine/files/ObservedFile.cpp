// Observed files: reports of changed saved files, and the profile file's queue of texts.
#include "engine/files/ObservedFile.h"

#include <cstddef>

#include "engine/core/MutexLock.h"
#include "engine/core/Platform.h"

namespace QV {

// The three names are stored as given; status and version start at 0.
ObservedFile::ObservedFile(const utf8string& fileName, const utf8string& path, const utf8string& tag)
    : fileName(fileName), path(path), tag(tag) {}

ObservedFile::~ObservedFile() = default;

bool ObservedFile::onContentsChanged(const char*, int64_t) { return true; }

bool ObservedFile::onRemoved() { return true; }

// Only positive numbers count, so the default version of 0 is unknown.
bool ObservedFile::isKnownVersion(int32_t value) const { return value > 0; }

bool ObservedFile::onConflictingContents(const char*, int64_t) { return true; }

bool ObservedFile::onSynchronised() { return true; }

// The file name is fixed and the tag empty; the mutex is requested by name.
ObservedPlayerFile::ObservedPlayerFile(const utf8string& path)
    : ObservedFile("players.dtt", path, utf8string()), mutex(createMutex(kMutexName)) {
    // Construction still succeeds; MutexLock is then given null.
    if (!mutex) log("ObservedPlayerFile: no mutex could be made; reports from other threads are unsafe\n");
}

ObservedPlayerFile::~ObservedPlayerFile() = default;

bool ObservedPlayerFile::onContentsChanged(const char* data, int64_t length) {
    // Changes and conflicts share append, so both are queued the same way, and true is returned
    // even when append drops the text.
    append(data, length);
    return true;
}

bool ObservedPlayerFile::onConflictingContents(const char* data, int64_t length) {
    append(data, length);
    return true;
}

bool ObservedPlayerFile::hasPendingTexts() const {
    MutexLock hold(mutex.get());
    return !pendingTexts.empty();
}

void ObservedPlayerFile::append(const char* data, int64_t length) {
    if (!data) return;
    // Refused before the cast to size_t, where a negative length would become a huge count.
    if (length < 0) {
        log("ObservedPlayerFile: a report with a negative length was ignored\n");
        return;
    }
    // Made before the lock, so the lock is held only for the append.
    utf8string text(data, static_cast<size_t>(length));
    // The lock covers only the push, matching the readers that hold getMutex().
    MutexLock hold(mutex.get());
    pendingTexts.push_back(std::move(text));
}

}  // namespace QV
