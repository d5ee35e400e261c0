// The command folder as writers use it: files in name order, answered once, half-written ones
// left alone.
#include "command_channel.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kx::uhid_keyboard {
namespace {

// mkdtemp fills in the X's of the pattern in place and returns null on failure. An empty path then
// stops each test in SetUp.
std::filesystem::path FreshFolder() {
  char pattern[] = "/tmp/kx-command-channel.XXXXXX";
  return ::mkdtemp(pattern) != nullptr ? pattern : "";
}

class CommandChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(channel_.Open(), "");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Put(const std::string& name, const std::string& text) {
    // Open must already have created the cmd subfolder, because ofstream makes no folders.
    std::ofstream(dir_ / "cmd" / name) << text;
  }

  std::filesystem::path dir_ = FreshFolder();
  // Declared after dir_, so it is built once the folder already exists.
  CommandChannel channel_{dir_};
};

TEST_F(CommandChannelTest, ListsUnansweredCommandFilesInNameOrder) {
  Put("000002.cmd", "unplug");
  Put("000010.cmd", "quit");
  Put("000001.cmd", "plug");
  Put("000003.cmd.tmp", "dump");  // still being written
  Put(".000004.cmd", "dump");
  Put("000005.txt", "dump");
  // Only names ending in .cmd and not starting with a dot are listed. The zero-padded numbers make
  // name order the same as numeric order.
  std::vector<std::filesystem::path> waiting = channel_.Waiting();
  ASSERT_EQ(waiting.size(), 3u);
  EXPECT_EQ(waiting[0].filename(), "000001.cmd");
  EXPECT_EQ(waiting[1].filename(), "000002.cmd");
  EXPECT_EQ(waiting[2].filename(), "000010.cmd");

  ASSERT_TRUE(CommandChannel::Answer(waiting[0], "ok"));
  // Answer writes the .done file through a .tmp file that is gone afterwards and adds a newline.
  // An answered command then drops out of the list.
  EXPECT_EQ(*CommandChannel::Read(dir_ / "cmd" / "000001.done"), "ok\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cmd" / "000001.done.tmp"));
  waiting = channel_.Waiting();
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(waiting[0].filename(), "000002.cmd");
}

TEST_F(CommandChannelTest, ReadsACommandFileUpToOneMebibyte) {
  Put("000001.cmd", "report " + std::string(1 << 19, 'A'));
  // The first file stays under 1 MiB and the second is one byte over it; a missing file also gives
  // no value.
  Put("000002.cmd", std::string((1 << 20) + 1, 'A'));
  EXPECT_TRUE(CommandChannel::Read(dir_ / "cmd" / "000001.cmd").has_value());
  EXPECT_FALSE(CommandChannel::Read(dir_ / "cmd" / "000002.cmd").has_value());
  EXPECT_FALSE(CommandChannel::Read(dir_ / "cmd" / "000003.cmd").has_value());
}

}  // namespace
}  // namespace kx::uhid_keyboard
