// The configuration wizard's windows played by a script: each URL page "downloads" three files of a
// scratch folder, each rule page ends as the script says with the rule it is given.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "retrieval/ConfigurationWizard.h"
#include "support/ScratchFolder.h"

namespace tw::test {

class ScriptedWizardPages : public IWizardPages {
public:
    explicit ScriptedWizardPages(const ScratchFolder& dir) : m_dir(dir) {
        rule.end = WizardRuleResult::kOk;
        rule.format = 1;
        rule.thousands = ".";
        rule.decimal = ",";
    }

    WizardUrlResult RunUrlPage(const WizardUrlRequest& request) override {
        urlRequests.push_back(request);
        WizardUrlResult result;
        result.ok = urlOk.empty() || urlOk.front();
        if (!urlOk.empty()) urlOk.pop_front();
        result.url = typedUrl.empty() ? request.url : typedUrl;
        for (int i = 0; i < 3; ++i) {
            const std::string path = m_dir.File("round" + std::to_string(urlRequests.size()) + "-" + std::to_string(i));
            WriteFileText(path, "page");
            result.files.paths[i] = path;
            files.push_back(path);
        }
        return result;
    }
    WizardRuleResult RunRulePage(const WizardRuleRequest& request) override {
        ruleRequests.push_back(request);
        for (const std::string& f : request.files.paths) EXPECT_TRUE(std::filesystem::exists(f)) << f;
        WizardRuleResult result = rule;
        if (!ends.empty()) {
            result.end = ends.front();
            ends.pop_front();
        }
        return result;
    }
    std::optional<std::string> ChooseSaveTarget(const std::string& templateName) override {
        saveAsAskedFor.push_back(templateName);
        return chooser ? chooser(templateName) : saveTarget;
    }
    // Whether every file a URL page handed over is gone.
    bool FilesGone() const {
        for (const std::string& f : files) {
            if (std::filesystem::exists(f)) return false;
        }
        return true;
    }

    std::deque<bool> urlOk;  // how the URL pages end, in turn (OK when empty)
    std::string typedUrl;    // the address the user leaves ("" keeps the one given)
    std::deque<WizardRuleResult::End> ends;
    WizardRuleResult rule;
    std::optional<std::string> saveTarget;
    std::function<std::optional<std::string>(const std::string&)> chooser;  // instead of saveTarget
    std::vector<WizardUrlRequest> urlRequests;
    std::vector<WizardRuleRequest> ruleRequests;
    std::vector<std::string> saveAsAskedFor;
    std::vector<std::string> files;

private:
    const ScratchFolder& m_dir;
};

}  // namespace tw::test
