// libFuzzer target for the image decoders: the input's first byte picks the file's name and the
// archive kind, the rest is the file, served from an archive mounted in memory. The loader detects
// it, tells its size, decodes it, copies it into image data (whole, with edges extended, and alpha
// only at an offset) and reads its channel; then a mask loads the same file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/files/Archive.h"
#include "engine/files/ArchiveManager.h"
#include "engine/files/OpenFile.h"
#include "engine/render/ImageData.h"
#include "engine/resources/ImageLoader.h"
#include "engine/resources/Mask.h"
#include "tests/engine/files/PackageTestWriter.h"
#include "tests/engine/files/ZipTestWriter.h"

namespace {

using namespace QV;

// Decoding costs width × height: larger images are only opened, which is where the parsing is.
constexpr int32_t kMaxDecodedPixels = 1 << 20;

// Image data in memory, one spare row and column, so an extended edge has room.
class MemoryImage : public ImageData {
public:
    MemoryImage(int32_t w, int32_t h) : ImageData(nullptr, "fuzz", w, h, w + 1, h + 1), pixels(size_t(w + 1) * (h + 1)) {}
    uint8_t* getBits() override { return lockCount > 0 ? reinterpret_cast<uint8_t*>(pixels.data()) : nullptr; }

protected:
    bool doLock(int32_t) override {
        pitch = textureWidth * 4;
        return true;
    }
    bool doUnlock() override { return true; }

private:
    std::vector<uint32_t> pixels;
};

ArchiveManager* installed = nullptr;
ArchiveManager* current() { return installed; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kNames[] = {"img.png", "img.jpg", "img.pkm", "dir.v/img"};
    static const char* const kCompanions[] = {"img_.png", "img_.png", "img_.png", "dir.v/img_.png"};
    const uint8_t options = data[0];
    const std::string name = kNames[options & 3];
    const std::string companionName = kCompanions[options & 3];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool companion = options & 4;  // the same bytes as the companion too
    const bool package = options & 8;

    std::shared_ptr<Archive> archive;
    if (package) {
        test::PackageTestWriter writer;
        writer.file(name, bytes);
        if (companion) writer.file(companionName, bytes);
        const std::string built = writer.build();
        archive = Archive::fromMemory(Archive::kPackage, "fuzz", built.data(), built.size(), false);
    } else {
        test::ZipTestWriter writer;
        writer.add(name, bytes, 0);
        if (companion) writer.add(companionName, bytes, 0);
        const std::string built = writer.build().str();
        archive = Archive::fromMemory(Archive::kZip, "fuzz", built.data(), built.size(), false);
    }
    ArchiveManager manager;
    manager.addArchive(archive);
    installed = &manager;
    ArchiveManagerAccessor saved = setArchiveManagerAccessor(&current);

    (void)ImageLoader::detectFormat(name);
    {
        ImageLoader loader(name);
        int32_t w = 0, h = 0;
        if (loader.getSize(w, h) && int64_t(w) * h <= kMaxDecodedPixels && loader.decode()) {
            MemoryImage target(w, h);
            loader.copyTo(0, 0, w, h, &target, 0, 0, true, false, 0xFFFFFF);
            if (w > 0 && h > 0) loader.copyTo(w / 2, h / 2, w - w / 2, h - h / 2, &target, 1, 1, false, true, 0x123456);
            std::vector<uint8_t> channel(size_t(w) * h + h);
            loader.readChannel(0, 0, w, h, channel.data(), 1);
        }
        loader.reset();
        loader.open();
    }
    {
        int32_t w = 0, h = 0;
        ImageLoader probe(name);
        if (probe.getSize(w, h) && int64_t(w) * h <= kMaxDecodedPixels) {
            Mask mask(utf8string(name), Mask::kBits);
            mask.load(0.5f);
        }
    }

    setArchiveManagerAccessor(saved);
    installed = nullptr;
    return 0;
}
