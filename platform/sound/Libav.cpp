// FFmpeg loaded on first use; see Libav.h.
#include "platform/sound/Libav.h"

#include <mutex>

#include "platform/system/SharedLibrary.h"

namespace platform::sound::detail {

namespace {

// No single allocation of the libraries beyond this: a hostile header cannot make them ask for
// gigabytes. Ten minutes of AAC need far less (its index is a few hundred kilobytes).
constexpr std::size_t kMaxAllocation = std::size_t(64) << 20;

std::unique_ptr<Libav> load(const LibavNames& names, std::string& error) {
    auto api = std::make_unique<Libav>();
    platform::sys::SharedLibrary util, codec, format;
    // Each library before those that need it.
    bool ok = util.open(names.util, error) && codec.open(names.codec, error) && format.open(names.format, error);
    const auto find = [&](const platform::sys::SharedLibrary& library, auto& entry, const char* name) {
        ok = ok && library.find(entry, name, error);
    };
#define QV_LIBAV_FROM_UTIL(name) find(util, api->name, #name);
#define QV_LIBAV_FROM_CODEC(name) find(codec, api->name, #name);
#define QV_LIBAV_FROM_FORMAT(name) find(format, api->name, #name);
    QV_LIBAVUTIL(QV_LIBAV_FROM_UTIL)
    QV_LIBAVCODEC(QV_LIBAV_FROM_CODEC)
    QV_LIBAVFORMAT(QV_LIBAV_FROM_FORMAT)
#undef QV_LIBAV_FROM_UTIL
#undef QV_LIBAV_FROM_CODEC
#undef QV_LIBAV_FROM_FORMAT
    if (!ok) {
        error = "FFmpeg could not be loaded: " + error;
        return nullptr;
    }
    // Its log and allocation limit are the process's: the decoder is the program's only user,
    // and its refusals are logged by the kit, one line each.
    api->av_log_set_level(AV_LOG_QUIET);
    api->av_max_alloc(kMaxAllocation);
    return api;
}

struct Loaded {
    std::mutex mutex;
    LibavNames names = defaultLibavNames();
    bool tried = false;
    std::shared_ptr<const Libav> api;
    std::string error;
};

Loaded& loaded() {
    static Loaded state;
    return state;
}

}  // namespace

LibavNames defaultLibavNames() {
    return {"libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
            "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
            "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR)};
}

std::shared_ptr<const Libav> libav(std::string& error) {
    Loaded& state = loaded();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.tried) {
        state.api = load(state.names, state.error);
        state.tried = true;
    }
    if (!state.api) error = state.error;
    return state.api;
}

LibavNames setLibavNames(const LibavNames& names) {
    Loaded& state = loaded();
    std::lock_guard<std::mutex> lock(state.mutex);
    LibavNames previous = std::move(state.names);
    state.names = names;
    state.tried = false;
    state.api.reset();
    state.error.clear();
    return previous;
}

}  // namespace platform::sound::detail
