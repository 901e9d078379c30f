// Search files on Windows: they go to the search directory below the working directory, names
// that would leave it or that Windows cannot hold as a file are refused, an existing file is
// replaced in one step unless it is read-only (or written in place where the folder lets no new
// file in).
#include "PendingFileSeams.h"
#include "SaveGameBuilder.h"
#include "WinHandle.h"
#include "files/bkwFileCalls.h"
#include "files/bkwFileError.h"
#include "searchfile/bkwSearchFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bkw::TSearchFileKind;

// Every file below `dir`, relative to it, with backslashes.
std::vector<std::string> FilesBelow(const fs::path& dir) {
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), dir).string());
    std::sort(files.begin(), files.end());
    return files;
}

fs::path MadeDirectory(const fs::path& path) {
    fs::create_directory(path);
    return path;
}

class SearchDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::uint8_t staff = 0; staff < 3; ++staff) {
            bkw::TStaffRecord record;
            for (std::size_t i = 0; i < record.Bytes.size(); ++i)
                record.Bytes[i] = static_cast<std::uint8_t>(staff * 64 + i);
            Staffs.StaffItems.push_back(record);
            Found.push_back(staff);
        }
        fs::create_directory(Work / "search");
    }

    bool Write(TSearchFileKind kind, const fs::path& name, bool overwrite = true) {
        const bkw::TSearchFilePrompts prompts{
            [this, overwrite](const std::string& question) {
                Questions.push_back(question);
                return overwrite;
            },
            [this](const std::string& message) { Messages.push_back(message); }};
        return bkw::WriteSearchFile(kind, name, Found, Staffs, prompts);
    }

    // The message of the TWriteError that writing raised, or "written".
    std::string WriteError(TSearchFileKind kind, const fs::path& name) {
        try {
            Write(kind, name);
        } catch (const bkw::TWriteError& error) {
            return error.what();
        }
        return "written";
    }

    std::vector<std::uint8_t> Expected(TSearchFileKind kind) const {
        return bkw::BuildSearchFile(kind, Found, Staffs);
    }

    bkwtest::TTempDir Dir;
    fs::path Work = MadeDirectory(Dir / "work");
    bkwtest::TCurrentDir InWork{Work};
    bkw::TcmStaffs Staffs;
    bkw::TFoundStaff Found;
    std::vector<std::string> Questions;
    std::vector<std::string> Messages;
};

TEST_F(SearchDirectory, PathIsTheSearchDirectoryWithBackslashes) {
    EXPECT_EQ(bkw::SearchFilePath("Strikers").native(), L"search\\Strikers.pls");
    EXPECT_EQ(bkw::SearchFilePath("").native(), L"search\\.pls");
}

TEST_F(SearchDirectory, WritesTheTypedNamePlusPlsBelowTheWorkingDirectory) {
    ASSERT_TRUE(Write(TSearchFileKind::skPlayerSearch, "Young Strikers"));

    EXPECT_EQ(FilesBelow(Dir.Path()),
              (std::vector<std::string>{"work\\search\\Young Strikers.pls"}));
    EXPECT_EQ(bkwtest::ReadFileBytes(Work / "search" / "Young Strikers.pls"),
              Expected(TSearchFileKind::skPlayerSearch));
    EXPECT_TRUE(Questions.empty());
    EXPECT_EQ(Messages,
              (std::vector<std::string>{"Brackwell Young Strikers.pls saved.3 player(s) found."}));
}

class SearchFileNameRefused : public SearchDirectory,
                              public ::testing::WithParamInterface<std::wstring> {};

TEST_P(SearchFileNameRefused, NothingIsWrittenAnywhere) {
    fs::create_directory(Work / "search" / "sub");
    try {
        Write(TSearchFileKind::skPlayerSearch, fs::path(GetParam()));
        ADD_FAILURE() << "the name was accepted";
    } catch (const bkw::TWriteError& error) {
        // Refused for the name itself, not by chance when the file could not be created.
        EXPECT_NE(std::string(error.what()).find("is not a plain file name"), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(FilesBelow(Dir.Path()).empty()) << FilesBelow(Dir.Path()).front();
    EXPECT_TRUE(Messages.empty());
}

// "C:list" is "list" in the current directory of drive C.
INSTANTIATE_TEST_SUITE_P(NamesLeavingTheDirectory, SearchFileNameRefused,
                         ::testing::Values(L"sub\\list", L"sub/list", L"..\\list", L"../list",
                                           L"\\list", L"/list", L"C:\\list", L"C:list"));

// Characters no Windows file name holds, and device names: "search\\con.pls" is the console.
INSTANTIATE_TEST_SUITE_P(NamesWindowsCannotHold, SearchFileNameRefused,
                         ::testing::Values(L"a<b", L"a>b", L"a\"b", L"a|b", L"a?b", L"a*b",
                                           L"a\x01"
                                           L"b",
                                           L"a\x1f", L"tab\tname", L"con", L"CON", L"Con.list",
                                           L"con .list", L"prn", L"aux", L"Nul", L"nul.x.y",
                                           L"com0", L"com1", L"COM9", L"LPT0", L"lpt1", L"Lpt9",
                                           L"com\u00b9", L"lpt\u00b3"));

class SearchFileNameWritten : public SearchDirectory,
                              public ::testing::WithParamInterface<std::wstring> {};

TEST_P(SearchFileNameWritten, AsTheNamePlusPls) {
    ASSERT_TRUE(Write(TSearchFileKind::skPlayerSearch, fs::path(GetParam())));
    const fs::path file = fs::path(GetParam() + L".pls");
    EXPECT_EQ(FilesBelow(Dir.Path()), (std::vector<std::string>{"work\\search\\" + file.string()}));
    EXPECT_EQ(bkwtest::ReadFileBytes(Work / "search" / file),
              Expected(TSearchFileKind::skPlayerSearch));
}

// The path always ends in ".pls", so "..pls" is a file in search; the others only look like
// device names.
INSTANTIATE_TEST_SUITE_P(PlainNames, SearchFileNameWritten,
                         ::testing::Values(L".", L"..", L"console", L"com10", L"lpt", L"nul-list",
                                           L"auxiliary", L"xcon"));

TEST_F(SearchDirectory, ReplacesAnExistingFileWhenConfirmed) {
    ASSERT_TRUE(Write(TSearchFileKind::skPlayerSearch, "list"));
    ASSERT_TRUE(Write(TSearchFileKind::skShortList, "list"));

    EXPECT_EQ(Questions, (std::vector<std::string>{"Brackwell list.pls exists. Overwrite?"}));
    EXPECT_EQ(bkwtest::ReadFileBytes(Work / "search" / "list.pls"),
              Expected(TSearchFileKind::skShortList));
    EXPECT_EQ(FilesBelow(Dir.Path()), (std::vector<std::string>{"work\\search\\list.pls"}));
}

// Another program reading the old file without sharing deletion blocks the replacement: the
// error reaches the caller, the old bytes stay and the temporary file is gone.
TEST_F(SearchDirectory, FileHeldOpenByAnotherProgramKeepsItsBytes) {
    ASSERT_TRUE(Write(TSearchFileKind::skPlayerSearch, "list"));
    const std::string path = (Work / "search" / "list.pls").string();
    {
        const bkwtest::TWinHandle reader(
            CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_THROW(Write(TSearchFileKind::skShortList, "list"), bkw::TWriteError);
    }
    EXPECT_EQ(bkwtest::ReadFileBytes(path), Expected(TSearchFileKind::skPlayerSearch));
    EXPECT_EQ(FilesBelow(Dir.Path()), (std::vector<std::string>{"work\\search\\list.pls"}));
}

// A program that holds the old file only for a moment (a virus scanner, another run that has just
// placed it) delays the replacement; it does not fail it.
TEST_F(SearchDirectory, FileHeldForAMomentIsReplacedOnceItIsLetGo) {
    ASSERT_TRUE(Write(TSearchFileKind::skPlayerSearch, "list"));
    const fs::path path = Work / "search" / "list.pls";
    const HANDLE reader =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    std::thread letGo([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        CloseHandle(reader);
    });
    bool written = false;
    std::string error;
    try {
        written = Write(TSearchFileKind::skShortList, "list");
    } catch (const bkw::TWriteError& refused) {
        error = refused.what();
    }
    letGo.join();
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(bkwtest::ReadFileBytes(path), Expected(TSearchFileKind::skShortList));
    EXPECT_EQ(FilesBelow(Dir.Path()), (std::vector<std::string>{"work\\search\\list.pls"}));
}

// A read-only file is not written, not even by an administrator: the system's reason, and the
// old bytes stay.
TEST_F(SearchDirectory, ReadOnlyFileIsRefusedAndKeepsItsBytes) {
    ASSERT_TRUE(Write(TSearchFileKind::skPlayerSearch, "list"));
    const fs::path path = Work / "search" / "list.pls";
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        Write(TSearchFileKind::skShortList, "list");
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const bkw::TWriteError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot replace file \"search\\list.pls\": " +
                      bkw::ErrorText(std::error_code(ERROR_ACCESS_DENIED, std::system_category())) +
                      ".");
        EXPECT_EQ(error.Code().value(), ERROR_ACCESS_DENIED);
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(bkwtest::ReadFileBytes(path), Expected(TSearchFileKind::skPlayerSearch));
    EXPECT_EQ(FilesBelow(Dir.Path()), (std::vector<std::string>{"work\\search\\list.pls"}));
}

// The replacement is a new file in the old one's place: a hard link to the old file keeps the
// old bytes.
TEST_F(SearchDirectory, HardLinkToTheReplacedFileKeepsTheOldBytes) {
    ASSERT_TRUE(Write(TSearchFileKind::skPlayerSearch, "list"));
    const fs::path path = Work / "search" / "list.pls";
    ASSERT_TRUE(CreateHardLinkW((Work / "old-link").c_str(), path.c_str(), nullptr))
        << "error " << GetLastError();
    ASSERT_TRUE(Write(TSearchFileKind::skShortList, "list"));

    EXPECT_EQ(bkwtest::ReadFileBytes(path), Expected(TSearchFileKind::skShortList));
    EXPECT_EQ(bkwtest::ReadFileBytes(Work / "old-link"), Expected(TSearchFileKind::skPlayerSearch));
}

// The file's identity on its volume: the same while it is written in place.
std::uint64_t FileIndex(const fs::path& path) {
    const bkwtest::TWinHandle file(
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    EXPECT_TRUE(file.IsOpen() && GetFileInformationByHandle(file.Get(), &information));
    return (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
}

// A folder that lets no new file in (its access list grants writing files, not adding them; the
// seam gives the system's answer, which Wine run as root never gives): a file there is written
// over in place, as a truncating write writes it; a new file is the system's error.
class FolderRefusingNewFiles : public SearchDirectory {
protected:
    bkwtest::TPendingFileSeamsScope Seams{bkwtest::TNewFile::UnnamedWhereAvailable};

    void SetUp() override {
        SearchDirectory::SetUp();
        Seams.Seams().BeforeCreate = [](const fs::path&) {
            throw std::system_error(ERROR_ACCESS_DENIED, std::system_category());
        };
    }
};

TEST_F(FolderRefusingNewFiles, WritesAnExistingFileInPlace) {
    const fs::path path = Work / "search" / "list.pls";
    bkwtest::WriteFileBytes(path, std::vector<std::uint8_t>(5000, 0x5A));
    const std::uint64_t before = FileIndex(path);
    ASSERT_TRUE(Write(TSearchFileKind::skShortList, "list"));

    EXPECT_EQ(FileIndex(path), before);
    EXPECT_EQ(bkwtest::ReadFileBytes(path), Expected(TSearchFileKind::skShortList));
    EXPECT_EQ(FilesBelow(Dir.Path()), (std::vector<std::string>{"work\\search\\list.pls"}));
    EXPECT_EQ(Messages, (std::vector<std::string>{"Brackwell list.pls saved.3 player(s) found."}));
}

// Another program writing the file holds it a moment at most: the write tries a bounded while,
// then says why, and the file keeps its bytes.
TEST_F(FolderRefusingNewFiles, FileHeldForWritingIsAnErrorAfterAMoment) {
    const fs::path path = Work / "search" / "list.pls";
    const std::vector<std::uint8_t> old(40, 0x5A);
    bkwtest::WriteFileBytes(path, old);
    {
        const bkwtest::TWinHandle writer(
            CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(writer.IsOpen());
        EXPECT_EQ(
            WriteError(TSearchFileKind::skShortList, "list"),
            "Cannot replace file \"search\\list.pls\": " +
                bkw::ErrorText(std::error_code(ERROR_SHARING_VIOLATION, std::system_category())) +
                ".");
    }
    EXPECT_EQ(bkwtest::ReadFileBytes(path), old);
}

TEST_F(FolderRefusingNewFiles, RefusesANewFile) {
    EXPECT_EQ(WriteError(TSearchFileKind::skPlayerSearch, "list"),
              "Cannot create file \"search\\list.pls\": " +
                  bkw::ErrorText(std::error_code(ERROR_ACCESS_DENIED, std::system_category())) +
                  ".");
    EXPECT_TRUE(FilesBelow(Dir.Path()).empty());
}

} // namespace
