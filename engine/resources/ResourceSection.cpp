// One named group of resources.
#include "engine/resources/ResourceSection.h"

#include "engine/resources/ResourceObject.h"

namespace QV {

ResourceSection::ResourceSection(const utf8string& name) : name(name) {}

ResourceSection::~ResourceSection() = default;

// Scans in filing order; since add keeps each name unique, the first match is the only one, and an
// empty pointer comes back when no name matches.
boost::shared_ptr<ResourceObject> ResourceSection::find(const utf8string& resourceName) const {
    for (const boost::shared_ptr<ResourceObject>& resource : resources) {
        if (resource->getName() == resourceName) return resource;
    }
    return {};
}

// Because add refuses empty pointers, no slot is ever null, so find and this loop can call getName
// on every element without a check.
void ResourceSection::add(const boost::shared_ptr<ResourceObject>& resource) {
    if (!resource) return;
    for (boost::shared_ptr<ResourceObject>& slot : resources) {
        // A replacement takes over the old slot, so the order of getResources follows when a name
        // was first filed, not when it was last replaced.
        if (slot->getName() == resource->getName()) {
            slot = resource;
            return;
        }
    }
    resources.push_back(resource);
}

}  // namespace QV
