// The in-game feed: definitions, posts and their record.
#include "game/feedback/InGameFeedManager.h"

#include <ctime>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"

InGameFeedManager::InGameFeedManager() { setLuaClass("InGameFeedManager"); }

InGameFeedManager::~InGameFeedManager() = default;

// Rebuilds the set of defined ids from "FeedData": a table entry counts under its string key, or
// else under its string "id" field; e.g. {a = {...}, {id = "b"}} defines "a" and "b". With no open
// state or no table the set stays empty.
void InGameFeedManager::loadFeedData() {
    defined.clear();
    QV::LuaState* state = QV::getApplicationLuaState();
    if (!state || !state->isOpen()) return;
    QV::LuaVar data = state->getGlobals().getField("FeedData");
    if (!data.isTable()) return;
    for (const auto& pair : data) {
        if (!pair.value().isTable()) continue;
        if (pair.key().isString()) {
            defined.insert(pair.key().toString());
        } else if (pair.value().getField("id").isString()) {
            defined.insert(pair.value().getField("id").toString());
        }
    }
}

// A linear scan; addPost and loadPosts keep at most one post per id.
bool InGameFeedManager::isPosted(const QV::utf8string& id) const {
    for (const Post& post : posts) {
        if (post.feedDataID == id) return true;
    }
    return false;
}

void InGameFeedManager::addPost(const QV::utf8string& feedDataId, int episode, int shift) {
    // Undefined ids are ignored, so nothing posts until loadFeedData has filled the set.
    if (!isDefined(feedDataId) || isPosted(feedDataId)) return;
    Post post;
    post.episode = episode;
    post.shift = shift;
    post.feedDataID = feedDataId;
    // Wall-clock seconds from std::time, held as a double so it saves as a Lua number.
    post.timePosted = static_cast<double>(std::time(nullptr));
    posts.push_back(post);
}

void InGameFeedManager::savePosts(QV::LuaVar& table) {
    if (!table.isTable()) return;
    QV::LuaState* state = table.getState();
    for (const Post& post : posts) {
        // Appends after whatever the table already holds; saving twice into one table writes every
        // post twice.
        QV::LuaVar entry = table.appendTable();
        entry.setNamedField("episode", QV::LuaVar::fromNumber(state, post.episode));
        entry.setNamedField("shift", QV::LuaVar::fromNumber(state, post.shift));
        entry.setNamedField("feedDataID", QV::LuaVar::fromString(state, post.feedDataID));
        entry.setNamedField("timePosted", QV::LuaVar::fromNumber(state, post.timePosted));
        entry.setNamedField("youLike", QV::LuaVar::fromBool(state, post.youLike));
    }
}

// Merges into the current posts, skipping ids already posted; unlike addPost it does not require
// the id to be in "FeedData".
void InGameFeedManager::loadPosts(const QV::LuaVar& table) {
    if (!table.isTable()) return;
    for (const auto& pair : table) {
        const QV::LuaVar& entry = pair.value();
        if (!entry.isTable()) continue;
        QV::LuaVar id = entry.getField("feedDataID");
        if (!id.isString() || isPosted(id.toString())) continue;
        Post post;
        post.feedDataID = id.toString();
        post.episode = QV::luaNumberToInteger<int32_t>(entry.getField("episode").toNumber());
        post.shift = QV::luaNumberToInteger<int32_t>(entry.getField("shift").toNumber());
        post.timePosted = entry.getField("timePosted").toNumber();
        // Anything but a boolean true, a missing field included, loads as not liked.
        post.youLike = entry.getField("youLike").isBoolean() && entry.getField("youLike").toBool();
        posts.push_back(post);
    }
}
