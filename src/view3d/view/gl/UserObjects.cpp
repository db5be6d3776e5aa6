/*
 * Turns the user's meshes, read by a loader in the background, into GL objects and draws them.
 * Reload drops the old objects and starts a read; when the read ends, a repaint is requested
 * through the message thread, and a later Frame takes the result, uploads it and draws.
 */
#include "view3d/view/gl/UserObjects.h"

#include <juce_events/juce_events.h>

namespace View3D {

using namespace juce::gl;

void BuildMeshObject(SolidObject& object, const GLFunctions* functions, const Scene::Mesh& mesh, uint32_t argb)
{
    object.SetColour(argb);
    object.AddPart(std::make_unique<MeshPart>(functions, VertexKind::Lit, GL_TRIANGLES, mesh.vertices.data(),
                                              static_cast<int>(mesh.vertices.size()), mesh.indices.data(),
                                              static_cast<int>(mesh.indices.size())));
}

namespace {

// The worker's "a read has finished": a frame, asked for on the message thread
// while the view still exists.
std::function<void()> FrameRequest(juce::OpenGLContext& context, const std::shared_ptr<char>& alive)
{
    // The posted call can run after the view is gone, and it holds the context only by reference.
    // The weak token does not prolong the view's life, and it is tested before the context is
    // touched.
    std::weak_ptr<char> token = alive;
    return [&context, token] {
        juce::MessageManager::callAsync([&context, token] {
            if (token.lock() != nullptr && context.isAttached())
                context.triggerRepaint();
        });
    };
}

} // namespace

UserObjects::UserObjects(juce::OpenGLContext& context)
    : alive(std::make_shared<char>(0)), loader({}, FrameRequest(context, alive))
{
}

UserObjects::~UserObjects()
{
    // The owner has closed the context, which released the objects; what is
    // left holds no GL names.
    objects.clear();
}

void UserObjects::Reload(const std::string& profileFolder)
{
    // Has to come before Start and before pending is set, because Release cancels the loader and
    // clears pending; run afterwards, it would undo the new request.
    Release();
    pending = true;
    loader.Start(profileFolder.empty() ? juce::File() : juce::File(juce::String(profileFolder)));
}

void UserObjects::Frame(const GLFunctions* functions, bool show)
{
    std::vector<Mesh::UserMesh> meshes;
    // Taken even while show is false, so a read that finishes with the objects hidden is already
    // uploaded when they are shown.
    if (loader.TakeResult(meshes)) {
        for (const Mesh::UserMesh& mesh : meshes) {
            auto object = std::make_unique<SolidObject>();
            BuildMeshObject(*object, functions, mesh.mesh, mesh.argb);
            objects.push_back(std::move(object));
        }
        objectCount = static_cast<int>(objects.size());
    }
    if (pending && !loader.Busy())
        pending = false;
    if (!show)
        return;
    for (const auto& object : objects)
        object->Draw();
}

void UserObjects::Release()
{
    for (auto& object : objects)
        object->Release();
    objects.clear();
    objectCount = 0;
    loader.Cancel();
    pending = false;
}

} // namespace View3D
