#pragma once

#include "TempDir.h"

#include <CorvelCore/AgentEnvironment.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace corvel::test {

// A machine for agent detection made of fixed lists.
class FakeAgentEnvironment final : public AgentEnvironment {
public:
    std::string home = "/home/fake";
    std::vector<std::string> path;
    std::map<std::string, std::string> applications; // desktop id -> entry
    std::map<std::string, std::string> appNames;     // shown name -> entry
    std::set<std::string> files;
    std::set<std::string> executables;
    std::map<std::string, std::vector<std::string>> folders;
    std::set<std::string> running;
    std::vector<std::string> commandLines;

    std::string homePath() const override { return home; }
    std::vector<std::string> pathDirectories() const override { return path; }
    // Exact-key lookup in applications; an unknown id yields nullopt.
    std::optional<std::string> applicationURL(const std::string& bundleID) const override
    {
        const auto it = applications.find(bundleID);
        return it == applications.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<std::string> applicationNamed(const std::string& appName) const override
    {
        // Strips one trailing ".app", so "Foo.app" and "Foo" both find key "Foo"; keys in appNames
        // must therefore omit the suffix.
        std::string name = appName;
        if (name.ends_with(".app"))
            name.resize(name.size() - 4);
        const auto it = appNames.find(name);
        return it == appNames.end() ? std::nullopt : std::optional(it->second);
    }
    bool fileExists(const std::string& p) const override
    {
        // Executables also count as existing files, so a test lists an executable path only once.
        return files.contains(p) || executables.contains(p);
    }
    bool isExecutable(const std::string& p) const override { return executables.contains(p); }
    std::vector<std::string> contentsOfDirectory(const std::string& p) const override
    {
        const auto it = folders.find(p);
        // An unregistered folder reads as empty rather than failing.
        return it == folders.end() ? std::vector<std::string>{} : it->second;
    }
    std::set<std::string> runningApplications() const override { return running; }
    // Returned in insertion order with duplicates kept, unlike running, which is a sorted set.
    std::vector<std::string> processCommandLines() const override { return commandLines; }
};

} // namespace corvel::test
