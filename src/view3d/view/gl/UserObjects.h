#pragma once
// The user's 3D objects in the 3D view: one lit SolidObject per mesh of the
// profile's "3dObj.txt", drawn in the object's colour while displayObjects is
// set. The scene set-up empties the list and asks for a new read (Reload);
// the read runs on a worker (Mesh::UserObjectLoader), and the first frame
// after it has finished uploads the meshes (one static vertex buffer each)
// and asks for a frame, so the view draws on while a big mesh is read.
//
// Render thread only, with the GL context current (Reload, Frame, Release),
// except construction and destruction (message thread, with the render
// thread stopped) and Settled (any thread). The frame request the worker
// makes goes through the message thread and is dropped once this object is
// gone.
#include "view3d/mesh/UserObjectLoader.h"
#include "view3d/view/GLObjects.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace View3D {

// Colour = the ARGB value as four floats; the lit vertices and their indices
// become one GL_TRIANGLES MeshPart added to the object.
void BuildMeshObject(SolidObject& object, const GLFunctions* functions, const Scene::Mesh& mesh, uint32_t argb);

class UserObjects {
public:
    explicit UserObjects(juce::OpenGLContext& context);
    ~UserObjects();
    UserObjects(const UserObjects&) = delete;
    UserObjects& operator=(const UserObjects&) = delete;

    // Releases the objects and reads the folder's "3dObj.txt" again.
    void Reload(const std::string& profileFolder);
    // Takes a finished read into GL objects, then draws them when shown.
    void Frame(const GLFunctions* functions, bool show);
    // Releases every object's GL resources (the context closes) and forgets
    // a read not yet taken.
    void Release();

    // No read asked for, running or waiting to be taken: the objects drawn
    // are all the profile has.
    bool Settled() const { return !pending.load(); }
    int ObjectCount() const { return objectCount.load(); }

private:
    std::shared_ptr<char> alive;     // message thread: the frame request checks it
    Mesh::UserObjectLoader loader;
    std::vector<std::unique_ptr<SolidObject>> objects;
    std::atomic<bool> pending{false};
    std::atomic<int> objectCount{0};
};

} // namespace View3D
