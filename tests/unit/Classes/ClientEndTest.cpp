// The client's end (Classes/ClientEnd.cpp): the rows state exactly the needs
// this test holds, and their order keeps them; any other order that keeps
// them passes the check, a swap that breaks one fails it naming that need,
// a row left out or given twice is named; and the host asked and told
// between the rows it is told between. The order itself is the rows' own.
#include "ClientEnd.h"
#include "ClientRegistration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// What must have ended before each row, and why.
struct Need {
    std::string_view row;
    std::vector<std::string_view> needs;
};
const std::vector<Need>& needs() {
    static const std::vector<Need> table = {
        // Work beside the main thread that reports through the director's
        // scheduler: it ends while the director runs.
        {"http", {}},
        {"quick_http", {}},
        {"game_socket", {}},
        {"armature_loader", {}},
        {"director", {"http", "quick_http", "game_socket", "armature_loader"}},
        // The scenes' exit events may still play or stop sounds.
        {"audio", {"director"}},
        // The director's last scripts may still ask for a page, a movie or a
        // notification, which would start that work afresh.
        {"platform_services", {"director"}},
        // The director's end runs the scripts' last callbacks and releases
        // the scenes while the host can still unpair them.
        {"script_host", {"director"}},
        // The host closes the WebSockets whose Close frames are joined here.
        {"websockets", {"script_host"}},
    };
    return table;
}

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

std::string broken(std::string_view row, std::string_view need) {
    return "`" + std::string(row) + "` needs `" + std::string(need) + "` to have ended before it, and `" +
           std::string(need) + "` comes after it";
}

// Every order of the rows that keeps the table's needs.
std::vector<std::vector<std::string_view>> ordersKeepingTheNeeds() {
    std::vector<std::vector<std::string_view>> orders;
    std::vector<std::string_view> placed;
    std::function<void()> place = [&] {
        if (placed.size() == needs().size()) {
            orders.push_back(placed);
            return;
        }
        for (const Need& n : needs()) {
            const auto in = [&](std::string_view name) {
                return std::find(placed.begin(), placed.end(), name) != placed.end();
            };
            if (!in(n.row) && std::all_of(n.needs.begin(), n.needs.end(), in)) {
                placed.push_back(n.row);
                place();
                placed.pop_back();
            }
        }
    };
    place();
    return orders;
}

TEST(ClientEndTest, TheRowsStateExactlyTheNeedsAndTheirOrderKeepsThem) {
    std::set<std::string_view> rows;
    for (const ClientEndStep& step : clientEndSteps()) {
        ASSERT_NE(step.end, nullptr) << step.name;
        EXPECT_TRUE(rows.insert(step.name).second) << "`" << step.name << "` is in the end twice";
        const auto need =
            std::find_if(needs().begin(), needs().end(), [&](const Need& n) { return n.row == step.name; });
        if (need == needs().end()) {
            ADD_FAILURE() << "`" << step.name << "` is a row of the end this test does not know: give it its needs";
            continue;
        }
        EXPECT_EQ(std::set<std::string_view>(step.needs.begin(), step.needs.end()),
                  std::set<std::string_view>(need->needs.begin(), need->needs.end()))
            << "the needs of `" << step.name << "`";
    }
    for (const Need& need : needs()) {
        EXPECT_TRUE(rows.count(need.row)) << "the end leaves out `" << need.row << "`";
    }
    EXPECT_EQ(clientEndProblems(clientEndSteps()), std::vector<std::string>())
        << text(clientEndProblems(clientEndSteps()));
}

// The rows' order is theirs to choose: every order that keeps the needs
// passes, the platform services before the audio among them.
TEST(ClientEndTest, AnyOrderThatKeepsTheNeedsPasses) {
    const std::vector<ClientEndStep> end = clientEnd();
    const std::vector<std::vector<std::string_view>> orders = ordersKeepingTheNeeds();
    bool servicesBeforeAudio = false;
    for (const std::vector<std::string_view>& order : orders) {
        std::vector<ClientEndStep> list;
        for (std::string_view name : order) {
            list.push_back(end[indexOf(end, name)]);
        }
        const std::vector<std::string> problems = clientEndProblems(list);
        EXPECT_TRUE(problems.empty()) << text(problems);
        servicesBeforeAudio |= indexOf(list, "platform_services") < indexOf(list, "audio");
    }
    EXPECT_GT(orders.size(), 1u);
    EXPECT_TRUE(servicesBeforeAudio);
}

// Each need: the row swapped with what it needs is named, with that need.
TEST(ClientEndTest, ASwapThatBreaksANeedIsNamed) {
    for (const Need& n : needs()) {
        for (std::string_view need : n.needs) {
            std::vector<ClientEndStep> list = clientEnd();
            std::swap(list[indexOf(list, n.row)], list[indexOf(list, need)]);
            const std::vector<std::string> problems = clientEndProblems(list);
            EXPECT_TRUE(holds(problems, broken(n.row, need))) << broken(n.row, need) << "\n" << text(problems);
        }
    }
}

// Any two rows swapped: the check names exactly the needs the swap breaks,
// and passes when it breaks none.
TEST(ClientEndTest, AnySwapIsNamedByTheNeedsItBreaks) {
    const std::vector<ClientEndStep> end = clientEnd();
    for (size_t i = 0; i < end.size(); ++i) {
        for (size_t j = i + 1; j < end.size(); ++j) {
            std::vector<ClientEndStep> list = end;
            std::swap(list[i], list[j]);
            std::set<std::string> expected;
            for (const Need& n : needs()) {
                for (std::string_view need : n.needs) {
                    if (indexOf(list, need) > indexOf(list, n.row)) {
                        expected.insert(broken(n.row, need));
                    }
                }
            }
            const std::vector<std::string> problems = clientEndProblems(list);
            EXPECT_EQ(std::set<std::string>(problems.begin(), problems.end()), expected)
                << end[i].name << " / " << end[j].name;
        }
    }
}

// Each row left out: named, and so is each need of another row it was.
TEST(ClientEndTest, ARowLeftOutIsNamedWithTheNeedsItWas) {
    for (const Need& left : needs()) {
        std::vector<ClientEndStep> list = clientEnd();
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(indexOf(list, left.row)));
        const std::vector<std::string> problems = clientEndProblems(list);
        const std::string name(left.row);
        EXPECT_TRUE(holds(problems, "the end leaves out `" + name + "`")) << name << "\n" << text(problems);
        size_t expected = 1;
        for (const Need& other : needs()) {
            if (std::find(other.needs.begin(), other.needs.end(), left.row) != other.needs.end()) {
                EXPECT_TRUE(holds(problems, "`" + std::string(other.row) + "` needs `" + name +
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
