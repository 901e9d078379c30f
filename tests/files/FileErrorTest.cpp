// The file layer's errors: one sentence naming the file, the system's code kept beside it.
#include "files/bkwFileCalls.h"
#include "files/bkwFileError.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

namespace {

TEST(FileError, KeepsTheSystemsCodeBesideTheSentence) {
    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    const bkw::TOpenError open = bkw::OpenError("game.sav", denied);
    EXPECT_EQ(open.Code(), denied);
    EXPECT_EQ(std::string(open.what()),
              "Cannot open file \"game.sav\": " + bkw::ErrorText(denied) + ".");

    const bkw::TWriteError write = bkw::WriteError("replace", "x.pls", denied);
    EXPECT_EQ(write.Code(), denied);
    EXPECT_EQ(std::string(write.what()),
              "Cannot replace file \"x.pls\": " + bkw::ErrorText(denied) + ".");
}

TEST(FileError, FoundByTheProgramHasNoSystemCode) {
    const bkw::TOpenError folder = bkw::OpenError("search", "it is a folder, not a savegame");
    EXPECT_FALSE(folder.Code());
    EXPECT_EQ(std::string(folder.what()),
              "Cannot open file \"search\": it is a folder, not a savegame.");
    EXPECT_FALSE(bkw::ReadError("g.sav", "the file ends").Code());
    EXPECT_FALSE(bkw::RangeError("g.sav", "negative").Code());
}

TEST(ErrorText, IsTheSystemsTextWithoutItsFullStop) {
    const std::error_code missing = std::make_error_code(std::errc::no_such_file_or_directory);
    const std::string text = bkw::ErrorText(missing);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.');
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(text, bkw::files::SystemErrorText(missing).substr(0, text.size()));
    EXPECT_TRUE(bkw::files::IsMissingFile(missing));
    EXPECT_FALSE(bkw::files::IsMissingFile(std::make_error_code(std::errc::permission_denied)));
}

} // namespace
