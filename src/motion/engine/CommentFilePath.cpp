/*
 * Decides where a file named in a comment command may be written, and gives back either a path to
 * open or an empty string. AllowedCommentFilePath gathers the permitted folders from the profile
 * and the settings, has ResolveCommentFilePath check the name against them, and logs a refusal.
 * The check works on real paths: the parent folder of the wanted file and the permitted folders go
 * through realpath before they are compared. Nothing is opened or created here.
 */
#include "motion/engine/CommentFilePath.h"

#include "app/hooks/MainFormHooks.h"

#include "settings/MySettings.h"
#include "settings/Profile.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace {

// The canonical form of an existing folder; empty when it does not exist.
std::string RealFolder(const std::string& path)
{
    char resolved[PATH_MAX];
    if (path.empty() || ::realpath(path.c_str(), resolved) == nullptr)
        return {};
    return resolved;
}

bool IsInside(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    // The root needs its own case, because the general test below expects a slash right after the
    // folder's text.
    if (folder == "/")
        return true;
    // The slash test stops a mere common prefix: "/a/logs2/x" begins with "/a/logs" but is not
    // inside it.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

} // namespace

juce::String ResolveCommentFilePath(const juce::String& name, const std::vector<juce::File>& folders,
                                    juce::String& refusal)
{
    refusal.clear();
    juce::StringArray parts;
    parts.addTokens(name, "/", "");
    if (name.isEmpty() || name.endsWithChar('/') || parts.contains(".") || parts.contains("..")) {
        refusal = "\"" + name + "\" is not a plain file name";
        return {};
    }
    if (folders.empty()) {
        refusal = "no folder takes \"" + name + "\"";
        return {};
    }
    const juce::String wanted = name.startsWithChar('/') ? name : folders.front().getFullPathName() + "/" + name;
    const int slash = wanted.lastIndexOfChar('/');
    // For "/x" the slash is at 0 and the text before it is empty, which RealFolder would refuse,
    // so the root is passed by name.
    const std::string parent = RealFolder(slash == 0 ? "/" : wanted.substring(0, slash).toStdString());
    if (parent.empty()) {
        refusal = "the folder of \"" + name + "\" does not exist";
        return {};
    }
    const std::string resolved = (parent == "/" ? "" : parent) + "/" + wanted.substring(slash + 1).toStdString();
    for (const juce::File& folder : folders)
        if (IsInside(resolved, RealFolder(folder.getFullPathName().toStdString())))
            return juce::String(resolved);
    refusal = "\"" + name + "\" is outside the profile folder and the folder of \"" + kCommentFileFolderKey + "\"";
    return {};
}

std::vector<juce::File> CommentFileFolders()
{
    std::vector<juce::File> folders{GetProfileFolder()};
    if (const MySettings* store = theMySettings) {
        const juce::String configured = store->ReadText(kCommentFileFolderKey).trim();
        // JUCE also counts a path starting with "~" as absolute; the second test leaves only those
        // starting with a slash.
        if (juce::File::isAbsolutePath(configured) && configured.startsWithChar('/'))
            folders.emplace_back(configured);
    }
    return folders;
}

juce::String AllowedCommentFilePath(const juce::String& name)
{
    juce::String refusal;
    const juce::String path = ResolveCommentFilePath(name, CommentFileFolders(), refusal);
    if (path.isEmpty())
        MainFormHooks::PostLog("File of a comment command refused: " + refusal);
    return path;
}
