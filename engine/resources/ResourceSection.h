#pragma once
#include <boost/shared_ptr.hpp>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"

namespace QV {
class ResourceObject;

// One named group of resources, in the order they were filed. A name occurs at most once: a
// resource whose name is already there takes that slot. Owned by the resource manager (shared
// pointer); owns its resources, which other sections may share. Main thread only.
class ResourceSection : public BaseObject {
public:
    explicit ResourceSection(const utf8string& name);
    ~ResourceSection() override;

    // The resource of exactly that name; empty when absent.
    boost::shared_ptr<ResourceObject> find(const utf8string& resourceName) const;
    // Appends, or replaces the one of the same name in its slot. Empty pointers are refused.
    void add(const boost::shared_ptr<ResourceObject>& resource);

    const utf8string& getName() const { return name; }
    const QVVector<boost::shared_ptr<ResourceObject>>& getResources() const { return resources; }

private:
    QVVector<boost::shared_ptr<ResourceObject>> resources;
    utf8string name;
};

}  // namespace QV
