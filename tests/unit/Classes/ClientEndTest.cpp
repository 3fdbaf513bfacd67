// The client's end (Classes/ClientEnd.cpp): its rows in their order, each
// need of each row held, and the check naming the broken need of a list
// with two rows swapped or one left out; and the host asked and told
// between the rows it is told between.
#include "ClientEnd.h"
#include "ClientRegistration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<ClientEndStep> clientEnd() { return {clientEndSteps().begin(), clientEndSteps().end()}; }

size_t indexOf(const std::vector<ClientEndStep>& list, std::string_view name) {
    return static_cast<size_t>(
        std::find_if(list.begin(), list.end(), [&](const ClientEndStep& step) { return step.name == name; }) -
        list.begin());
}

bool holds(const std::vector<std::string>& problems, const std::string& problem) {
    return std::find(problems.begin(), problems.end(), problem) != problems.end();
}

std::string text(const std::vector<std::string>& problems) {
    std::string out;
    for (const std::string& problem : problems) {
        out += problem + "\n";
    }
    return out;
}

TEST(ClientEndTest, EveryRowIsNamedOnceInItsOrderAndHoldsItsNeeds) {
    std::vector<std::string> names;
    for (const ClientEndStep& step : clientEndSteps()) {
        ASSERT_NE(step.end, nullptr) << step.name;
        names.emplace_back(step.name);
    }
    const std::vector<std::string> expected = {"http",      "quick_http", "game_socket",       "armature_loader",
                                               "director",  "audio",      "platform_services", "script_host",
                                               "websockets"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(clientEndProblems(clientEndSteps()), std::vector<std::string>())
        << text(clientEndProblems(clientEndSteps()));
}

// Each need of each row: the row swapped with what it needs is named, with
// the need it breaks.
TEST(ClientEndTest, ARowSwappedWithItsNeedIsNamed) {
    int needs = 0;
    for (const ClientEndStep& step : clientEndSteps()) {
        for (std::string_view need : step.needs) {
            std::vector<ClientEndStep> list = clientEnd();
            std::swap(list[indexOf(list, step.name)], list[indexOf(list, need)]);
            const std::vector<std::string> problems = clientEndProblems(list);
            const std::string expected = "`" + std::string(step.name) + "` needs `" + std::string(need) +
                                         "` to have ended before it, and `" + std::string(need) + "` comes after it";
            EXPECT_TRUE(holds(problems, expected)) << expected << "\n" << text(problems);
            ++needs;
        }
    }
    EXPECT_EQ(needs, 8);
}

// Two neighbours swapped: named when the later one needs the earlier, and
// allowed when no need orders them (the order test above still pins them).
TEST(ClientEndTest, NeighboursSwappedAreNamedWhenANeedOrdersThem) {
    const std::vector<ClientEndStep> end = clientEnd();
    for (size_t i = 0; i + 1 < end.size(); ++i) {
        std::vector<ClientEndStep> list = end;
        std::swap(list[i], list[i + 1]);
        const std::vector<std::string> problems = clientEndProblems(list);
        const std::vector<std::string_view>& needs = end[i + 1].needs;
        const bool ordered = std::find(needs.begin(), needs.end(), end[i].name) != needs.end();
        EXPECT_EQ(problems.empty(), !ordered) << end[i].name << " / " << end[i + 1].name << "\n" << text(problems);
    }
}

// Each row left out: named, and so is each need of another row it was.
TEST(ClientEndTest, ARowLeftOutIsNamedWithTheNeedsItWas) {
    for (const ClientEndStep& left : clientEndSteps()) {
        std::vector<ClientEndStep> list = clientEnd();
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(indexOf(list, left.name)));
        const std::vector<std::string> problems = clientEndProblems(list);
        const std::string name(left.name);
        EXPECT_TRUE(holds(problems, "the end leaves out `" + name + "`")) << name << "\n" << text(problems);
        size_t expected = 1;
        for (const ClientEndStep& other : list) {
            if (std::find(other.needs.begin(), other.needs.end(), left.name) != other.needs.end()) {
                EXPECT_TRUE(holds(problems, "`" + std::string(other.name) + "` needs `" + name +
                                                "` to have ended before it, and the end leaves it out"))
                    << text(problems);
                ++expected;
            }
        }
        EXPECT_EQ(problems.size(), expected) << text(problems);
    }
}

TEST(ClientEndTest, ARowGivenTwiceIsNamed) {
    std::vector<ClientEndStep> list = clientEnd();
    list.push_back(list[indexOf(list, "audio")]);
    EXPECT_EQ(clientEndProblems(list), std::vector<std::string>{"`audio` is in the end twice"});
}

// The host is asked whether the director runs, told when the scripts' last
// callbacks have run and when the script host's end begins, once each and in
// that order. (With no director running, none is made.)
TEST(ClientEndTest, TheHostIsAskedAndToldOnceEachInOrder) {
    registerClient();
    std::vector<std::string> heard;
    ClientEndHost host;
    host.directorRuns = [&] {
        heard.push_back("directorRuns");
        return false;
    };
    host.scriptsEnded = [&] { heard.push_back("scriptsEnded"); };
    host.scriptHostEnding = [&] { heard.push_back("scriptHostEnding"); };
    endClient(host);
    EXPECT_EQ(heard, (std::vector<std::string>{"directorRuns", "scriptsEnded", "scriptHostEnding"}));
}

} // namespace
