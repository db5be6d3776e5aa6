#pragma once
// The update check's rules: the built-in version text, the request's header
// lines, and what the server's answer means.
#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

struct SettingsData;

// "Korvander Lumo 2018.09.17": the product name, the edition and the build
// date joined with points.
juce::String BuiltInVersionText();

// The settings file's keys of the addresses (https only) and of an optional
// file of trusted certificates, with the addresses used without them.
inline constexpr const char* kUpdateCheckUrlKey = "updateCheckUrl";
inline constexpr const char* kUpdateDownloadUrlKey = "updateDownloadUrl";
inline constexpr const char* kUpdateTrustedCertificatesKey = "updateCheckCertificates";
inline constexpr const char* kDefaultUpdateCheckUrl = "https://www.korvander.com/version.txt";
inline constexpr const char* kDefaultDownloadUrl = "https://www.korvander.com/software";

// A header value as sent: UTF-8 with every control character (CR and LF
// among them) removed, blanks at both ends trimmed.
std::string CleanHeaderValue(const juce::String& value);

// Pc-Ver, Pc-Ser, Pc-Cnt, Pc-Tim, Pc-Os and Pc-Mem, in that order.
std::vector<std::pair<std::string, std::string>> UpdateRequestHeaders(const SettingsData& settings);

enum class UpdateVerdict {
    Newer,  // the server names a later version
    Latest, // the same version, or an earlier one
    Unable, // no valid answer
};

// A valid answer is a complete reply with status 200 whose body begins with
// "Korvander Lumo 20"; its text, trimmed, is compared with the built-in one
// by the numbers of its date. An answer whose version cannot be read is not
// valid.
UpdateVerdict JudgeUpdateAnswer(bool received, int status, const std::string& body);

// "New version is available!", "You have latest version!", "Unable to check
// for updates!".
juce::String UpdateVerdictText(UpdateVerdict verdict);
