// Drives the real bkw0001.exe from outside, as a player would: waits for its window, loads a
// savegame through File > Load SaveGame and the open dialog, opens About from its menu item and
// checks it (no system menu or border button, a click on the main window leaves it active,
// Escape closes it), ticks "EU Nation", "Ability >=" (100) and "Defender", types a file name and
// presses "Save As Player Search", confirms the message and closes the window. Keys and clicks go
// through SendInput, so they take the same path as a player's.
//
//   bkw_smoke_driver PROGRAM SAVEGAME NAME
//
// Run it in the folder with the "search" folder; the program starts there. The paths may hold
// any character (the arguments are read as UTF-16). Exits 0 when every step was seen to happen
// and the program ended with status 0.
#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::wstring MainCaption = L"Brackwell Generator (CM 00/01 version)";
const std::wstring MessageCaption = L"BKW";
constexpr int ClientHeightBelowMenu = 335;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "bkw_smoke_driver: %s\n", what.c_str());
    std::exit(1);
}

void Step(const std::string& what) {
    std::printf("%s\n", what.c_str());
    std::fflush(stdout);
}

std::string Narrow(const std::wstring& text) {
    std::string result;
    for (wchar_t c : text)
        result += c < 128 ? static_cast<char>(c) : '?';
    return result;
}

std::wstring WindowText(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

std::wstring ClassName(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// The visible top-level windows of the process.
std::vector<HWND> ProcessWindows(DWORD processId) {
    struct TSearch {
        DWORD ProcessId;
        std::vector<HWND> Found;
    } search{processId, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* found = reinterpret_cast<TSearch*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == found->ProcessId && IsWindowVisible(window))
                found->Found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// Waits until Find returns a window, or fails with what was awaited.
HWND WaitFor(const std::string& what, const std::function<HWND()>& find,
             std::chrono::seconds timeout = 60s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (HWND window = find())
            return window;
        std::this_thread::sleep_for(100ms);
    }
    Fail("timed out waiting for " + what);
}

HWND FindWindowOf(DWORD processId, const std::function<bool(HWND)>& matches) {
    for (HWND window : ProcessWindows(processId))
        if (matches(window))
            return window;
    return nullptr;
}

void Settle() {
    std::this_thread::sleep_for(400ms);
}

void Send(std::vector<INPUT> inputs) {
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent != inputs.size())
        Fail("SendInput sent " + std::to_string(sent) + " of " + std::to_string(inputs.size()));
    Settle();
}

INPUT Key(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

void Press(WORD key) {
    Send({Key(key, false), Key(key, true)});
}

void PressWith(WORD modifier, WORD key) {
    Send({Key(modifier, false), Key(key, false), Key(key, true), Key(modifier, true)});
}

void Type(const std::wstring& text) {
    std::vector<INPUT> inputs;
    for (wchar_t c : text) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wScan = static_cast<WORD>(c);
        input.ki.dwFlags = KEYEVENTF_UNICODE;
        inputs.push_back(input);
        input.ki.dwFlags |= KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    Send(inputs);
}

// A left click at a point of the window's client area. The pointer is moved there first, and
// the press waits until the system has it there: a press goes where the pointer is, and under
// load the move can be late.
void Click(HWND window, int x, int y) {
    POINT target{x, y};
    ClientToScreen(window, &target);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const auto mouse = [&](DWORD flags) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(target.x, 65535, width - 1);
        input.mi.dy = MulDiv(target.y, 65535, height - 1);
        input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
        return input;
    };
    Send({mouse(0)});
    WaitFor(
        "the pointer at " + std::to_string(target.x) + ", " + std::to_string(target.y),
        [&]() -> HWND {
            POINT now{};
            GetCursorPos(&now);
            return now.x == target.x && now.y == target.y ? window : nullptr;
        },
        10s);
    Send({mouse(MOUSEEVENTF_LEFTDOWN), mouse(MOUSEEVENTF_LEFTUP)});
    // Apart by more than the double-click time, so no two clicks make a double click.
    std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime()));
}

void BringToFront(HWND window) {
    SetForegroundWindow(window);
    Settle();
    if (GetForegroundWindow() != window)
        Fail("could not bring \"" + Narrow(WindowText(window)) + "\" to the front");
}

// About, opened from its menu item: a caption without system menu or border buttons; it keeps
// the activation when the main window beside it is clicked, and Escape closes it.
void CheckAbout(DWORD id, HWND main, int menuHeight) {
    BringToFront(main);
    // Alt selects the menu bar's first item, "File"; Right moves to "About"; Enter runs it.
    Press(VK_MENU);
    Press(VK_RIGHT);
    Press(VK_RETURN);
    HWND about = WaitFor("the About window", [id] {
        return FindWindowOf(id, [](HWND window) { return WindowText(window) == L"About"; });
    });
    const LONG_PTR style = GetWindowLongPtrW(about, GWL_STYLE);
    if ((style & WS_CAPTION) != WS_CAPTION ||
        (style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)))
        Fail("About's frame has the style " + std::to_string(style) +
             ": it must have a caption and no system menu, minimize, maximize or close box");
    WaitFor(
        "About to be the active window",
        [about] { return GetForegroundWindow() == about ? about : nullptr; }, 10s);
    Click(main, 10, menuHeight + 300); // left of About, which is centred on the screen
    if (GetForegroundWindow() != about)
        Fail("a click on the main window took the activation from About");
    Press(VK_ESCAPE);
    WaitFor(
        "About to close on Escape", [about] { return IsWindowVisible(about) ? nullptr : about; },
        10s);
    Step("About: no system menu, no border buttons, kept the activation, closed by Escape");
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 4) {
        std::fprintf(stderr, "usage: bkw_smoke_driver PROGRAM SAVEGAME NAME\n");
        return 2;
    }
    const std::wstring program = argv[1], saveGame = argv[2], name = argv[3];

    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        Fail("cannot start " + Narrow(program) + " (error " + std::to_string(GetLastError()) + ")");
    const DWORD id = process.dwProcessId;

    HWND main = WaitFor("the main window", [id] {
        return FindWindowOf(id, [](HWND window) { return WindowText(window) == MainCaption; });
    });
    Step("window: \"" + Narrow(WindowText(main)) + "\"");
    RECT client{};
    GetClientRect(main, &client);
    const int menuHeight = client.bottom - ClientHeightBelowMenu;
    if (client.right != 589 || menuHeight < 10 || menuHeight > 40)
        Fail("the client area is " + std::to_string(client.right) + " x " +
             std::to_string(client.bottom));
    BringToFront(main);

    // File > Load SaveGame from the keyboard: Alt selects the menu bar, Down opens "File" on its
    // first item, Enter runs it.
    Press(VK_MENU);
    Press(VK_DOWN);
    Press(VK_RETURN);
    HWND open = WaitFor("the open dialog", [id, main] {
        return FindWindowOf(
            id, [main](HWND window) { return window != main && ClassName(window) == L"#32770"; });
    });
    Step("open dialog: \"" + Narrow(WindowText(open)) + "\"");
    BringToFront(open);
    Type(saveGame);
    Press(VK_RETURN);
    WaitFor("the open dialog to close", [open] { return IsWindow(open) ? nullptr : open; });
    std::this_thread::sleep_for(1s);
    if (HWND box = FindWindowOf(id, [main](HWND window) { return window != main; }))
        Fail("after the load a window \"" + Narrow(WindowText(box)) + "\" is open");
    Step("loaded " + Narrow(saveGame));
    CheckAbout(id, main, menuHeight);

    // The criteria, at the controls' places below the menu bar.
    BringToFront(main);
    Click(main, 15 + 30, menuHeight + 65 + 10);  // EU Nation
    Click(main, 400 + 30, menuHeight + 90 + 10); // Ability >= (100)
    Click(main, 15 + 30, menuHeight + 210 + 10); // Defender
    Click(main, 80 + 60, menuHeight + 265 + 10); // the file name
    PressWith(VK_CONTROL, 'A');
    Type(name);
    Click(main, 127 + 80, menuHeight + 290 + 10); // Save As Player Search
    HWND message = WaitFor("the message after saving", [id, main] {
        return FindWindowOf(id, [main](HWND window) {
            return window != main && WindowText(window) == MessageCaption;
        });
    });
    Step("message box \"" + Narrow(WindowText(message)) + "\"");
    BringToFront(message);
    Press(VK_RETURN);
    WaitFor("the message to close", [message] { return IsWindow(message) ? nullptr : message; });

    PostMessageW(main, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0)
        Fail("the program did not end after its window was closed");
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    if (status != 0)
        Fail("the program ended with status " + std::to_string(status));
    Step("closed");
    return 0;
}
