/*
 * Reads the object list and its meshes on one worker thread and hands each finished result over
 * once. Start records the folder, sets the stop flag and wakes Run, which clears the flag, calls
 * LoadUserObjects without the lock and then keeps or drops the meshes. TakeResult moves a kept
 * result out. The lock guards the request and result; the flag is atomic so that a read can poll
 * it without the lock.
 */
#include "view3d/mesh/UserObjectLoader.h"

#include "hooks/MainFormHooks.h"

namespace Mesh {

std::vector<UserMesh> LoadUserObjects(const juce::File& profileFolder, const LogFn& log,
                                      const std::atomic<bool>* stop)
{
    std::vector<UserMesh> meshes;
    ObjectList list;
    if (!ReadObjectListFile(profileFolder, list))
        return meshes;
    for (const juce::String& problem : list.problems)
        log(problem);
    int64_t sceneTriangles = 0;
    for (const ObjectEntry& entry : list.objects) {
        if (stop != nullptr && stop->load())
            return {};
        const juce::File file = ObjectFile(profileFolder, entry.fileName);
        if (file == juce::File()) {
            log("3dObj.txt: object " + juce::String(entry.index) + " is skipped: the file name \"" + entry.fileName +
                "\" does not name a file inside the 3dObj folder");
            continue;
        }
        if (!file.existsAsFile())
            continue;
        TriangleList triangles;
        const juce::String error = IsOffFileName(entry.fileName) ? LoadOffFile(file, triangles, stop)
                                                                 : LoadStlFile(file, triangles, stop);
        if (error.isNotEmpty()) {
            // After a stop the loop's own check returns, or the list ends if this was the last
            // object; Run drops the meshes either way.
            if (error != kStoppedText)
                log("3dObj.txt: object " + juce::String(entry.index) + " (" + entry.fileName + ") is skipped: " + error);
            continue;
        }
        sceneTriangles += static_cast<int64_t>(triangles.size());
        // Tested before PlaceMesh, so no vertices are built for the object that crosses the limit.
        // Later objects are not tried, even if they would fit.
        if (sceneTriangles > kMaxSceneTriangles) {
            log("3dObj.txt: the objects hold more than " + juce::String(kMaxSceneTriangles) + " triangles; object " +
                juce::String(entry.index) + " and the ones after it are skipped");
            break;
        }
        UserMesh mesh;
        mesh.index = entry.index;
        mesh.argb = entry.argb;
        mesh.mesh = PlaceMesh(triangles, entry.placement, stop);
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

// An empty log function is replaced here, so LoadUserObjects can call it unchecked.
UserObjectLoader::UserObjectLoader(LogFn logFunction, std::function<void()> onFinished)
    : log(logFunction ? std::move(logFunction) : LogFn([](const juce::String& line) { MainFormHooks::PostLog(line); })),
      finished(std::move(onFinished))
{
}

UserObjectLoader::~UserObjectLoader()
{
    {
        // Setting quit under the lock keeps the worker from missing it between testing its
        // condition and going to sleep. The join has to come after the release, because Run needs
        // the lock to end.
        const std::lock_guard<std::mutex> hold(lock);
        quit = true;
        stop = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

void UserObjectLoader::Start(const juce::File& profileFolder)
{
    {
        const std::lock_guard<std::mutex> hold(lock);
        requestedFolder = profileFolder;
        requested = true;
        // Drops a finished result too, so TakeResult cannot hand out meshes of the folder asked
        // for before.
        resultReady = false;
        result.clear();
        stop = true; // a read still running belongs to an older request
        if (!worker.joinable())
            worker = std::thread([this] { Run(); });
    }
    wake.notify_all();
}

// Does not wait for the worker: Busy can stay true until the running read notices the flag.
void UserObjectLoader::Cancel()
{
    const std::lock_guard<std::mutex> hold(lock);
    requested = false;
    resultReady = false;
    result.clear();
    stop = true;
}

bool UserObjectLoader::TakeResult(std::vector<UserMesh>& meshes)
{
    const std::lock_guard<std::mutex> hold(lock);
    if (!resultReady)
        return false;
    meshes = std::move(result);
    result.clear();
    resultReady = false;
    return true;
}

bool UserObjectLoader::Busy() const
{
    const std::lock_guard<std::mutex> hold(lock);
    return requested || reading || resultReady;
}

void UserObjectLoader::Run()
{
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        // The condition also catches a request made before the worker began to wait, and ignores
        // spurious wake-ups.
        wake.wait(hold, [this] { return quit || requested; });
        if (quit)
            return;
        const juce::File folder = requestedFolder;
        requested = false;
        reading = true;
        // Undoes the stop set by the Start that made this request. Cleared under the lock together
        // with requested, so a later Start or Cancel sets it again and is not lost.
        stop = false;
        hold.unlock();
        std::vector<UserMesh> meshes = LoadUserObjects(folder, log, &stop);
        hold.lock();
        reading = false;
        // A newer request or a cancel set the stop flag: this read is void.
        const bool current = !stop && !requested && !quit;
        if (current) {
            result = std::move(meshes);
            resultReady = true;
        }
        if (current && finished) {
            // The mutex is not recursive: `finished` may call TakeResult only because the lock is
            // released here.
            hold.unlock();
            finished();
            hold.lock();
        }
    }
}

} // namespace Mesh
