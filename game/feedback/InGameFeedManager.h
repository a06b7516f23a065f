#pragma once
#include <cstdint>
#include <set>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

// The in-game social feed of a profile: the feed definitions ("FeedData", keyed by entry id)
// and the entries posted so far, which the profile saves. A profile owns one (shared pointer).
// Main thread only.
class InGameFeedManager : public QV::LuaObject, public QV::BaseObject {
public:
    struct Post {
        int32_t episode = 0;
        int32_t shift = 0;
        QV::utf8string feedDataID;
        double timePosted = 0;  // seconds since 1970
        bool youLike = false;
    };

    InGameFeedManager();
    ~InGameFeedManager() override;

    // Takes the ids of "FeedData" again: its string keys, and the "id" of entries listed by
    // number.
    void loadFeedData();
    // Posts the entry of a defined id once, now and not liked; an id posted before or without a
    // definition changes nothing.
    void addPost(const QV::utf8string& feedDataId, int episode, int shift);
    // One new table per post, appended to `table`, with "episode", "shift", "feedDataID",
    // "timePosted" and "youLike".
    void savePosts(QV::LuaVar& table);
    // Reads those entries back; an entry without a string id, or with an id posted already, is
    // skipped.
    void loadPosts(const QV::LuaVar& table);

    bool isDefined(const QV::utf8string& id) const { return defined.count(id) > 0; }
    bool isPosted(const QV::utf8string& id) const;
    const QV::QVVector<Post>& getPosts() const { return posts; }

    // The Lua class "InGameFeedManager" (base "LuaObject"), in InGameFeedManagerLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    std::set<QV::utf8string> defined;
    QV::QVVector<Post> posts;
};
