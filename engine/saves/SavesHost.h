#pragma once
#include "engine/core/utf8string.h"

namespace QV {
class MessageSender;
class ObjectFactory;
class Rand;

// Seam: settings and profiles sit below the application, yet they work in its saved-data
// folder, make profiles with its class registry, draw identifiers from its shared generator and
// tell its listeners. The application installs its host while it is the instance and puts the
// previous one back when it goes. Without a host there is no folder (nothing is saved or
// loaded), no registry and no listener, and identifiers come from a private generator.
// Main thread only.
struct SavesHost {
    utf8string (*savedDataDirectory)() = nullptr;
    ObjectFactory* (*objectFactory)() = nullptr;
    Rand* (*random)() = nullptr;
    MessageSender* (*sender)() = nullptr;
};
// Returns the host it replaces.
SavesHost setSavesHost(const SavesHost& host);
bool hasSavesHost();

// What the installed host answers; empty or null without one.
utf8string hostSavedDataDirectory();
ObjectFactory* hostObjectFactory();
Rand* hostRandom();
MessageSender* hostSender();

}  // namespace QV
