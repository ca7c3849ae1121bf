// The portal's restore token outlives the login, in a file only the user reads, replaced whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/linux/system/ConsentTokenFile.h"

namespace {

// Checks the token file against a real file system, with XDG_STATE_HOME pointed into a fresh
// folder for each test. SetUp must set the variable before a test calls consentTokenFile(),
// because the path it gives lies under that folder. The tests then look at modes, inode numbers
// and links directly, beside what read() returns.
class ConsentTokenFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/consent-token-XXXXXX";
        root_ = ::mkdtemp(pattern);
        // None of these folders exists yet, so getting the file has to create the whole chain.
        state_ = root_ + "/not/yet/there";
        ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_STATE_HOME");
        std::filesystem::remove_all(root_);
    }
    static mode_t mode(const std::string& path) {
        // lstat reports on a link itself, so a link at the path could not pass with its target's
        // mode.
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
    static ino_t inode(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_ino;
    }

    std::string root_;
    std::string state_;
};

TEST_F(ConsentTokenFileTest, LivesPrivatelyInTheStateFolderAndEachTokenReplacesTheLastWhole) {
    const auto file = linuxlayer::consentTokenFile();
    EXPECT_EQ(file.path(), state_ + "/dictation-helper/remote-desktop-token");
    EXPECT_EQ(mode(state_ + "/dictation-helper"), 0700u);
    EXPECT_EQ(file.read(), std::nullopt);

    ASSERT_TRUE(file.write("first-token"));
    EXPECT_EQ(mode(file.path()), 0600u);
    const auto before = inode(file.path());
    ASSERT_TRUE(file.write("second"));
    EXPECT_EQ(file.read(), "second");
    EXPECT_NE(inode(file.path()), before);  // a new file renamed over the old, never rewritten in place
    EXPECT_FALSE(std::filesystem::exists(file.path() + ".new"));

    file.clear();
    EXPECT_EQ(file.read(), std::nullopt);
}

TEST_F(ConsentTokenFileTest, ALinkPlantedInItsPlaceIsNotFollowed) {
    const auto file = linuxlayer::consentTokenFile();
    const auto elsewhere = root_ + "/elsewhere";
    ASSERT_TRUE(linuxlayer::PrivateFile(elsewhere).write("not a token of ours"));
    ASSERT_EQ(::symlink(elsewhere.c_str(), file.path().c_str()), 0);
    EXPECT_EQ(file.read(), std::nullopt);
    // A link at the staging name would send the new token into the other file if write() opened it
    // as it stands.
    ASSERT_EQ(::symlink(elsewhere.c_str(), (file.path() + ".new").c_str()), 0);
    ASSERT_TRUE(file.write("token"));  // the staging link is dropped, not written through
    EXPECT_EQ(linuxlayer::PrivateFile(elsewhere).read(), "not a token of ours");
    EXPECT_EQ(file.read(), "token");
}

}  // namespace
