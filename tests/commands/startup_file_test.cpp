/*
 * Checks which program argument is taken as the file to open, for narrow and wide strings alike.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/commands/StartupFile.h"

namespace {

TEST(StartupFileTest, FirstArgumentThatIsNoOption) {
    // Before "--", empty arguments and those starting with a dash are passed over. After it the
    // next argument is taken as it stands, so a second "--" is itself a file name.
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> file;
    } cases[] = {
        {{}, std::nullopt},
        {{"list.m3u"}, "list.m3u"},
        {{"list.m3u", "other.dpl"}, "list.m3u"},
        {{"--unknown", "-", "", "list.m3u"}, "list.m3u"},
        {{"--"}, std::nullopt},
        {{"--", "-list.m3u"}, "-list.m3u"},
        {{"--", "--"}, "--"},
        {{"-x"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(commands::StartupFile<std::string>(c.arguments), c.file);
    }
}

TEST(StartupFileTest, WideArgumentsAsWindowsGivesThem) {
    // The dash in the name counts as part of it only because "--" comes first.
    const std::vector<std::wstring> arguments = {L"--", L"-频道.dpl", L"b.m3u"};
    EXPECT_EQ(commands::StartupFile<std::wstring>(arguments), L"-频道.dpl");
}

}  // namespace
