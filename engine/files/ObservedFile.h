#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Mutex.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"

namespace QV {

// A saved file that something outside the program (a folder watcher, a storage service) may
// change and report here. The base takes every report and does nothing with it; subclasses keep
// what they need. Reports may come from any thread; subclasses lock what they share.
class ObservedFile {
public:
    ObservedFile(const utf8string& fileName, const utf8string& path, const utf8string& tag);
    virtual ~ObservedFile();
    ObservedFile(const ObservedFile&) = delete;
    ObservedFile& operator=(const ObservedFile&) = delete;

    // New contents of the file arrived (data may be null). True: the report was taken.
    virtual bool onContentsChanged(const char* data, int64_t length);
    virtual bool onRemoved();
    // Whether a reported version number can stand for a real version (above 0).
    virtual bool isKnownVersion(int32_t version) const;
    // Contents that conflict with what was reported before (data may be null).
    virtual bool onConflictingContents(const char* data, int64_t length);
    virtual bool onSynchronised();

    const utf8string& getFileName() const { return fileName; }
    const utf8string& getPath() const { return path; }
    const utf8string& getTag() const { return tag; }

protected:
    int32_t status = 0;
    utf8string fileName;
    utf8string path;
    utf8string tag;
    int32_t version = 0;
};

// The observed "players.dtt": reported texts wait in pendingTexts until the profile store's
// per-frame update merges them. Owned by the profile store (shared pointer). Reports may come
// from any thread; pendingTexts is read and changed only under getMutex(), which the store also
// holds while it saves.
class ObservedPlayerFile : public ObservedFile {
public:
    static constexpr const char* kMutexName = "ObservedPlayerFile";

    // path: the full path of "players.dtt" in the saved-data folder.
    explicit ObservedPlayerFile(const utf8string& path);
    ~ObservedPlayerFile() override;

    // ObservedFile: both append the text to pendingTexts (nothing for null data or a negative
    // length) and return true.
    bool onContentsChanged(const char* data, int64_t length) override;
    bool onConflictingContents(const char* data, int64_t length) override;

    // Recursive; null only when the system had no mutex to give (then nothing is locked).
    Mutex* getMutex() const { return mutex.get(); }
    // Hold getMutex() while using it.
    QVVector<utf8string>& getPendingTexts() { return pendingTexts; }
    bool hasPendingTexts() const;

private:
    void append(const char* data, int64_t length);

    QVVector<utf8string> pendingTexts;
    std::shared_ptr<Mutex> mutex;
};

}  // namespace QV
