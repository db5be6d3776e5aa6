#pragma once
// Reading the user's 3D objects off the render thread. The scene set-up asks
// for a read (Start) and goes on at once; a worker thread of this object reads
// "3dObj.txt" and every mesh, places the vertices in scene coordinates and
// leaves the finished meshes for the render thread to take (TakeResult), so
// that a big mesh never holds up a frame.
//
// Threads: Start, TakeResult and Busy may be called from any one thread (the
// render thread); the worker shares with them only the request and the result
// under `lock` (held just to hand them over) and the stop flag, an atomic. A
// newer Start supersedes an older read: the older one stops at its next check
// and its meshes are never handed out. The destructor stops the read and
// joins the worker. Problems (skipped objects, reader messages) go to the log
// function on the worker thread; `finished` is called there too, after a
// result is ready to be taken.
#include "view3d/mesh/UserObjectList.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Mesh {

struct UserMesh {
    int index = 0;      // the object's index in "3dObj.txt"
    uint32_t argb = 0;  // its colour
    Scene::Mesh mesh;   // lit vertices in scene coordinates, indices 0, 1, 2 ...
};

// Above this many triangles in all the objects together the rest are skipped.
inline constexpr int64_t kMaxSceneTriangles = 2 * kMaxMeshTriangles;

using LogFn = std::function<void(const juce::String& line)>;

// The whole read, on the calling thread: the objects of the profile folder's
// "3dObj.txt" whose mesh files exist and read without error, in index order.
// Every skipped object with a reason gives one log line; a missing
// "3dObj.txt" or a missing mesh file gives none.
std::vector<UserMesh> LoadUserObjects(const juce::File& profileFolder, const LogFn& log,
                                      const std::atomic<bool>* stop = nullptr);

class UserObjectLoader {
public:
    // log: by default the main window's log (MainFormHooks::PostLog).
    explicit UserObjectLoader(LogFn log = {}, std::function<void()> finished = {});
    ~UserObjectLoader();
    UserObjectLoader(const UserObjectLoader&) = delete;
    UserObjectLoader& operator=(const UserObjectLoader&) = delete;

    // Reads the objects of this profile folder, in place of any read before.
    void Start(const juce::File& profileFolder);
    // The meshes of the latest read once it has finished, once; false while
    // it runs and after the result was taken.
    bool TakeResult(std::vector<UserMesh>& meshes);
    // A read is asked for or running, or its result not yet taken.
    bool Busy() const;
    // Forgets the request and any result not yet taken.
    void Cancel();

private:
    void Run();

    LogFn log;
    std::function<void()> finished;
    mutable std::mutex lock;
    std::condition_variable wake;
    bool quit = false;
    bool requested = false;       // a read is waiting for the worker
    bool reading = false;         // the worker reads
    juce::File requestedFolder;
    bool resultReady = false;
    std::vector<UserMesh> result;
    std::atomic<bool> stop{false}; // the running read is superseded or the loader ends
    std::thread worker;            // started by the first Start
};

} // namespace Mesh
