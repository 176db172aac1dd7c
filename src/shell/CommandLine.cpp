#include "shell/CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// The window toolkit's switches that take the next word as their value; that word is no file name.
bool TakesToolkitValue(std::string_view flag) {
    static constexpr std::array<std::string_view, 16> kWithValue = {
        "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
        "qwindowtitle", "title", "qwindowicon", "icon", "session", "display", "name", "style", "stylesheet",
        "visual"};
    return std::find(kWithValue.begin(), kWithValue.end(), flag) != kWithValue.end();
}

// The toolkit's switches without a value.
bool IsToolkitSwitch(std::string_view flag) {
    static constexpr std::array<std::string_view, 6> kSwitches = {"reverse", "widgetcount", "nograb", "dograb",
                                                                  "sync", "testability"};
    return std::find(kSwitches.begin(), kSwitches.end(), flag) != kSwitches.end() ||
           flag.find('=') != std::string_view::npos;  // "-style=Fusion", "-qmljsdebugger=port:1234"
}

}  // namespace

void CMyCommandLineInfo::ParseParam(const std::string& param, bool isFlag, bool /*isLast*/) {
    if (isFlag) {
        // Only the whole word, in this case, is a switch; "-U" or "-update" are not.
        if (param == "u") {
            m_nMode = update;
        } else if (param == "e") {
            m_nMode = exportQuotations;
        } else {
            m_otherFlags.push_back(param);
        }
        return;
    }
    if (m_strFileName.empty()) m_strFileName = param;
}

CMyCommandLineInfo CMyCommandLineInfo::Parse(const std::vector<std::string>& args) {
    CMyCommandLineInfo info;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool isLast = i + 1 == args.size();
        if (a.size() < 2 || a[0] != '-') {
            info.ParseParam(a, false, isLast);
            continue;
        }
        // The toolkit takes "--platform" as "-platform"; "--u" stays no switch of ours.
        const std::string flag = a.substr(1);
        const std::string toolkitFlag = flag.size() > 1 && flag[0] == '-' ? flag.substr(1) : flag;
        if (TakesToolkitValue(toolkitFlag)) {
            if (toolkitFlag == "platform" && !isLast) info.m_platform = args[i + 1];
            ++i;
            continue;
        }
        if (IsToolkitSwitch(toolkitFlag)) {
            if (toolkitFlag.rfind("platform=", 0) == 0) info.m_platform = toolkitFlag.substr(9);
            continue;
        }
        info.ParseParam(flag, true, isLast);
    }
    return info;
}

std::string QuotationExportPath(const std::string& portfolioPath) {
    const size_t slash = portfolioPath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = portfolioPath.find_last_of('.');
    // A dot inside a folder name, or a leading dot of a hidden file, does not start an extension.
    if (dot != std::string::npos && dot > nameStart) {
        std::string replaced = portfolioPath.substr(0, dot) + ".csv";
        if (replaced != portfolioPath) return replaced;
    }
    return portfolioPath + ".csv";
}
