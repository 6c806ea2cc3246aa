// The end of the desktop session for the installed program's test under Wine: waits until a visible
// top-level window of the given title, made by a process of the given program file, is on the screen
// (other programs of the test run may show windows of the same title), prints its size, then asks it
// whether the session may end (WM_QUERYENDSESSION, as Windows does at log-off), which the program answers
// by running its Exit sequence.
//   end_session_request TITLE PROGRAM SECONDS
// Exit status: 0 the window showed and answered, 2 no such window showed within SECONDS, 3 it did not
// answer within 60 s, 64 a wrong command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring wide(const char* text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), size);
    result.resize(result.size() - 1);
    return result;
}

struct Search {
    std::wstring title;
    std::wstring program;
    HWND found = nullptr;
};

bool made_by(HWND window, const std::wstring& program) {
    DWORD process_id = 0;
    GetWindowThreadProcessId(window, &process_id);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (process == nullptr) {
        return false;
    }
    wchar_t image[MAX_PATH * 4];
    DWORD size = sizeof(image) / sizeof(image[0]);
    const bool named = QueryFullProcessImageNameW(process, 0, image, &size) != 0;
    CloseHandle(process);
    return named && CompareStringOrdinal(image, static_cast<int>(size), program.c_str(),
                                         static_cast<int>(program.size()), TRUE) == CSTR_EQUAL;
}

BOOL CALLBACK look_at(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    wchar_t title[512];
    const int length = GetWindowTextW(window, title, sizeof(title) / sizeof(title[0]));
    if (IsWindowVisible(window) && search->title == std::wstring(title, static_cast<std::size_t>(length)) &&
        made_by(window, search->program)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: end_session_request TITLE PROGRAM SECONDS\n");
        return 64;
    }
    Search search{wide(argv[1]), wide(argv[2])};
    const int tenths = std::atoi(argv[3]) * 10;
    for (int i = 0; i < tenths && search.found == nullptr; ++i) {
        EnumWindows(look_at, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            Sleep(100);
        }
    }
    HWND window = search.found;
    if (window == nullptr) {
        std::fprintf(stderr, "no visible window \"%s\" of %s within %s s\n", argv[1], argv[2], argv[3]);
        return 2;
    }
    RECT frame{};
    GetWindowRect(window, &frame);
    std::printf("window shown: %ldx%ld\n", frame.right - frame.left, frame.bottom - frame.top);
    std::fflush(stdout);
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &answer) ==
        0) {
        // The program may end before it returns the answer: that is an answer too.
        if (!IsWindow(window)) {
            std::printf("the window closed\n");
            return 0;
        }
        std::fprintf(stderr, "the window did not answer the end of the session (error %lu)\n",
                     GetLastError());
        return 3;
    }
    std::printf("the window answered the end of the session: %s\n", answer != 0 ? "may end" : "refused");
    return 0;
}
