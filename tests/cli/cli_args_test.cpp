/*
 * Checks which command lines the parser accepts or refuses, what an accepted one leaves in
 * TCliArgs, and the exact output of two text helpers. A table of word lists drives one
 * parameterized test that looks only at the verdict, while the tests after it read the stored
 * fields. Some of those parse several times into the same object, so a default is checked before a
 * later option overwrites it.
 */
#include <gtest/gtest.h>

#include "cli_args.h"
#include "reports.h"

namespace dorvale::cli {
namespace {

// Words starts with the command, without the program name; an empty list is a case too and is
// refused.
struct TArgsCase {
    std::vector<std::string> Words;
    bool Valid;
};

class CliArgsTest : public ::testing::TestWithParam<TArgsCase> {};

TEST_P(CliArgsTest, AcceptsOnlyTheDocumentedInterface) {
    TCliArgs args;
    std::string error;
    // The parser's message is printed on a mismatch, so a line that was wrongly refused says why.
    EXPECT_EQ(ParseCliArgs(GetParam().Words, args, error), GetParam().Valid) << error;
}

// Refused lines sit near accepted ones that differ in one point: "--top=5" passes, but "--top=0"
// and "--top=5x" do not, and "--path" is refused without a "--find". After "--", the word
// "--odd-name" is a plain target. An option that one command takes may be refused by another, as
// "--force" is by scan and diff but not by dump-mft. The cases are named by position, so inserting
// one renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Usage, CliArgsTest,
    ::testing::Values(TArgsCase{{"scan", "/mnt"}, true},
                      TArgsCase{{"scan", "/mnt", "--format=csv", "--top=5", "--no-progress"}, true},
                      TArgsCase{{"scan", "--", "--odd-name"}, true},
                      TArgsCase{{"scan"}, false},
                      TArgsCase{{"scan", "a", "b"}, false},
                      TArgsCase{{"scan", "/mnt", "--format=xml"}, false},
                      TArgsCase{{"scan", "/mnt", "--top=0"}, false},
                      TArgsCase{{"scan", "/mnt", "--top=5x"}, false},
                      TArgsCase{{"scan", "/mnt", "--force"}, false},
                      TArgsCase{{"scan", "/mnt", "--find=*.iso", "--path", "--top=3"}, true},
                      TArgsCase{{"scan", "/mnt", "--find="}, false},
                      TArgsCase{{"scan", "/mnt", "--path"}, false},
                      TArgsCase{{"scan", "/mnt", "--save="}, false},
                      TArgsCase{{"dump-mft", "a", "b", "--save=x.dvsnap"}, false},
                      TArgsCase{{"dump-mft", "a", "b", "--find=x"}, false},
                      TArgsCase{{"dump-mft", "/dev/sdb1", "out.MFT", "--force"}, true},
                      TArgsCase{{"dump-mft", "/dev/sdb1"}, false},
                      TArgsCase{{"dump-mft", "a", "b", "--format=csv"}, false},
                      TArgsCase{{"diff", "old.json", "/home", "--format=csv", "--top=3", "--no-progress"}, true},
                      TArgsCase{{"diff", "old.json"}, false},
                      TArgsCase{{"diff", "a", "b", "c"}, false},
                      TArgsCase{{"diff", "a", "b", "--find=x"}, false},
                      TArgsCase{{"diff", "a", "b", "--threads=2"}, false},
                      TArgsCase{{"diff", "a", "b", "--save=x.dvsnap"}, false},
                      TArgsCase{{"diff", "a", "b", "--force"}, false},
                      TArgsCase{{"diff", "a", "b", "--size-on-disk"}, false},
                      TArgsCase{{"dump-mft", "a", "b", "--size-on-disk"}, false},
                      TArgsCase{{"frobnicate"}, false}, TArgsCase{{}, false}));

TEST(CliArgs, KeepsTargetAndOptions) {
    TCliArgs args;
    std::string error;
    EXPECT_EQ(args.Measure, TSizeMeasure::Size);
    // One option stands before the target and the others after it, so the target must be found
    // wherever it is among them.
    ASSERT_TRUE(ParseCliArgs({"scan", "--format=ncdu", "x.MFT", "--record-query", "--threads=3", "--save=k.dvsnap",
                              "--size-on-disk"},
                             args, error));
    EXPECT_EQ(args.Target, "x.MFT");
    EXPECT_EQ(args.Format, TFormat::Ncdu);
    EXPECT_TRUE(args.RecordQuery);
    EXPECT_EQ(args.Threads, 3);
    EXPECT_EQ(args.Save, "k.dvsnap");
    EXPECT_EQ(args.Measure, TSizeMeasure::Allocation);
}

TEST(CliArgs, DiffKeepsOldAndNew) {
    TCliArgs args;
    std::string error;
    ASSERT_TRUE(ParseCliArgs({"diff", "--format=ncdu", "before.MFT", "--", "--new"}, args, error));
    EXPECT_EQ(args.Command, TCommand::Diff);
    EXPECT_EQ(args.Target, "before.MFT");
    EXPECT_EQ(args.NewTarget, "--new");
    EXPECT_EQ(args.Format, TFormat::Ncdu);
    EXPECT_EQ(args.Mode, TSourceChoice::Auto);
    // The option sits between the two targets, and args is reused, so the second round also shows
    // that --mft replaces the Walk left by the first.
    for (const auto& [option, mode] : {std::pair{"--walk", TSourceChoice::Walk}, std::pair{"--mft", TSourceChoice::Mft}}) {
        ASSERT_TRUE(ParseCliArgs({"diff", "a", option, "b"}, args, error)) << option;
        EXPECT_EQ(args.Mode, mode) << option;
    }
}

TEST(CliArgs, FindKeepsPatternAndWhetherTopWasGiven) {
    TCliArgs args;
    std::string error;
    ASSERT_TRUE(ParseCliArgs({"scan", "/mnt", "--find=a*;b*", "--path"}, args, error));
    EXPECT_EQ(args.Find, "a*;b*");
    EXPECT_TRUE(args.FindPath);
    // TopGiven tells an explicit --top from the default, which the number in Top could not do
    // alone.
    EXPECT_FALSE(args.TopGiven);
    ASSERT_TRUE(ParseCliArgs({"scan", "/mnt", "--find=x", "--top=7"}, args, error));
    EXPECT_TRUE(args.TopGiven);
    EXPECT_EQ(args.Top, 7);
}

TEST(CliText, CsvFieldsQuotedOnlyWhenNeeded) {
    EXPECT_EQ(CsvField("C:\\plain"), "C:\\plain");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    // Inner quotes are doubled and the field is wrapped in quotes, so these 8 characters become
    // 12.
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
}

TEST(CliText, GroupsThousands) {
    EXPECT_EQ(GroupThousands(0), "0");
    EXPECT_EQ(GroupThousands(999), "999");
    EXPECT_EQ(GroupThousands(1000), "1,000");
    EXPECT_EQ(GroupThousands(1234567), "1,234,567");
}

}  // namespace
}  // namespace dorvale::cli
