// The end of the desktop session for the installed program's test under Wine: waits until a visible
// top-level window of the given title is on the screen, prints its size, then asks it whether the
// session may end (WM_QUERYENDSESSION, as Windows does at log-off), which the program answers by
// running its Exit sequence.
//   end_session_request TITLE SECONDS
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

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: end_session_request TITLE SECONDS\n");
        return 64;
    }
    const std::wstring title = wide(argv[1]);
    const int tenths = std::atoi(argv[2]) * 10;
    HWND window = nullptr;
    for (int i = 0; i < tenths; ++i) {
        window = FindWindowW(nullptr, title.c_str());
        if (window != nullptr && IsWindowVisible(window)) {
            break;
        }
        window = nullptr;
        Sleep(100);
    }
    if (window == nullptr) {
        std::fprintf(stderr, "no visible window \"%s\" within %s s\n", argv[1], argv[2]);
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
