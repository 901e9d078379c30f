// bkw-search.exe as Windows starts it: standard input from NUL or a file, which is no console
// and cannot answer the overwrite question; standard output a pipe whose reader has gone, which
// ends the output quietly.
#include "SaveGameBuilder.h"
#include "TestProgramFolder_win32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path SearchToolPath() {
    return TestProgramFolder() / BKW_SEARCH_EXE_FROM_TESTS;
}

// A handle the child inherits; closed with the object.
class TInherited {
public:
    explicit TInherited(HANDLE handle) : FHandle(handle) {}
    ~TInherited() { Close(); }
    TInherited(const TInherited&) = delete;
    TInherited& operator=(const TInherited&) = delete;
    HANDLE Get() const { return FHandle; }
    void Close() {
        if (FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr)
            CloseHandle(FHandle);
        FHandle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE FHandle;
};

SECURITY_ATTRIBUTES Inheritable() {
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.bInheritHandle = TRUE;
    return attributes;
}

HANDLE OpenInherited(const fs::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES attributes = Inheritable();
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string TextOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string lines;
    for (const char c : text)
        if (c != '\r')
            lines += c;
    return lines;
}

struct TRun {
    DWORD ExitCode = 0;
    bool Ended = false; // within the time allowed
    std::string Err;
};

// Runs bkw-search.exe with `arguments` in `dir`, its standard input and output the handles
// given and its standard error captured; waits two minutes at most.
TRun RunSearchTool(const std::wstring& arguments, const fs::path& dir, HANDLE input,
                   HANDLE output) {
    const fs::path errPath = dir / "err.txt";
    TRun run;
    {
        const TInherited err(OpenInherited(errPath, GENERIC_WRITE, CREATE_ALWAYS));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = err.Get();
        std::wstring commandLine = L"\"" + SearchToolPath().wstring() + L"\" " + arguments;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            dir.c_str(), &startup, &process)) {
            ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
            return run;
        }
        run.Ended = WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0;
        if (!run.Ended) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 10000);
        }
        GetExitCodeProcess(process.hProcess, &run.ExitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    run.Err = TextOf(errPath);
    return run;
}

// --- No console to ask -----------------------------------------------------------------------

struct TInputCase {
    const char* Label;
    std::optional<std::string> FileText; // standard input from a file of this text; unset: NUL
};

void PrintTo(const TInputCase& c, std::ostream* out) {
    *out << c.Label;
}

class InputWithoutConsole : public ::testing::TestWithParam<TInputCase> {};

// NUL is a character device, as a console is, but no one types into it: the file is kept with
// the hint to use --force, as with a pipe.
TEST_P(InputWithoutConsole, KeepsAnExistingFileWithTheForceHint) {
    bkwtest::TTempDir dir;
    bkwtest::WriteOnePlayerGame(dir.Path());
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    bkwtest::WriteFileBytes(dir / "search" / "q.pls", old);
    fs::path inputPath = L"NUL";
    if (GetParam().FileText) {
        inputPath = dir / "answers.txt";
        std::ofstream(inputPath, std::ios::binary) << *GetParam().FileText;
    }
    const TInherited input(OpenInherited(inputPath, GENERIC_READ, OPEN_EXISTING));
    const TInherited output(OpenInherited(dir / "out.txt", GENERIC_WRITE, CREATE_ALWAYS));
    ASSERT_NE(input.Get(), INVALID_HANDLE_VALUE);

    const TRun run = RunSearchTool(L"game.sav --name q", dir.Path(), input.Get(), output.Get());

    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.ExitCode, 4u);
    EXPECT_EQ(run.Err, "bkw-search: search\\q.pls exists; there is no terminal to ask, so it is "
                       "kept. Use --force to overwrite it.\n");
    EXPECT_EQ(bkwtest::ReadFileBytes(dir / "search" / "q.pls"), old);
}

INSTANTIATE_TEST_SUITE_P(Inputs, InputWithoutConsole,
                         ::testing::Values(TInputCase{"Nul", std::nullopt},
                                           TInputCase{"FileSayingYes", "y\r\n"}),
                         [](const auto& test) { return std::string(test.param.Label); });

// --- A pipe whose reader has gone ------------------------------------------------------------

// A pipe's writing end, inheritable, whose other end has gone.
struct TGonePipe {
    const char* Label;
    // Makes the pipe: its writing end, and a handle to hold until the run has ended.
    void (*Make)(HANDLE& writer, HANDLE& held);
};

void PrintTo(const TGonePipe& c, std::ostream* out) {
    *out << c.Label;
}

// An anonymous pipe whose reader is closed: a write fails with ERROR_NO_DATA.
void ReaderClosed(HANDLE& writer, HANDLE& held) {
    HANDLE reader = nullptr;
    SECURITY_ATTRIBUTES attributes = Inheritable();
    if (CreatePipe(&reader, &writer, &attributes, 0))
        CloseHandle(reader);
    held = INVALID_HANDLE_VALUE;
}

// A named pipe whose server has disconnected its client: a write fails with
// ERROR_PIPE_NOT_CONNECTED, as under Wine a write into a Linux pipe whose reader has ended does.
void ServerDisconnected(HANDLE& writer, HANDLE& held) {
    const std::wstring name = L"\\\\.\\pipe\\bkw-test-" + std::to_wstring(GetCurrentProcessId());
    held = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 4096, 4096, 0,
                            nullptr);
    SECURITY_ATTRIBUTES attributes = Inheritable();
    writer = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &attributes, OPEN_EXISTING, 0, nullptr);
    DisconnectNamedPipe(held);
}

class ClosedPipe : public ::testing::TestWithParam<TGonePipe> {};

// As `bkw-search.exe game.sav --list | head -1` after head has ended: no message, exit 4.
TEST_P(ClosedPipe, EndsTheOutputQuietlyWithExitFour) {
    bkwtest::TTempDir dir;
    bkwtest::WriteOnePlayerGame(dir.Path());
    HANDLE writer = INVALID_HANDLE_VALUE;
    HANDLE held = INVALID_HANDLE_VALUE;
    GetParam().Make(writer, held);
    const TInherited output(writer);
    const TInherited other(held);
    ASSERT_NE(output.Get(), INVALID_HANDLE_VALUE) << "error " << GetLastError();
    const TInherited input(OpenInherited(L"NUL", GENERIC_READ, OPEN_EXISTING));

    const TRun run = RunSearchTool(L"game.sav --list", dir.Path(), input.Get(), output.Get());

    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.ExitCode, 4u);
    EXPECT_EQ(run.Err, "");
}

INSTANTIATE_TEST_SUITE_P(Pipes, ClosedPipe,
                         ::testing::Values(TGonePipe{"ReaderClosed", &ReaderClosed},
                                           TGonePipe{"ServerDisconnected", &ServerDisconnected}),
                         [](const auto& test) { return std::string(test.param.Label); });

// Only a pipe's closed reader is quiet: a write that fails otherwise is still reported.
TEST(OutputError, OtherThanAClosedPipeIsStillReported) {
    bkwtest::TTempDir dir;
    bkwtest::WriteOnePlayerGame(dir.Path());
    const fs::path readOnly = dir / "read-only.txt";
    std::ofstream(readOnly) << "";
    const TInherited output(OpenInherited(readOnly, GENERIC_READ, OPEN_EXISTING));
    const TInherited input(OpenInherited(L"NUL", GENERIC_READ, OPEN_EXISTING));

    const TRun run = RunSearchTool(L"game.sav --list", dir.Path(), input.Get(), output.Get());

    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.ExitCode, 4u);
    EXPECT_EQ(run.Err.rfind("bkw-search: write error: ", 0), 0u) << run.Err;
}

} // namespace
