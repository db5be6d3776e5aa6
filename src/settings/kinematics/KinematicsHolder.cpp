#include "settings/kinematics/KinematicsHolder.h"

#include <mutex>
#include <vector>

namespace {

struct Holder {
    std::mutex mutex;
    KinematicsRef current;
    int retiredAlive = 0;                 // replaced objects not yet deleted
    std::vector<KinematicsBase*> unused;  // replaced objects whose last reference is gone
};

Holder& TheHolder()
{
    static Holder holder;
    return holder;
}

// Runs on the thread that lets go of the last reference: the object is only
// handed over, the message thread deletes it.
void HandOverForDeletion(KinematicsBase* kinematics)
{
    Holder& holder = TheHolder();
    const std::lock_guard<std::mutex> guard(holder.mutex);
    holder.unused.push_back(kinematics);
}

} // namespace

KinematicsRef AcquireKinematics()
{
    Holder& holder = TheHolder();
    const std::lock_guard<std::mutex> guard(holder.mutex);
    return holder.current;
}

void InstallKinematics(std::unique_ptr<KinematicsBase> kinematics)
{
    Holder& holder = TheHolder();
    KinematicsRef previous;
    {
        const std::lock_guard<std::mutex> guard(holder.mutex);
        previous = std::move(holder.current);
        if (previous != nullptr)
            ++holder.retiredAlive;
        if (kinematics != nullptr)
            holder.current = KinematicsRef(kinematics.release(), &HandOverForDeletion);
        theKinematics = holder.current.get();
    }
    previous.reset(); // outside the lock: the hand-over takes it
    CollectRetiredKinematics();
}

bool CollectRetiredKinematics()
{
    Holder& holder = TheHolder();
    std::vector<KinematicsBase*> unused;
    bool noneLeft;
    {
        const std::lock_guard<std::mutex> guard(holder.mutex);
        unused.swap(holder.unused);
        holder.retiredAlive -= static_cast<int>(unused.size());
        noneLeft = holder.retiredAlive == 0;
    }
    for (KinematicsBase* kinematics : unused)
        delete kinematics;
    return noneLeft;
}
