// A program that only asks a question: a Yes/No message box titled "Probe"
// whose text is the first command-line argument. Its exit code is the
// answer's id (IDYES 6, IDNO 7), so a test can tell which button was pressed.
#include <windows.h>
#include <shellapi.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    const wchar_t* text = (argv && count > 1) ? argv[1] : L"";
    int answer = MessageBoxW(nullptr, text, L"Probe", MB_YESNO | MB_ICONQUESTION);
    return answer;
}
