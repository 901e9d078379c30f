// Paths that name something other than a file: the load ends at once with the open error, which
// says what the path names, and never waits (a FIFO without a writer would block a plain open).
// The devices are nodes made in the test's own folder (as root), never the machine's.
#include "SaveGameBuilder.h"
#include "cli/bkwSearchCommand.h"
#include "savegame/bkwLoad.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct TSpecialCase {
    const char* Label;
    // Makes the thing in `dir` and returns its path; an empty one where it cannot be made here.
    std::function<fs::path(const fs::path& dir)> Make;
    std::string Named; // "a FIFO", ...
};

void PrintTo(const TSpecialCase& c, std::ostream* out) {
    *out << c.Label;
}

fs::path MakeFifo(const fs::path& dir) {
    const fs::path path = dir / "pipe.sav";
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    return path;
}

fs::path MakeSocket(const fs::path& dir) {
    const fs::path path = dir / "socket.sav";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    EXPECT_LT(text.size(), sizeof address.sun_path);
    text.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd); // the socket file stays
    return path;
}

// A node of the character device `major`:`minor` (Linux's null device is 1:3, zero 1:5).
std::function<fs::path(const fs::path&)> MakeDevice(unsigned major, unsigned minor) {
    return [=](const fs::path& dir) {
        const fs::path path = dir / "device.sav";
        return mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0 ? path : fs::path();
    };
}

fs::path MakeFolder(const fs::path& dir) {
    fs::create_directory(dir / "folder.sav");
    return dir / "folder.sav";
}

class NotASaveGameFile : public ::testing::TestWithParam<TSpecialCase> {
protected:
    void SetUp() override {
        Path = GetParam().Make(Dir.Path());
        if (Path.empty())
            GTEST_SKIP() << "cannot make a device node here";
    }

    bkwtest::TTempDir Dir;
    fs::path Path;
};

TEST_P(NotASaveGameFile, IsTheOpenErrorSayingWhatItIs) {
    const fs::path& path = Path;
    bkw::TcmNations nations;
    bkw::TcmStaffs staffs;
    try {
        bkw::LoadSaveGame(path, nullptr, nations, staffs);
        FAIL() << "loaded " << path;
    } catch (const bkw::TOpenError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + path.string() + "\": it is " +
                                                 GetParam().Named + ", not a savegame.");
    }
}

TEST_P(NotASaveGameFile, EndsTheCommandLineToolWithExitThree) {
    const fs::path& path = Path;
    std::istringstream in;
    std::ostringstream out, err;
    const bkw::cli::TConsole console{out, err, in, false};

    EXPECT_EQ(bkw::cli::RunTool({path.string(), "--list"}, console), bkw::cli::ecLoadFailed);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("it is " + GetParam().Named + ", not a savegame."), std::string::npos)
        << err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NotASaveGameFile,
    ::testing::Values(TSpecialCase{"Fifo", &MakeFifo, "a FIFO"},
                      TSpecialCase{"Socket", &MakeSocket, "a socket"},
                      TSpecialCase{"ZeroDevice", MakeDevice(1, 5), "a character device"},
                      TSpecialCase{"NullDevice", MakeDevice(1, 3), "a character device"},
                      TSpecialCase{"Folder", &MakeFolder, "a folder"}),
    [](const auto& test) { return std::string(test.param.Label); });

// A regular file the kernel makes up as it is read: the open succeeds and the read fails.
TEST(NotASaveGameFile, ProcSelfMemIsAReadError) {
    bkw::TcmNations nations;
    bkw::TcmStaffs staffs;
    EXPECT_THROW(bkw::LoadSaveGame("/proc/self/mem", nullptr, nations, staffs), bkw::TReadError);
}

} // namespace
