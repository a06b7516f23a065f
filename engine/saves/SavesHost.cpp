/*
 * Keeps one installed host in a file-level copy; each query calls the matching function pointer,
 * or answers empty or null when that pointer is unset.
 */
#include "engine/saves/SavesHost.h"

#include <utility>

namespace QV {
namespace {
SavesHost gHost;
}  // namespace

SavesHost setSavesHost(const SavesHost& host) { return std::exchange(gHost, host); }

// Judged by the folder pointer alone: a host with other pointers set but no folder counts as none.
bool hasSavesHost() { return gHost.savedDataDirectory != nullptr; }

utf8string hostSavedDataDirectory() { return gHost.savedDataDirectory ? gHost.savedDataDirectory() : utf8string(); }
ObjectFactory* hostObjectFactory() { return gHost.objectFactory ? gHost.objectFactory() : nullptr; }
Rand* hostRandom() { return gHost.random ? gHost.random() : nullptr; }
MessageSender* hostSender() { return gHost.sender ? gHost.sender() : nullptr; }

}  // namespace QV
