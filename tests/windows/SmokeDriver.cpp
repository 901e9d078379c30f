// Drives the real bkw0001.exe from outside, as a player would: waits for its window and checks
// its fixed frame; cancels the open dialog of File > Load SaveGame, then loads a savegame through
// it; opens About from its menu item and checks it (no system menu or border button, a click on
// the main window leaves it active, Escape closes it); ticks "EU Nation", "Ability >=" (100) and
// "Defender", types a file name and presses "Save As Player Search", twice, the second time
// answering the overwrite question; finds nothing with "age above" 99; meets the error box of a
// name Windows refuses; and closes the window. After every dialog the main window must be the
// active window again without a click, and the keyboard must reach it: Tab moves the focus, or,
// before the load, Alt and Down open the File menu. Keys and clicks go through SendInput, so they
// take the same path as a player's.
//
//   bkw_smoke_driver PROGRAM SAVEGAME NAME
//
// Run it in the folder with the "search" folder; the program starts there. The paths may hold
// any character (the arguments are read as UTF-16). Exits 0 when every step was seen to happen
// and the program ended with status 0.
#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <cstdint>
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
const std::wstring QuestionCaption = L"Confirm";
constexpr int ClientWidth = 589;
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

// The client area as the screen shows it, one value a pixel.
std::vector<std::uint32_t> ClientPicture(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;
    HDC shown = GetDC(window);
    HDC copy = CreateCompatibleDC(shown);
    HBITMAP bitmap = CreateCompatibleBitmap(shown, width, height);
    HGDIOBJ before = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, width, height, shown, 0, 0, SRCCOPY);
    SelectObject(copy, before);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height));
    const int rows =
        GetDIBits(copy, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(copy);
    ReleaseDC(window, shown);
    if (rows != height)
        Fail("cannot read the pixels of \"" + Narrow(WindowText(window)) + "\"");
    return pixels;
}

// The client area once it has stopped changing: two pictures apart by a moment agree.
std::vector<std::uint32_t> SettledPicture(HWND window) {
    std::vector<std::uint32_t> picture = ClientPicture(window);
    for (int tries = 0; tries < 20; ++tries) {
        std::this_thread::sleep_for(200ms);
        std::vector<std::uint32_t> again = ClientPicture(window);
        if (again == picture)
            return picture;
        picture = std::move(again);
    }
    Fail("the window \"" + Narrow(WindowText(window)) + "\" keeps changing what it shows");
}

bool IsActive(HWND window) {
    return GetForegroundWindow() == window;
}

// After a dialog closed: the main window is the active window again by itself, without a click,
// and the keyboard reaches it. Tab moves the focus, which the picture of the window shows; before
// a savegame is loaded nothing in the window takes the focus, and Alt and Down open the File menu.
void CheckBackInTheWindow(DWORD id, HWND main, const std::string& after, bool filterAreaShown) {
    WaitFor(
        "the main window to be active again after " + after,
        [main] { return IsActive(main) ? main : nullptr; }, 10s);
    if (filterAreaShown) {
        const std::vector<std::uint32_t> before = SettledPicture(main);
        Press(VK_TAB);
        if (SettledPicture(main) == before)
            Fail("after " + after + ", Tab did not move the focus");
        Step("after " + after + ": the main window is active, and Tab moves the focus");
        return;
    }
    const auto menu = [id, main] {
        return FindWindowOf(id, [main](HWND window) { return window != main; });
    };
    Press(VK_MENU);
    Press(VK_DOWN);
    WaitFor("the File menu to open from the keyboard after " + after, menu, 10s);
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    WaitFor(
        "the File menu to close", [&menu, main] { return menu() == nullptr ? main : nullptr; },
        10s);
    Step("after " + after + ": the main window is active, and Alt and Down open its File menu");
}

// The frame as a player meets it: a system menu and a minimize box, no maximize box and no sizing
// border; what a double click on the title bar sends leaves the window as it is.
void CheckFixedFrame(HWND main) {
    const LONG_PTR style = GetWindowLongPtrW(main, GWL_STYLE);
    if ((style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME)) !=
        (WS_SYSMENU | WS_MINIMIZEBOX))
        Fail("the main window's frame has the style " + std::to_string(style) +
             ": it must have a system menu and a minimize box, no maximize box, no sizing border");
    RECT before{};
    GetClientRect(main, &before);
    RECT frame{};
    GetWindowRect(main, &frame);
    const LPARAM caption =
        MAKELPARAM((frame.left + frame.right) / 2,
                   frame.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2);
    SendMessageW(main, WM_NCLBUTTONDBLCLK, HTCAPTION, caption);
    Settle();
    RECT after{};
    GetClientRect(main, &after);
    if (IsZoomed(main) || after.right != before.right || after.bottom != before.bottom)
        Fail("a double click on the title bar made the main window " + std::to_string(after.right) +
             " x " + std::to_string(after.bottom));
    Step("frame: a system menu and a minimize box, no maximize box or sizing border; a double "
         "click on the title bar leaves it " +
         std::to_string(after.right) + " x " + std::to_string(after.bottom));
}

// A window of the process with this caption, other than the main window, once it is there.
HWND WaitForDialog(DWORD id, HWND main, const std::wstring& caption, const std::string& what) {
    return WaitFor(what, [id, main, &caption] {
        return FindWindowOf(id, [main, &caption](HWND window) {
            return window != main && WindowText(window) == caption;
        });
    });
}

// Answers the message box or question that the last step brought up with Enter (OK).
void Answer(DWORD id, HWND main, const std::wstring& caption, const std::string& what) {
    HWND box = WaitForDialog(id, main, caption, what);
    WaitFor(
        what + " to be the active window", [box] { return IsActive(box) ? box : nullptr; }, 10s);
    Press(VK_RETURN);
    WaitFor(what + " to close", [box] { return IsWindow(box) ? nullptr : box; });
    Step("answered " + what);
}

// File > Load SaveGame from the keyboard: Alt selects the menu bar, Down opens "File" on its
// first item, Enter runs it. Returns the open dialog, once it is the active window.
HWND OpenTheLoadDialog(DWORD id, HWND main) {
    Press(VK_MENU);
    Press(VK_DOWN);
    Press(VK_RETURN);
    HWND open = WaitFor("the open dialog as the active window", [id, main]() -> HWND {
        HWND active = GetForegroundWindow();
        DWORD owner = 0;
        GetWindowThreadProcessId(active, &owner);
        return active != main && owner == id && IsWindowVisible(active) ? active : nullptr;
    });
    Step("open dialog: \"" + Narrow(WindowText(open)) + "\"");
    return open;
}

void WaitUntilClosed(HWND window, const std::string& what) {
    WaitFor(what + " to close", [window] { return IsWindow(window) ? nullptr : window; });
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
    if (client.right != ClientWidth || menuHeight < 10 || menuHeight > 40)
        Fail("the client area is " + std::to_string(client.right) + " x " +
             std::to_string(client.bottom));
    CheckFixedFrame(main);
    BringToFront(main); // the player's first click into the window

    HWND open = OpenTheLoadDialog(id, main);
    Press(VK_ESCAPE);
    WaitUntilClosed(open, "the cancelled open dialog");
    Answer(id, main, MessageCaption, "the message after the cancelled open dialog");
    CheckBackInTheWindow(id, main, "the cancelled open dialog and its message", false);

    open = OpenTheLoadDialog(id, main);
    Type(saveGame);
    Press(VK_RETURN);
    WaitUntilClosed(open, "the open dialog");
    std::this_thread::sleep_for(1s);
    if (HWND box = FindWindowOf(id, [main](HWND window) { return window != main; }))
        Fail("after the load a window \"" + Narrow(WindowText(box)) + "\" is open");
    Step("loaded " + Narrow(saveGame));
    CheckBackInTheWindow(id, main, "the open dialog", true);

    CheckAbout(id, main, menuHeight);
    CheckBackInTheWindow(id, main, "About", true);

    // The criteria, at the controls' places below the menu bar.
    Click(main, 15 + 30, menuHeight + 65 + 10);  // EU Nation
    Click(main, 400 + 30, menuHeight + 90 + 10); // Ability >= (100)
    Click(main, 15 + 30, menuHeight + 210 + 10); // Defender
    const auto typeFileName = [main, menuHeight](const std::wstring& typed) {
        Click(main, 80 + 60, menuHeight + 265 + 10);
        PressWith(VK_CONTROL, 'A');
        Type(typed);
    };
    const auto save = [main, menuHeight] {
        Click(main, 127 + 80, menuHeight + 290 + 10); // Save As Player Search
    };
    typeFileName(name);
    save();
    Answer(id, main, MessageCaption, "the message after saving");
    CheckBackInTheWindow(id, main, "the message after saving", true);

    save();
    Answer(id, main, QuestionCaption, "the overwrite question");
    Answer(id, main, MessageCaption, "the message after saving again");
    CheckBackInTheWindow(id, main, "the overwrite question and the message after it", true);

    Click(main, 400 + 30, menuHeight + 15 + 10); // age above
    Click(main, 500 + 15, menuHeight + 15 + 10); // its field, "10"
    PressWith(VK_CONTROL, 'A');
    Type(L"99");
    save();
    Answer(id, main, MessageCaption, "the message that none was found");
    CheckBackInTheWindow(id, main, "the message that none was found", true);
    Click(main, 400 + 30, menuHeight + 15 + 10); // age above off

    typeFileName(L"no<name");
    save();
    Answer(id, main, MessageCaption, "the error box of a name Windows refuses");
    CheckBackInTheWindow(id, main, "the error box", true);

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
