// A savegame whose tables lie within the file but need more memory than the program may have:
// the load ends with an error naming the file, the table and the bytes asked for, the tables
// already loaded stay, and bkw-search exits with 3. So a search file whose entries need more: the
// reader's error names the file and the bytes, and bkw-search exits with 5. Run in a child process
// under an address-space limit; sanitizer builds reserve terabytes of shadow memory and cannot run
// under one.
#include "SanitizerBuild.h"
#include "SaveGameBuilder.h"
#include "cli/bkwSearchCommand.h"
#include "savegame/bkwLoad.h"
#include "searchfile/bkwSearchFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr rlim_t AddressSpaceLimit = rlim_t{1} << 30;
// 1.9 GB of staff records in a sparse 2.5 GB file: within the file, beyond the limit.
constexpr std::int32_t HugeStaffSize = 1'900'000'000 / 110 * 110;

struct TChildOutcome {
    int ExitCode = -1;
    std::string Report;
};

// Runs `body` in a child under the address-space limit; the child's exit code and what it wrote
// to `report` come back.
template <typename TBody> TChildOutcome RunLimited(TBody body) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        const rlimit limit{AddressSpaceLimit, AddressSpaceLimit};
        std::string report;
        int code = 99;
        if (setrlimit(RLIMIT_AS, &limit) == 0)
            code = body(report);
        const ssize_t written = write(pipeFds[1], report.data(), report.size());
        _exit(written == static_cast<ssize_t>(report.size()) ? code : 98);
    }
    close(pipeFds[1]);
    TChildOutcome outcome;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        outcome.Report.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

class TableMemoryLimit : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef BKW_UNDER_SANITIZER
        GTEST_SKIP() << "no address-space limit under the sanitizers";
#endif
        bkwtest::TSaveGameBuilder small;
        small.AddNation("Wales");
        small.AddPlayingStaff({.Age = 30}, {});
        small.Write(Small);

        bkwtest::TSaveGameBuilder huge;
        huge.AddNation("Wales");
        huge.StaffEntry.DataSize = HugeStaffSize;
        huge.Write(Huge);
        fs::resize_file(Huge, 2'500'000'000);
    }

    bkwtest::TTempDir Dir;
    const fs::path Small = Dir / "small.sav";
    const fs::path Huge = Dir / "huge.sav";
};

TEST_F(TableMemoryLimit, LoadFailsWithTheTableAndItsSizeAndKeepsTheTables) {
    const TChildOutcome outcome = RunLimited([this](std::string& report) {
        bkw::TcmNations nations;
        bkw::TcmStaffs staffs;
        if (bkw::LoadSaveGame(Small, nullptr, nations, staffs).Outcome !=
            bkw::TLoadOutcome::loLoaded)
            return 1;
        try {
            bkw::LoadSaveGame(Huge, nullptr, nations, staffs);
            return 2;
        } catch (const bkw::TMemoryError& error) {
            report = error.what();
        }
        return staffs.StaffCount == 1 && nations.Count == 1 ? 0 : 3;
    });

    EXPECT_EQ(outcome.ExitCode, 0) << outcome.Report;
    EXPECT_EQ(outcome.Report, "Out of memory for \"" + Huge.string() +
                                  "\": the staff table needs " + std::to_string(HugeStaffSize) +
                                  " bytes for " + std::to_string(HugeStaffSize / 110) +
                                  " records.");
}

TEST_F(TableMemoryLimit, CommandLineToolExitsThreeWithTheMessage) {
    const TChildOutcome outcome = RunLimited([this](std::string& report) {
        std::istringstream in;
        std::ostringstream out, err;
        const int code = bkw::cli::RunTool({Huge.string(), "--list"}, {out, err, in, false});
        report = out.str() + "|" + err.str();
        return code;
    });

    EXPECT_EQ(outcome.ExitCode, bkw::cli::ecLoadFailed);
    EXPECT_EQ(outcome.Report.rfind("|bkw-search: Out of memory for ", 0), 0u) << outcome.Report;
    EXPECT_NE(outcome.Report.find("the staff table needs"), std::string::npos) << outcome.Report;
}

// 30 million entries, 1.32 GB in a sparse file whose count agrees with its length: beyond the
// limit.
constexpr std::uint32_t HugeEntryCount = 30'000'000;

class SearchFileMemoryLimit : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef BKW_UNDER_SANITIZER
        GTEST_SKIP() << "no address-space limit under the sanitizers";
#endif
        std::vector<std::uint8_t> head(bkw::SearchFileHeaderSize, 0);
        std::copy(bkw::SearchFileSignature.begin(), bkw::SearchFileSignature.end(), head.begin());
        head[bkw::SearchFileTypeOffset] = bkw::ShortListTypeByte;
        for (std::size_t i = 0; i < 4; ++i)
            head[bkw::SearchFileCountOffset + i] =
                static_cast<std::uint8_t>(HugeEntryCount >> (8 * i));
        bkwtest::WriteFileBytes(File, head);
        fs::resize_file(File, bkw::SearchFileSize(HugeEntryCount));
    }

    bkwtest::TTempDir Dir;
    const fs::path File = Dir / "huge.pls";
    const std::string Sentence = "Out of memory for \"" + File.string() + "\": its " +
                                 std::to_string(HugeEntryCount) + " entries need " +
                                 std::to_string(std::uint64_t{HugeEntryCount} * 44) + " bytes.";
};

TEST_F(SearchFileMemoryLimit, ReaderSaysSoForTheFile) {
    const TChildOutcome outcome = RunLimited([this](std::string& report) {
        try {
            bkw::ReadSearchFile(File);
            return 1;
        } catch (const bkw::TMemoryError& error) {
            report = error.what();
        }
        return 0;
    });

    EXPECT_EQ(outcome.ExitCode, 0) << outcome.Report;
    EXPECT_EQ(outcome.Report, Sentence);
}

TEST_F(SearchFileMemoryLimit, CommandLineToolShowingItExitsFive) {
    const TChildOutcome outcome = RunLimited([this](std::string& report) {
        std::istringstream in;
        std::ostringstream out, err;
        const int code = bkw::cli::RunTool({"--show", File.string()}, {out, err, in, false});
        report = out.str() + "|" + err.str();
        return code;
    });

    EXPECT_EQ(outcome.ExitCode, bkw::cli::ecReadFailed);
    EXPECT_EQ(outcome.Report, "|bkw-search: " + Sentence + "\n");
}

} // namespace
