#pragma once
// What the 3D view's frames need to know of the user objects, captured on the
// message thread with the frame's other inputs: whether they are shown
// (displayObjects) and the profile folder whose "3dObj.txt" the scene set-up
// reads (empty when the settings name no absolute folder).
#include <string>

namespace Mesh {

struct UserObjectInputs {
    bool show = false;
    std::string profileFolder;

    static UserObjectInputs FromSettings();
};

} // namespace Mesh
