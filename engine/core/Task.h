#pragma once
#include <cstdint>

#include "engine/core/utf8string.h"

namespace QV {
class TaskManager;

// One piece of per-frame work (input dispatch, the scene tick, drawing, housekeeping), run by
// the task manager it was added to. Owned through boost::shared_ptr, by the manager while it is
// listed and by whoever made it. Main thread only.
class iTask {
public:
    explicit iTask(const utf8string& name = {}) : name(name) {}
    virtual ~iTask() = default;
    iTask(const iTask&) = delete;
    iTask& operator=(const iTask&) = delete;

    // Runs once, right before the first update of the first pass in which the task is active.
    virtual void start() {}
    // dt: the frame time in milliseconds, at most 100 under the timed manager.
    virtual void update(int32_t /*dt*/) {}
    // Called by removeTask and when the manager is destroyed; not when the task asked to leave
    // through requestRemove. A task removed during a pass still gets that pass's update.
    virtual void onRemove() {}
    // An inactive task stays listed but is neither started nor updated; reactivating it resumes
    // updates without a second start.
    virtual void setActive(bool value) { active = value; }

    const utf8string& getName() const { return name; }
    bool isActive() const { return active; }
    bool isStarted() const { return started; }
    bool isRemoveRequested() const { return removeRequested; }
    // The manager running the task; null before it is added. Kept when the task leaves the
    // list; cleared when the manager is destroyed while listing it. Borrowed.
    TaskManager* getOwner() const { return owner; }

    // Asks to leave the list at the manager's next pass, without onRemove. Adding the task again
    // withdraws the request.
    void requestRemove() { removeRequested = true; }

private:
    friend class TaskManager;

    utf8string name;
    bool active = true;
    bool removeRequested = false;
    TaskManager* owner = nullptr;
    bool started = false;
};

}  // namespace QV
