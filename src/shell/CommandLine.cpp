#include "shell/CommandLine.h"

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
        if (a.size() > 1 && a[0] == '-') {
            info.ParseParam(a.substr(1), true, isLast);
        } else {
            info.ParseParam(a, false, isLast);
        }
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
